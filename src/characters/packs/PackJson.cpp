/*
 * Adapts the shared checked JSON readers to the pack records, applying the pack depth limit and
 * turning parse errors into text.
 */
#include "characters/packs/PackJson.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "base/JsonRead.hpp"

namespace nappaw::packjson {

bool parse(std::string_view text, nlohmann::json& out, std::string& error) {
    auto value = parseJsonChecked(text, kMaxDepth);
    if (!value) {
        error = value.error() == JsonParseError::tooDeep
                    ? "JSON nests deeper than " + std::to_string(kMaxDepth) + " levels"
                    : std::string(describe(value.error()));
        return false;
    }
    // Reached only on success: a failed parse leaves out untouched, and a successful one leaves
    // error as it was.
    out = std::move(*value);
    return true;
}

std::optional<std::int64_t> asInteger(const nlohmann::json& value) { return jsonIntegralValue(value); }

std::optional<double> asNumber(const nlohmann::json& value) { return jsonFiniteNumber(value); }

}  // namespace nappaw::packjson
