/*
 * Defines the presence enumerations and converts them to and from their raw strings. Each
 * enumeration has a name table indexed by enumerator value; rawValue, fromRawValue and allCases
 * work from that table alone. Device kinds and places convert into each other through their shared
 * leading values.
 */
#pragma once
// Enumerations of the shared pet. Their raw strings travel between builds and devices, so
// they are fixed here and compared byte for byte.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace nappaw {

// Order matters: placeOf casts a kind straight to the place with the same number, so these four
// must stay in step with the first four of PetLocation.
enum class PetDeviceKind { watch, iphone, mac, windows };
enum class PetLocation { watch, iphone, mac, windows, traveling, visiting };
enum class PetTravelReason {
    follow,
    call,
    remind,
    bedtime,
    stretchDone,
    deviceAway,
    timeoutFallback,
    visitReturn,
};
enum class PetEventType {
    moved,
    stretched,
    stood,
    drank,
    fed,
    played,
    skinChanged,
    slept,
    woke,
    visitStarted,
    visitEnded,
    travelFailed,
    called,
};
enum class PetDerivedMood { energetic, content, calm, sleepy };

// Raw strings in declaration order; the index is the enumerator's value.
template <class E>
struct PresenceEnumNames;

template <>
struct PresenceEnumNames<PetDeviceKind> {
    static constexpr std::array<std::string_view, 4> raw{"watch", "iphone", "mac", "windows"};
};
template <>
struct PresenceEnumNames<PetLocation> {
    static constexpr std::array<std::string_view, 6> raw{"watch", "iphone",    "mac",
                                                         "windows", "traveling", "visiting"};
};
template <>
struct PresenceEnumNames<PetTravelReason> {
    static constexpr std::array<std::string_view, 8> raw{
        "follow", "call", "remind", "bedtime", "stretchDone", "deviceAway", "timeoutFallback",
        "visitReturn"};
};
template <>
struct PresenceEnumNames<PetEventType> {
    // A new enumerator needs its name at the same position and a larger array size. Too many names
    // do not compile, but too few leave empty strings at the end.
    static constexpr std::array<std::string_view, 13> raw{
        "moved", "stretched",    "stood",      "drank",        "fed",    "played", "skinChanged",
        "slept", "woke",         "visitStarted", "visitEnded", "travelFailed", "called"};
};
template <>
struct PresenceEnumNames<PetDerivedMood> {
    static constexpr std::array<std::string_view, 4> raw{"energetic", "content", "calm", "sleepy"};
};

// The primary template is only declared, so a type without its own name table is rejected here at
// compile time.
template <class E>
concept PresenceEnum = requires { PresenceEnumNames<E>::raw; };

template <PresenceEnum E>
constexpr std::string_view rawValue(E value) {
    // The index is not checked; the value must be a declared enumerator.
    return PresenceEnumNames<E>::raw[static_cast<std::size_t>(value)];
}

// No value for a string this build does not know.
template <PresenceEnum E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    const auto& names = PresenceEnumNames<E>::raw;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Case counts: "mac" is found, "Mac" gives no value.
        if (names[i] == raw) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <PresenceEnum E>
constexpr auto allCases() {
    // The length comes from the name table, so an enumerator without a name would be left out.
    std::array<E, PresenceEnumNames<E>::raw.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// The four device kinds and the first four places share their names.
constexpr PetLocation placeOf(PetDeviceKind kind) {
    return static_cast<PetLocation>(static_cast<int>(kind));
}
constexpr std::optional<PetDeviceKind> deviceKindAt(PetLocation place) {
    switch (place) {
        case PetLocation::watch: return PetDeviceKind::watch;
        case PetLocation::iphone: return PetDeviceKind::iphone;
        case PetLocation::mac: return PetDeviceKind::mac;
        case PetLocation::windows: return PetDeviceKind::windows;
        // These two places are on no device, so callers such as beginTravel must look for the
        // origin elsewhere.
        case PetLocation::traveling:
        case PetLocation::visiting: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace nappaw
