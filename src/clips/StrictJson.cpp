#include "clips/StrictJson.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "base/JsonRead.hpp"

namespace nappaw::clipjson {

std::optional<nlohmann::json> parse(std::string_view text) { return parseJsonBounded(text, kMaxDepth); }

std::optional<std::int64_t> asInteger(const nlohmann::json& value) { return jsonIntegralValue(value); }

std::optional<double> asNumber(const nlohmann::json& value) { return jsonFiniteNumber(value); }

Fields::Fields(const nlohmann::json& value) {
    if (value.is_object()) object_ = &value;
    else ok_ = false;
}

const nlohmann::json* Fields::find(std::string_view key, bool required) {
    if (!ok_) return nullptr;
    const auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) {
        if (required) ok_ = false;
        return nullptr;
    }
    return &*it;
}

std::string Fields::string(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return {};
    if (!v->is_string()) {
        ok_ = false;
        return {};
    }
    return v->get<std::string>();
}

std::int64_t Fields::integer(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto i = asInteger(*v);
    if (!i) ok_ = false;
    return i.value_or(0);
}

double Fields::number(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return 0;
    const auto d = asNumber(*v);
    if (!d) ok_ = false;
    return d.value_or(0);
}

bool Fields::boolean(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return false;
    if (!v->is_boolean()) {
        ok_ = false;
        return false;
    }
    return v->get<bool>();
}

std::vector<double> Fields::numbers(std::string_view key) {
    const auto* v = find(key, true);
    if (!v) return {};
    auto result = optNumbers(key);
    return result ? std::move(*result) : std::vector<double>{};
}

const nlohmann::json* Fields::object(std::string_view key) {
    const auto* v = find(key, true);
    if (v && !v->is_object()) {
        ok_ = false;
        return nullptr;
    }
    return v;
}

const nlohmann::json* Fields::array(std::string_view key) {
    const auto* v = find(key, true);
    if (v && !v->is_array()) {
        ok_ = false;
        return nullptr;
    }
    return v;
}

std::optional<std::string> Fields::optString(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        ok_ = false;
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<std::int64_t> Fields::optInteger(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto i = asInteger(*v);
    if (!i) ok_ = false;
    return i;
}

std::optional<double> Fields::optNumber(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    const auto d = asNumber(*v);
    if (!d) ok_ = false;
    return d;
}

std::optional<bool> Fields::optBoolean(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
        ok_ = false;
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<std::vector<double>> Fields::optNumbers(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    if (!v->is_array()) {
        ok_ = false;
        return std::nullopt;
    }
    std::vector<double> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        const auto d = asNumber(element);
        if (!d) {
            ok_ = false;
            return std::nullopt;
        }
        out.push_back(*d);
    }
    return out;
}

std::optional<std::vector<std::int64_t>> Fields::optIntegers(std::string_view key) {
    const auto* v = find(key, false);
    if (!v) return std::nullopt;
    if (!v->is_array()) {
        ok_ = false;
        return std::nullopt;
    }
    std::vector<std::int64_t> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        const auto i = asInteger(element);
        if (!i) {
            ok_ = false;
            return std::nullopt;
        }
        out.push_back(*i);
    }
    return out;
}

const nlohmann::json* Fields::optObject(std::string_view key) {
    const auto* v = find(key, false);
    if (v && !v->is_object()) {
        ok_ = false;
        return nullptr;
    }
    return v;
}

const nlohmann::json* Fields::optAny(std::string_view key) { return find(key, false); }

}  // namespace nappaw::clipjson
