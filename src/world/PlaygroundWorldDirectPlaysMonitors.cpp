// The desktop plays' monitors, stop, cancel and activity change: keeps the typing input
// monitor, the audio poll and the web play's monitors in step with the switches and the
// pet's situation, and is the one place that tears desktop plays down. Every cancel path
// advances the generations of the plays it ends before it calls them, so a scan result
// that comes back later starts nothing.
#include "desktopplay/MacDirectCapabilities.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using F = DirectPlayFamilyKind;

bool isGrabbedOrDropping(K kind) { return kind == K::scruffHeld || kind == K::falling; }
bool isWandActivity(K kind) { return kind == K::wandPouncePrep || kind == K::wandChasing; }

}  // namespace

bool PlaygroundWorld::directPlaysMayAct() const {
    return isPetHere() && !isPlaygroundHidden() && isScreenAvailable() && !isReduceMotion();
}

void PlaygroundWorld::refreshDirectPlayMonitors() {
    const bool active = directPlaysMayAct();
    typing_->hubRefreshTypingMonitor(active);

    const bool audioOn = reactions_->audioReactEnabled();
    // Turning the switch on always retries at once.
    if (audioOn && !lastObservedAudioReactEnabled_) audioTapRetryBlockedUntil_ = 0;
    lastObservedAudioReactEnabled_ = audioOn;
    WebPlayFamily* web = directPlayFamilies_.webPlay();
    if (active && audioOn && reactions_->isAudioMeterSupported()) {
        reactions_->startAudioPoll();
        if (web) web->setMonitors(true);
        return;
    }
    reactions_->stopAudioReactions();
    if (!audioOn) audioTapRetryBlockedUntil_ = 0;
    if (web) web->setMonitors(active);
    if (active) return;

    clearDirectPlayEffects();
    clearDockBounceOverlay();
    endWebPlayIfShown(WebPlayInterruptReason::fullscreenOrMeeting, false);
}

void PlaygroundWorld::stopAllDirectPlays() {
    typing_->hubStopTypingMonitor();
    reactions_->stopAudioReactions();
    for (const F kind : {F::uiStepping, F::desktopIcons, F::iconPush, F::progressWatch, F::dockPatrol}) {
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->cancel(false);
    }
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->setMonitors(false);
    typing_->hubFinishTypingStage("stop", true, false);
    cancelDirectPlaySessions();
    clearDirectPlayEffects();
    clearDockBounceOverlay();
}

void PlaygroundWorld::cancelDirectPlaySessions() {
    directPlayFamilies_.nextGeneration(F::uiStepping);
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    if (stepping) stepping->stopRowPerchWatch();
    directPlayFamilies_.nextGeneration(F::watchWriting);
    if (DirectPlayFamily* watch = directPlayFamilies_.get(F::watchWriting)) watch->cancel(true);
    if (stepping) stepping->cancel(true);
    for (const F kind : {F::iconPush, F::progressWatch, F::dockPatrol}) {
        directPlayFamilies_.nextGeneration(kind);
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->cancel(true);
    }
    const K kind = activity_.value().kind;
    endWebPlayIfShown(isGrabbedOrDropping(kind) ? WebPlayInterruptReason::scruffOrDrop
                                                : WebPlayInterruptReason::userWandOrCall,
                      true);
}

void PlaygroundWorld::cancelDirectScanTasks() {
    for (const F kind : {F::uiStepping, F::watchWriting, F::iconPush, F::progressWatch, F::dockPatrol}) {
        directPlayFamilies_.nextGeneration(kind);
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->cancel(false);
    }
    // The web play's own scan and probe tasks (its runtime advances its own generation).
    directPlayFamilies_.nextGeneration(F::webPlay);
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->cancel(false);
}

