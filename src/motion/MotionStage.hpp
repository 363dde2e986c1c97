#pragma once
// What a clip player must offer to be driven by the motion conductor. Every call returns at
// once; the end of a step or an exit comes back later as a call into the conductor.
#include <cstdint>
#include <optional>
#include <string_view>

#include "motion/MotionRequest.hpp"

namespace nappaw {

class MotionStage {
public:
    virtual ~MotionStage() = default;

    // Live playback, or none when nothing plays. The conductor trusts it only when the clip
    // id and (when given) the generation match its active step.
    virtual std::optional<MotionStagePlaybackState> playbackState() const = 0;
    // Start a step; true means its end will be reported with this clip id and generation.
    virtual bool play(const MotionClipStep& step, SeamlessInterruptPriority priority, std::uint64_t generation) = 0;
    // Bring the active clip to an end; true means the settled exit will be reported.
    virtual bool beginExit(const MotionExitCommand& command, std::uint64_t generation) = 0;
    virtual void cancelExit(std::uint64_t generation) = 0;
    // Start a step at physical priority; it may cut what plays at once.
    virtual bool playPhysical(const MotionClipStep& step, std::uint64_t generation) = 0;
    // Stop what the conductor had the stage play.
    virtual void stop(std::string_view reason) = 0;
    // Show the still pose of a hub at once.
    virtual void showStaticPose(MotionHub hub, bool facingLeft, std::string_view reason) = 0;
    // Drop whatever is queued beyond the step of this generation.
    virtual void truncateChain(std::uint64_t generation) = 0;
};

}  // namespace nappaw
