#pragma once
// What the clip stage plays: a kind, ordered clip steps and the poses beneath and after
// them; and the record naming the hit mask of the frame on screen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "characters/CharacterState.hpp"

namespace nappaw {

struct Diz77ClipStep {
    std::string clip;
    std::int64_t startFrame = 0;
    std::optional<std::int64_t> endFrame;  // exclusive; absent: the clip's end
    bool loops = false;
    float rate = 1.0f;
    bool reverse = false;

    friend bool operator==(const Diz77ClipStep&, const Diz77ClipStep&) = default;
};

struct Diz77ClipPlan {
    enum class Kind : std::uint8_t { ambient, doze, wake, mood, x2Stretch, x2Walk, locomotion, typing };

    Kind kind = Kind::ambient;
    std::vector<Diz77ClipStep> steps;
    // Still pose shown beneath the clip until its first frame is up.
    std::optional<CharacterState> underlay;
    // Pose kept once the last step has played.
    std::optional<CharacterState> holdState;
    bool endsInSit = false;
    bool holdsLastFrame = false;

    friend bool operator==(const Diz77ClipPlan&, const Diz77ClipPlan&) = default;
};

struct Diz77ClipHitSample {
    std::string clipID;
    std::int64_t maskIndex = 0;
    Rect rect;  // where the frame is drawn, in the hosting view's points
    std::string skinID;

    friend bool operator==(const Diz77ClipHitSample&, const Diz77ClipHitSample&) = default;
};

}  // namespace nappaw
