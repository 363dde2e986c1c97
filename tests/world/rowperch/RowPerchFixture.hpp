#pragma once
// A pet perched on a text row of another application's window, in virtual time: the fake
// window list with the real perch tracker, Accessibility granted, and a stand-in for the
// interface scan whose answers the test hands back when it likes.
#include <cstdint>
#include <functional>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "world/windows/perch/PerchWorldFixture.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/rowperch/RowPerch.hpp"

namespace nappaw::test {

class RowPerchTest : public PerchWorldTest {
public:
    using Phase = UiStepping::Session::Phase;

    // The host window (desktop points are the canvas's own here) and its rows.
    static constexpr DesktopWindowId kHost = 42;
    static constexpr Rect kHostRect{300, 300, 800, 500};
    static constexpr MacUiSurfaceRect kRow{400, 560, 800, 580, MacUiSurfaceKind::textLine};
    // A button well above the row (out of leaping reach) and a text row below it.
    static constexpr MacUiSurfaceRect kHighButton{450, 330, 560, 360, MacUiSurfaceKind::button};
    static constexpr MacUiSurfaceRect kLowerRow{380, 700, 820, 720, MacUiSurfaceKind::textLine};

protected:

    // Builds the world (with the bundle-shaped clips when asked), switches interface stepping
    // on with Accessibility granted, and puts the host window on the desktop.
    void buildRowPerch(bool withClips);
    // Commits a session perched on `row` (sitting, first rest until now + restSeconds) with
    // the pet's feet on it at x, and arms the watch as the hand-over does.
    void perchOnRow(const MacUiSurfaceRect& row, double x, double restSeconds = 3,
                    std::vector<MacUiSurfaceRect> others = {kHighButton, kLowerRow});
    // The session, which the test expects to exist.
    const UiStepping::Session& session() const { return *world->uiSteppingFamily().uiSteppingSession(); }
    bool perched() const;
    Phase phase() const { return session().phase; }
    // The perched step's surface.
    MacUiSurfaceRect perchedRow() const;
    double feetY() const { return world->petPos().value().y + 0.44 * world->petSize(); }
    // Answers the oldest scan in flight with these surfaces (and password texts).
    void answerScan(const std::vector<MacUiSurfaceRect>& surfaces, std::vector<Rect> secure = {});
    // Moves the host window in the window list (the watch reads it at its next tick).
    void moveHost(Rect to);

    struct PendingScan {
        std::int32_t ownerPID = 0;
        Rect windowQuartzRect;
        std::function<void(MacDirectWindowUiScan)> done;
    };
    std::vector<PendingScan> scans;
    FakeScreenProbes probes;  // its own pid is the fixture's
    FakeAccessibilityPermission permission{true, true};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
};

}  // namespace nappaw::test
