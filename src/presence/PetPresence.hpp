#pragma once
// Everything one device knows about the shared pet, and the rules that move it. The rules
// are pure: the caller passes the time now, and every time they store is whole
// milliseconds; none reads a clock, does input or output, or throws.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "presence/DeviceRegistry.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/PetEventLog.hpp"
#include "presence/PetState.hpp"
#include "presence/PresenceNotice.hpp"

namespace nappaw {

class Calendar;
struct PresenceWidgetSnapshot;
enum class PresenceTextLanguage;

struct TravelStartResult {
    struct SkipReason {
        enum class Case {
            hysteresisActive,
            alreadyHere,
            alreadyTravelingToTarget,
            followDisabled,
            glanceOnly,
            belowActiveThreshold,
            currentHolderMoreActive,
            visitingFriend,
        };
        Case reason = Case::alreadyHere;
        // How long the hold after the pet's last move still lasts; hysteresisActive only.
        double remainingSeconds = 0;

        static SkipReason hysteresisActive(double remainingSeconds) {
            return SkipReason{Case::hysteresisActive, remainingSeconds};
        }
        static SkipReason of(Case reason) { return SkipReason{reason, 0}; }
        friend bool operator==(const SkipReason&, const SkipReason&) = default;
    };

    std::variant<PetTravel, SkipReason> value;

    static TravelStartResult started(PetTravel travel) { return TravelStartResult{std::move(travel)}; }
    static TravelStartResult skipped(SkipReason reason) { return TravelStartResult{reason}; }
    static TravelStartResult skipped(SkipReason::Case reason) {
        return TravelStartResult{SkipReason::of(reason)};
    }

    bool isStarted() const { return std::holds_alternative<PetTravel>(value); }
    const PetTravel* startedTravel() const { return std::get_if<PetTravel>(&value); }
    const SkipReason* skipReason() const { return std::get_if<SkipReason>(&value); }

    friend bool operator==(const TravelStartResult&, const TravelStartResult&) = default;
};

// Kept by the desktop world for its follow-you probe on this computer.
struct ComputerFollowGate {
    bool wasHereOnThisComputer = false;
    bool needsIdleRearm = false;
    bool sawAwayOrIdleSinceLock = false;
    std::optional<std::int64_t> lastAttemptedVersion;

    friend bool operator==(const ComputerFollowGate&, const ComputerFollowGate&) = default;
};

// What a device reports about its user's activity.
struct PresenceActivitySignal {
    struct SteadyUse {
        double seconds = 0;
        bool strong = false;
    };
    // The desktop follow probe: seconds of continuous use; `inactive` withdraws the claim.
    struct ComputerUse {
        double seconds = 0;
        bool inactive = false;
    };
    // The hand-off is asked for whenever `handOff` is present, whatever its value.
    struct Away {
        std::optional<bool> handOff;
    };
    struct Glance {};
    struct Interaction {};

    std::variant<SteadyUse, ComputerUse, Away, Glance, Interaction> value;
};

struct PetPresence {
    // Follow moves wait this long after the pet's last move, so it does not ping-pong.
    static constexpr double kHysteresisSeconds = 300;
    static constexpr double kTravelTimeoutSeconds = 10;
    static constexpr double kFreshCallWindowSeconds = 2.4;

    RegisteredDevice localDevice;
    PetState state;
    DeviceRegistry registry;
    PetEventLog eventLog;
    // The fresh-call window a call from this device opens; local only, never shared.
    std::optional<PresenceDate> freshCallUntil;
    std::optional<bool> retriedFreshCall;

    friend bool operator==(const PetPresence&, const PetPresence&) = default;

    // --- Starting travels ---
    TravelStartResult beginTravel(PetDeviceKind to, std::optional<std::string> toDeviceId,
                                  PetTravelReason reason, PresenceDate now);
    // Absent when the signal asked for no travel.
    std::optional<TravelStartResult> reportActivity(const PresenceActivitySignal& signal,
                                                    PresenceDate now);
    TravelStartResult claimForFollow(std::int64_t score, PresenceDate now);
    TravelStartResult sendToWatchForReminder(std::optional<std::string> watchDeviceId,
                                             PresenceDate now);
    TravelStartResult sendToPhone(PresenceDate now);
    // Keeps a pet that is leaving this device; true when it was kept.
    bool recallDeparture(PetTravelReason reason, PresenceDate now);

    // --- Ending travels and visits, repairs, local edits ---
    enum class DepartureGate { honour, bypass };
    enum class PhonelessAdoption { wait, adopt };

    std::optional<PresenceNotice> arriveHere(PresenceDate now, DepartureGate gate);
    // `returnToOrigin` absent lets the rule decide from the origin's activity.
    std::optional<PresenceNotice> resolveTravelTimeout(PresenceDate now,
                                                       std::optional<bool> returnToOrigin);
    std::optional<PresenceNotice> endVisit(PresenceDate now);
    std::optional<PresenceNotice> expireVisitIfDue(PresenceDate now);
    void repairAfterDeviceRemoval(std::span<const std::string> removedDeviceIds, PresenceDate now);
    bool placeInitialHolder(PhonelessAdoption adoptWithoutPhone, PresenceDate now);
    void setSkin(std::string_view skinId, PresenceDate now);
    bool setFollowYou(bool enabled, PresenceDate now);
    void recordLocalActivity(std::int64_t score, PresenceDate now);

    // --- Merging a state from another device ---
    // Notices in the order skin, visit, place.
    std::vector<PresenceNotice> applyRemoteState(const PetState& received, PresenceDate now);

    // --- Registry queries ---
    static std::optional<RegisteredDevice> resolveDevice(PetDeviceKind kind,
                                                         std::span<const RegisteredDevice> devices);
    static bool hasDevice(PetDeviceKind kind, std::span<const RegisteredDevice> devices);
    static std::optional<RegisteredDevice> deviceWithId(std::string_view id,
                                                        std::span<const RegisteredDevice> devices);
    static std::optional<RegisteredDevice> fallbackHolderDevice(
        std::span<const RegisteredDevice> devices);
    static std::optional<RegisteredDevice> mostRecentlyActiveDevice(
        std::optional<PetDeviceKind> kind, std::span<const std::string> excludedIds,
        std::span<const RegisteredDevice> devices);
    static bool hasActiveDevice(PetDeviceKind kind, const std::optional<std::string>& deviceId,
                                PresenceDate now, std::span<const RegisteredDevice> devices);
    static std::optional<RegisteredDevice> mostActiveDevice(
        const std::optional<std::string>& excludedDeviceId, PresenceDate now,
        std::span<const RegisteredDevice> devices);

    // --- Widget record ---
    PresenceWidgetSnapshot widgetSnapshot(PresenceDate now, const Calendar& calendar,
                                          PresenceTextLanguage language) const;

private:
    LocalPetView viewFromHere(PresenceDate now) const;
    void markMoved(PresenceDate stamp);
    void recordEvent(PetEventType type, PetEventPayload payload, PresenceDate at);
};

}  // namespace nappaw
