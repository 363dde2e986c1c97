#include "characters/packs/PackJson.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "base/JsonRead.hpp"

namespace nappaw::packjson {


bool parse(std::string_view text, nlohmann::json& out, std::string& error) {
    if (!jsonNestsWithin(text, kMaxDepth)) {
        error = "JSON nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    out = std::move(value);
    return true;
}

std::optional<std::int64_t> asInteger(const nlohmann::json& value) { return jsonIntegralValue(value); }

std::optional<double> asNumber(const nlohmann::json& value) { return jsonFiniteNumber(value); }

}  // namespace nappaw::packjson
