/*
 * Reads typed fields out of a JSON object through one shared lookup, which stops at once after an
 * earlier failure and decides whether an absent or null key is an error. Each reader then checks
 * the type of what it found and records a mismatch, so a single error string serves as both the
 * failed state and the message. Scalars and lists are copied out, while the object, array and
 * untyped readers return pointers into the caller's JSON.
 */
#include "base/JsonFields.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"

namespace nappaw {

// Keeps a pointer to value, not a copy, so value must outlive this reader and stay unmodified
// while returned pointers are in use. For a non-object, object_ stays null and error_ is set; find
// tests ok() before it touches object_.
JsonFields::JsonFields(const nlohmann::json& value, std::string_view what) : what_(what) {
    if (value.is_object()) object_ = &value;
    else error_ = what_ + ": expected an object, found " + value.type_name();
}

// An early return keeps the first message, since a later failure is often only a consequence. With
// what_ "pet", key "size" and reason "missing" the message is "pet.size: missing".
void JsonFields::fail(std::string_view key, std::string_view reason) {
    if (!ok()) return;
    error_ = what_ + ".";
    error_ += key;
    error_ += ": ";
    error_ += reason;
}

// Null means an earlier failure, an absent key or a JSON null. With required set, the failure is
// already recorded on return, so callers just pass their neutral value on.
const nlohmann::json* JsonFields::find(std::string_view key, bool required) {
    if (!ok()) return nullptr;
    const auto it = object_->find(key);
    // The end test has to come first, because the iterator must not be dereferenced when the key
    // is absent.
    if (it == object_->end() || it->is_null()) {
        if (required) fail(key, it == object_->end() ? "missing" : "null");
        return nullptr;
    }
    return &*it;
}

// All or nothing: the first element that read refuses fails the key and drops the items gathered
// so far, so [1, "a"] read as numbers gives nullopt, not [1]. An empty array succeeds with an
// empty vector.
template <class T, class Read>
std::optional<std::vector<T>> JsonFields::list(std::string_view key, bool required, Read read,
                                               std::string_view expected) {
    const auto* v = find(key, required);
    if (!v) return std::nullopt;
    if (!v->is_array()) {
        fail(key, expected);
        return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        auto item = read(element);
        if (!item) {
            fail(key, expected);
            return std::nullopt;
        }
        out.push_back(std::move(*item));
    }
    return out;
}

namespace {
// The type test comes first because get throws on a value of another type.
std::optional<std::string> stringOf(const nlohmann::json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}
std::optional<bool> boolOf(const nlohmann::json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}
}  // namespace

// An empty result can be a stored empty string or a failure; only ok() tells them apart. The same
// holds for 0, false and empty lists in the other required readers.
std::string JsonFields::string(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return {};
    auto s = stringOf(*v);
    if (!s) fail(key, "expected a string");
    return s.value_or(std::string());
}

// 2.5 and 2^63 fail with the same message as a value of the wrong type.
std::int64_t JsonFields::integer(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto i = jsonIntegralValue(*v);
    if (!i) fail(key, "expected a 64-bit integer");
    return i.value_or(0);
}

double JsonFields::number(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto d = jsonFiniteNumber(*v);
    if (!d) fail(key, "expected a number");
    return d.value_or(0);
}

bool JsonFields::boolean(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return false;
    const auto b = boolOf(*v);
    if (!b) fail(key, "expected a boolean");
    return b.value_or(false);
}

std::vector<double> JsonFields::numbers(std::string_view key) {
    return list<double>(key, true, jsonFiniteNumber, "expected an array of numbers").value_or(std::vector<double>{});
}

std::vector<std::string> JsonFields::strings(std::string_view key) {
    return list<std::string>(key, true, stringOf, "expected an array of strings")
        .value_or(std::vector<std::string>{});
}

const nlohmann::json* JsonFields::object(std::string_view key) {
    const auto* v = find(key, true);
    if (v && !v->is_object()) {
        fail(key, "expected an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json* JsonFields::array(std::string_view key) {
    const auto* v = find(key, true);
    if (v && !v->is_array()) {
        fail(key, "expected an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json* JsonFields::any(std::string_view key) { return find(key, true); }

// An absent or null key gives nullopt and leaves ok() true; a wrong type gives nullopt too but
// records a failure.
std::optional<std::string> JsonFields::optString(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    auto s = stringOf(*v);
    if (!s) fail(key, "expected a string");
    return s;
}

std::optional<std::int64_t> JsonFields::optInteger(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto i = jsonIntegralValue(*v);
    if (!i) fail(key, "expected a 64-bit integer");
    return i;
}

std::optional<double> JsonFields::optNumber(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto d = jsonFiniteNumber(*v);
    if (!d) fail(key, "expected a number");
    return d;
}

std::optional<bool> JsonFields::optBoolean(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto b = boolOf(*v);
    if (!b) fail(key, "expected a boolean");
    return b;
}

std::optional<std::vector<double>> JsonFields::optNumbers(std::string_view key) {
    return list<double>(key, false, jsonFiniteNumber, "expected an array of numbers");
}

std::optional<std::vector<std::int64_t>> JsonFields::optIntegers(std::string_view key) {
    return list<std::int64_t>(key, false, jsonIntegralValue, "expected an array of integers");
}

const nlohmann::json* JsonFields::optObject(std::string_view key) {
    const auto* v = find(key, false);
    if (v && !v->is_object()) {
        fail(key, "expected an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json* JsonFields::optArray(std::string_view key) {
    const auto* v = find(key, false);
    if (v && !v->is_array()) {
        fail(key, "expected an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json* JsonFields::optAny(std::string_view key) { return find(key, false); }

}  // namespace nappaw
