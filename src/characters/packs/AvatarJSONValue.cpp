/*
 * Converts between nlohmann's JSON tree and the program's own value type, in both directions by
 * recursion. Reading can fail and gives the first error met; writing visits the held alternative
 * and calls toJson again for nested items.
 */
#include "characters/packs/AvatarJSONValue.hpp"

#include <nlohmann/json.hpp>

#include "characters/packs/PackJson.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kUnknownValue = "不认识的 JSON 值";

using Read = std::expected<AvatarJSONValue, std::string>;

// The root has depth 0 and each array or object adds one, so a value at kMaxDepth is still read
// and one a level below it is refused.
Read read(const nlohmann::json& json, int depth) {
    // Values built in code may skip the parser's depth check; recursion stays bounded.
    if (depth > packjson::kMaxDepth) return std::unexpected(std::string("JSON nests too deeply"));
    switch (json.type()) {
        case nlohmann::json::value_t::null:
            return AvatarJSONValue();
        case nlohmann::json::value_t::boolean:
            return AvatarJSONValue(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            // All numbers become double, so integers beyond 2^53 may round: 9007199254740993 reads
            // as 9007199254740992. An integer 3 is later written as the floating-point 3.0.
            return AvatarJSONValue(json.get<double>());
        case nlohmann::json::value_t::string:
            return AvatarJSONValue(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            AvatarJSONValue::Array items;
            items.reserve(json.size());
            for (const auto& element : json) {
                auto item = read(element, depth + 1);
                // The first bad element ends the whole read; no partial array is returned.
                if (!item) return item;
                items.push_back(std::move(*item));
            }
            // Names the alternative outright and moves the finished list into the result, so its
            // elements are not copied.
            return Read(std::in_place, std::in_place_type<AvatarJSONValue::Array>, std::move(items));
        }
        case nlohmann::json::value_t::object: {
            AvatarJSONValue::Object members;
            for (const auto& [key, element] : json.items()) {
                auto item = read(element, depth + 1);
                if (!item) return item;
                members.insert_or_assign(key, std::move(*item));
            }
            return Read(std::in_place, std::in_place_type<AvatarJSONValue::Object>, std::move(members));
        }
        // Neither kind is an ordinary JSON value, so both leave the switch for the error below.
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            break;
    }
    return std::unexpected(std::string(kUnknownValue));
}

}  // namespace

std::expected<AvatarJSONValue, std::string> AvatarJSONValue::decode(const nlohmann::json& json) {
    return read(json, 0);
}

nlohmann::ordered_json AvatarJSONValue::toJson() const {
    struct Writer {
        nlohmann::ordered_json operator()(std::nullptr_t) const { return nullptr; }
        nlohmann::ordered_json operator()(bool b) const { return b; }
        nlohmann::ordered_json operator()(double d) const { return d; }
        nlohmann::ordered_json operator()(const std::string& s) const { return s; }
        nlohmann::ordered_json operator()(const Array& items) const {
            // Starting from an explicit array makes an empty list come out as [] and not as null;
            // object() below does the same for {}.
            auto out = nlohmann::ordered_json::array();
            for (const auto& item : items) out.push_back(item.toJson());
            return out;
        }
        nlohmann::ordered_json operator()(const Object& members) const {
            auto out = nlohmann::ordered_json::object();
            for (const auto& [key, item] : members) out[key] = item.toJson();
            return out;
        }
    };
    return std::visit(Writer{}, value_);
}

}  // namespace nappaw
