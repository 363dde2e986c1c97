/*
 * Turns a clip and a reaction kind into one non-looping forward step and its playing time, with
 * the clip's own data deciding for newer clips and fixed rates for older ones.
 */
#include "world/wand/WandReactionStep.hpp"

#include <algorithm>

namespace nappaw {

namespace {

// Play rates of the older library's reactions; the newer library's clips carry their own.
constexpr float kPatActiveRate = 1.5f;
constexpr float kPoRate = 1.55f;
constexpr float kOtherReactionRate = 1.45f;
constexpr double kMinTargetRate = 0.8;
constexpr double kMaxTargetRate = 2.5;

// Needs activeEnd to be set, which both callers check. The inclusive last frame becomes an
// exclusive end: 45 of 60 frames gives 46.
std::int64_t activeEndExclusive(const Diz77ClipInfo& clip) {
    // Compared before adding, so a huge frame number from a manifest cannot overflow.
    return *clip.activeEnd >= clip.frames ? clip.frames : *clip.activeEnd + 1;
}

}  // namespace

WandReactionStep wandReactionStep(const Diz77ClipInfo& clip, std::string_view kind) {
    WandReactionStep out;
    Diz77ClipStep& step = out.step;
    step.clip = clip.id;
    step.loops = false;
    step.reverse = false;
    if (clip.isV5) {
        step.startFrame = clip.activeStart.value_or(0);
        if (clip.activeEnd) step.endFrame = activeEndExclusive(clip);
        step.rate = clip.targetRate
                        ? static_cast<float>(std::clamp(*clip.targetRate, kMinTargetRate, kMaxTargetRate))
                        : 1.0f;
    } else if (kind == "pat" && clip.activeStart && clip.activeEnd) {
        step.startFrame = *clip.activeStart;
        step.endFrame = activeEndExclusive(clip);
        step.rate = kPatActiveRate;
    } else {
        step.startFrame = 0;
        step.rate = kind == "po" ? kPoRate : kOtherReactionRate;
    }
    // A "pat" over frames 10 to 45 at 24 fps lasts 36 / (1.5 * 24) = 1 second; 12 frames would
    // give 0.33 and are raised to 0.6.
    const double end = static_cast<double>(step.endFrame.value_or(clip.frames));
    const double seconds =
        (end - static_cast<double>(step.startFrame)) / (static_cast<double>(step.rate) * std::max(clip.fps, 1.0));
    out.durationSeconds = std::max(seconds, kMinWandReactionSeconds);
    return out;
}

}  // namespace nappaw
