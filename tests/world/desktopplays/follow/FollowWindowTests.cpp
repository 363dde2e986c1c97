// Following the user to the front window: the jump onto an uncovered top in reach, the climb
// over the interface otherwise (toward the top, or as far as the elements go when the top is
// covered), the follow planner's marks for each outcome, and the generation rules the climb
// shares with every interface-stepping start.
#include <functional>
#include <limits>
#include <string>

#include "FollowWatchFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using F = DirectPlayFamilyKind;
// The planner's value for a time that never came; marks are compared with it to show that nothing
// was written.
constexpr double kFollowNever = -std::numeric_limits<double>::infinity();

// The case helpers are public because the lambdas of the backoff table call them from outside the
// class.
class FollowWindow : public FollowWatchTest {
public:
    // For the case tables.
    void refuseGate() { reduceMotion.set(true); }
    void switchSteppingOff() { capabilities.setUiSteppingEnabled(false); }
    void revokeAccessibility() { capabilities.setAccessibilityGranted(false); }
    void removeWindow(std::uint32_t id) {
        std::erase_if(windows.stack, [id](const DesktopWindow& d) { return d.id == id; });
    }

protected:
    void SetUp() override { buildFollowWatch(700); }

    // Window 1 with its whole top edge under window 2 in front of it.
    void addCoveredWindow() {
        // The top edge runs along y 300 from x 400 to 1100; the front window covers x 350 to 1150
        // and y 250 to 350, so no part of it stays free.
        addWindow(1, Rect(400, 300, 700, 580));
        addWindow(2, Rect(350, 250, 800, 100));
        ASSERT_FALSE(w().perchTracker().widestUnoccludedSpan(1, 700)) << "precondition: the top is covered";
    }
    // Window 1 with an uncovered top far above the pet's reach.
    void addHighWindow() {
        // 6.5 bodies above the feet puts the top beyond a single leap, while the height keeps the
        // bottom edge at y 880.
        const double top = footY() - 6.5 * body();
        addWindow(1, Rect(400, top, 700, 880 - top));
        ASSERT_TRUE(w().perchTracker().widestUnoccludedSpan(1, 700));
    }
    // A follow that was overtaken or still waits for its scan writes neither a trigger nor a
    // backoff.
    void expectNoOutcome() {
        EXPECT_FALSE(follow().triggeredForCurrent);
        EXPECT_EQ(follow().lastTriggeredAt, kFollowNever);
        EXPECT_EQ(follow().backoffUntil, kFollowNever);
    }
};

TEST_F(FollowWindow, AReachableUncoveredTopIsJumpedOntoEvenWithSteppingOff) {
    // A jump reads no interface, so the stepping switch must not hold it back.
    capabilities.setUiSteppingEnabled(false);
    // A window number above 2^31: the mark writes it unsigned.
    DesktopWindow window;
    window.id = 3000000000u;
    window.ownerPID = 300;
    const double top = footY() - 1.7 * body();  // within one leap's rise, the window still tall enough to perch on
    window.bounds = Rect(400, top, 700, 885 - top);
    windows.stack.push_back(window);
    ASSERT_TRUE(w().perchTracker().widestUnoccludedSpan(window.id, 700));
    loop.advance(5);

    ASSERT_TRUE(followTo(window.id));
    EXPECT_TRUE(scans.empty()) << "no interface is read for a jump";
    EXPECT_TRUE(follow().triggeredForCurrent);
    EXPECT_EQ(follow().lastTriggeredAt, uptime());
    EXPECT_EQ(follow().backoffUntil, kFollowNever);
    // Written as a signed 32-bit number the id would appear as -1294967296.
    EXPECT_TRUE(logged("陪伴「跟你换窗口」→ 跳去窗口顶边趴着 3000000000"));
    ASSERT_TRUE(w().activeWindowPerch()) << "the ordinary way up to the window top began";
    EXPECT_EQ(w().activeWindowPerch()->windowID, window.id);
    EXPECT_EQ(w().activeWindowPerch()->restPosture, WindowRestPosture::lying);
    EXPECT_NE(activity(), K::groundPaused);
    EXPECT_FALSE(session());
}

