// The desktop-play hub: the one gate every desktop play asks before it starts, the
// environment check, and the once-a-second scheduler of the ambient plays and scans.
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/WatchWriting.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using F = DirectPlayFamilyKind;

// The ambient scans run at most this often (seconds).
constexpr double kDesktopIconsScanSeconds = 15;
// A scan still in flight also holds back the next one, so a slow scan stretches this interval
// instead of overlapping itself.
constexpr double kProgressScanSeconds = 6;
constexpr double kDockScanSeconds = 8;

}  // namespace

// The switch has no default, so a compiler that checks enum coverage can point out a kind added
// without a name. A value outside the enum falls through to "unknown". The views refer to string
// literals and stay valid for the whole run.
std::string_view caseName(DirectPlayFamilyKind kind) {
    switch (kind) {
        case F::uiStepping: return "uiStepping";
        case F::watchWriting: return "watchWriting";
        case F::followWindow: return "followWindow";
        case F::desktopIcons: return "desktopIcons";
        case F::iconPush: return "iconPush";
        case F::progressWatch: return "progressWatch";
        case F::dockPatrol: return "dockPatrol";
        case F::webPlay: return "webPlay";
    }
    return "unknown";
}

// The end of the quiet time is inclusive: with quietUntil at 100, a t of 99.9 is still quiet and
// 100 has passed. A time that is not finite on either side counts as passed, so a bad clock value
// cannot hold plays back forever.
bool PlaygroundWorld::quietPeriodPassed(double t) const {
    const double quietUntil = typing_->hubTypingQuietUntil();
    if (!std::isfinite(t) || !std::isfinite(quietUntil)) return true;
    return quietUntil <= t;
}

// Checks come in two tiers. Those above the relaxed test hold for every caller: the pet is here
// and visible, the screen is awake and unlocked, and neither the user's hand, the wand nor the
// typing companion has the pet. A strict caller must also find the pet resting and awake, with no
// tutorial or clip showing and the quiet time over.
bool PlaygroundWorld::directPlayGate(bool relaxed) const {
    const Activity& a = activity_.value();
    if (!isPetHere()) return false;
    if (isPlaygroundHidden()) return false;
    if (idleMonitor_->isScreenAsleep().value()) return false;
    if (idleMonitor_->isScreenLocked().value()) return false;
    if (a.hasPayload()) return false;
    if (a.kind == K::sedentaryStretchPrep) return false;
    if (isReduceMotion()) return false;
    if (isWandActive()) return false;
    if (isPetPointerDown_) return false;
    if (a.kind == K::scruffHeld || a.kind == K::falling || a.kind == K::wandPouncePrep || a.kind == K::wandChasing)
        return false;
    if (typing_->hubCompanionEngaged()) return false;
    if (a.kind == K::typingCompanion) return false;
    if (relaxed) return true;
    if (!isRestingForDirectPlay()) return false;
    if (director_->presence().value() == PelkoPresence::dozing) return false;
    if (tutorial_->isShowingWandTutorial().value()) return false;
    if (clipStage_->isPlayingOrPreparing()) return false;
    return quietPeriodPassed(now());
}

// True means blocked, the opposite sense of directPlayGate. It looks at the surroundings alone, so
// callers add their own checks of what the pet is doing.
bool PlaygroundWorld::directPlayEnvironmentBlocked() const {
    if (isPlaygroundHidden()) return true;
    if (idleMonitor_->isFullscreenOrSharing().value()) return true;
    // The pause end is compared with epoch milliseconds, not with the now() clock used for the
    // scan intervals, so the two must not be mixed. A pause whose end has been reached no longer
    // blocks.
    if (const auto until = idleMonitor_->pausedUntil().value(); until && *until > services_.runLoop.epochMillis())
        return true;
    if (idleMonitor_->isScreenAsleep().value()) return true;
    return idleMonitor_->isScreenLocked().value();
}

// Interface stepping counts as rest once a row perch phase exists, including the walking phase.
// isSettledOnRowPerch is stricter, so a pet walking along a row is resting but not settled.
bool PlaygroundWorld::isRestingForDirectPlay() const {
    switch (activity_.value().kind) {
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::windowPerched:
        case K::groundPaused: return true;
        case K::uiStepping: {
            const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
            return stepping && stepping->rowPerchPhase().has_value();
        }
        default: return false;
    }
}

bool PlaygroundWorld::isSettledOnRowPerch() const {
    if (activity_.value().kind != K::uiStepping) return false;
    const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    if (!stepping) return false;
    const auto phase = stepping->rowPerchPhase();
    if (!phase || *phase == DirectRowPerchPhase::walking) return false;
    // The phase alone is not enough: a leap or ground walk in progress means the pet is still
    // moving.
    return !locomotion_.leap && !locomotion_.groundWalk;
}

