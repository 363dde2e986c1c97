#pragma once
// The today page's actions over the real objects: drinks go to the world, the tallies come
// from the presence store's day records, the widget record is rewritten unchanged, and a stretch
// is started by whoever owns the stretch windows.
#include <functional>

#include "base/Calendar.hpp"
#include "den/today/DenTodayPage.hpp"

namespace nappaw {

class MacPresenceStore;
class PlaygroundWorld;
struct WidgetContext;

class WorldDenTodayActions final : public DenTodayActions {
public:
    // All outlive this. openStretch: the stretch windows' openStretch (empty: nothing).
    WorldDenTodayActions(PlaygroundWorld& world, const MacPresenceStore& presenceStore,
                         const WidgetContext& widgets, std::function<void()> openStretch);

    MacTodayTally localTallies(std::int64_t nowMillis) const override;
    void drinkLogged(DrinkSource source, std::int64_t amountML) override;
    void rewriteWidgetSnapshot(std::int64_t nowMillis) override;
    void openStretch() override;

    // The day's widget record written back unchanged (the reloads follow their usual rule):
    // what a stand confirmation in the den does instead of recording a stand hour.
    static void rewriteWidgetRecord(const WidgetContext& widgets, std::int64_t nowMillis);

private:
    PlaygroundWorld& world_;
    const MacPresenceStore& presenceStore_;
    const WidgetContext& widgets_;
    std::function<void()> openStretch_;
};

}  // namespace nappaw
