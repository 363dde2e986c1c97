/*
 * Builds a world whose interface scans do not run by themselves: the installed scan function
 * stores each request in `scans`, and deliver() later hands a chosen result to the stored
 * callback. buildStepping() has to come before staircaseScan(), which measures from the pet's
 * feet. Sessions are only put together here; a test commits them itself.
 */
#include "UiSteppingFixture.hpp"

#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void UiSteppingTest::buildStepping(double petX) {
    capabilities.setUiSteppingEnabled(true);
    build();
    w().attachAudioReactions(meter, capabilities);
    probes.pid = 100;
    w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, nullptr);
    w().setCanvasSize({1440, 900});
    // Screen and visible frame both start at 0, 0, so a rectangle reads the same in Quartz and
    // playground coordinates; staircaseScan() relies on it.
    w().setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
    w().uiSteppingFamily().registerUiSteppingFamily();
    w().uiSteppingFamily().setUiSurfaceScan([this](std::int32_t pid, Rect rect, EdgeInsets, PlaygroundQuartzSpace,
                                std::function<void(MacDirectWindowUiScan)> done) {
        scans.push_back({pid, rect, std::move(done)});
    });
    w().setActivity(K::groundPaused);
    w().setPetPos({petX, w().floorY()});
    w().director().setPresence(PelkoPresence::awake);
}

void UiSteppingTest::addWindow(std::uint32_t id, Rect bounds) {
    DesktopWindow window;
    window.id = id;
    window.ownerPID = 200 + static_cast<std::int32_t>(id);
    window.bounds = bounds;
    windows.stack.push_back(window);
}

void UiSteppingTest::deliver(std::size_t i, MacDirectWindowUiScan scan) {
    ASSERT_LT(i, scans.size());
    // Moved out before the call, because the callback may ask for another scan and the growing
    // vector would then move the function that is running.
    auto done = std::move(scans[i].done);
    ASSERT_TRUE(done);
    done(std::move(scan));
}

MacDirectWindowUiScan UiSteppingTest::staircaseScan(double x, int rows, double rise) const {
    MacDirectWindowUiScan scan;
    const double foot = world->petPos().value().y + 0.44 * world->petSize();
    // With y growing downward, a rise of 80 puts three rows 80, 160 and 240 pt above the feet.
    for (int i = 1; i <= rows; ++i) {
        const Rect r(x - 150, foot - i * rise, 300, 20);
        scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
    }
    return scan;
}

UiStepping::Session UiSteppingTest::sessionOf(std::vector<MacUiHopStep> steps) const {
    UiStepping::Session s;
    s.anchor = WindowPerchAnchor{.windowID = 9, .windowRect = Rect(400, 300, 800, 500), .anchorOffsetX = 300};
    s.hostOwnerPID = 209;
    s.hostWindowQuartzRect = Rect(400, 300, 800, 500);
    s.lastHostWindowRect = Rect(400, 300, 800, 500);
    for (const MacUiHopStep& step : steps)
        if (step.surface) s.allSurfaces.push_back(*step.surface);
    s.hadScannedSurfaces = !s.allSurfaces.empty();
    // Moved only now: the loop above still reads the steps' surfaces.
    s.steps = std::move(steps);
    s.phase = Phase::leapingStep;
    return s;
}

MacUiHopStep UiSteppingTest::rowStep(double x, double footY, double width) {
    MacUiHopStep step;
    step.x = x;
    step.footY = footY;
    step.surface = MacUiSurfaceRect{
        .left = x - width / 2, .top = footY, .right = x + width / 2, .bottom = footY + 20, .kind = MacUiSurfaceKind::textLine};
    return step;
}

}  // namespace nappaw::test
