// The desktop-play hub: the one gate every desktop play asks before it starts, the
// environment check, and the once-a-second scheduler of the ambient plays and scans.
#include "world/desktopplays/DirectPlayHub.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "base/RunLoop.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/WatchWriting.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using F = DirectPlayFamilyKind;

// The ambient scans run at most this often (seconds).
constexpr double kDesktopIconsScanSeconds = 15;
// Both intervals count from the last attempt, not from the last result: the tick stamps the time
// just before it calls the family, so a start that answers false, or no registered family at all,
// still waits the whole interval.
constexpr double kProgressScanSeconds = 6;
constexpr double kDockScanSeconds = 8;

}  // namespace

DirectPlayHub::DirectPlayHub(WorldHub& hub) : hub_(hub) {}

DirectPlayHub::~DirectPlayHub() = default;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added; the last return only serves values outside the enumeration.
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

// Tells whether typing has been quiet long enough at `t`. The end itself counts as passed: with a
// quiet end of 100, 99.9 answers false and 100 answers true. A non-finite time on either side
// counts as no quiet period.
bool DirectPlayHub::quietPeriodPassed(double t) const {
    const double quietUntil = hub_.typingCompanionFamily().hubTypingQuietUntil();
    if (!std::isfinite(t) || !std::isfinite(quietUntil)) return true;
    return quietUntil <= t;
}

// The checks fall in two groups. Those above the `relaxed` return bind each caller; those below it
// (resting pose, dozing, tutorial, running clip, typing quiet) bind only the strict gate. A
// condition that must also hold back the typing climb, which asks the relaxed gate, belongs in the
// first group.
bool DirectPlayHub::directPlayGate(bool relaxed) const {
    const Activity& a = hub_.activity().value();
    if (!hub_.isPetHere()) return false;
    if (hub_.isPlaygroundHidden()) return false;
    if (hub_.idleMonitor().isScreenAsleep().value()) return false;
    if (hub_.idleMonitor().isScreenLocked().value()) return false;
    if (a.hasPayload()) return false;
    if (a.kind == K::sedentaryStretchPrep) return false;
    if (hub_.isReduceMotion()) return false;
    if (hub_.isWandActive()) return false;
    if (hub_.isPetPointerDown()) return false;
    if (a.kind == K::scruffHeld || a.kind == K::falling || a.kind == K::wandPouncePrep || a.kind == K::wandChasing)
        return false;
    if (hub_.typingCompanionFamily().hubCompanionEngaged()) return false;
    if (a.kind == K::typingCompanion) return false;
    if (relaxed) return true;
    if (!isRestingForDirectPlay()) return false;
    if (hub_.director().presence().value() == PelkoPresence::dozing) return false;
    if (hub_.tutorialFamily().isShowingWandTutorial().value()) return false;
    if (hub_.clipStage().isPlayingOrPreparing()) return false;
    return quietPeriodPassed(hub_.now());
}

// Answers in the opposite sense to the gate: true means blocked. It also covers fullscreen or
// sharing and a user pause, which the gate does not ask about.
bool DirectPlayHub::directPlayEnvironmentBlocked() const {
    if (hub_.isPlaygroundHidden()) return true;
    if (hub_.idleMonitor().isFullscreenOrSharing().value()) return true;
    // The pause end is compared with the run loop's epoch milliseconds, not with `hub_.now()`,
    // which the rest of the hub uses. No value means no pause, and a pause ending at exactly this
    // millisecond is over.
    if (const auto until = hub_.idleMonitor().pausedUntil().value(); until && *until > hub_.services().runLoop.epochMillis())
        return true;
    if (hub_.idleMonitor().isScreenAsleep().value()) return true;
    return hub_.idleMonitor().isScreenLocked().value();
}

bool DirectPlayHub::isRestingForDirectPlay() const {
    switch (hub_.activity().value().kind) {
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::windowPerched:
        case K::groundPaused: return true;
        // Interface stepping counts as rest only while its session has a row perch, in whatever
        // phase, walking included; `isSettledOnRowPerch` is stricter.
        case K::uiStepping: {
            const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
            return stepping && stepping->rowPerchPhase().has_value();
        }
        default: return false;
    }
}

// Settled means a row perch that is sitting or dozing, with no leap or ground walk under way. The
// tick uses it to tell a pet at rest on a row from one still stepping.
bool DirectPlayHub::isSettledOnRowPerch() const {
    if (hub_.activity().value().kind != K::uiStepping) return false;
    const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    if (!stepping) return false;
    const auto phase = stepping->rowPerchPhase();
    if (!phase || *phase == DirectRowPerchPhase::walking) return false;
    return !hub_.locomotion().leap && !hub_.locomotion().groundWalk;
}

