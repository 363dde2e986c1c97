#pragma once
// Clip steps several plays build alike.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "characters/CharacterState.hpp"
#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "world/ClipRequest.hpp"

namespace nappaw {

// Frames [start, end) of a clip (end none: to the clip's end) at `rate`, forward.
inline Diz77ClipStep clipStep(std::string clip, std::int64_t start, std::optional<std::int64_t> end, float rate,
                              bool loops = false) {
    Diz77ClipStep step;
    step.clip = std::move(clip);
    step.startFrame = start;
    step.endFrame = end;
    step.rate = rate;
    step.loops = loops;
    return step;
}

// A plan over the idle underlay whose last frame stays on screen until the next plan (a pose
// held in the air, a landing frame).
inline constexpr ClipPlanOptions kHoldLastFramePlan{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = false, .holdsLastFrame = true};
// A plan over the idle underlay that ends seated.
inline constexpr ClipPlanOptions kEndsSeatedPlan{
    .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false};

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
