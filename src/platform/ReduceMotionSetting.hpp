#pragma once
// The desktop's "reduce animations" preference, followed live.
#include "base/Published.hpp"

namespace nappaw {

class ReduceMotionSetting {
public:
    virtual ~ReduceMotionSetting() = default;

    // True when the desktop asks applications to reduce motion. Absent setting = false.
    // Changes arrive on the main actor.
    virtual const Published<bool>& reduceMotion() const = 0;
};

}  // namespace nappaw
