// The jump kit of each leap and the posture routes into a whole-jump clip's first pose.
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

// Built afresh on each call, so it follows the stage's current catalog. The catalog is
// dereferenced here, so the stage must have one before the route methods below are used.
PetJumpKitChoice PlaygroundWorld::jumpKitChoice() const {
    return PetJumpKitChoice(clipStage_->catalog()->manifest, services_.params, services_.fallbackNotes);
}

// Uses the catalog handed in by the caller, not the stage's own as the route methods do.
Diz77LeapKit PlaygroundWorld::chooseJumpClip(const Diz77ClipCatalog& catalog, bool useClips,
                                             const PetMotionProfile& profile) const {
    return PetJumpKitChoice(catalog.manifest, services_.params, services_.fallbackNotes).choose(useClips, profile);
}

std::vector<PetLeapRouteStep> PlaygroundWorld::crouchRouteSteps(MotionHub hub, bool facingLeft,
                                                                bool leapFacingLeft) const {
    // Reduce Motion is read at the time of the call, so a route built earlier doesn't follow a
    // later change of the setting.
    return jumpKitChoice().crouchRouteSteps(hub, facingLeft, leapFacingLeft, services_.pendingReview,
                                            isReduceMotion());
}

std::vector<PetLeapRouteStep> PlaygroundWorld::standRouteSteps(MotionHub hub, bool facingLeft,
                                                               bool leapFacingLeft) const {
    return jumpKitChoice().standRouteSteps(hub, facingLeft, leapFacingLeft, services_.pendingReview,
                                           isReduceMotion());
}

std::vector<PetLeapRouteStep> PlaygroundWorld::sitRouteSteps(MotionHub hub) const {
    return jumpKitChoice().sitRouteSteps(hub, services_.pendingReview, isReduceMotion());
}

// A small upward leap uses its own takeoff when the kit has one; other leaps share takeoffUp.
// Empty means the takeoff isn't a clip.
std::optional<std::string> PlaygroundWorld::leapTakeoffClipID(const PetLeap& leap) const {
    const Diz77LeapKit& kit = locomotion_.leapKit;
    const Diz77LeapKit::Takeoff& takeoff =
        leap.kind == PetLeap::Kind::smallUp && kit.smallUp ? kit.smallUp->takeoff : kit.takeoffUp;
    if (const auto* clip = std::get_if<Diz77LeapKit::ClipTakeoff>(&takeoff)) return clip->id;
    return std::nullopt;
}

bool PlaygroundWorld::takeoffFrameReached(const PetLeap& leap, std::string_view clipID, std::int64_t frame) const {
    const Diz77LeapKit& kit = locomotion_.leapKit;
    // Starts from the general air part for the direction; a small jump up or a step down replaces
    // it only if the kit carries that part.
    const Diz77LeapKit::Air* air = leap.goesUp ? &kit.airUp : &kit.airDown;
    if (leap.goesUp && leap.kind == PetLeap::Kind::smallUp && kit.smallUp) air = &kit.smallUp->air;
    if (!leap.goesUp && leap.kind == PetLeap::Kind::stepDown && kit.stepDown) air = &kit.stepDown->air;
    const auto* play = std::get_if<Diz77LeapKit::PlayAir>(air);
    // Frames count only when this leap's air part plays the very clip asked about.
    if (!play || play->clip != clipID) return false;
    const auto head = clipStage_->livePlayhead();
    // The stage must be showing that clip, and half a frame of slack is allowed: frame 12 counts
    // as reached from 11.5 on.
    return head && head->clip && head->clip->id == clipID &&
           head->frame >= static_cast<double>(frame) - 0.5;
}

}  // namespace nappaw
