#pragma once
// The words the playground shows about where the shared pet is when it is not simply sitting
// here: the place label, the text of the paper note it left, a one-line status, a short badge
// for the tree card's corner, and whether it is on its way here or urging the user to stand
// from the watch. A plain value, built afresh from the presence whenever it is shown.
#include <optional>
#include <string>

#include "presence/LocalPetView.hpp"
#include "presence/PresenceDate.hpp"

namespace nappaw {

class Calendar;
struct PetPresence;

struct PlaygroundAwaySummary {
    // A reminder note on the watch older than this no longer counts as urging.
    static constexpr double kSedentaryNoteMaxAgeSeconds = 5400;
    // A follow cooldown this short counts as none.
    static constexpr double kCooldownShownAboveSeconds = 5;
    // Below this much continuous use the status explains when the pet follows.
    static constexpr double kFollowAfterActiveSeconds = 120;

    std::string placeLabel;
    std::string paperNoteText;
    std::string windowDetailText;
    std::optional<std::string> compactStatusBadge;
    bool isIncoming = false;
    bool isX2SedentaryOnWatch = false;

    friend bool operator==(const PlaygroundAwaySummary&, const PlaygroundAwaySummary&) = default;

    // What the presence store knows, read at the moment of building.
    struct Inputs {
        // The shared presence; none: no travel, note or events are known.
        const PetPresence* presence = nullptr;
        LocalPetView localView{LocalPetView::Here{}};
        bool followYouEnabled = false;
        // The coordinator sees the pet on its way to this device.
        bool isIncomingToThisDevice = false;
        // The name of the other device the local view refers to, as registered.
        std::optional<std::string> otherDeviceName;
        // The store's away-note text and place label.
        std::string awayNoteText;
        std::string locationLabel;
        bool textsAreChinese = true;
        // The pet's walk-in here is about to start.
        bool isWaitingIncoming = false;
        double continuousActiveSeconds = 0;
        double followCooldownSeconds = 0;
        PresenceDate now;
    };

    static PlaygroundAwaySummary make(const Inputs& in, const Calendar& calendar);

    // The time of day of a date, hours and minutes ("09:05").
    static std::string timeOfDayText(PresenceDate date, const Calendar& calendar);
};

}  // namespace nappaw
