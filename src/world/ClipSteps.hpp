#pragma once
// Clip steps several plays build alike.
#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"

namespace nappaw {

// The whole clip once, forward, at its own target rate held to 0.8–2.5 (1 for an older clip
// or one without a rate).
inline Diz77ClipStep wholeClipOnceStep(const Diz77ClipInfo& clip) {
    Diz77ClipStep step;
    step.clip = clip.id;
    step.startFrame = 0;
    step.endFrame = std::nullopt;
    step.loops = false;
    step.reverse = false;
    step.rate = clip.isV5 && clip.targetRate ? static_cast<float>(clipmath::clampDouble(*clip.targetRate, 0.8, 2.5))
                                             : 1.0f;
    return step;
}

}  // namespace nappaw
