/*
 * Guards the parser with a linear scan of the text that counts brackets, so input that is too deep
 * is refused before any value is built. Values that already exist get the same limit through a
 * walk with an explicit stack. The number readers then convert a parsed value only when the result
 * is in range.
 */
#include "base/JsonRead.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nappaw {

// Brackets are counted, not matched; malformed text is left for the parser to refuse. With
// maxDepth 2, "[[1]]" passes and "[[[1]]]" fails at its third bracket.
bool jsonNestsWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool jsonValueNestsWithin(const nlohmann::json& value, int maxDepth) {
    if (!value.is_structured()) return true;
    if (maxDepth < 1) return false;
    // One open container per level: memory follows the depth, never the width.
    using Range = std::pair<nlohmann::json::const_iterator, nlohmann::json::const_iterator>;
    std::vector<Range> open;
    open.emplace_back(value.cbegin(), value.cend());
    while (!open.empty()) {
        auto& [it, end] = open.back();
        if (it == end) {
            open.pop_back();
            continue;
        }
        const nlohmann::json& child = *it;
        // Advance before the push below: emplace_back may reallocate open and leave it and end
        // dangling, and the parent must resume at the next sibling.
        ++it;
        if (!child.is_structured()) continue;
        // open.size() is the parent's level. With maxDepth 2, the third array of [[[]]] is met at
        // size 2 and refused.
        if (static_cast<int>(open.size()) >= maxDepth) return false;
        open.emplace_back(child.cbegin(), child.cend());
    }
    return true;
}

std::string_view describe(JsonParseError error) {
    switch (error) {
        case JsonParseError::notJson:
            return "not valid JSON";
        case JsonParseError::tooDeep:
            return "JSON nests too deeply";
    }
    return "not valid JSON";
}

std::expected<nlohmann::json, JsonParseError> parseJsonChecked(std::string_view text, int maxDepth) {
    if (!jsonNestsWithin(text, maxDepth)) return std::unexpected(JsonParseError::tooDeep);
    // With exceptions off, a syntax error comes back as a discarded value.
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::unexpected(JsonParseError::notJson);
    return value;
}

std::optional<nlohmann::json> parseJsonBounded(std::string_view text, int maxDepth) {
    auto parsed = parseJsonChecked(text, maxDepth);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

std::optional<std::int64_t> jsonIntegralValue(const nlohmann::json& value) {
    // Unsigned goes first because is_number_integer() is also true for unsigned values, and those
    // above INT64_MAX would not fit the signed read.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // -2^63 is exact; 2^63 is the first value out of range.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> jsonFiniteNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    // Integers beyond 2^53 may be rounded here.
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace nappaw
