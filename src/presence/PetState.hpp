#pragma once
// The shared pet state, one per account, and the travel, visit and note it carries.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceEnums.hpp"

namespace nappaw {

struct LocalPetView;
struct RegisteredDevice;

struct PetTravel {
    PetDeviceKind from = PetDeviceKind::mac;
    std::optional<std::string> fromDeviceId;
    PetDeviceKind to = PetDeviceKind::mac;
    std::optional<std::string> toDeviceId;
    PresenceDate startedAt;
    PetTravelReason reason = PetTravelReason::follow;
    // Departure still to be acted out by the origin; set only by other devices.
    std::optional<PresenceDate> departBy;

    bool hasDepartBy() const { return departBy.has_value(); }
    // By id when the travel names a (non-empty) device, else by kind.
    bool isHeadingTo(std::string_view deviceId, PetDeviceKind kind) const;
    bool isComingFrom(std::string_view deviceId, PetDeviceKind kind) const;

    friend bool operator==(const PetTravel&, const PetTravel&) = default;
};

struct PetVisit {
    std::string friendId;
    std::string friendName;
    PetDeviceKind from = PetDeviceKind::mac;
    std::optional<std::string> fromDeviceId;
    PresenceDate startedAt;
    std::optional<PresenceDate> expiresAt;

    friend bool operator==(const PetVisit&, const PetVisit&) = default;
};

struct PetAwayNote {
    PetDeviceKind from = PetDeviceKind::mac;
    PetLocation to = PetLocation::mac;
    std::optional<std::string> friendName;
    PresenceDate leftAt;
    std::optional<PetTravelReason> reason;

    friend bool operator==(const PetAwayNote&, const PetAwayNote&) = default;
};

struct PetState {
    std::string activeSkinId;
    PresenceDate skinUpdatedAt;
    std::string skinUpdatedBy;
    bool followYouEnabled = true;
    PresenceDate followUpdatedAt;
    std::string followUpdatedBy;
    PetLocation location = PetLocation::mac;
    std::optional<std::string> holderDeviceId;
    std::optional<PetTravel> travel;
    std::optional<PetVisit> visit;
    std::optional<PetAwayNote> note;
    std::optional<PresenceDate> lastArrivedAt;
    std::int64_t version = 0;
    std::string updatedBy;
    PresenceDate updatedAt;

    friend bool operator==(const PetState&, const PetState&) = default;

    // How the device (localDeviceId, localKind) sees the pet. An empty device list stands
    // for "no list".
    LocalPetView localView(std::string_view localDeviceId, PetDeviceKind localKind,
                           std::span<const RegisteredDevice> devices,
                           const std::optional<std::string>& homePhoneDeviceId,
                           PresenceDate now) const;

    // A copy whose stamps lie at most 300 s after now, rounded to whole milliseconds.
    PetState clampingFutureStamps(PresenceDate now) const;

    // Facet by facet: place, skin and follow-you each taken from the side ahead on it
    // (the local side on a full tie).
    static PetState merge(const PetState& local, const PetState& received, PresenceDate now);

    // +1 when `first` is ahead on the facet, -1 when `second` is, 0 on a full tie.
    static int comparePlace(const PetState& first, const PetState& second);
    static int compareSkin(const PetState& first, const PetState& second);
    static int compareFollow(const PetState& first, const PetState& second);
};

}  // namespace nappaw
