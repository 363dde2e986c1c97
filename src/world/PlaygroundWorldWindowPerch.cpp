// Getting onto another application's window top and off it again: the commit that places the
// pet on a top (where it stands there is the window plays'), the reset that ends every window
// motion, the busy test, the window list's wiring and the point under the drawn pet's feet.
#include <algorithm>

#include "characters/CharacterDirector.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/falls/Falls.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// On a window top the pet's centre stands this far (bodies) above its feet.
constexpr double kReachStandAboveBodies = 0.44;

}  // namespace

// MARK: - Committing a perch

void PlaygroundWorld::commitWindowPerch(const WindowPerchAnchor& given, bool wake) {
    // Everything below works from this clamped copy, so the caller's anchor stays as it was given.
    const double s = petSize();
    WindowPerchAnchor anchor = given;
    anchor.clampAnchorOffset(s);

    iconStrollFamily().cancelStrollReduceMotionReturn();
    settlingFamily().cancelGroundPauseReturn();
    windowPlaysFamily().dropWindowHolds();
    iconStrollFamily().resetDesktopIconSession();
    touch_.fallingIgnoredWindowID.reset();
    fallsFamily().dropFallCandidateCache();

    resetBodyTransform();
    abortLocomotion(false);

    // Compared before the stored perch is overwritten. Recommitting the same window keeps its
    // start time: perched on window 7 at 100 s and committed there again at 130 s, it still counts
    // from 100, while another window, or a reset in between, starts the count at 130.
    const bool sameWindow = activeWindowPerch_ && activeWindowPerch_->windowID == anchor.windowID;
    activeWindowPerch_ = anchor;
    if (!(sameWindow && windowPerchedSince_)) windowPerchedSince_ = now();

    // Worked out once from the clamped anchor and stored both as the position and as the committed
    // spot, so the two agree. revalidateWindowPerch keeps them equal in the same way when it moves
    // the pet.
    const Point spot = windowPlaysFamily().windowPerchSpot(anchor);
    setPetPos(spot);
    windowPlaysFamily().setPerchedCommittedSpot(spot);
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;

    const bool sitting = anchor.restPosture == WindowRestPosture::sitting;
    switch (anchor.restPosture) {
        // In this switch a lying pet takes no notice of wake: it dozes with the default gaze and
        // no paw scheduled. The squash pulse further down follows wake for either posture.
        case WindowRestPosture::lying:
            if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
            director_->setPresence(PelkoPresence::dozing);
            windowPlaysFamily().clearNextWindowPaw();
            break;
        case WindowRestPosture::sitting:
            director_->setPresence(PelkoPresence::awake);
            if (wake) director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
            windowPlaysFamily().scheduleNextWindowPaw();
            break;
    }

    setActivity(K::windowPerched);
    idleShiftFamily().scheduleNextIdleShift();
    if (wake) pulseSettleSquash();
    if (sitting) {
        // The poll comes first, so the gaze is worked out from the newly read pointer location. A
        // lying pet skips both, which leaves the gaze cleared above.
        wandInput_->poll(true);
        gazeFamily().updatePetGaze(wandInput_->mouseScreenLocation);
    }
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
}

// MARK: - Clearing window motion

void PlaygroundWorld::resetWindowMotion(bool keepLeapPose) {
    // This body sets neither an activity nor a position, so the caller has to follow up with its
    // own, as resetMotionForInterrupt does. keepLeapPose reaches only the locomotion abort; the
    // other steps run regardless.
    fallsFamily().cancelMinimizePause(true);
    locomotion_.pendingShakeOffSulk = false;
    iconStrollFamily().cancelStrollReduceMotionReturn();
    settlingFamily().cancelGroundPauseReturn();
    activeWindowPerch_.reset();
    fallingFlowWindowRect_.reset();
    windowPlaysFamily().setPerchedCommittedSpot(std::nullopt);
    windowPlaysFamily().dropWindowHolds();
    iconStrollFamily().resetDesktopIconSession();
    propsFamily().endPropVisit();
    locomotion_.isSettlingSitDown = false;
    abortLocomotion(keepLeapPose);
    windowPerchedSince_.reset();
    windowPlaysFamily().clearNextWindowPaw();
    fall_.petVelocity = {};
    touch_.swingVelocity = 0;
    resetBodyTransform();
    // The desktop plays' sessions end, and with them a typing stage the pet was on.
    directPlayHubFamily().suspendDirectPlays("reset", false);
    perchTracker_->setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
}

void PlaygroundWorld::resetMotionForInterrupt() {
    resetWindowMotion(false);
    // The ignored window and the cached fall candidates are not part of resetWindowMotion's own
    // steps, so a full interrupt drops them here before sending the pet home.
    touch_.fallingIgnoredWindowID.reset();
    fallsFamily().dropFallCandidateCache();
    fall_.petVelocity = {};
    setSwingTilt(0);
    touch_.swingVelocity = 0;
    setActivity(K::perchedTop);
    setPetPos(homeSpotPoint());
    stopMotionLoopIfIdle();
}

// MARK: - Busy test

bool PlaygroundWorld::isWindowMotionActive() const {
    // A stored perch counts whatever the activity is; the activity's trait covers the motions that
    // have no perch, hold or icon session.
    if (activeWindowPerch_ || windowPlaysFamily().hasWindowHold() || iconStrollFamily().desktopIconSession()) {
        return true;
    }
    return activityTraits(activity_.value().kind).windowMotion;
}

// MARK: - The window list

void PlaygroundWorld::attachWindowList(WindowList& windows, WindowPerchTracker::WindowListFactory queryListFactory,
                                       std::int32_t ownPID) {
    perchTracker_->attachWindowList(windows, std::move(queryListFactory), ownPID);
    // The world owns this subscription, so the callback holds it weakly to avoid a cycle. The
    // world must already be managed by a shared_ptr here: in its constructor weak_from_this would
    // be empty and the callback would do nothing.
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    spaceChangedSubscription_ = windows.observeSpaceChanges([weak] {
        if (auto self = weak.lock()) self->windowPlaysFamily().handleSpaceChanged();
    });
}

Point PlaygroundWorld::renderedFootPoint() const {
    const Point p = petPos_.value();
    // Canvas y grows downward, so the feet have the larger y: with a size of 100 and a centre at y
    // 356 they are at y 400.
    const double footY = p.y + kReachStandAboveBodies * petSize();
    const PlaygroundLocomotionState& loco = locomotion_;
    // The guided clip brings its own offset on both axes and takes precedence over the leap phase,
    // which can shift the feet only sideways.
    if (loco.leapGuidedFullClip) return {p.x + loco.leapGuidedRenderedOffset.x, footY + loco.leapGuidedRenderedOffset.y};
    double dx = 0;
    if (loco.leap) {
        switch (loco.leap->phase.kind) {
            case PetLeap::Phase::Kind::air: dx = loco.leap->airFootOffsetX; break;
            case PetLeap::Phase::Kind::land: dx = loco.leap->landContactOffsetX; break;
            case PetLeap::Phase::Kind::pause:
            case PetLeap::Phase::Kind::look:
            case PetLeap::Phase::Kind::settle:
            case PetLeap::Phase::Kind::crouch:
            case PetLeap::Phase::Kind::done: break;
        }
    }
    return {p.x + dx, footY};
}

}  // namespace nappaw
