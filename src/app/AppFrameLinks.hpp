#pragma once
// The frame source of the world's motion clock in the app: run-loop timer frames at the rate
// the world asks for, never faster than the fastest of the desktop's screens refreshes (a
// 120-frame request on a 60 Hz screen ticks 60 times a second; on a 144 Hz screen, 120).
#include "base/RunLoop.hpp"
#include "world/MotionClock.hpp"

namespace nappaw {

// The fastest refresh rate among the desktop's screens (frames per second); 0 when the
// toolkit knows no screen or no rate.
double fastestScreenRefreshRate();

MotionFrameLinkFactory appMotionFrameLinks(RunLoop& loop);

}  // namespace nappaw
