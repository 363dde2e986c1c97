#pragma once
// Leaps: every leap of the pet. The start of a leap (the stepping stone on the way when the
// target lies too high or too far, the kind of leap, the jump kit, a whole-jump clip or the
// procedural arc, and the first clips), its per-frame step (pause or look, crouch, take-off,
// air, landing and settle, and the follow-up leap of a stepping-stone trip), the leap carried
// by one recorded clip, the jump clips of the skin in use with the posture routes into a
// whole-jump clip's first pose, and how far a leap reaches. The leap in flight is the world's
// PlaygroundLocomotionState, which the locomotion abort, the gates, the drawn foot point and
// other families read; the take-off lift and whether the landing clip started are the
// family's own. It reaches the world only through WorldHub. Positions are canvas points,
// times seconds.
//
// The family's own leaps: the hops between the cat tree's spots (with what the pet does on
// arriving) and the trips that end on the tree (the entrance's legs and the way back from the
// floor, a walk to a take-off point and a leap).
//
// Who calls it: every behaviour that moves the pet by leaps (the prop visit, the icon stroll,
// cursor play, the wand chase, the window plays, the desktop plays, the web play and
// presence, whose walk-in steps the entrance's legs) through WorldHub's leapsFamily; the
// motion loop (the hop and the return to the tree); the idle shift (the perch hops and the
// reach); the stage's step hook (the take-off facing and the guided land recoil); the window
// plays, the follow window and the wand chase for the reach and the tree's take-off point.
// Main actor only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "clips/Diz77LeapKit.hpp"
#include "clips/PetLeap.hpp"
#include "motion/MotionHub.hpp"
#include "props/MacPropVaultPlan.hpp"
#include "world/PetJumpKitChoice.hpp"
#include "world/PetLeapReach.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/PlaygroundLocomotionState.hpp"

namespace nappaw {

class WorldHub;
class Diz77ClipCatalog;
struct PetMotionProfile;

class Leaps {
public:
    using Activity = PlaygroundActivity;
    using PerchHopArrival = PlaygroundPerchHopArrival;
    using HopDestination = PlaygroundHopDestination;

    explicit Leaps(WorldHub& hub);
    ~Leaps();
    Leaps(const Leaps&) = delete;
    Leaps& operator=(const Leaps&) = delete;

    // ---- the leap in flight ----
    // Every leap starts here. The target is asked now and on every flight frame; false: no
    // leap (Reduce Motion, no target, closer than 12 pt) and the caller places the pet itself.
    bool startJump(bool endsHanging, std::optional<MacPropVaultPlan> vaultPlan, LeapTarget target);
    // A leap to a point that stays put, neither hanging nor vaulting.
    bool startLeapTo(Point target);
    // One motion frame of the leap in flight; the behaviour that owns the leap calls it. A big
    // leap given up after its look answers `flying`: the pet already sits back at its spot.
    LeapStepResult stepLeap(double dt);
    // The stage is about to show a step of a leap: facing, and the guided settle step's recoil.
    void handleLeapTakeoffFacing(std::string_view clipID);
    void handleGuidedLandRecoil(std::string_view clipID);
    // The pet set on the hand-off point a guided leap left (its sit pose stops showing).
    void placeAtPendingHandoff();
    // The same when the stage shows a new step, drops the plan or the pet is held or falls:
    // the pet moves to the hand-off point, the plan keeps playing.
    void snapToGuidedHandoff();

    // ---- reach and stepping stones ----
    // How far one leap reaches across from one height to another, and up onto a higher top.
    double maxLeapDX(double fromY, double toY) const;
    double maxLeapUpDX() const;
    // A stepping stone on the way from one point to another; none: no stone is needed or none helps.
    std::optional<LeapTarget> steppingStone(double fromX, double fromY, double toX, double toY);
    // Whether leaps, with stepping stones, get the pet from one point to the other.
    bool canReachByLeaps(double fromX, double fromY, double toX, double toY);
    // A take-off from the floor toward the tree at toX clears the tree's stand.
    bool hasClearTreeTakeoff(double toX, double fromX, double fromY) const;

    // ---- hops between the tree's spots ----
    // A hop onto a tree spot (hopping while it flies), then the arrival's pose or play.
    void startPerchHop(const Activity& spot, PerchHopArrival arrival);
    // The motion loop's step while the activity is hopping.
    void stepHopArrival(double dt);

    // ---- the trips that end on the cat tree ----
    // A leg to x: a ground walk, else a leap onto the tree; and one step of the walk.
    PlaygroundMoveLeg walkOrLeapTo(double x);
    PlaygroundMoveLeg stepWalkLeg(double now);
    // The way back to the tree; false: the caller walks the pet straight home.
    bool stepReturnToTree(double dt, double now);
    // The motion loop's step while the activity is returningToTree.
    void stepReturningToTree(double dt, double now);
    // Where a leap onto the tree takes off for a pet at that point.
    double treeTakeoffX(double x, double y) const;

private:
    // A leap carried by one recorded clip (stepLeap hands over to it).
    LeapStepResult stepGuidedLeap(Point target, const Diz77LeapKit::GuidedFullClip& clip, const PetLeap& leap);

    // Jump clips of the skin in use.
    Diz77LeapKit chooseJumpClip(const Diz77ClipCatalog& catalog, bool useClips, const PetMotionProfile& profile) const;
    std::vector<PetLeapRouteStep> crouchRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft) const;
    std::vector<PetLeapRouteStep> standRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft) const;
    std::vector<PetLeapRouteStep> sitRouteSteps(MotionHub hub) const;
    std::optional<std::string> leapTakeoffClipID(const PetLeap& leap) const;
    bool takeoffFrameReached(const PetLeap& leap, std::string_view clipID, std::int64_t frame) const;

    // Reach, stones and the tree's levels.
    std::optional<LeapTarget> middleStoneForDrop(double fromX, double fromY, double toY);
    std::optional<Point> windowLandingPoint(std::uint32_t windowID) const;
    bool canLeapOntoTree(double x, double y, std::optional<double> reach = std::nullopt) const;
    bool isCatTreeLevelHop(Point from, Point to) const;
    bool isOnFloorNear(Point point, double tolerance, double referenceX) const;

    // What the pet does on arriving at a tree spot.
    void applyHopArrival(PerchHopArrival arrival);

    PetJumpKitChoice jumpKitChoice() const;
    PetLeapReach leapReach() const;
    void startAirClip(bool goesUp, PetLeap::Kind kind, const Diz77LeapKit::Takeoff& takeoff);
    void startLandingClip(const Diz77LeapKit::Landing& landing);
    LeapStepResult followUpLeap();
    bool startTreeLeap();
    bool leapEarlyOntoTree();

    WorldHub& hub_;
    // Points the take-off lifts the pet, applied once the take-off clip shows.
    double pendingTakeoffLift_ = 0;
    bool leapLandingClipStarted_ = false;
};

}  // namespace nappaw
