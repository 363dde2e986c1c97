#pragma once
// The reading and writing steps shared by the presence codecs and the relay's: typed reads
// that throw PresenceDecodingError with the key path of the fault, optional and required
// members, and the writes of optional values. For the codecs' source files only; the
// public face stays the expected-returning functions of PresenceJson.hpp.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceEnums.hpp"
#include "presence/PresenceJson.hpp"

namespace nappaw::presence_json {

using json = nlohmann::json;
using Kind = PresenceDecodeError::Kind;

[[noreturn]] inline void fail(Kind kind) { throw PresenceDecodingError(PresenceDecodeError{kind, ""}); }

inline std::string joinPath(std::string_view head, std::string_view tail) {
    if (tail.empty()) return std::string(head);
    if (head.empty()) return std::string(tail);
    return std::string(head) + "." + std::string(tail);
}

// Runs `read`, prefixing the path of any decoding error with `where`.
template <class F>
auto within(std::string_view where, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const PresenceDecodingError& e) {
        PresenceDecodeError error = e.error();
        error.path = joinPath(where, error.path);
        throw PresenceDecodingError(std::move(error));
    }
}

inline const json& requireObject(const json& j) {
    if (!j.is_object()) fail(Kind::wrongType);
    return j;
}

// The member, or nullptr when it is missing or null.
inline const json* member(const json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::string readString(const json& j) {
    if (!j.is_string()) fail(Kind::wrongType);
    return j.get<std::string>();
}

inline bool readBool(const json& j) {
    if (!j.is_boolean()) fail(Kind::wrongType);
    return j.get<bool>();
}

// Integers, and floating-point numbers that hold a whole value within 64 bits.
inline std::int64_t readInt64(const json& j) {
    if (j.is_number_unsigned()) {
        const auto value = j.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(Kind::outOfRange);
        }
        return static_cast<std::int64_t>(value);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value) fail(Kind::wrongType);
        // 2^63 is exact in a double; the range below it converts without overflow.
        if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) {
            fail(Kind::outOfRange);
        }
        return static_cast<std::int64_t>(value);
    }
    fail(Kind::wrongType);
}

inline double readDouble(const json& j) {
    if (!j.is_number()) fail(Kind::wrongType);
    return j.get<double>();
}

template <PresenceEnum E>
E readEnum(const json& j) {
    if (!j.is_string()) fail(Kind::wrongType);
    const auto value = fromRawValue<E>(j.get_ref<const std::string&>());
    if (!value) fail(Kind::unknownEnumValue);
    return *value;
}

template <class T>
T readValue(const json& j) {
    T value{};
    from_json(j, value);
    return value;
}

template <class T>
std::vector<T> readArray(const json& j) {
    if (!j.is_array()) fail(Kind::wrongType);
    std::vector<T> values;
    values.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        values.push_back(within(std::to_string(i), [&] { return readValue<T>(j[i]); }));
    }
    return values;
}

// Runs `write`, prefixing the path of an encoding error with `where`.
template <class F>
void writing(std::string_view where, F&& write) {
    try {
        write();
    } catch (const PresenceEncodingError& e) {
        PresenceEncodeError error = e.error();
        error.path = joinPath(where, error.path);
        throw PresenceEncodingError(std::move(error));
    }
}

template <class F>
auto required(const json& object, std::string_view key, F&& read) -> decltype(read(object)) {
    return within(key, [&] {
        const json* value = member(object, key);
        if (!value) fail(Kind::missingKey);
        return read(*value);
    });
}

template <class F>
auto optional(const json& object, std::string_view key, F&& read)
    -> std::optional<decltype(read(object))> {
    return within(key, [&]() -> std::optional<decltype(read(object))> {
        const json* value = member(object, key);
        if (!value) return std::nullopt;
        return read(*value);
    });
}

template <class T>
void put(json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Builds the JSON of a value that may fail to encode. Going through json's converting
// constructor instead would leak the half-built value when to_json throws.
template <class T>
json encoded(const T& value) {
    json j;
    to_json(j, value);
    return j;
}

inline json dateJson(PresenceDate date) {
    json j;
    encodePresenceDate(j, date);
    return j;
}

inline void putDate(json& object, const char* key, const std::optional<PresenceDate>& date) {
    if (date) object[key] = dateJson(*date);
}

template <PresenceEnum E>
void putEnum(json& object, const char* key, const std::optional<E>& value) {
    if (value) object[key] = rawValue(*value);
}

inline const auto asString = [](const json& j) { return readString(j); };
inline const auto asBool = [](const json& j) { return readBool(j); };
template <class T>
inline const auto asValue = [](const json& j) { return readValue<T>(j); };

}  // namespace nappaw::presence_json
