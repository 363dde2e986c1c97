#include "menubar/interim/MacPresenceExtras.hpp"

#include "presence/PresenceEnums.hpp"
#include "presence/PresenceTexts.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

std::string MacPresenceExtras::locationLabel() const {
    switch (presence_.location().value()) {
        case MacPetLocation::mac:
        case MacPetLocation::otherMac: return presencePlaceMarkLabel(PetLocation::mac);
        case MacPetLocation::watch: return presencePlaceMarkLabel(PetLocation::watch);
        case MacPetLocation::iphone: return presencePlaceMarkLabel(PetLocation::iphone);
        case MacPetLocation::traveling: return presencePlaceMarkLabel(PetLocation::traveling);
    }
    return presencePlaceMarkLabel(PetLocation::mac);
}

MacTodayTally MacPresenceExtras::localTallies(std::int64_t dateMillis) const {
    const WidgetSnapshot day =
        WidgetSnapshot::build(widgets_, dateMillis, WidgetHost::mac, widgets_.suites.appGroupDefaults());
    MacTodayTally tally;
    if (!day.hasDataToday) return tally;
    tally.stand = day.standDone;
    tally.stretch = day.stretchSets;
    tally.drink = day.drinkCups;
    tally.waterML = day.waterML;
    return tally;
}

std::int64_t MacPresenceExtras::drinkGoalML(std::int64_t nowMillis) const {
    const AppGroupSuite& suites = widgets_.suites;
    return ReminderSettings::load(suites.appGroupDefaults(), suites, nowMillis).drinkGoalMLForReminders();
}

}  // namespace nappaw
