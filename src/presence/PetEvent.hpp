#pragma once
// One logged event of the shared pet, and the mood the day's events give it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceEnums.hpp"

namespace nappaw {

class Calendar;

struct PetEventPayload {
    std::optional<PetDeviceKind> from;
    std::optional<PetLocation> to;
    std::optional<PetTravelReason> reason;
    std::optional<std::string> skinId;
    std::optional<std::int64_t> reps;
    std::optional<double> quality;
    std::optional<std::string> snack;
    std::optional<std::string> toy;
    std::optional<std::int64_t> durationSec;
    std::optional<std::string> friendId;
    std::optional<std::string> friendName;
    std::optional<std::int64_t> version;
    std::optional<std::string> note;
    std::optional<std::int64_t> ml;
    std::optional<std::string> drinkSource;

    friend bool operator==(const PetEventPayload&, const PetEventPayload&) = default;
};

struct PetEvent {
    // The relay's sequence number; absent until the relay has numbered the event.
    std::optional<std::int64_t> seq;
    std::string id;
    PetEventType type = PetEventType::moved;
    std::string deviceId;
    PresenceDate at;
    PetEventPayload payload;

    friend bool operator==(const PetEvent&, const PetEvent&) = default;
};

// A new lower-case random UUID, the id of an event recorded on this device.
std::string makePetEventId();

// The pet's mood from today's events (day and hour reckoned in `calendar`).
PetDerivedMood derivePetMood(PresenceDate now, const Calendar& calendar,
                             std::span<const PetEvent> events);

}  // namespace nappaw
