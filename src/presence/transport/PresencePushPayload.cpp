/*
 * Turns the JSON of a notification into a PresencePushPayload, giving up at the first required key
 * that is missing or malformed; integerPart() brings whichever number form the version has into a
 * signed 64-bit value.
 */
#include "presence/transport/PresencePushPayload.hpp"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

namespace nappaw {

namespace {

// The integer part of a JSON number, when it fits 64 bits.
std::optional<std::int64_t> integerPart(const nlohmann::json& value) {
    // nlohmann's is_number_integer() is also true for unsigned numbers, so these must be caught
    // first: 9223372036854775808 is refused here, whereas get<std::int64_t>() would turn it into a
    // negative value.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // Cutting the fraction off before the range check turns 7.9 into 7 and -1.9 into -1;
        // infinities and NaN are refused below.
        const double whole = std::trunc(value.get<double>());
        // 2^63 is exact in a double; everything below it converts without overflow.
        if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(whole);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PresencePushPayload> parsePushPayload(const nlohmann::json& userInfo) noexcept {
    try {
        if (!userInfo.is_object()) return std::nullopt;
        const auto pelko = userInfo.find("pelko");
        if (pelko == userInfo.end() || !pelko->is_object()) return std::nullopt;

        const auto id = pelko->find("id");
        if (id == pelko->end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
            return std::nullopt;
        }
        const auto version = pelko->find("version");
        if (version == pelko->end()) return std::nullopt;
        const auto versionValue = integerPart(*version);
        if (!versionValue) return std::nullopt;

        const auto aps = userInfo.find("aps");
        const bool hasAlert = aps != userInfo.end() && aps->is_object() && aps->contains("alert");
        return PresencePushPayload{id->get<std::string>(), *versionValue, hasAlert};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nappaw