// The activity kind is asked first, so a perch record is used only while the pet is in the
// matching activity. A window perch without a record answers none.
std::optional<std::uint32_t> DirectPlayHub::perchedWindowID() const {
    const K kind = hub_.activity().value().kind;
    if (kind == K::windowPerched && hub_.activeWindowPerch()) return hub_.activeWindowPerch()->windowID;
    if (kind == K::uiStepping) {
        const UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
        if (stepping && stepping->rowPerchPhase()) return stepping->rowPerchWindowID();
    }
    return std::nullopt;
}

bool DirectPlayHub::ambientScansMayRun() const {
    return isRestingForDirectPlay() && hub_.director().presence().value() != PelkoPresence::dozing &&
           !hub_.tutorialFamily().isShowingWandTutorial().value() && !hub_.isWandActive() &&
           !hub_.clipStage().isPlayingOrPreparing() && !hub_.isReduceMotion();
}

bool DirectPlayHub::startTypingClimb() {
    UiSteppingFamily* stepping = directPlayFamilies_.uiStepping();
    return stepping && stepping->typingClimb();
}

// True tells the caller that this tick leaves no room for other idle behaviour. The order sets
// priority: a running web play, then the typing companion and busy activities, the icon cache,
// watch-writing, follow-window, and last the ambient scans.
bool DirectPlayHub::tickDirectPlays() {
    const double t = hub_.now();
    // A dark or locked screen shows no play: ask no permission and no window (a D-Bus and
    // several X round trips each ambient second) until it wakes; a running web play still
    // advances to its end. Nothing is seen meanwhile, so no other idle behaviour either.
    const bool screenDark = !hub_.idleMonitor().isScreenAvailable() && hub_.activity().value().kind != K::webPlay;
    if (!screenDark) hub_.refreshDirectPermissions();
    // Comes after the permission refresh because the web play's monitors install only when
    // interface stepping is permitted.
    refreshDirectPlayMonitors();
    if (screenDark) {
        hub_.followWindowFamily().tellFollowPlannerNoWindow(t);
        return true;
    }

    const K kind = hub_.activity().value().kind;
    if (kind == K::webPlay) {
        if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->advance(t);
        return true;
    }

    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    // Taken once, before watch-writing and follow-window run, since either may change the
    // activity; the returns below then describe the pet as the tick found it.
    const bool settled = isSettledOnRowPerch();
    const bool companionTakes = hub_.typingCompanionFamily().hubCompanionEngaged() || kind == K::typingCompanion ||
                                (kind == K::uiStepping && !settled) || kind == K::iconPush ||
                                kind == K::progressWatch || kind == K::dockPatrol;
    if (companionTakes || !quietPeriodPassed(t)) {
        hub_.followWindowFamily().tellFollowPlannerNoWindow(t);
        return true;
    }

    // Desktop icons: the cache the leaps and the stepping read (reduce motion does not stop it).
    if (!settled) {
        const bool wanted = capabilities &&
                            (capabilities->isDesktopIconPlayActive() || capabilities->isUiSteppingActive());
        if (wanted && t - lastDesktopIconsScanAt_ >= kDesktopIconsScanSeconds) {
            lastDesktopIconsScanAt_ = t;
            if (DirectPlayFamily* icons = directPlayFamilies_.get(F::desktopIcons)) icons->start(t, std::nullopt);
        }
    }

    // Either family answering true ends the tick here, so no ambient scan starts beside it.
    if (hub_.watchWritingFamily().tickWatchWriting(t, settled)) return settled;
    if (hub_.followWindowFamily().tickFollowWindow(t)) return settled;
    if (settled) return true;

    // The progress and Dock scans have separate clocks and may both start in one tick.
    if (ambientScansMayRun()) {
        if (capabilities && capabilities->isProgressWatchActive() &&
            !directPlayFamilies_.scanInFlight(F::progressWatch) &&
            t - lastAmbientProgressScanAt_ >= kProgressScanSeconds) {
            lastAmbientProgressScanAt_ = t;
            if (DirectPlayFamily* progress = directPlayFamilies_.get(F::progressWatch)) progress->start(t, std::nullopt);
        }
        if (capabilities && capabilities->isDockPatrolActive() &&
            !directPlayFamilies_.scanInFlight(F::dockPatrol) && t - lastAmbientDockScanAt_ >= kDockScanSeconds) {
            lastAmbientDockScanAt_ = t;
            if (DirectPlayFamily* dock = directPlayFamilies_.get(F::dockPatrol)) dock->start(t, std::nullopt);
        }
        // The web play applies its own gate and cooldowns.
        if (WebPlayFamily* web = directPlayFamilies_.webPlay()) web->start(t, std::nullopt);
    }
    return false;
}

}  // namespace nappaw
