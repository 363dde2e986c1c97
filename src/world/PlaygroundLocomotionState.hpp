#pragma once
// What the world reads of the pet's locomotion and falls. The leap routine, walks, posture
// transitions and the fall step fill these values; the world clears them when an activity
// no longer moves the pet (abortLocomotion) and its gates read them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "clips/Diz77LeapKit.hpp"
#include "clips/PetLeap.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGroundWalk.hpp"

namespace nappaw {

enum class PlaygroundMoveLeg : std::uint8_t { leap, walk, fallback };

// Where a leap lands, asked every flight frame so a moving target is followed; none ends the
// leap. Functions that reach into the world hold it weakly.
using LeapTarget = std::function<std::optional<Point>()>;

// What one leap step tells the behaviour that drives it.
enum class LeapStepResult : std::uint8_t {
    flying,   // nothing to do yet
    arrived,  // the pet stands at the target
    stopped,  // no leap ran, or a follow-up leap could not start
};

// What the pet does on arriving at a cat-tree spot.
struct PlaygroundPerchHopArrival {
    enum class Kind : std::uint8_t { awakeFacing, playTreeBall, dozing, awakeHappy, scratch, awake };

    Kind kind = Kind::awake;
    bool facesLeft = false;      // awakeFacing
    bool userInitiated = false;  // playTreeBall

    static PlaygroundPerchHopArrival awakeFacing(bool left) { return {Kind::awakeFacing, left, false}; }
    static PlaygroundPerchHopArrival playTreeBall(bool userInitiated) { return {Kind::playTreeBall, false, userInitiated}; }
    static PlaygroundPerchHopArrival dozing() { return {Kind::dozing, false, false}; }
    static PlaygroundPerchHopArrival awakeHappy() { return {Kind::awakeHappy, false, false}; }
    static PlaygroundPerchHopArrival scratch() { return {Kind::scratch, false, false}; }
    static PlaygroundPerchHopArrival awake() { return {Kind::awake, false, false}; }

    friend bool operator==(const PlaygroundPerchHopArrival&, const PlaygroundPerchHopArrival&) = default;
};

// Where a big leap that was given up puts the pet back.
struct PlaygroundLeapRestore {
    PlaygroundActivity activity;
    Point point;
};

struct PlaygroundLocomotionState {
    std::optional<PetLeap> leap;
    std::optional<PlaygroundGroundWalk> groundWalk;
    std::optional<PlaygroundMoveLeg> moveLeg;
    std::optional<Point> pendingGuidedHandoffTarget;
    bool pendingGuidedHandoffCallerTakeover = false;
    Point leapGuidedRenderedOffset;
    // Set while one recorded clip carries the whole leap.
    std::optional<Diz77LeapKit::GuidedFullClip> leapGuidedFullClip;
    bool isSettlingSitDown = false;
    bool minimizePauseActive = false;

    // The leap in flight (see Leaps::startJump and stepLeap).
    LeapTarget leapTarget;
    LeapTarget leapFinalTarget;  // the real target while the leap goes to a stepping stone
    std::optional<PlaygroundLeapRestore> leapMayGiveUpRestore;
    Diz77LeapKit leapKit = Diz77LeapKit::procedural();
    bool leapTakeoffClipStarted = false;
    bool leapAnticipatingLanding = false;
    bool leapAnticipateOffsetApplied = false;
    std::optional<MacPropVaultPlan> leapVaultPlan;
    std::map<std::string, bool, std::less<>> leapPreStepFacing;  // clip id → facing when it shows
    bool leapEndsHanging = false;
    bool guidedTakeoffRecoilFired = false;
    bool guidedLandRecoilFired = false;
    // Hops between the tree's spots and down from windows.
    std::optional<PlaygroundHopDestination> hopDestination;
    PlaygroundPerchHopArrival hopArrival;
    // The entrance walk-in (uptime seconds).
    double arrivalWalkStartedAt = 0;
    double arrivalWalkDeadline = 30;
    bool arrivalEntryPlaying = false;
    // A fall off a shaken window makes the next ground pause a sulk.
    bool pendingShakeOffSulk = false;

    bool leapInAir() const { return leap && leap->phase.kind == PetLeap::Phase::Kind::air; }
};

struct PlaygroundFallState {
    bool fallHoldActive = false;
    std::optional<double> fallLandUntil;  // uptime
    bool fallLandPlayingFullClip = false;
    Point petVelocity;  // points per second
};

}  // namespace nappaw
