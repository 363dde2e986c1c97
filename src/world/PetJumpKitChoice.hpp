#pragma once
// Which clips, frames and rates a skin jumps with: the jump kit built from a clip library for
// each leap, the whole-jump clips with their size variants, and the posture routes that bring
// the pet into the pose a whole-jump clip starts from. Pure over the library and the tuning.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "characters/PetMotionSlot.hpp"
#include "clips/Diz77LeapKit.hpp"
#include "motion/MotionGraphData.hpp"

namespace nappaw {

class Diz77ClipManifest;
class MacMotionParamsStore;
class V5FallbackNoteSet;
class V5PendingReviewSwitch;
struct Diz77ClipInfo;
struct PetMotionProfile;

// A posture route step ready to play: frames, rate and the facing it is played with.
struct PetLeapRouteStep {
    std::string clipID;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 1;
    double rate = 1;
    bool facingLeft = false;
    friend bool operator==(const PetLeapRouteStep&, const PetLeapRouteStep&) = default;
};

class PetJumpKitChoice {
public:
    using GuidedFullClip = Diz77LeapKit::GuidedFullClip;

    // Frame and offset (clip px) a hop's settle step starts from when its clip names none.
    struct SettleDefaults {
        std::int64_t startFrame = 0;
        double startOffsetX = 0;
    };

    PetJumpKitChoice(const Diz77ClipManifest& manifest, const MacMotionParamsStore& params, V5FallbackNoteSet& notes);

    // The kit of one leap; without clips the procedural kit adapted to the skin's landing.
    Diz77LeapKit choose(bool useClips, const PetMotionProfile& profile) const;

    std::optional<GuidedFullClip> guidedFullClipFromClip(const Diz77ClipInfo& clip, GuidedFullClip::Curve curve,
                                                         std::int64_t defaultStart, std::int64_t defaultLiftoff,
                                                         std::int64_t defaultTouchdown,
                                                         std::optional<SettleDefaults> settle, double rate) const;
    std::optional<GuidedFullClip::SettleStep> hopSettleStep(const Diz77ClipInfo& clip, SettleDefaults defaults) const;

    // Route steps whose clips the library holds, with their frames and rates; the others are
    // left out.
    std::vector<PetLeapRouteStep> resolveRouteSteps(const std::vector<MotionGraphEdge>& route) const;
    // The preparation routes (newer library only; empty otherwise). Crouch and stand routes
    // come whole or not at all; the sit route keeps the steps that resolve.
    std::vector<PetLeapRouteStep> crouchRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft,
                                                   const V5PendingReviewSwitch& pendingReview,
                                                   bool reduceMotion) const;
    std::vector<PetLeapRouteStep> standRouteSteps(MotionHub hub, bool facingLeft, bool leapFacingLeft,
                                                  const V5PendingReviewSwitch& pendingReview,
                                                  bool reduceMotion) const;
    std::vector<PetLeapRouteStep> sitRouteSteps(MotionHub hub, const V5PendingReviewSwitch& pendingReview,
                                                bool reduceMotion) const;

private:
    // The clip of a slot; a newer clip without a take-off frame gives way to fallbackID.
    const Diz77ClipInfo* slotClip(PetMotionSlot slot, std::optional<std::string_view> fallbackID) const;
    std::optional<GuidedFullClip> smallUpVariant(std::string_view id) const;
    bool usesNewerLibrary() const;
    std::vector<PetLeapRouteStep> resolveAll(const std::vector<MotionGraphEdge>& route) const;

    const Diz77ClipManifest& manifest_;
    const MacMotionParamsStore& params_;
    V5FallbackNoteSet& notes_;
};

}  // namespace nappaw
