#include "den/today/WorldDenTodayActions.hpp"

#include "presence/store/MacPresenceStore.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw {

WorldDenTodayActions::WorldDenTodayActions(PlaygroundWorld& world, const MacPresenceStore& presenceStore,
                                           const WidgetContext& widgets, std::function<void()> openStretch)
    : world_(world), presenceStore_(presenceStore), widgets_(widgets), openStretch_(std::move(openStretch)) {}

MacTodayTally WorldDenTodayActions::localTallies(std::int64_t nowMillis) const {
    return presenceStore_.todayTally(PresenceDate::fromMillis(nowMillis), widgets_.calendar);
}

void WorldDenTodayActions::drinkLogged(DrinkSource source, std::int64_t amountML) {
    // The den always logs the amount it shows, never the kind's default.
    world_.commandsFamily().drinkLogged(source, amountML, false);
}

void WorldDenTodayActions::rewriteWidgetSnapshot(std::int64_t nowMillis) { rewriteWidgetRecord(widgets_, nowMillis); }

void WorldDenTodayActions::rewriteWidgetRecord(const WidgetContext& widgets, std::int64_t nowMillis) {
    // No change: the day's record and the widgets' own state are written back as they are.
    WidgetSnapshot::update(widgets, widgets.suites.appGroupDefaults(), nowMillis, false, [](WidgetDraft&) {});
}

void WorldDenTodayActions::openStretch() {
    if (openStretch_) openStretch_();
}

}  // namespace nappaw
