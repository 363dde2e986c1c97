#pragma once
// The pet's own hang clips as stage steps: "hang.loop" while hanging, "hang.climb" to climb
// over the edge, "hang.drop" (then "fall.air") to let go. Each exists only with the v5 motion
// library, only while the clips under review are allowed, and only when the catalog's v5
// library carries a usable clip.
#include <optional>
#include <vector>

#include "clips/Diz77PostureClips.hpp"
#include "motion/MotionLibraryVersion.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class V5PendingReviewSwitch;

namespace Diz77HangClipSteps {

using Step = Diz77PostureClips::HubTransitionStep;

// Stage rates outside this range look broken.
inline constexpr float kMinRate = 0.8f;
inline constexpr float kMaxRate = 2.5f;

// The looping hang step, frames 0 to the clip's end.
std::optional<Step> hangLoopStep(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                 const V5PendingReviewSwitch& pendingReview);
// The climb-over step over the clip's active frames.
std::optional<Step> hangClimbStep(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                  const V5PendingReviewSwitch& pendingReview);
// "hang.drop", and "fall.air" after it when that loop is usable; empty without the drop.
std::vector<Step> hangDropSteps(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                const V5PendingReviewSwitch& pendingReview);

}  // namespace Diz77HangClipSteps

}  // namespace nappaw
