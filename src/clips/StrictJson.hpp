#pragma once
// Strict reading of the clip manifests: a required key that is missing, null or of another
// type fails the whole object; an optional key may be absent or null. Nothing here throws.
#include <nlohmann/json_fwd.hpp>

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

// Reads keys of one object. The first failure sticks: later reads return neutral values
// and ok() stays false, so a caller checks once at the end.
class Fields {
public:
    explicit Fields(const nlohmann::json& value);

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    std::string string(std::string_view key);
    std::int64_t integer(std::string_view key);
    double number(std::string_view key);
    bool boolean(std::string_view key);
    std::vector<double> numbers(std::string_view key);
    // nullptr (and failure) unless the value is an object / array.
    const nlohmann::json* object(std::string_view key);
    const nlohmann::json* array(std::string_view key);

    std::optional<std::string> optString(std::string_view key);
    std::optional<std::int64_t> optInteger(std::string_view key);
    std::optional<double> optNumber(std::string_view key);
    std::optional<bool> optBoolean(std::string_view key);
    std::optional<std::vector<double>> optNumbers(std::string_view key);
    std::optional<std::vector<std::int64_t>> optIntegers(std::string_view key);
    // nullptr when absent or null; fails when present with another type.
    const nlohmann::json* optObject(std::string_view key);
    // Any present, non-null value, unchecked (for leniently read keys).
    const nlohmann::json* optAny(std::string_view key);

private:
    const nlohmann::json* find(std::string_view key, bool required);

    const nlohmann::json* object_ = nullptr;
    bool ok_ = true;
};

}  // namespace nappaw::clipjson
