#pragma once
// Strict reading of the avatar wire records, shaped after the platform decoder the server
// and the stored files were written for: a required key that is missing, null or of
// another type fails the whole record; an optional key may be absent or null; unknown
// keys are ignored. Nothing here throws.
#include <nlohmann/json_fwd.hpp>

#include "base/JsonFields.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw::packjson {

// Deepest nesting accepted. The records nest four levels; a hostile body of brackets
// would otherwise cost memory and recursion for every level.
inline constexpr int kMaxDepth = 64;

// Parses text into out; false with a one-line reason when it is not JSON or nests too deeply.
bool parse(std::string_view text, nlohmann::json& out, std::string& error);

// A JSON integer, or a number with an integral value that fits in 64 bits (3.0 reads as 3).
std::optional<std::int64_t> asInteger(const nlohmann::json& value);
// Any finite JSON number.
std::optional<double> asNumber(const nlohmann::json& value);

// Reads keys of one object (shared with every strict reader of outside JSON).
using Fields = JsonFields;

}  // namespace nappaw::packjson
