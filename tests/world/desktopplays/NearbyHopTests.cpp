// The nearby hop: which windows are read, in which order, what a plan installs, and the
// generation and gate checks that keep a late or overtaken result from starting anything.
#include "UiSteppingFixture.hpp"

#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;

// Windows are added back to front, so a later addWindow call lies in front of the earlier ones.
// The pet stands at x 700, and the window rectangles below are placed around that.
class NearbyHop : public UiSteppingTest {
protected:
    void SetUp() override { buildStepping(700); }
    // Owner process ids in the order the scans were requested. Comparing the whole list checks
    // which windows were picked and their order in one go.
    std::vector<std::int32_t> scannedOwners() const {
        std::vector<std::int32_t> out;
        for (const auto& s : scans) out.push_back(s.ownerPID);
        return out;
    }
};

// Windows 3 and 7 drop out, one for distance and one for size, which leaves 6, 5, 4, 2 and 1 from
// front to back. The limit of four then cuts off window 1, owner 201.
TEST_F(NearbyHop, ReadsAtMostFourWindowsWithinReachFrontToBack) {
    addWindow(1, Rect(500, 200, 600, 500));   // back
    addWindow(2, Rect(520, 220, 600, 500));
    addWindow(3, Rect(1100, 100, 300, 300));  // right of the pet: gap 400 > reach 291
    addWindow(4, Rect(540, 240, 600, 500));
    addWindow(5, Rect(560, 260, 600, 500));
    addWindow(6, Rect(580, 280, 600, 500));
    addWindow(7, Rect(650, 300, 150, 90));    // front, too small for a hop
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(false));
    ASSERT_EQ(scans.size(), 1u) << "one window at a time";
    // An empty answer is what moves the hop on to the next window, so before answer i exactly i +
    // 1 scans have been requested. The fourth empty answer ends the search without a session.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(scans.size(), i + 1);
        deliver(i, {});
    }
    EXPECT_EQ(scannedOwners(), (std::vector<std::int32_t>{206, 205, 204, 202})) << "the fifth in reach is never read";
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused);
}

TEST_F(NearbyHop, WindowsInFrontCountAsOccludersWhateverTheirSize) {
    addWindow(1, Rect(500, 200, 600, 500));
    addWindow(7, Rect(650, 300, 150, 90));
    const auto inFront = w().directPlayHubFamily().occludersAbove(1);
    ASSERT_TRUE(inFront);
    ASSERT_EQ(inFront->size(), 1u);
    // Exclusions are stored as edges, not as a size: 650 + 150 gives right 800 and 300 + 90 gives
    // bottom 390.
    EXPECT_EQ((*inFront)[0], (MacUiExclusionRect{.left = 650, .top = 300, .right = 800, .bottom = 390}));
    // An empty list and no value mean different things here: a listed window with nothing above it
    // gives an empty list, while an id that is not in the window list gives no value.
    EXPECT_EQ(w().directPlayHubFamily().occludersAbove(7), std::vector<MacUiExclusionRect>{}) << "the front window";
    EXPECT_FALSE(w().directPlayHubFamily().occludersAbove(99)) << "a window no longer listed";
}

TEST_F(NearbyHop, APlanInstallsASessionOnThatWindowAndRestsIt) {
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(false));
    MacDirectWindowUiScan scan = staircaseScan(700, 3, 0.8 * body());
    const Rect odd(600, 300, 100, 20);
    // The slider is a fourth surface next to the three of the staircase, so the count of 3 below
    // shows that it alone was dropped.
    scan.surfaces.push_back({.kind = "slider", .quartzRect = odd, .playgroundRect = odd});
    scan.secureTexts.push_back({.quartzRect = Rect(520, 700, 200, 24), .playgroundRect = Rect(520, 700, 200, 24)});
    deliver(0, scan);

    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    EXPECT_EQ(activity(), K::uiStepping);
    EXPECT_EQ(s.anchor.windowID, 1u);
    EXPECT_EQ(s.anchor.windowRect, Rect(500, 200, 600, 600));
    // The anchor is kept relative to the window's left edge, here 500, and it belongs to the last
    // step, not the first.
    EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, s.steps.back().x - 500);
    EXPECT_EQ(s.hostOwnerPID, 201);
    EXPECT_EQ(s.hostWindowQuartzRect, Rect(500, 200, 600, 600));
    EXPECT_EQ(s.lastHostWindowRect, Rect(500, 200, 600, 600));
    EXPECT_EQ(s.phase, Phase::leapingStep);
    EXPECT_EQ(s.currentStepIndex, 0);
    EXPECT_FALSE(s.steps.empty());
    EXPECT_EQ(s.allSurfaces.size(), 3u) << "a kind the planner does not know is dropped";
    EXPECT_TRUE(s.hadScannedSurfaces);
    ASSERT_TRUE(s.quartzRect(s.allSurfaces[0]));
    EXPECT_EQ(s.hostSecureTextQuartzRects, std::vector<Rect>{Rect(520, 700, 200, 24)});
    EXPECT_TRUE(s.allowRowPerch) << "a plan ending on a text row may become a row perch";
    EXPECT_FALSE(s.includeWindowTop);
    EXPECT_FALSE(s.isDemo);
    EXPECT_EQ(s.generation, w().directPlayHubFamily().directPlayFamilies().generation(F::uiStepping));
    // 89 and 91 seconds bracket the 90 second rest, which begins when the session is installed.
    EXPECT_TRUE(w().uiSteppingFamily().uiRowPerchPlanner().isWindowCoolingDown(1, loop.uptimeSeconds() + 89));
    EXPECT_FALSE(w().uiSteppingFamily().uiRowPerchPlanner().isWindowCoolingDown(1, loop.uptimeSeconds() + 91));
}

