#pragma once
// How the world's pet is to be drawn now: size, skin in use, pose, drawing scale, gaze tilt
// and offset, facing, swing, settle sink and the ride-along on the tree, read from the
// world with the reduce-motion rule applied. The pet layer draws with it and the hit tests
// build their PetHitGeometry from it, so the two always agree.
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "desktop/PetHitGeometry.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {

class PlaygroundWorld;

// What the pose takes from the skin in use, which the world reads from the stored settings
// at each question; a view that keeps these hands them in.
struct PlaygroundSkinReadings {
    std::string clipSkinID;
    MacFurnitureKind furnitureKind = MacFurnitureKind::catTree;
    Rect catTreeRect;

    static PlaygroundSkinReadings of(const PlaygroundWorld& world);
};

struct PlaygroundPetPose {
    double petSize = 104;
    std::string skinID;
    CharacterState state = CharacterState::idle;
    Point petPos;
    Size displayScale{1, 1};
    double gazeTiltDegrees = 0;
    Size gazeOffset{0, 0};
    bool facingLeft = false;
    double swingTiltDegrees = 0;
    double settleSinkY = 0;
    double propTiltDegrees = 0;
    Size propOffset{0, 0};

    static PlaygroundPetPose from(const PlaygroundWorld& world, bool reduceMotion);
    static PlaygroundPetPose from(const PlaygroundWorld& world, bool reduceMotion, const PlaygroundSkinReadings& skin);
    PetHitGeometry hitGeometry(std::optional<Diz77ClipHitSample> clip) const;

    // The drawing scale (landing squash, crouch, settle, perch animation, gaze).
    static Size displayScaleOf(const PlaygroundWorld& world, bool reduceMotion);
};

}  // namespace nappaw
