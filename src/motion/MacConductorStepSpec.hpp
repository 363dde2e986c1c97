#pragma once
// One conductor step in clip-stage terms, and the stage's live playback snapshot that the
// conductor reads back.
#include <cstdint>
#include <optional>
#include <string>

#include "motion/SeamlessMotionDirector.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

enum class MacConductorPlanKind : std::uint8_t { doze, wake, ambient, locomotion };
enum class MacConductorUnderlay : std::uint8_t { idle, dozing };

struct MacConductorStepSpec {
    std::string clipID;
    int startFrame = 0;
    std::optional<int> endFrame{};  // exclusive; none: to the clip's end
    bool loops = false;
    float rate = 1.0f;
    bool mirror = false;
    MacConductorPlanKind kind = MacConductorPlanKind::ambient;
    MacConductorUnderlay underlay = MacConductorUnderlay::idle;
    bool holdDozing = false;
    bool endsInSit = false;
    bool holdsLastFrame = false;

    // Transitions played whole when their step has no settled exit.
    static const ClipIDSet& wholeClipTransitionIDs();

    friend bool operator==(const MacConductorStepSpec&, const MacConductorStepSpec&) = default;
};

struct MacConductorLivePlaybackSnapshot {
    std::string clipID;
    double currentFrame = 0;
    SeamlessClipTiming timing;
    bool canReversePlayback = false;
    bool isLooping = false;

    friend bool operator==(const MacConductorLivePlaybackSnapshot&,
                           const MacConductorLivePlaybackSnapshot&) = default;
};

}  // namespace nappaw
