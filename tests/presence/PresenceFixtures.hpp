/*
 * Builds devices, travels, states and whole presences for tests, with times given as seconds
 * relative to kT0. Negative offsets lie in the past, and presenceOn joins a local device and a
 * state into a presence whose registry includes that device.
 */
#pragma once
// Small builders for presence values in tests.
#include <optional>
#include <string>
#include <vector>

#include "presence/PetPresence.hpp"

namespace nappaw::testing {

// 2023-11-14 22:13:20 UTC: a whole second, so stamps stay exact.
inline constexpr PresenceDate kT0 = PresenceDate::fromSeconds(1'700'000'000);

inline PresenceDate at(double secondsAfterT0) { return kT0.plusSeconds(secondsAfterT0); }

inline RegisteredDevice device(std::string id, PetDeviceKind kind, double lastActiveAfterT0 = 0,
                               std::int64_t score = 0) {
    // The default score of 0 describes an idle device. It was last seen at the moment it was last
    // active, so a test that needs the two to differ must set one itself.
    RegisteredDevice d;
    d.deviceId = std::move(id);
    d.kind = kind;
    d.name = d.deviceId;
    d.lastActiveAt = at(lastActiveAfterT0);
    d.activeScore = score;
    d.seenAt = at(lastActiveAfterT0);
    return d;
}

// A pet settled on `holder` at `location`, placed long before kT0 so no hold applies.
inline PetState settledState(PetLocation location, std::optional<std::string> holder,
                             std::int64_t version = 5) {
    PetState s;
    s.activeSkinId = "builtin.77art";
    s.skinUpdatedAt = at(-10'000);
    s.skinUpdatedBy = "phone-1";
    s.followYouEnabled = true;
    s.followUpdatedAt = at(-10'000);
    s.followUpdatedBy = "phone-1";
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.lastArrivedAt = at(-10'000);
    s.version = version;
    s.updatedBy = "phone-1";
    s.updatedAt = at(-10'000);
    return s;
}

inline PetState travelingState(PetTravel travel, std::int64_t version = 5) {
    // A travelling pet has no holder; the remaining fields come from settledState.
    PetState s = settledState(PetLocation::traveling, std::nullopt, version);
    s.travel = std::move(travel);
    return s;
}

inline PetTravel travel(PetDeviceKind from, std::optional<std::string> fromId, PetDeviceKind to,
                        std::optional<std::string> toId,
                        PetTravelReason reason = PetTravelReason::call, double startedAfterT0 = 0) {
    // No departure time is set, so by default nothing holds the arrival back.
    return PetTravel{from, std::move(fromId), to, std::move(toId), at(startedAfterT0), reason,
                     std::nullopt};
}

// This Mac ("mac-1") with a registry of the given devices plus itself.
inline PetPresence presenceOn(RegisteredDevice local, PetState state,
                              std::vector<RegisteredDevice> others = {}) {
    PetPresence p;
    // Copied, because the same value is moved into the registry below; moving it here would leave
    // that entry with emptied strings.
    p.localDevice = local;
    p.state = std::move(state);
    p.registry.devices = std::move(others);
    p.registry.devices.push_back(std::move(local));
    // Sorting makes the order in which a test lists its devices irrelevant.
    p.registry.sortByActivity();
    return p;
}

}  // namespace nappaw::testing
