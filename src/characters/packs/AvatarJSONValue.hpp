#pragma once
// A free-form JSON value, carried unchanged (a pack manifest's "overrides").
#include <expected>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

class AvatarJSONValue {
public:
    using Array = std::vector<AvatarJSONValue>;
    using Object = std::map<std::string, AvatarJSONValue>;
    using Storage = std::variant<std::nullptr_t, bool, double, std::string, Array, Object>;

    AvatarJSONValue() = default;                                  // null
    AvatarJSONValue(Storage value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    // Builds one case in place, without a temporary Storage.
    template <class T, class... Args>
    explicit AvatarJSONValue(std::in_place_type_t<T> kind, Args&&... args)
        : value_(kind, std::forward<Args>(args)...) {}

    const Storage& value() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value_); }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const AvatarJSONValue&, const AvatarJSONValue&) = default;

    // Reads null, booleans, numbers (as doubles: 1 becomes 1.0), strings, arrays and
    // objects; anything else fails with "不认识的 JSON 值". Never throws.
    static std::expected<AvatarJSONValue, std::string> decode(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

private:
    Storage value_ = nullptr;
};

}  // namespace nappaw
