#pragma once
// What the tray reads of the presence store beyond what the world's presence gives. The
// presence store of the shared pet comes later; until then the pet is here, this computer
// is not paired with a cloud account, the place label is this computer's own name for
// where the presence says the pet is, and today's tallies are the day record the local
// presence keeps in the app-group suite.
// Main actor only.
#include <cstdint>
#include <string>

#include "wellness/MacTodayTally.hpp"

namespace nappaw {

class PlaygroundPresence;
struct WidgetContext;

class MacPresenceExtras {
public:
    // Both outlive this.
    MacPresenceExtras(const PlaygroundPresence& presence, const WidgetContext& widgets)
        : presence_(presence), widgets_(widgets) {}

    // The words for where the pet is, used after "在" and "现在在".
    std::string locationLabel() const;
    bool isCloudPaired() const { return false; }
    // Today's stands, stretch sets, drinks and water: the day record of the local day of
    // dateMillis (zeros when it holds nothing of that day).
    MacTodayTally localTallies(std::int64_t dateMillis) const;
    // The day's drink goal (ml) of the reminder settings (app-group suite, else standard).
    std::int64_t drinkGoalML(std::int64_t nowMillis) const;

private:
    const PlaygroundPresence& presence_;
    const WidgetContext& widgets_;
};

}  // namespace nappaw
