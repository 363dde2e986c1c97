#pragma once
// The popover wired to the real objects: its buttons act on the world, the world's idle
// monitor and presence, the updater and the application; its inputs follow the menu
// model's snapshot, the fish store and the updater.
#include <functional>

#include "base/Calendar.hpp"
#include "base/Published.hpp"
#include "menubar/MacMenuModel.hpp"
#include "menubar/popover/TrayPopoverActions.hpp"
#include "menubar/popover/TrayPopoverInputs.hpp"

namespace nappaw {

class MacDirectUpdater;
class MacFishStore;
class MacTrayPopover;
class PlaygroundWorld;
class RunLoop;

TrayPopoverSnapshot trayPopoverSnapshot(const MacMenuModel::Snapshot& snapshot);
TrayFishState trayFishState(const MacFishStore& fish);
TrayUpdateState trayUpdateState(const MacDirectUpdater& updater);

class WorldTrayPopoverActions final : public TrayPopoverActions {
public:
    struct Hooks {
        // The stretch windows' openStretch (empty: nothing).
        std::function<void()> openStretch;
        // Asks the application to quit (empty: nothing).
        std::function<void()> quitApplication;
    };

    WorldTrayPopoverActions(PlaygroundWorld& world, RunLoop& loop, Calendar calendar, MacDirectUpdater& updater,
                            Hooks hooks);

    std::int64_t drinkLogged(DrinkSource source, std::optional<std::int64_t> amountML) override;
    void callPetOver(bool announce) override;
    void startManualWand(double seconds) override;
    void stopManualWand() override;
    void interruptPlayForSession() override;
    void togglePassThrough() override;
    void setManuallyHidden(bool hidden) override;
    void setManualOverrideFullscreen(bool on) override;
    void refreshSkinMotionState(bool skinChanged) override;
    void refreshExecutionPowerState() override;
    bool isFullscreenOrSharing() const override;
    void pauseRemindersForAnHour() override;
    void resumeReminders() override;
    void resetSedentaryStreak() override;
    void recordStandNow() override;
    void openStretch() override;
    void performUpdatePrimaryAction() override;
    void dismissCurrentUpdateVersion() override;
    void quitApplication() override;

private:
    PlaygroundWorld& world_;
    RunLoop& loop_;
    Calendar calendar_;
    MacDirectUpdater& updater_;
    Hooks hooks_;
};

// Keeps the popover's inputs in step with the model, the fish store and the updater.
class TrayPopoverFeed {
public:
    TrayPopoverFeed(MacTrayPopover& popover, const MacMenuModel& model, const MacFishStore& fish,
                    const MacDirectUpdater& updater);

private:
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
