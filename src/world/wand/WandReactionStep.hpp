#pragma once
// The one step a wand reaction plays (pat, "po", pounce) and how long it lasts: frame range
// and rate by the clip's library and the reaction kind. A pure rule the chase and its tests share.
#include <string_view>

#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"

namespace nappaw {

struct WandReactionStep {
    Diz77ClipStep step;       // endFrame absent: to the clip's end
    double durationSeconds = 0;
};

// A reaction never ends sooner than this, so even a short active range reads as a swat.
inline constexpr double kMinWandReactionSeconds = 0.6;

WandReactionStep wandReactionStep(const Diz77ClipInfo& clip, std::string_view kind);

}  // namespace nappaw
