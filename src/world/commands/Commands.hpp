#pragma once
// The user's commands on the world: from the menu bar, the tray, the windows, the pet's menu
// and paper slips, a tap on the cat tree and the hot keys (come here, summon for a stretch,
// send to the phone, go home, hide and show, drink and snack, the manual wand, pass-through,
// the tree card, the first-open tip). The views only choose the command; what it does to the
// pet (is it here, must the playground show again, which line, cue and pose) is decided here.
// No command reports an error: one that cannot act now says a line or does nothing. The family
// owns the manual wand's Escape key and its refusal, and the snack cooldown; it reaches the
// world only through WorldHub and the other families through their public members.
//
// Who calls it: the app, the tray and menu bridges, the den, the stretch windows' adapter and
// the views through the world's accessor; the world's start (the pass-through key), stop and
// power refresh (the manual wand's key), its ambient tick (a manual wand past its end) and its
// stretch-window calls; touch (the tree card), presence (the tree card closes), the props'
// drag and the wand tutorial (the playground shown again). Times are uptime seconds. Main
// actor only; its timers and keys hold the world's lifetime weakly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/RunLoop.hpp"
#include "presence/PresenceEnums.hpp"
#include "wellness/DrinkSource.hpp"

namespace nappaw {

class MacGlobalHotKey;
class WorldHub;

class Commands {
public:
    static constexpr std::string_view kPassThroughHintShownKey = "mac.playground.passThroughHintShown.v1";

    explicit Commands(WorldHub& hub) : hub_(hub) {}
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // ---- showing and hiding ----
    // Shows a hidden playground again (the show-on-desktop switches call it too).
    void revealPlayground();
    void hideFromDesktop();
    // Ends the pet's free play and hides the desktop playground for a stretch set: every drag
    // ends, window motion stops, the manual wand and its Escape key go, the tip and the tree
    // card close. Nothing in a bench world.
    void interruptPlayForSession();
    void showFirstOpenTip();

    // ---- calling the pet ----
    // True when an arrival here was started or is under way.
    bool callPetOver();
    // The device a called pet comes from.
    PetDeviceKind callSourceDevice() const;
    void summonForStretch();
    // The pet's menu offers the phone while this holds; sendPetToPhone checks it again.
    bool canSendPetToPhone() const;
    void sendPetToPhone();
    void returnToTree();

    // ---- drinks and snacks ----
    // Logs a drink (useDefaultAmount: the kind's own amount); the answer is today's record.
    DrinkDayTally drinkLogged(DrinkSource source, std::int64_t amountML, bool useDefaultAmount);
    void feedSnack();
    std::optional<double> lastSnackFedAt() const { return lastSnackFedAt_; }  // uptime

    // ---- manual wand ----
    void startManualWand(double seconds);
    void stopManualWand();
    bool isManualWandActive() const;
    // The manual wand ends without its end reaction (hiding the playground, the world's stop).
    void dropManualWand();
    // The manual wand's Escape key, registered while it runs (the power-state refresh calls it).
    void setManualWandEscapeHotKey(bool active);
    bool hasManualWandEscapeHotKey() const { return manualWandEscapeHotKey_ != nullptr; }

    // ---- pass-through ----
    void togglePassThrough();
    void showPassThroughHintIfNeeded();

    // ---- tree card ----
    void openTreeCard();
    void closeTreeCard();
    void tapTree();
    // A press and release on the cat tree that was neither a drag nor a flick of its ball.
    void handleTreeTap();

private:
    void wakeDirector();
    bool playDrinkClip();
    void scheduleArrivalTimeout(PetDeviceKind from, bool userCall, double delaySeconds);

    WorldHub& hub_;
    TimerHandle manualWandExpiryTask_;
    std::shared_ptr<MacGlobalHotKey> manualWandEscapeHotKey_;
    std::optional<double> lastSnackFedAt_;  // uptime
    // The end date of the wand whose Escape key the system refused.
    std::optional<double> manualWandEscapeRefusedFor_;
    // A refusal was logged; cleared when a wand gets its key.
    bool manualWandEscapeRefusalLogged_ = false;
};

}  // namespace nappaw