TEST_F(NearbyHop, ThrottleAndCooldownHoldBackSpontaneousStartsOnly) {
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(false));
    deliver(0, staircaseScan(700, 2, 0.8 * body()));
    ASSERT_TRUE(session());
    // The session is ended and the activity put back by hand, so that a running hop cannot be the
    // reason for the refusals below. The window's rest survives the cancel.
    w().directPlayHubFamily().cancelDirectPlaySessions();
    w().setActivity(K::groundPaused);

    // Counted from the first start, the attempts fall at 3, 6 and 12 seconds. The refused one at 3
    // restarts the 5 second throttle, so 6 is still too early. At 12 the throttle has run out, and
    // only the rest of window 1 refuses.
    loop.advance(3);
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(false)) << "within 5 s of the last start";
    loop.advance(3);
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(false))
        << "the throttle moved on with the refused start; and window 1 rests";
    loop.advance(6);
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(false)) << "window 1 rests for 90 s";
    // A refusal comes before any window is read, so the scan count stays at one.
    EXPECT_EQ(scans.size(), 1u);
    EXPECT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true)) << "forced: no throttle, no cooldown";
    EXPECT_EQ(scans.size(), 2u);
}

TEST_F(NearbyHop, OnlyTheLastStartsResultIsApplied) {
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    ASSERT_EQ(scans.size(), 2u);
    // The overtaken result carries a usable staircase, so only its age can rule it out. Dropping
    // it must leave the newer scan pending.
    deliver(0, staircaseScan(700, 2, 0.8 * body()));
    EXPECT_FALSE(session()) << "the first scan was overtaken";
    EXPECT_TRUE(w().uiSteppingFamily().uiSteppingScanPending());
    deliver(1, staircaseScan(700, 2, 0.8 * body()));
    EXPECT_TRUE(session());
}

TEST_F(NearbyHop, AResultAfterTheHubCancelledOrTheGateClosedIsDropped) {
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    deliver(0, staircaseScan(700, 2, 0.8 * body()));
    EXPECT_FALSE(session());

    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    // The setting changes between request and answer, so the check made at the start is not
    // enough.
    reduceMotion.set(true);
    // Index 1, because the cancelled request stays in the list as entry 0.
    deliver(1, staircaseScan(700, 2, 0.8 * body()));
    EXPECT_FALSE(session()) << "the gate is asked again when the result arrives";
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    EXPECT_EQ(activity(), K::groundPaused);
}

TEST_F(NearbyHop, NoStartWithoutPermissionScannerOrCandidate) {
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(true)) << "no window";
    addWindow(1, Rect(500, 200, 600, 600));
    capabilities.setAccessibilityGranted(false);
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(true));
    // Permission is restored before the scanner is taken away, so each refusal has a single cause.
    // Forcing every start rules out the throttle and the window rest as well.
    capabilities.setAccessibilityGranted(true);
    w().uiSteppingFamily().setUiSurfaceScan(nullptr);
    EXPECT_FALSE(w().uiSteppingFamily().startNearbyUiHop(true));
    EXPECT_TRUE(scans.empty());
}

TEST_F(NearbyHop, AScanOfUnknownKindsGivesNoSession) {
    addWindow(1, Rect(500, 200, 600, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true));
    MacDirectWindowUiScan scan;
    // The surface sits 0.8 of a body above the feet, the same rise the staircase scans use, so its
    // kind is what keeps it from becoming a step.
    const Rect r(600, footY() - 0.8 * body(), 300, 20);
    scan.surfaces.push_back({.kind = "TextLine", .quartzRect = r, .playgroundRect = r});
    deliver(0, scan);
    EXPECT_FALSE(session());
    EXPECT_FALSE(w().uiSteppingFamily().uiRowPerchPlanner().isWindowCoolingDown(1, loop.uptimeSeconds()))
        << "only a window that received a hop rests";
}

TEST_F(NearbyHop, TheIdlePickersStarterGoesThroughTheFamily) {
    addWindow(1, Rect(500, 200, 600, 600));
    UiSteppingFamily* family = w().directPlayHubFamily().directPlayFamilies().uiStepping();
    ASSERT_TRUE(family);
    EXPECT_TRUE(family->tryStartNearby());
    EXPECT_TRUE(family->scanInFlight());
    // The nearby scan is still unanswered at this point, and it does not block the climb from
    // starting.
    EXPECT_TRUE(family->tryStartDesktopHop()) << "the climb to a window top starts on the window beside the pet";
}

}  // namespace
}  // namespace nappaw::test
