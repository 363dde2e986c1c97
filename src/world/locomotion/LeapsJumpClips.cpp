// The jump kit of each leap and the posture routes into a whole-jump clip's first pose.
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"

namespace nappaw {

// Bundles the stage's current manifest with the shared params and fallback notes. It is built anew
// on each call, so the route methods below never hold a choice from an earlier catalog.
PetJumpKitChoice Leaps::jumpKitChoice() const {
    return PetJumpKitChoice(hub_.clipStage().catalog()->manifest, hub_.services().params, hub_.services().fallbackNotes);
}

// Takes the manifest from the catalog passed in, not from the stage. startJump passes useClips as
// false for a flat leap.
Diz77LeapKit Leaps::chooseJumpClip(const Diz77ClipCatalog& catalog, bool useClips,
                                             const PetMotionProfile& profile) const {
    return PetJumpKitChoice(catalog.manifest, hub_.services().params, hub_.services().fallbackNotes).choose(useClips, profile);
}

std::vector<PetLeapRouteStep> Leaps::crouchRouteSteps(MotionHub hub, bool facingLeft,
                                                                bool leapFacingLeft) const {
    return jumpKitChoice().crouchRouteSteps(hub, facingLeft, leapFacingLeft, hub_.services().pendingReview,
                                            hub_.isReduceMotion());
}

std::vector<PetLeapRouteStep> Leaps::standRouteSteps(MotionHub hub, bool facingLeft,
                                                               bool leapFacingLeft) const {
    return jumpKitChoice().standRouteSteps(hub, facingLeft, leapFacingLeft, hub_.services().pendingReview,
                                           hub_.isReduceMotion());
}

std::vector<PetLeapRouteStep> Leaps::sitRouteSteps(MotionHub hub) const {
    return jumpKitChoice().sitRouteSteps(hub, hub_.services().pendingReview, hub_.isReduceMotion());
}

// Reads the kit stored in locomotion, so startJump has to store leapKit before it asks. The kit's
// downward takeoffs are not consulted, and startJump calls this for rising leaps only. A takeoff
// that is not a clip gives nullopt.
std::optional<std::string> Leaps::leapTakeoffClipID(const PetLeap& leap) const {
    const Diz77LeapKit& kit = hub_.locomotion().leapKit;
    const Diz77LeapKit::Takeoff& takeoff =
        leap.kind == PetLeap::Kind::smallUp && kit.smallUp ? kit.smallUp->takeoff : kit.takeoffUp;
    if (const auto* clip = std::get_if<Diz77LeapKit::ClipTakeoff>(&takeoff)) return clip->id;
    return std::nullopt;
}

bool Leaps::takeoffFrameReached(const PetLeap& leap, std::string_view clipID, std::int64_t frame) const {
    const Diz77LeapKit& kit = hub_.locomotion().leapKit;
    const Diz77LeapKit::Air* air = leap.goesUp ? &kit.airUp : &kit.airDown;
    // A small variant replaces the general air phase only when the kit carries one, the same
    // choice startJump makes for its first clips.
    if (leap.goesUp && leap.kind == PetLeap::Kind::smallUp && kit.smallUp) air = &kit.smallUp->air;
    if (!leap.goesUp && leap.kind == PetLeap::Kind::stepDown && kit.stepDown) air = &kit.stepDown->air;
    const auto* play = std::get_if<Diz77LeapKit::PlayAir>(air);
    // An air phase that is not a PlayAir, or that plays another clip, cannot confirm the frame.
    if (!play || play->clip != clipID) return false;
    // Half a frame of slack lets a fractional playhead count: for frame 20, a head at 19.5 has
    // reached it.
    const auto head = hub_.clipStage().livePlayhead();
    return head && head->clip && head->clip->id == clipID &&
           head->frame >= static_cast<double>(frame) - 0.5;
}

}  // namespace nappaw
