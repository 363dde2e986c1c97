/*
 * Gathers the pet's state from the world into one plain value for drawing and hit testing. The
 * shorter factory first reads the skin and furniture, then hands them to the full one, which
 * copies the live state, works out the body scale and finally asks the ride-along rules how far
 * the tree carries the pet. The result is a snapshot: it does not follow later changes, so it has
 * to be built again after the world moves.
 */
#include "desktop/view/PlaygroundPetPose.hpp"

#include <algorithm>

#include "desktop/PetRideAlong.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The perch animation may scale the body this far either way.
constexpr double kProceduralScaleMin = 0.925;
constexpr double kProceduralScaleMax = 1.075;
// The gaze never tilts the head further than this, in degrees.
constexpr double kMaxGazeTilt = 4;

// These kinds take their scale from the world's perch animation; a kind left out falls through to
// the gaze rule in displayScaleOf.
bool isProceduralPose(K kind) {
    switch (kind) {
        case K::jumpingToWindow:
        case K::windowPawingEdge:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::desktopIconStroll:
        case K::uiStepping:
        case K::iconPush:
        case K::progressWatch:
        case K::dockPatrol: return true;
        default: return false;
    }
}

// Limits width and height separately, so the proportions may change: 1.2 by 0.95 becomes 1.075 by
// 0.95.
Size clampedProcedural(Size s) {
    return {std::clamp(s.width, kProceduralScaleMin, kProceduralScaleMax),
            std::clamp(s.height, kProceduralScaleMin, kProceduralScaleMax)};
}

// The gaze's x seen from the figure: the mirror of a left-facing pet turns it round.
bool hasGaze(const PlaygroundWorld& world) { return world.petGaze().value() != PetCursorGaze{}; }

}  // namespace

// The first matching case wins and scales are not combined, so the order of the tests is the
// priority: reduced motion, a leap, the scruff hold, crouch, settle, perch animation, then gaze.
Size PlaygroundPetPose::displayScaleOf(const PlaygroundWorld& world, bool reduceMotion) {
    if (reduceMotion) return {1, 1};
    if (world.locomotion().leap) return clampedProcedural(world.perchProceduralScale().value());
    const K kind = world.activity().value().kind;
    if (kind == K::scruffHeld) return {0.98, 1.05};
    const bool squashes = world.petProfile().settleSquash;
    // A pet whose profile does not squash skips this and the settle case, and goes on to the tests
    // below instead of getting a plain 1 by 1.
    if ((kind == K::wandPouncePrep || world.crouchPrep().value()) && squashes) return {1.05, 0.92};
    if (world.settleSquash().value() && squashes) return {1.04, 0.92};
    if (isProceduralPose(kind)) return clampedProcedural(world.perchProceduralScale().value());
    if (kind == K::typingCompanion || kind == K::webPlay) return {1, 1};
    if (!hasGaze(world)) return {1, 1};
    const double ny = world.petGaze().value().normalizedY;
    // The body stretches for a negative y and flattens for a positive one: -1 gives 0.955 by
    // 1.065, and 1 gives 1.04 by 0.95. Both branches meet at 1 by 1 when y is 0.
    if (ny < 0) return {1 + 0.045 * ny, 1 - 0.065 * ny};
    return {1 + 0.04 * ny, 1 - 0.05 * ny};
}

PlaygroundSkinReadings PlaygroundSkinReadings::of(const PlaygroundWorld& world) {
    return {.clipSkinID = world.clipSkinID(),
            .furnitureKind = world.furnitureKind(),
            .catTreeRect = world.catTreeRect()};
}

PlaygroundPetPose PlaygroundPetPose::from(const PlaygroundWorld& world, bool reduceMotion) {
    return from(world, reduceMotion, PlaygroundSkinReadings::of(world));
}

// Only the skin id, furniture kind and tree rectangle come from the caller's readings, so a caller
// that keeps them must refresh them when they change; the rest is read from the world now.
PlaygroundPetPose PlaygroundPetPose::from(const PlaygroundWorld& world, bool reduceMotion,
                                          const PlaygroundSkinReadings& skin) {
    PlaygroundPetPose pose;
    pose.petSize = world.petSize();
    pose.skinID = skin.clipSkinID;
    pose.state = world.displayedCharacterState();
    pose.petPos = world.petPos().value();
    pose.displayScale = displayScaleOf(world, reduceMotion);
    pose.facingLeft = world.facingLeft().value();
    // Under reduced motion these fields keep their zero defaults; place, facing and state are
    // still set.
    if (!reduceMotion) {
        pose.gazeTiltDegrees = world.gazeFamily().gazeTiltDegrees();
        pose.gazeOffset = world.gazeFamily().gazeOffset();
        pose.swingTiltDegrees = world.swingTilt().value();
        pose.settleSinkY = world.presenceFamily().settleSinkPoints();
    }
    const K kind = world.activity().value().kind;
    // The recoil values go in unfiltered, with the reduced-motion flag beside them. The position
    // is the one already stored in the pose, so both describe the same moment.
    const PetRideAlongInputs ride{.reduceMotion = reduceMotion,
                                  .leapInProgress = world.locomotion().leap.has_value(),
                                  .ridingProp = false,
                                  .furnitureKind = skin.furnitureKind,
                                  .perchedOnTree = kind == K::perchedTop || kind == K::perchedMid,
                                  .treeRecoilTiltDegrees = world.treeBallFamily().treeRecoilTiltDegrees().value(),
                                  .treeRecoilSinkY = world.treeBallFamily().treeRecoilSinkY().value(),
                                  .catTreeMaxY = skin.catTreeRect.maxY(),
                                  .petPos = pose.petPos};
    pose.propTiltDegrees = PetRideAlong::propTiltDegrees(ride);
    pose.propOffset = PetRideAlong::propOffset(ride);
    return pose;
}

// Carries the pose's own scale, tilts and facing, so a hit test uses the values drawn. The pet's
// position is not included and is given with the tested point.
PetHitGeometry PlaygroundPetPose::hitGeometry(std::optional<Diz77ClipHitSample> clip) const {
    return PetHitGeometry{.skinID = skinID,
                          .state = state,
                          .petSize = petSize,
                          .scale = displayScale,
                          .gazeTiltDegrees = gazeTiltDegrees,
                          .gazeOffset = gazeOffset,
                          .facingLeft = facingLeft,
                          .swingTiltDegrees = swingTiltDegrees,
                          .clip = std::move(clip)};
}

}  // namespace nappaw
