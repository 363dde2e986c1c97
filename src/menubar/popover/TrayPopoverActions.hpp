#pragma once
// What the tray popover's buttons act on: the world's user actions, its idle monitor and
// presence store, the stretch windows, the updater and the application. The app implements
// it over the real objects; tests record the calls.
#include <cstdint>
#include <optional>

#include "wellness/DrinkSource.hpp"

namespace nappaw {

class TrayPopoverActions {
public:
    virtual ~TrayPopoverActions() = default;

    // --- the world ---
    // Logs a drink; no amount: the kind's own default. Returns today's water total (ml).
    virtual std::int64_t drinkLogged(DrinkSource source, std::optional<std::int64_t> amountML) = 0;
    virtual void callPetOver(bool announce) = 0;
    virtual void startManualWand(double seconds) = 0;
    virtual void stopManualWand() = 0;
    // Hides the desktop pet for the session.
    virtual void interruptPlayForSession() = 0;
    virtual void togglePassThrough() = 0;
    virtual void setManuallyHidden(bool hidden) = 0;
    virtual void setManualOverrideFullscreen(bool on) = 0;
    virtual void refreshSkinMotionState(bool skinChanged) = 0;
    virtual void refreshExecutionPowerState() = 0;

    // --- the idle monitor ---
    virtual bool isFullscreenOrSharing() const = 0;
    // Pauses the sitting reminders for one hour from now.
    virtual void pauseRemindersForAnHour() = 0;
    virtual void resumeReminders() = 0;
    virtual void resetSedentaryStreak() = 0;

    // --- the presence store ---
    // Records a stand for the current hour of today (once per hour) and refreshes the widgets.
    virtual void recordStandNow() = 0;

    // --- the stretch windows ---
    virtual void openStretch() = 0;

    // --- the updater ---
    virtual void performUpdatePrimaryAction() = 0;
    virtual void dismissCurrentUpdateVersion() = 0;

    // --- the application ---
    virtual void quitApplication() = 0;
};

}  // namespace nappaw
