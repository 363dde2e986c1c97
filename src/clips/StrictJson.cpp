/*
 * Forwards the manifest readers' parsing and number checks to the shared JSON helpers, adding only
 * the depth limit of 32 levels.
 */
#include "clips/StrictJson.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "base/JsonRead.hpp"

namespace nappaw::clipjson {

std::optional<nlohmann::json> parse(std::string_view text) { return parseJsonBounded(text, kMaxDepth); }

std::optional<std::int64_t> asInteger(const nlohmann::json& value) { return jsonIntegralValue(value); }

std::optional<double> asNumber(const nlohmann::json& value) { return jsonFiniteNumber(value); }

}  // namespace nappaw::clipjson
