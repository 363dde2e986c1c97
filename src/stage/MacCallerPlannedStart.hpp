#pragma once
// How a plan that a caller planned itself is started once the conductor hands its key back:
// afresh (optionally at a given priority) or as an interrupt of what plays.
#include <optional>

#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

struct MacCallerPlannedStart {
    enum class Kind { play, interrupt };

    Kind kind = Kind::play;
    // play: none means the plan kind's default; interrupt: always set.
    std::optional<SeamlessInterruptPriority> priority;
    bool isAirborne = false;  // interrupt only

    static MacCallerPlannedStart play(std::optional<SeamlessInterruptPriority> priority = std::nullopt) {
        return {Kind::play, priority, false};
    }
    static MacCallerPlannedStart interrupt(SeamlessInterruptPriority priority, bool isAirborne) {
        return {Kind::interrupt, priority, isAirborne};
    }

    friend bool operator==(const MacCallerPlannedStart&, const MacCallerPlannedStart&) = default;
};

}  // namespace nappaw