// Gives the follow planner the window the pet sits on, so it can be compared with the front
// window. Both a window perch and a row perch count; a windowPerched activity without a stored
// perch gives no id.
std::optional<std::uint32_t> PlaygroundWorld::perchedWindowID() const {
    const K kind = activity_.value().kind;
    if (kind == K::windowPerched && activeWindowPerch_) return activeWindowPerch_->windowID;
    if (kind == K::uiStepping) {
        const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
        if (stepping && stepping->rowPerchPhase()) return stepping->rowPerchWindowID();
    }
    return std::nullopt;
}

bool PlaygroundWorld::ambientScansMayRun() const {
    return isRestingForDirectPlay() && director_->presence().value() != PelkoPresence::dozing &&
           !tutorial_->isShowingWandTutorial().value() && !isWandActive() && !clipStage_->isPlayingOrPreparing() &&
           !isReduceMotion();
}

bool PlaygroundWorld::startTypingClimb() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->typingClimb();
}

// One scheduler step, in order of priority: dark screen, running web play, typing companion or
// another play in progress, then icon scan, watch writing, follow window and last the ambient
// scans. The early exits before the icon scan return true. A watch or follow that starts returns
// settled, so the result does not tell whether a play began.
bool PlaygroundWorld::tickDirectPlays() {
    const double t = now();
    // A dark or locked screen shows no play: ask no permission and no window (a D-Bus and
    // several X round trips each ambient second) until it wakes; a running web play still
    // advances to its end. Nothing is seen meanwhile, so no other idle behaviour either.
    const bool screenDark = !isScreenAvailable() && activity_.value().kind != K::webPlay;
    if (directCapabilities_ && !screenDark) directCapabilities_->refreshPermissions();
    // This must run before the dark-screen return, because it is also what stops the monitors and
    // clears effects once the pet may no longer act.
    refreshDirectPlayMonitors();
    if (screenDark) {
        followWindow_->tellFollowPlannerNoWindow(t);
        return true;
    }

    // Read after the monitor refresh, which can end a web play and so change the activity.
    const K kind = activity_.value().kind;
    if (kind == K::webPlay) {
        if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->advance(t);
        return true;
    }

    const bool settled = isSettledOnRowPerch();
    // An unsettled uiStepping is a play under way and takes the tick, while a settled row perch
    // lets the watch and follow plays below have their turn.
    const bool companionTakes = typing_->hubCompanionEngaged() || kind == K::typingCompanion ||
                                (kind == K::uiStepping && !settled) || kind == K::iconPush ||
                                kind == K::progressWatch || kind == K::dockPatrol;
    if (companionTakes || !quietPeriodPassed(t)) {
        followWindow_->tellFollowPlannerNoWindow(t);
        return true;
    }

    // Desktop icons: the cache the leaps and the stepping read (reduce motion does not stop it).
    if (!settled) {
        const bool wanted = directCapabilities_ &&
                            (directCapabilities_->isDesktopIconPlayActive() || directCapabilities_->isUiSteppingActive());
        if (wanted && t - lastDesktopIconsScanAt_ >= kDesktopIconsScanSeconds) {
            // The time is stored before the start and whatever its result, so a failed scan also
            // waits the full interval: one tried at 100 is not tried again before 115.
            lastDesktopIconsScanAt_ = t;
            if (DirectPlayFamily* icons = directPlayFamilies_.get(F::desktopIcons)) icons->start(t, std::nullopt);
        }
    }

    // Watch writing is asked first, and when it starts, neither the follow planner nor the ambient
    // scans run in this tick.
    if (watchWriting_->tickWatchWriting(t, settled)) return settled;
    if (followWindow_->tickFollowWindow(t)) return settled;
    // A pet settled on a row keeps its place: it may follow typing or a window, but starts no
    // ambient scan.
    if (settled) return true;

    if (ambientScansMayRun()) {
        if (directCapabilities_ && directCapabilities_->isProgressWatchActive() &&
            !directPlayFamilies_.scanInFlight(F::progressWatch) &&
            t - lastAmbientProgressScanAt_ >= kProgressScanSeconds) {
            lastAmbientProgressScanAt_ = t;
            if (DirectPlayFamily* progress = directPlayFamilies_.get(F::progressWatch)) progress->start(t, std::nullopt);
        }
        if (directCapabilities_ && directCapabilities_->isDockPatrolActive() &&
            !directPlayFamilies_.scanInFlight(F::dockPatrol) && t - lastAmbientDockScanAt_ >= kDockScanSeconds) {
            lastAmbientDockScanAt_ = t;
            if (DirectPlayFamily* dock = directPlayFamilies_.get(F::dockPatrol)) dock->start(t, std::nullopt);
        }
        // The web play applies its own gate and cooldowns.
        if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->start(t, std::nullopt);
    }
    // Reached even when a scan was just started, since an ambient scan does not claim the tick.
    return false;
}

}  // namespace nappaw
