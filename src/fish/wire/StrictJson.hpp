#pragma once
// Strict readers for JSON from outside: a member of the wrong type, a number that is not
// a whole number in range, or a missing required member throws WireDecodeError, which the
// decoding entry points turn into an error value. Include from .cpp files only: it pulls
// in the full JSON library.
#include <cstdint>
#include <expected>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fish/wire/JsonDecodeError.hpp"

namespace nappaw {

class WireDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace wirejson {

// The member, or nullptr when it is absent or null. Throws when `object` is not an object.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);
void requireObject(const nlohmann::json& value, std::string_view what);

std::string asString(const nlohmann::json& value, std::string_view what);
std::int64_t asInt(const nlohmann::json& value, std::string_view what);
double asNumber(const nlohmann::json& value, std::string_view what);
bool asBool(const nlohmann::json& value, std::string_view what);
std::vector<std::string> asStringList(const nlohmann::json& value, std::string_view what);

std::string requireString(const nlohmann::json& object, std::string_view key);
std::int64_t requireInt(const nlohmann::json& object, std::string_view key);
double requireNumber(const nlohmann::json& object, std::string_view key);
bool requireBool(const nlohmann::json& object, std::string_view key);
const nlohmann::json& require(const nlohmann::json& object, std::string_view key);

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const nlohmann::json& object, std::string_view key);
std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);

// Parses bytes; malformed text, invalid UTF-8 and excessive nesting are errors.
std::expected<nlohmann::json, JsonDecodeError> parse(std::string_view bytes);

// Serialises without throwing: invalid UTF-8 in a string is replaced, never raised.
std::string dump(const nlohmann::json& value);

}  // namespace wirejson

// Decodes bytes into T through its from_json; every failure is an error value.
template <class T>
std::expected<T, JsonDecodeError> decodeJson(std::string_view bytes) {
    auto parsed = wirejson::parse(bytes);
    if (!parsed) return std::unexpected(parsed.error());
    try {
        return parsed->template get<T>();
    } catch (const std::exception& error) {
        return std::unexpected(JsonDecodeError{error.what()});
    }
}

template <class T>
std::expected<T, JsonDecodeError> decodeJsonValue(const nlohmann::json& value) {
    try {
        return value.template get<T>();
    } catch (const std::exception& error) {
        return std::unexpected(JsonDecodeError{error.what()});
    }
}

}  // namespace nappaw
