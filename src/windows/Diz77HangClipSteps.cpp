/*
 * Turns catalog clips into playable steps for hanging, climbing and dropping. Each public function
 * first passes its clip through usableV5Clip, then shapes it with loopStep or oneShotStep. An
 * unusable clip yields no step rather than a substitute, so callers must handle an empty result.
 * Nothing is stored between calls.
 */
#include "windows/Diz77HangClipSteps.hpp"

#include <algorithm>
#include <string_view>

#include "clips/Diz77ClipCatalog.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw::Diz77HangClipSteps {

namespace {

constexpr std::string_view kHangLoop = "hang.loop";
constexpr std::string_view kHangClimb = "hang.climb";
constexpr std::string_view kHangDrop = "hang.drop";
constexpr std::string_view kFallAir = "fall.air";

// The clip when the v5 library may play it now: not held back for review, in the v5
// library and in the manifest.
const Diz77ClipInfo* usableV5Clip(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                  const V5PendingReviewSwitch& pendingReview, std::string_view id) {
    if (library != MotionLibraryVersion::v5) return nullptr;
    // The switch matters just for ids in the pending set; other clips pass whatever its setting.
    if (V5MotionCatalog::pendingReviewIDs().contains(id) && !pendingReview.pendingReviewClipsEnabled()) return nullptr;
    if (!catalog.manifest.v5AvailableIDs.contains(id)) return nullptr;
    return catalog.manifest.clip(id);
}

float stepRate(const Diz77ClipInfo& clip) {
    if (!clip.targetRate) return 1;
    // A clip without a target rate plays at 1; a rate of 3 becomes 2.5 and 0.5 becomes 0.8.
    return std::clamp(static_cast<float>(*clip.targetRate), kMinRate, kMaxRate);
}

std::optional<Step> loopStep(const Diz77ClipInfo& clip) {
    // The loop marks and dx only qualify the clip here; the step still spans all its frames.
    // Without them, a loop clip needs at least two frames.
    const bool walkLoop = clip.loopStart && clip.loopEnd && !clip.dx.empty();
    if (!walkLoop && !(clip.isLoopClip && clip.frames >= 2)) return std::nullopt;
    return Step{.clipID = clip.id, .startFrame = 0, .endFrame = clip.frames, .rate = stepRate(clip), .facingLeft = false};
}

Step oneShotStep(const Diz77ClipInfo& clip) {
    const std::int64_t start = clip.activeStart.value_or(0);
    const std::int64_t last = clip.activeEnd.value_or(clip.frames - 1);
    // activeEnd is inclusive while endFrame is exclusive: in a 24-frame clip, active frames 4 to
    // 17 give 4 and 18, and an activeEnd of 30 is cut to 24. The max keeps at least one frame when
    // activeEnd lies before the start.
    const std::int64_t end = std::max(start + 1, std::min(last + 1, clip.frames));
    return Step{.clipID = clip.id, .startFrame = start, .endFrame = end, .rate = stepRate(clip), .facingLeft = false};
}

}  // namespace

std::optional<Step> hangLoopStep(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                 const V5PendingReviewSwitch& pendingReview) {
    const Diz77ClipInfo* clip = usableV5Clip(catalog, library, pendingReview, kHangLoop);
    return clip ? loopStep(*clip) : std::nullopt;
}

std::optional<Step> hangClimbStep(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                  const V5PendingReviewSwitch& pendingReview) {
    const Diz77ClipInfo* clip = usableV5Clip(catalog, library, pendingReview, kHangClimb);
    if (!clip) return std::nullopt;
    return oneShotStep(*clip);
}

std::vector<Step> hangDropSteps(const Diz77ClipCatalog& catalog, MotionLibraryVersion library,
                                const V5PendingReviewSwitch& pendingReview) {
    const Diz77ClipInfo* drop = usableV5Clip(catalog, library, pendingReview, kHangDrop);
    if (!drop) return {};
    std::vector<Step> steps{oneShotStep(*drop)};
    // The fall passes the same gate on its own and must also qualify as a loop; otherwise the drop
    // stands alone.
    if (const Diz77ClipInfo* air = usableV5Clip(catalog, library, pendingReview, kFallAir)) {
        if (auto step = loopStep(*air)) steps.push_back(std::move(*step));
    }
    return steps;
}

}  // namespace nappaw::Diz77HangClipSteps