TEST_F(FollowWindow, ACoveredTopIsClimbedTowardOverTheInterface) {
    addCoveredWindow();
    // Started through the family table instead of followTo(), to cover the path the hub takes.
    DirectPlayFamily* family = w().directPlayHubFamily().directPlayFamilies().get(F::followWindow);
    ASSERT_TRUE(family);
    ASSERT_TRUE(family->start(uptime(), target(1))) << "the hub's step reaches the start through the family";
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].ownerPID, 201);
    EXPECT_EQ(scans[0].quartzRect, Rect(400, 300, 700, 580));
    EXPECT_TRUE(w().uiSteppingFamily().uiSteppingScanPending()) << "the climb uses the stepping scan slot";
    EXPECT_FALSE(w().activeWindowPerch());
    expectNoOutcome();

    // Time passes before the answer, so lastTriggeredAt equal to uptime() shows that the mark is
    // made with the result, not with the start.
    loop.advance(2);
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    EXPECT_EQ(activity(), K::uiStepping);
    EXPECT_EQ(s.anchor.windowID, 1u);
    EXPECT_EQ(s.anchor.windowRect, Rect(400, 300, 700, 580));
    EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, 350) << "about the window's middle";
    EXPECT_EQ(s.anchor.restPosture, WindowRestPosture::lying);
    EXPECT_EQ(s.hostOwnerPID, 201);
    EXPECT_EQ(s.hostWindowQuartzRect, Rect(400, 300, 700, 580));
    EXPECT_EQ(s.lastHostWindowRect, Rect(400, 300, 700, 580));
    ASSERT_FALSE(s.steps.empty());
    EXPECT_TRUE(s.steps.back().surface) << "a covered top is never the last step";
    EXPECT_FALSE(s.includeWindowTop);
    EXPECT_TRUE(s.allowRowPerch);
    EXPECT_TRUE(s.hadScannedSurfaces);
    EXPECT_EQ(s.phase, Phase::walkToTakeoff) << "the pet stands on the floor";
    EXPECT_FALSE(s.startTypingOnLanding);
    EXPECT_FALSE(s.isDescending);
    EXPECT_TRUE(follow().triggeredForCurrent);
    EXPECT_EQ(follow().lastTriggeredAt, uptime());
    EXPECT_EQ(follow().backoffUntil, kFollowNever);
    EXPECT_TRUE(logged("陪伴「跟你换窗口」→ 踩文字前往目标窗口 1"));
}

TEST_F(FollowWindow, ATopOutOfReachIsClimbedToAndTheSessionEndsOnIt) {
    addHighWindow();
    // The window was placed from the feet on the floor; lifting the pet by 40 only now leaves the
    // top 6.5 bodies above the floor.
    w().setPetPos({700, w().floorY() - 40});
    ASSERT_TRUE(followTo(1));
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_FALSE(logged("陪伴「跟你换窗口」→ 跳去窗口顶边趴着 1"));
    // Rows from the floor up to just under the top.
    MacDirectWindowUiScan scan;
    // Measured from the floor, not from the raised pet as staircaseScan() would. The seventh row
    // is 5.6 bodies up, 0.9 below the top.
    const double floorFoot = w().floorY() + 0.44 * body();
    for (int i = 1; i <= 7; ++i) {
        const Rect r(550, floorFoot - i * 0.8 * body(), 300, 20);
        scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
    }
    deliver(0, scan);
    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    ASSERT_FALSE(s.steps.empty());
    EXPECT_FALSE(s.steps.back().surface) << "the last step stands on the window top";
    EXPECT_TRUE(s.includeWindowTop);
    EXPECT_EQ(s.anchor.restPosture, WindowRestPosture::lying);
    // The pet's x of 700 less the window's left edge at 400.
    EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, 300) << "the span's anchor: the pet's x on the top";
    EXPECT_EQ(s.phase, Phase::hopToFloor) << "40 pt above the floor: first down";
    EXPECT_TRUE(follow().triggeredForCurrent);
}

// Every way a follow fails to begin pushes the next one 30 s on and marks nothing.
struct BackoffCase {
    const char* name;
    // Also the value the start has to return: false means the refusal comes before a scan is asked
    // for.
    bool window;                            // the follow reaches the scan
    // Either function may be empty and is then skipped.
    std::function<void(FollowWindow&)> before;  // before the start
    std::function<void(FollowWindow&)> after;   // after the start, before the result
    bool emptyScan = false;
};

class FollowBackoff : public FollowWindow, public ::testing::WithParamInterface<BackoffCase> {};

