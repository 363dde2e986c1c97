#pragma once
// A world that can walk (made-up walk and posture clips, one point per clip pixel) on a fake
// window list: other programs' windows stacked bottom to top, read by the real perch tracker.
#include <cstdint>

#include "world/locomotion/GroundFixture.hpp"
#include "platform/fake/FakeWindowList.hpp"

namespace nappaw::test {

class StrollTest : public GroundTest {
protected:
    static constexpr std::int32_t kOwnPID = 100;
    static constexpr std::int32_t kOtherPID = 4242;
    static constexpr double kP = 104;  // the default pet size

    void SetUp() override;
    // A window of another program, pushed on top of the stack; desktop points (the visible
    // frame starts at 0, 0, so these are canvas points too).
    DesktopWindow& addWindow(DesktopWindowId id, Rect bounds);
    DesktopWindow* findWindow(DesktopWindowId id);
    // Sits the pet on the window's top with the given offset from its left edge.
    void perchOn(DesktopWindowId id, double offsetX, WindowRestPosture posture = WindowRestPosture::sitting);
    // The y of a pet standing on a top.
    static double standY(double top) { return top - 0.44 * kP; }

    FakeWindowList windows;
};

}  // namespace nappaw::test
