#pragma once
// Strict reading of the clip manifests: a required key that is missing, null or of another
// type fails the whole object; an optional key may be absent or null. Nothing here throws.
#include <nlohmann/json_fwd.hpp>

#include "base/JsonFields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw::clipjson {

// Deepest nesting accepted. The manifests nest five levels; a hostile file of brackets
// would otherwise cost memory for every level.
inline constexpr int kMaxDepth = 32;

// nullopt for text that is not JSON or nests deeper than kMaxDepth.
std::optional<nlohmann::json> parse(std::string_view text);

// A JSON integer, or a number with an integral value that fits in 64 bits (3.0 reads as 3).
std::optional<std::int64_t> asInteger(const nlohmann::json& value);
// Any finite JSON number.
std::optional<double> asNumber(const nlohmann::json& value);

// Reads keys of one object (shared with every strict reader of outside JSON).
using Fields = JsonFields;

}  // namespace nappaw::clipjson