// The 30 s count from the moment of failure. Starting at t, a refusal at the start gives t + 30,
// while one found when the scan returns 2 s later gives t + 32. In no case may a trigger mark, a
// session or a pending slot remain.
TEST_P(FollowBackoff, BacksOffThirtySeconds) {
    const BackoffCase& c = GetParam();
    addCoveredWindow();
    if (c.before) c.before(*this);
    loop.advance(3);
    const double started = uptime();
    EXPECT_EQ(followTo(1), c.window);
    if (c.window) {
        ASSERT_EQ(scans.size(), 1u);
        if (c.after) c.after(*this);
        loop.advance(2);
        deliver(0, c.emptyScan ? MacDirectWindowUiScan{} : staircaseScan(700, 3, 0.8 * body()));
        EXPECT_EQ(follow().backoffUntil, uptime() + 30);
    } else {
        EXPECT_TRUE(scans.empty());
        EXPECT_EQ(follow().backoffUntil, started + 30);
    }
    EXPECT_FALSE(session());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    EXPECT_FALSE(follow().triggeredForCurrent);
    EXPECT_EQ(follow().lastTriggeredAt, kFollowNever);
    EXPECT_FALSE(logged("陪伴「跟你换窗口」→ 踩文字前往目标窗口 1"));
}

// The case name becomes the test's suffix, so it has to be unique in the table and made of
// characters GoogleTest accepts in a name, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FollowBackoff,
    ::testing::Values(
        BackoffCase{"gateRefusesAtStart", false, [](FollowWindow& t) { t.refuseGate(); }, {}},
        BackoffCase{"steppingSwitchedOff", false, [](FollowWindow& t) { t.switchSteppingOff(); }, {}},
        BackoffCase{"noAccessibility", false, [](FollowWindow& t) { t.revokeAccessibility(); }, {}},
        BackoffCase{"gateRefusesWhenTheScanReturns", true, {}, [](FollowWindow& t) { t.refuseGate(); }},
        BackoffCase{"windowGoneWhenTheScanReturns", true, {},
                    [](FollowWindow& t) { t.removeWindow(1); }},
        BackoffCase{"noPlan", true, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ways of going stale, by a later start and by cancelling. In both the old callback is still
// called, and it may touch neither the session, the marks nor a slot that now belongs to another
// scan.
TEST_F(FollowWindow, AnOvertakenOrCancelledClimbChangesNothing) {
    addCoveredWindow();
    ASSERT_TRUE(followTo(1));
    ASSERT_TRUE(w().uiSteppingFamily().startNearbyUiHop(true)) << "a later stepping start takes the slot";
    ASSERT_EQ(scans.size(), 2u);
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    EXPECT_FALSE(session());
    EXPECT_TRUE(w().uiSteppingFamily().uiSteppingScanPending()) << "the nearby hop's scan is still the pending one";
    expectNoOutcome();

    // This follow takes the slot back from the nearby hop, whose scan was the second; its own is
    // therefore index 2.
    ASSERT_TRUE(followTo(1));
    w().directPlayHubFamily().cancelDirectScanTasks();
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    deliver(2, staircaseScan(700, 3, 0.8 * body()));
    EXPECT_FALSE(session());
    expectNoOutcome();
}

TEST_F(FollowWindow, AResultUnderAMovedGenerationFreesTheSlotWithoutOutcome) {
    addCoveredWindow();
    ASSERT_TRUE(followTo(1));
    // Moves the generation without cancelling, so the slot is still taken by this scan. The stale
    // result has to free it, yet write neither a trigger nor a backoff, since being overtaken is
    // no failure of the follow.
    w().directPlayHubFamily().directPlayFamilies().nextGeneration(F::uiStepping);
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    EXPECT_FALSE(session());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending()) << "a slot left set would hold every later follow off";
    expectNoOutcome();
}

// The marks and the log line come before the last gate check, so a refusal there leaves the follow
// counted as done and sets no backoff, unlike a refusal at the first check, and the pet stays
// paused on the ground.
TEST_F(FollowWindow, TheFollowCountsAsDoneWhenTheLastGateCheckRefuses) {
    addCoveredWindow();
    ASSERT_TRUE(followTo(1));
    // The window list is read between the first and the last gate check of the result.
    hooked.onRead = [this] { reduceMotion.set(true); };
    deliver(0, staircaseScan(700, 3, 0.8 * body()));
    // Taken off once the result is handled, so that later list reads run without it.
    hooked.onRead = nullptr;
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_TRUE(follow().triggeredForCurrent);
    EXPECT_EQ(follow().lastTriggeredAt, uptime());
    EXPECT_EQ(follow().backoffUntil, kFollowNever);
    EXPECT_TRUE(logged("陪伴「跟你换窗口」→ 踩文字前往目标窗口 1"));
}

}  // namespace
}  // namespace nappaw::test
