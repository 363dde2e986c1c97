#pragma once
// The condensed presence the widgets read from the shared defaults suite.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceEnums.hpp"

namespace nappaw {

class Calendar;
class Defaults;
struct PetPresence;
enum class PresenceTextLanguage;

struct PresenceWidgetSnapshot {
    static constexpr std::string_view kDefaultsKey = "pelko.presence.snapshot.v1";

    bool isHere = false;
    std::string placeMarkLabel;
    PetLocation location = PetLocation::mac;
    std::string activeSkinId;
    std::optional<std::string> awayNoteText;
    PetDerivedMood mood = PetDerivedMood::calm;
    std::int64_t version = 0;
    PresenceDate updatedAt;

    // None when nothing is stored or the stored value does not decode.
    static std::optional<PresenceWidgetSnapshot> load(const Defaults& defaults);
    // Writes nothing when the record cannot be encoded.
    static void save(Defaults& defaults, const PresenceWidgetSnapshot& snapshot);

    friend bool operator==(const PresenceWidgetSnapshot&, const PresenceWidgetSnapshot&) = default;
};

// Rebuilds and stores the record after a publish of the presence; calls
// onWidgetPresenceChanged when a previous record existed and the place it shows changed.
void publishPresenceWidgetSnapshot(Defaults& widgetDefaults, const PetPresence& presence,
                                   PresenceDate now, const Calendar& calendar,
                                   PresenceTextLanguage language,
                                   const std::function<void()>& onWidgetPresenceChanged);

}  // namespace nappaw
