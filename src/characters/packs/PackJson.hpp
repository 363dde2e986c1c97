#pragma once
// Strict reading of the avatar wire records, shaped after the platform decoder the server
// and the stored files were written for: a required key that is missing, null or of
// another type fails the whole record; an optional key may be absent or null; unknown
// keys are ignored. Nothing here throws.
#include <nlohmann/json_fwd.hpp>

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

// Reads keys of one object. The first failure sticks and is kept as a message naming the
// key; later reads return neutral values, so a caller checks once at the end.
class Fields {
public:
    Fields(const nlohmann::json& value, std::string_view what);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string_view key, std::string_view reason);

    std::string string(std::string_view key);
    std::int64_t integer(std::string_view key);
    double number(std::string_view key);
    bool boolean(std::string_view key);
    std::vector<std::string> strings(std::string_view key);
    // nullptr (and failure) unless the value is an array.
    const nlohmann::json* array(std::string_view key);
    // nullptr (and failure) unless the value is present and not null.
    const nlohmann::json* any(std::string_view key);

    std::optional<std::string> optString(std::string_view key);
    std::optional<std::int64_t> optInteger(std::string_view key);
    std::optional<double> optNumber(std::string_view key);
    // nullptr when absent or null; fails when present with another type.
    const nlohmann::json* optArray(std::string_view key);
    const nlohmann::json* optObject(std::string_view key);
    // Any present, non-null value.
    const nlohmann::json* optAny(std::string_view key);

private:
    const nlohmann::json* find(std::string_view key, bool required);

    const nlohmann::json* object_ = nullptr;
    std::string what_;
    std::string error_;
};

}  // namespace nappaw::packjson
