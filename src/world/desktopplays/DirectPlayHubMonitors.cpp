// The desktop plays' monitors, stop, cancel and activity change: keeps the typing input
// monitor, the audio poll and the web play's monitors in step with the switches and the
// pet's situation, and is the one place that tears desktop plays down. Every cancel path
// advances the generations of the plays it ends before it calls them, so a scan result
// that comes back later starts nothing.
#include <optional>
#include <string_view>
#include <utility>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using F = DirectPlayFamilyKind;

bool isGrabbedOrDropping(K kind) { return kind == K::scruffHeld || kind == K::falling; }
bool isWandActivity(K kind) { return kind == K::wandPouncePrep || kind == K::wandChasing; }

}  // namespace

bool DirectPlayHub::directPlaysMayAct() const {
    return hub_.isPetHere() && !hub_.isPlaygroundHidden() && hub_.idleMonitor().isScreenAvailable() && !hub_.isReduceMotion();
}

void DirectPlayHub::refreshDirectPlayMonitors() {
    const bool active = directPlaysMayAct();
    hub_.typingCompanionFamily().hubRefreshTypingMonitor(active);

    const bool audioOn = hub_.reactionsFamily().audioReactEnabled();
    // Turning the switch on always retries at once.
    if (audioOn && !lastObservedAudioReactEnabled_) hub_.setAudioTapRetryBlockedUntil(0);
    lastObservedAudioReactEnabled_ = audioOn;
    WebPlayFamily* web = directPlayFamilies_.webPlay();
    if (active && audioOn && hub_.reactionsFamily().isAudioMeterSupported()) {
        hub_.reactionsFamily().startAudioPoll();
        if (web) web->setMonitors(true);
        return;
    }
    hub_.reactionsFamily().stopAudioReactions();
    if (!audioOn) hub_.setAudioTapRetryBlockedUntil(0);
    if (web) web->setMonitors(active);
    if (active) return;

    clearDirectPlayEffects();
    clearDockBounceOverlay();
    endWebPlayIfShown(WebPlayInterruptReason::fullscreenOrMeeting, false);
}

void DirectPlayHub::stopAllDirectPlays() {
    hub_.typingCompanionFamily().hubStopTypingMonitor();
    hub_.reactionsFamily().stopAudioReactions();
    for (const F kind : {F::uiStepping, F::desktopIcons, F::iconPush, F::progressWatch, F::dockPatrol}) {
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->cancel(false);
    }
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->setMonitors(false);
    hub_.typingCompanionFamily().hubFinishTypingStage("stop", true, false);
    cancelDirectPlaySessions();
    clearDirectPlayEffects();
    clearDockBounceOverlay();
}

void DirectPlayHub::cancelDirectPlaySessions() {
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
    const K kind = hub_.activity().value().kind;
    endWebPlayIfShown(isGrabbedOrDropping(kind) ? WebPlayInterruptReason::scruffOrDrop
                                                : WebPlayInterruptReason::userWandOrCall,
                      true);
}

void DirectPlayHub::cancelDirectScanTasks() {
    for (const F kind : {F::uiStepping, F::watchWriting, F::iconPush, F::progressWatch, F::dockPatrol}) {
        directPlayFamilies_.nextGeneration(kind);
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->cancel(false);
    }
    // The web play's own scan and probe tasks (its runtime advances its own generation).
    directPlayFamilies_.nextGeneration(F::webPlay);
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->cancel(false);
}

void DirectPlayHub::suspendDirectPlays(std::string_view reason, bool keepTyping) {
    cancelDirectPlaySessions();
    clearDirectPlayEffects();
    clearDockBounceOverlay();
    if (keepTyping || !(hub_.typingCompanionFamily().hubCompanionEngaged() || hub_.typingCompanionFamily().hubTypingStageShown())) return;
    const bool immediately = isGrabbedOrDropping(hub_.activity().value().kind) || hub_.isPlaygroundHidden();
    hub_.typingCompanionFamily().hubFinishTypingStage(reason, immediately, false);
}

void DirectPlayHub::directPlaysActivityChanged(const Activity& from, const Activity& to) {
    if (isGrabbedOrDropping(to.kind)) {
        if (hub_.typingCompanionFamily().hubCompanionEngaged() || hub_.typingCompanionFamily().hubTypingStageShown())
            hub_.typingCompanionFamily().hubFinishTypingStage(to.kind == K::scruffHeld ? "picked" : "falling", true, false);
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
        if (isWandActivity(to.kind) && hub_.typingCompanionFamily().hubCompanionEngaged() && hub_.typingCompanionFamily().hubCompanionApproaching() &&
            from.kind != K::typingCompanion) {
            hub_.typingCompanionFamily().hubFinishTypingStage("activity-switched", false, false);
        }
    }

    if (from.kind == to.kind) return;
    switch (from.kind) {
        case K::typingCompanion:
            if (hub_.typingCompanionFamily().hubTypingStageShown()) hub_.typingCompanionFamily().hubFinishTypingStage("activity-changed", false, false);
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

void DirectPlayHub::endWebPlayIfShown(WebPlayInterruptReason reason, bool keepActivity) {
    // The play's end itself does nothing while no play runs and nothing of one shows.
    if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->end(reason, keepActivity);
}

void DirectPlayHub::clearDirectPlayEffects() {
    for (const F kind : {F::uiStepping, F::watchWriting, F::followWindow, F::desktopIcons, F::iconPush,
                         F::progressWatch, F::dockPatrol}) {
        if (DirectPlayFamily* family = directPlayFamilies_.get(kind)) family->clearEffects();
    }
}

void DirectPlayHub::setActiveDockBounceOverlay(std::optional<DirectDockBounceOverlaySnapshot> snapshot) {
    if (!snapshot) {
        clearDockBounceOverlay();
        return;
    }
    activeDockBounceOverlay_ = std::move(snapshot);
    if (onDockBounceOverlayChanged) onDockBounceOverlayChanged(activeDockBounceOverlay_);
}

void DirectPlayHub::clearDockBounceOverlay() {
    if (!activeDockBounceOverlay_) return;
    activeDockBounceOverlay_.reset();
    if (onDockBounceOverlayChanged) onDockBounceOverlayChanged(std::nullopt);
}

}  // namespace nappaw
