/*
 * Implements the popover's outgoing actions by appending one short string per command to a shared
 * list, with the argument that matters written into the string. Tests compare whole lists, and the
 * popover fixture adds its own dismiss and den strings to the same one, so a missing, extra or
 * misplaced call shows. Drinks also keep a running total, which the caller gets back as today's
 * amount.
 */
#pragma once
// Records what the popover asked of the world and its neighbours, in order.
#include <string>
#include <vector>

#include "menubar/popover/TrayPopoverActions.hpp"

namespace nappaw {

class FakeTrayPopoverActions final : public TrayPopoverActions {
public:
    std::vector<std::string> calls;
    std::int64_t todayWaterML = 0;
    bool fullscreenOrSharing = false;
    // Empty both before the first drink and after one logged without an amount; calls tells the
    // two apart.
    std::optional<std::int64_t> lastDrinkAmount;
    DrinkSource lastDrinkSource = DrinkSource::milk;

    std::int64_t drinkLogged(DrinkSource source, std::optional<std::int64_t> amountML) override {
        lastDrinkSource = source;
        lastDrinkAmount = amountML;
        // Without an amount the source's default goes into the total, while the string below says
        // default, so a test can see that no number was passed.
        todayWaterML += drinkHydrationML(source, amountML.value_or(drinkDefaultAmountML(source)));
        calls.push_back("drinkLogged " + std::string(rawValue(source)) + " " +
                        (amountML ? std::to_string(*amountML) : std::string("default")));
        return todayWaterML;
    }
    void callPetOver(bool announce) override { calls.push_back(announce ? "callPetOver announce" : "callPetOver"); }
    void startManualWand(double seconds) override {
        // The cast drops the fraction: 10.0 gives "startManualWand 10", where to_string on the
        // double would give 10.000000.
        calls.push_back("startManualWand " + std::to_string(static_cast<int>(seconds)));
    }
    void stopManualWand() override { calls.push_back("stopManualWand"); }
    void interruptPlayForSession() override { calls.push_back("interruptPlayForSession"); }
    void togglePassThrough() override { calls.push_back("togglePassThrough"); }
    void setManuallyHidden(bool hidden) override { calls.push_back(hidden ? "hide" : "unhide"); }
    void setManualOverrideFullscreen(bool on) override { calls.push_back(on ? "overrideFullscreen" : "noOverride"); }
    void refreshSkinMotionState(bool skinChanged) override {
        calls.push_back(skinChanged ? "refreshSkin changed" : "refreshSkin");
    }
    void refreshExecutionPowerState() override { calls.push_back("refreshPower"); }
    // A question, not an action: it adds nothing to calls, so asking it does not upset the exact
    // lists.
    bool isFullscreenOrSharing() const override { return fullscreenOrSharing; }
    void pauseRemindersForAnHour() override { calls.push_back("pauseHour"); }
    void resumeReminders() override { calls.push_back("resume"); }
    void resetSedentaryStreak() override { calls.push_back("resetStreak"); }
    void recordStandNow() override { calls.push_back("recordStand"); }
    void openStretch() override { calls.push_back("openStretch"); }
    void performUpdatePrimaryAction() override { calls.push_back("updatePrimary"); }
    void dismissCurrentUpdateVersion() override { calls.push_back("updateDismiss"); }
    void quitApplication() override { calls.push_back("quit"); }
};

}  // namespace nappaw
