#pragma once
// Strict reading of one JSON object from outside: a required key that is missing, null or
// of another type fails the whole object; an optional key may be absent or null; unknown
// keys are ignored. The first failure sticks and is kept as a message naming the key;
// later reads return neutral values, so a caller checks ok() once at the end. Nothing
// here throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

class JsonFields {
public:
    explicit JsonFields(const nlohmann::json& value, std::string_view what = "value");

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string_view key, std::string_view reason);

    std::string string(std::string_view key);
    // A whole number that fits in 64 bits (3.0 reads as 3).
    std::int64_t integer(std::string_view key);
    // Any finite number.
    double number(std::string_view key);
    bool boolean(std::string_view key);
    std::vector<double> numbers(std::string_view key);
    std::vector<std::string> strings(std::string_view key);
    // nullptr (and failure) unless the value is an object / array / present.
    const nlohmann::json* object(std::string_view key);
    const nlohmann::json* array(std::string_view key);
    const nlohmann::json* any(std::string_view key);

    std::optional<std::string> optString(std::string_view key);
    std::optional<std::int64_t> optInteger(std::string_view key);
    std::optional<double> optNumber(std::string_view key);
    std::optional<bool> optBoolean(std::string_view key);
    std::optional<std::vector<double>> optNumbers(std::string_view key);
    std::optional<std::vector<std::int64_t>> optIntegers(std::string_view key);
    // nullptr when absent or null; fails when present with another type.
    const nlohmann::json* optObject(std::string_view key);
    const nlohmann::json* optArray(std::string_view key);
    // Any present, non-null value, unchecked (for leniently read keys).
    const nlohmann::json* optAny(std::string_view key);

private:
    const nlohmann::json* find(std::string_view key, bool required);
    template <class T, class Read>
    std::optional<std::vector<T>> list(std::string_view key, bool required, Read read, std::string_view expected);

    const nlohmann::json* object_ = nullptr;
    std::string what_;
    std::string error_;
};

}  // namespace nappaw