void PlaygroundWorld::suspendDirectPlays(std::string_view reason, bool keepTyping) {
    cancelDirectPlaySessions();
    clearDirectPlayEffects();
    clearDockBounceOverlay();
    if (keepTyping || !(typing_->hubCompanionEngaged() || typing_->hubTypingStageShown())) return;
    const bool immediately = isGrabbedOrDropping(activity_.value().kind) || isPlaygroundHidden();
    typing_->hubFinishTypingStage(reason, immediately, false);
}

void PlaygroundWorld::directPlaysActivityChanged(const Activity& from, const Activity& to) {
    if (isGrabbedOrDropping(to.kind)) {
        if (typing_->hubCompanionEngaged() || typing_->hubTypingStageShown())
            typing_->hubFinishTypingStage(to.kind == K::scruffHeld ? "picked" : "falling", true, false);
        endWebPlayIfShown(WebPlayInterruptReason::scruffOrDrop, true);
        cancelDirectPlaySessions();
        clearDirectPlayEffects();
        clearDockBounceOverlay();
        return;
    }
    if (to.kind == K::typingCompanion || isWandActivity(to.kind)) {
        cancelDirectScanTasks();
        endWebPlayIfShown(WebPlayInterruptReason::userWandOrCall, true);
        // The wand wins over a companion still on its way to the keyboard; once the pet is
        // at the keyboard (activity typingCompanion) the stage ends through the activity
        // change below instead.
        if (isWandActivity(to.kind) && typing_->hubCompanionEngaged() && typing_->hubCompanionApproaching() &&
            from.kind != K::typingCompanion) {
            typing_->hubFinishTypingStage("activity-switched", false, false);
        }
    }

    if (from.kind == to.kind) return;
    switch (from.kind) {
        case K::typingCompanion:
            if (typing_->hubTypingStageShown()) typing_->hubFinishTypingStage("activity-changed", false, false);
            return;
        case K::uiStepping:
            directPlayFamilies_.nextGeneration(F::uiStepping);
            if (UiSteppingFamily* stepping = directPlayFamilies_.uiStepping()) {
                stepping->stopRowPerchWatch();
                stepping->activityLeft();
            }
            return;
        case K::iconPush:
        case K::progressWatch:
        case K::dockPatrol: {
            const F family = from.kind == K::iconPush        ? F::iconPush
                             : from.kind == K::progressWatch ? F::progressWatch
                                                             : F::dockPatrol;
            directPlayFamilies_.nextGeneration(family);
            if (DirectPlayFamily* left = directPlayFamilies_.get(family)) left->activityLeft();
            if (from.kind == K::dockPatrol) clearDockBounceOverlay();
            return;
        }
        case K::webPlay:
            // A play still under way ends (userWandOrCall, keeping the activity); the word
            // effects of a play that has just finished play out.
            if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->activityLeft();
            return;
        default: return;
    }
}

void PlaygroundWorld::endWebPlayIfShown(WebPlayInterruptReason reason, bool keepActivity) {
    // The play's end itself does nothing while no play runs and nothing of one shows.
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->end(reason, keepActivity);
}

void PlaygroundWorld::clearDirectPlayEffects() {
    for (const F kind : {F::uiStepping, F::watchWriting, F::followWindow, F::desktopIcons, F::iconPush,
                         F::progressWatch, F::dockPatrol}) {
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->clearEffects();
    }
}

void PlaygroundWorld::setActiveDockBounceOverlay(std::optional<DirectDockBounceOverlaySnapshot> snapshot) {
    if (!snapshot) {
        clearDockBounceOverlay();
        return;
    }
    activeDockBounceOverlay_ = std::move(snapshot);
    if (onDockBounceOverlayChanged) onDockBounceOverlayChanged(activeDockBounceOverlay_);
}

void PlaygroundWorld::clearDockBounceOverlay() {
    if (!activeDockBounceOverlay_) return;
    activeDockBounceOverlay_.reset();
    if (onDockBounceOverlayChanged) onDockBounceOverlayChanged(std::nullopt);
}

}  // namespace nappaw
