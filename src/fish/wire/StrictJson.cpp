/*
 * Turns parsed JSON into C++ values without coercing one type into another. A lookup by key goes
 * through member(), and the value found goes on to an as-reader that checks its type before
 * converting, with the key serving as the name in the error text. These readers report failure by
 * throwing WireDecodeError, while parse() hands its failures back as a value, so code calling the
 * readers directly needs a catch around them.
 */
#include "fish/wire/StrictJson.hpp"

#include <limits>

#include "base/JsonRead.hpp"

namespace nappaw::wirejson {

namespace {

// Deeper documents are refused before parsing: no message of ours nests beyond a few levels.
constexpr int kMaxNestingDepth = 128;

// Gives only the kind of value, never its content. The library calls integers and fractions alike
// "number", so 1.5 given to asInt reads "expected integer, found number".
std::string describeType(const nlohmann::json& value) { return value.type_name(); }

[[noreturn]] void wrongType(std::string_view what, std::string_view expected, const nlohmann::json& value) {
    throw WireDecodeError(std::string(what) + ": expected " + std::string(expected) + ", found " +
                          describeType(value));
}

}  // namespace

// The pointer refers into `object`, so it holds only while that document lives and is not changed.
// Because null counts as absent, {"a": null} gives nullopt from the optional readers and a
// "missing" error from require().
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) wrongType("value", "object", object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void requireObject(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object()) wrongType(what, "object", value);
}

std::string asString(const nlohmann::json& value, std::string_view what) {
    if (!value.is_string()) wrongType(what, "string", value);
    return value.get<std::string>();
}

std::int64_t asInt(const nlohmann::json& value, std::string_view what) {
    // Must come before the signed test, which is also true for unsigned values. Converting first
    // would wrap: 9223372036854775807 passes, but 9223372036854775808 would turn negative, so it
    // throws.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw WireDecodeError(std::string(what) + ": number out of range");
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Fractional storage ends here too, so 3.0 is refused although its value is whole.
    wrongType(what, "integer", value);
}

double asNumber(const nlohmann::json& value, std::string_view what) {
    // Integers pass as well; beyond 2^53 the double may be a rounded neighbour.
    if (!value.is_number()) wrongType(what, "number", value);
    return value.get<double>();
}

bool asBool(const nlohmann::json& value, std::string_view what) {
    if (!value.is_boolean()) wrongType(what, "boolean", value);
    return value.get<bool>();
}

std::vector<std::string> asStringList(const nlohmann::json& value, std::string_view what) {
    if (!value.is_array()) wrongType(what, "array", value);
    std::vector<std::string> out;
    out.reserve(value.size());
    // One bad element fails the whole list, and the error names the list, not the index. A null
    // element throws too, since it does not pass through member().
    for (const auto& element : value) out.push_back(asString(element, what));
    return out;
}

const nlohmann::json& require(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) throw WireDecodeError("missing required member \"" + std::string(key) + "\"");
    return *value;
}

std::string requireString(const nlohmann::json& object, std::string_view key) {
    return asString(require(object, key), key);
}
std::int64_t requireInt(const nlohmann::json& object, std::string_view key) { return asInt(require(object, key), key); }
double requireNumber(const nlohmann::json& object, std::string_view key) {
    return asNumber(require(object, key), key);
}
bool requireBool(const nlohmann::json& object, std::string_view key) { return asBool(require(object, key), key); }

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    return asString(*value, key);
}
std::optional<std::int64_t> optionalInt(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    // Only absence or null gives nullopt; a member that is present with the wrong type still
    // throws.
    if (!value) return std::nullopt;
    return asInt(*value, key);
}
std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    return asNumber(*value, key);
}
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    return asBool(*value, key);
}

std::expected<nlohmann::json, JsonDecodeError> parse(std::string_view bytes) {
    if (!jsonNestsWithin(bytes, kMaxNestingDepth)) return std::unexpected(JsonDecodeError{"JSON nested too deeply"});
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception& error) {
        return std::unexpected(JsonDecodeError{error.what()});
    }
}

std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nappaw::wirejson
