#pragma once
// Shared first steps of reading JSON from outside: a parse that refuses absurd nesting
// and never throws, and number reads that refuse what does not fit.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// True when no bracket nests deeper than maxDepth (brackets inside strings do not count).
// Checked before parsing, so a file of brackets costs no memory per level.
bool jsonNestsWithin(std::string_view text, int maxDepth);

// nullopt for text that is not JSON or nests deeper than maxDepth.
std::optional<nlohmann::json> parseJsonBounded(std::string_view text, int maxDepth);

// A JSON integer, or a number with an integral value, that fits in 64 bits (3.0 reads as 3).
std::optional<std::int64_t> jsonIntegralValue(const nlohmann::json& value);
// Any finite JSON number.
std::optional<double> jsonFiniteNumber(const nlohmann::json& value);

}  // namespace nappaw
