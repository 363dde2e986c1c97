#pragma once
// Shared first steps of reading JSON from outside: the one bounded parse every reader of
// files, messages and stored values goes through (it refuses absurd nesting and never
// throws), and number reads that refuse what does not fit.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// Deepest nesting accepted from outside. Our files and messages nest fewer than ten
// levels; copying, comparing and writing a value recurse once per level, so this keeps
// them far from the end of any thread's stack.
inline constexpr int kMaxJsonDepth = 128;

// True when no bracket nests deeper than maxDepth (brackets inside strings do not count).
// Checked before parsing, so a file of brackets costs no memory per level.
bool jsonNestsWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// The same rule for a value already built (by a caller, not the parser): a scalar nests
// 0 levels, an array or object one more than its deepest element. Walks without
// recursion and stops at the first level past maxDepth.
bool jsonValueNestsWithin(const nlohmann::json& value, int maxDepth = kMaxJsonDepth);

enum class JsonParseError { notJson, tooDeep };
std::string_view describe(JsonParseError error);

// The bounded parse: an error for text that is not JSON or nests deeper than maxDepth.
std::expected<nlohmann::json, JsonParseError> parseJsonChecked(std::string_view text,
                                                               int maxDepth = kMaxJsonDepth);
// The same, for readers that need no reason.
std::optional<nlohmann::json> parseJsonBounded(std::string_view text, int maxDepth = kMaxJsonDepth);

// A JSON integer, or a number with an integral value, that fits in 64 bits (3.0 reads as 3).
std::optional<std::int64_t> jsonIntegralValue(const nlohmann::json& value);
// Any finite JSON number.
std::optional<double> jsonFiniteNumber(const nlohmann::json& value);

}  // namespace nappaw
