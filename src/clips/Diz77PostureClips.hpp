#pragma once
// The posture-change clips of one skin and library (stand up, sit down, the walk), what a
// transition plays, and which posture hub a clip leaves the pet in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "motion/MotionHub.hpp"

namespace nappaw {

class Diz77ClipLookup;
struct Diz77ClipInfo;

struct Diz77PostureClips {
    struct StandUpSelection {
        std::string clipID;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        float rate = 1;
        bool stageFacingLeft = false;
        friend bool operator==(const StandUpSelection&, const StandUpSelection&) = default;
    };

    struct SitDownSelection {
        std::string clipID;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        float rate = 1;
        bool stageFacingLeft = false;
        bool isRightDedicated = false;
        friend bool operator==(const SitDownSelection&, const SitDownSelection&) = default;
    };

    struct HubTransitionStep {
        std::string clipID;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        float rate = 1;
        bool facingLeft = false;
        friend bool operator==(const HubTransitionStep&, const HubTransitionStep&) = default;
    };

    // The sit-down clip to play and whether it is the one made for facing right.
    struct SitDownClip {
        const Diz77ClipInfo* clip = nullptr;
        bool isRightDedicated = false;
    };

    // How the pet is when its clip's hub is asked for.
    struct PoseHints {
        bool standing = false;
        bool facingLeft = false;
        // Resting hints: the pet dozes, or lies (for instance on a window perch).
        bool dozing = false;
        bool lying = false;
    };

    std::optional<std::string> standUp;
    std::optional<std::int64_t> standUpEndFrame;
    std::optional<std::string> sitDown;
    std::optional<std::string> sitDownRight;
    std::optional<std::string> x2Walk;

    // Facing right, the dedicated right sit-down when the lookup has it; else sitDown.
    std::optional<SitDownClip> sitDownClip(bool facingLeft, const Diz77ClipLookup& lookup) const;
    // The hub a clip leaves the pet in, by fixed lists of clip ids, else from the hints.
    static MotionHub hubForClip(std::optional<std::string_view> clipID, PoseHints hints);

    friend bool operator==(const Diz77PostureClips&, const Diz77PostureClips&) = default;
};

}  // namespace nappaw
