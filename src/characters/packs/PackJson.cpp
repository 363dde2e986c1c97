#include "characters/packs/PackJson.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "base/JsonRead.hpp"

namespace nappaw::packjson {

namespace {

std::string_view typeName(const nlohmann::json& v) { return v.type_name(); }

}  // namespace

bool parse(std::string_view text, nlohmann::json& out, std::string& error) {
    if (!jsonNestsWithin(text, kMaxDepth)) {
        error = "JSON nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    out = std::move(value);
    return true;
}

std::optional<std::int64_t> asInteger(const nlohmann::json& value) { return jsonIntegralValue(value); }

std::optional<double> asNumber(const nlohmann::json& value) { return jsonFiniteNumber(value); }

Fields::Fields(const nlohmann::json& value, std::string_view what) : what_(what) {
    if (value.is_object())
        object_ = &value;
    else
        error_ = what_ + ": expected an object, found " + std::string(typeName(value));
}

void Fields::fail(std::string_view key, std::string_view reason) {
    if (!ok()) return;
    error_ = what_ + ".";
    error_ += key;
    error_ += ": ";
    error_ += reason;
}

const nlohmann::json* Fields::find(std::string_view key, bool required) {
    if (!ok()) return nullptr;
    const auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) {
        if (required) fail(key, it == object_->end() ? "missing" : "null");
        return nullptr;
    }
    return &*it;
}

std::string Fields::string(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return {};
    if (!v->is_string()) {
        fail(key, "expected a string");
        return {};
    }
    return v->get<std::string>();
}

std::int64_t Fields::integer(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto i = asInteger(*v);
    if (!i) {
        fail(key, "expected a 64-bit integer");
        return 0;
    }
    return *i;
}

double Fields::number(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto d = asNumber(*v);
    if (!d) {
        fail(key, "expected a number");
        return 0;
    }
    return *d;
}

bool Fields::boolean(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return false;
    if (!v->is_boolean()) {
        fail(key, "expected a boolean");
        return false;
    }
    return v->get<bool>();
}

std::vector<std::string> Fields::strings(std::string_view key) {
    const auto* v = array(key);
    std::vector<std::string> out;
    if (!v) return out;
    out.reserve(v->size());
    for (const auto& item : *v) {
        if (!item.is_string()) {
            fail(key, "expected an array of strings");
            return {};
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

const nlohmann::json* Fields::array(std::string_view key) {
    const auto* v = find(key, true);
    if (v && !v->is_array()) {
        fail(key, "expected an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json* Fields::any(std::string_view key) { return find(key, true); }

std::optional<std::string> Fields::optString(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        fail(key, "expected a string");
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<std::int64_t> Fields::optInteger(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto i = asInteger(*v);
    if (!i) fail(key, "expected a 64-bit integer");
    return i;
}

std::optional<double> Fields::optNumber(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto d = asNumber(*v);
    if (!d) fail(key, "expected a number");
    return d;
}

const nlohmann::json* Fields::optArray(std::string_view key) {
    const auto* v = find(key, false);
    if (v && !v->is_array()) {
        fail(key, "expected an array");
        return nullptr;
    }
    return v;
}

const nlohmann::json* Fields::optObject(std::string_view key) {
    const auto* v = find(key, false);
    if (v && !v->is_object()) {
        fail(key, "expected an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json* Fields::optAny(std::string_view key) { return find(key, false); }

}  // namespace nappaw::packjson
