#pragma once
// A headless world with interface stepping: the shared switches (stepping on, Accessibility
// granted), a fake window list on a 1440 x 900 screen, and window scans that wait until the
// test delivers them, so that generations and late results can be played out in any order.
#include <functional>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw::test {

class UiSteppingTest : public WorldTest {
protected:
    using K = PlaygroundActivity::Kind;
    using Phase = UiStepping::Session::Phase;

    struct PendingScan {
        std::int32_t ownerPID = 0;
        Rect quartzRect;
        std::function<void(MacDirectWindowUiScan)> done;
    };

    // Builds and starts the world with the pet standing on the floor at x, awake.
    void buildStepping(double petX = 700);
    double body() { return w().petSize(); }
    // A window of another application in front of the ones added before (owner 200 + id).
    void addWindow(std::uint32_t id, Rect bounds);
    // Answers the i-th scan asked for.
    void deliver(std::size_t i, MacDirectWindowUiScan scan);
    // Text rows rising from the pet's feet by `rise` each, 300 pt wide around x.
    MacDirectWindowUiScan staircaseScan(double x, int rows, double rise) const;
    // A session of the given steps on window 9 (not committed).
    UiStepping::Session sessionOf(std::vector<MacUiHopStep> steps) const;
    static MacUiHopStep rowStep(double x, double footY, double width = 300);
    // A step without a surface: the window top or the floor.
    static MacUiHopStep bareStep(double x, double footY) {
        MacUiHopStep step;
        step.x = x;
        step.footY = footY;
        return step;
    }
    const std::optional<UiStepping::Session>& session() { return w().uiSteppingFamily().uiSteppingSession(); }
    K activity() { return w().activity().value().kind; }
    double footY() { return w().petPos().value().y + 0.44 * body(); }

    FakeAccessibilityPermission permission{true, true};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    FakeWindowList windows;
    FakeScreenProbes probes;
    std::vector<PendingScan> scans;
};

}  // namespace nappaw::test
