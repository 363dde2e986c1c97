// The climb to a window top: which window is climbed (the idle leap's window when its top
// stands high enough, else the first large one), the icons read with it, what a staircase
// installs, the ordinary leap when none leads there, and the gate and generation checks that
// keep a refused or stale result from starting anything.
#include <algorithm>
#include <string>
#include <vector>

#include "ClimbFixture.hpp"
#include "base/Log.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

// Each test asks for a climb, hands over the answers the fake scans are holding, then reads the
// session, the activity and the log. Nothing is answered by itself, so a test decides the order of
// the answers and what happens between them.
class DesktopHop : public ClimbTest {
protected:
    void SetUp() override {
        // Only lines that begin with "climb: leap" are kept, so an empty climbLines means that no
        // ordinary leap was asked for, whatever else was logged.
        setLogSink([this](std::string_view, std::string_view line) {
            if (line.starts_with("climb: leap")) climbLines.emplace_back(line);
        });
    }
    void TearDown() override {
        // The sink holds this fixture's pointer, so it must be cleared before the fixture is
        // destroyed. Clearing it after the base teardown still lets lines logged during that
        // teardown reach a live climbLines.
        ClimbTest::TearDown();
        setLogSink({});
    }
    std::vector<std::string> climbLines;
    // A window of owner 201 whose top stands `rows` rows of 0.8 body above the ground.
    Rect windowRowsHigh(int rows) {
        // Y grows downward, so a higher top is a smaller number. With 4 rows the top lies 3.2
        // bodies above the ground, and the height of 900 - top puts the bottom edge at 900 for
        // every row count.
        const double top = groundLine() - rows * 0.8 * body();
        return Rect(500, top, 600, 900 - top);
    }
    // Rows between the floor and that window's top, under the pet.
    MacDirectWindowUiScan rowsUpTo(int rows) {
        std::vector<double> tops;
        // The loop stops one short because the window top is the last step itself. For 4 rows the
        // tops lie 0.8, 1.6 and 2.4 bodies up, which leaves 0.8 to the window top at 3.2; for 1
        // row the list is empty.
        for (int i = 1; i < rows; ++i) tops.push_back(groundLine() - i * 0.8 * body());
        return rowsAt(700, tops);
    }
};

struct TargetCase {
    const char* name;
    bool withTracker;      // the perch tracker sees the windows: the leap's window is a candidate
    bool expectCandidate;  // climbed toward its top, with the icons
};

class DesktopHopTarget : public DesktopHop, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DesktopHopTarget, ClimbsTheLeapWindowOrElseTheFirstLargeOne) {
    const TargetCase& c = GetParam();
    buildClimb(700, c.withTracker);
    // Pushed before the start so that the value is waiting when the staircase is chosen.
    random.push(0.99);  // no early stop on a row
    addWindow(1, windowRowsHigh(4));
    // In front, too narrow for the fallback choice (with the tracker it would be the leap's pick).
    if (!c.withTracker) addWindow(2, Rect(100, 100, 250, 600));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    // Exactly one window is scanned even when two are on the desktop; the windowID check further
    // down tells which one.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].ownerPID, 201);
    EXPECT_EQ(iconScans.size(), c.expectCandidate ? 1u : 0u) << "icons only for the leap's window";
    // With a candidate the climb needs the icon answer as well as the window's, so an empty one is
    // delivered. The fallback asks for no icons and goes ahead on the window scan alone.
    if (c.expectCandidate) {
        EXPECT_EQ(iconScans[0].occludingRects, std::vector<Rect>{windowRowsHigh(4)}) << "visible windows hide icons";
        deliverIcons(0, {});
    }
    deliver(0, rowsUpTo(4));

    ASSERT_TRUE(session());
    const UiStepping::Session& s = *session();
    EXPECT_EQ(activity(), K::uiStepping);
    EXPECT_EQ(s.anchor.windowID, 1u);
    EXPECT_EQ(s.hostOwnerPID, 201);
    EXPECT_EQ(s.lastHostWindowRect, windowRowsHigh(4));
    EXPECT_EQ(s.phase, Phase::walkToTakeoff) << "the pet stands on the floor";
    EXPECT_TRUE(s.hadScannedSurfaces);
    EXPECT_FALSE(s.startTypingOnLanding);
    EXPECT_FALSE(s.isDescending);
    if (c.expectCandidate) {
        EXPECT_FALSE(s.steps.back().surface) << "the staircase ends on the window top";
        EXPECT_TRUE(s.includeWindowTop);
    } else {
        // This flag separates the two cases: the same window and the same rows are used, but only
        // the leap's window has its top as the goal.
        EXPECT_FALSE(s.includeWindowTop) << "the fallback window is climbed, not its top";
        // The window is 600 wide, so 300 is its middle.
        EXPECT_DOUBLE_EQ(s.anchor.anchorOffsetX, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, DesktopHopTarget,
                         ::testing::Values(TargetCase{"leapWindow", true, true},
                                           TargetCase{"noCandidateFirstLargeWindow", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHop, WithoutALargeWindowOrTheGateNothingStarts) {
    buildClimb(700, false);
    addWindow(1, Rect(500, 400, 250, 600));  // 250 wide: too narrow
    addWindow(2, Rect(800, 700, 400, 200));  // 200 high: too low
    // Taken before both refused starts, so the one comparison at the end covers the missing window
    // as well as the closed gate.
    const auto before = generation();
    EXPECT_FALSE(w().uiSteppingFamily().startDesktopHop(false));
    EXPECT_TRUE(scans.empty());

    // At 600 by 500 this window is large enough, which leaves the reduced motion setting as the
    // reason for the second refusal.
    addWindow(3, Rect(300, 300, 600, 500));
    reduceMotion.set(true);  // the gate refuses
    EXPECT_FALSE(w().uiSteppingFamily().startDesktopHop(false));
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(generation(), before) << "a refused start takes no generation";
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingScanPending());
    EXPECT_EQ(activity(), K::groundPaused);
}

TEST_F(DesktopHop, NoStaircaseToTheLeapWindowMakesTheOrdinaryLeap) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    deliverIcons(0, {});
    deliver(0, {});  // nothing to step on
    EXPECT_FALSE(session());
    EXPECT_NE(activity(), K::uiStepping);
    // Comparing the whole list also proves that the leap is asked for once and for window 1.
    EXPECT_EQ(climbLines, std::vector<std::string>{"climb: leap window=1"}) << "the ordinary leap is asked for";
}

TEST_F(DesktopHop, NoStaircaseOnTheFallbackWindowLeavesThePetBe) {
    // Without the tracker there is no leap candidate, hence no icon scan to answer before the
    // window's.
    buildClimb(700, false);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    deliver(0, {});
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused) << "no leap for a window the idle leap did not choose";
    EXPECT_TRUE(climbLines.empty());
}

TEST_F(DesktopHop, AStaleResultStartsNothingAndLeapsNowhere) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    // The generation changes between the question and the answers. Both answers delivered below
    // are good enough for a climb, so only their age can stop it.
    w().directPlayHubFamily().cancelDirectScanTasks();  // the hub moves the generation on
    deliverIcons(0, {MacDirectDesktopIcon{.id = "icon:d:1", .quartzRect = Rect(40, 40, 64, 64),
                                          .playgroundRect = Rect(40, 40, 64, 64)}});
    deliver(0, rowsUpTo(4));
    EXPECT_FALSE(session());
    EXPECT_EQ(activity(), K::groundPaused);
    EXPECT_TRUE(w().directPlayHubFamily().cachedDesktopIcons().empty()) << "a stale answer is dropped whole";
}

TEST_F(DesktopHop, ALaterStartOvertakesThePendingClimb) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    // A second start is accepted while the first still waits, and it issues its own pair of scans;
    // index 0 belongs to the first and index 1 to the second.
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(true));
    ASSERT_EQ(scans.size(), 2u);
    deliverIcons(0, {});
    deliver(0, rowsUpTo(4));
    EXPECT_FALSE(session()) << "the first answer is no longer wanted";
    deliverIcons(1, {});
    deliver(1, rowsUpTo(4));
    ASSERT_TRUE(session());
    // The session carries the generation of the start that won, which is how later checks can tell
    // it from an overtaken one.
    EXPECT_EQ(session()->generation, generation());
}

TEST_F(DesktopHop, IconsRefreshTheCacheEvenWhenTheGateThenRefuses) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(false));
    const MacDirectDesktopIcon icon{.id = "icon:d:1", .quartzRect = Rect(40, 800, 64, 64),
                                    .playgroundRect = Rect(40, 800, 64, 64)};
    deliverIcons(0, {icon});
    // The gate was open at the start and closes between the two answers, so this exercises the
    // check made when the result arrives, not the one made at the start.
    reduceMotion.set(true);
    deliver(0, rowsUpTo(4));
    EXPECT_FALSE(session());
    EXPECT_EQ(w().directPlayHubFamily().cachedDesktopIcons(), std::vector<MacDirectDesktopIcon>{icon});
    // The loop has not been advanced since the delivery, so the recorded scan time must equal the
    // current uptime exactly.
    EXPECT_DOUBLE_EQ(w().directPlayHubFamily().lastDesktopIconsScanAt(), loop.uptimeSeconds());
}

TEST_F(DesktopHop, IconsJoinTheSurfacesAfterTheWindowsOwn) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(true));
    const MacDirectDesktopIcon icon{.id = "icon:d:1", .quartzRect = Rect(40, 800, 64, 64),
                                    .playgroundRect = Rect(40, 800, 64, 64)};
    // The window's answer comes first here, the reverse of the other tests, to show that the climb
    // does not depend on the order.
    deliver(0, rowsUpTo(4));
    EXPECT_FALSE(session()) << "the climb waits for both answers";
    deliverIcons(0, {icon});
    ASSERT_TRUE(session());
    // Three rows from rowsUpTo(4) and one icon make four surfaces, with the icon at the end.
    ASSERT_EQ(session()->allSurfaces.size(), 4u);
    const MacUiSurfaceRect& last = session()->allSurfaces.back();
    EXPECT_EQ(last.kind, MacUiSurfaceKind::desktopIcon);
    ASSERT_TRUE(session()->quartzRect(last));
    EXPECT_EQ(*session()->quartzRect(last), Rect(40, 800, 64, 64));
}

}  // namespace
}  // namespace nappaw::test

namespace nappaw::test {
namespace {

TEST_F(DesktopHop, APetOnItsTreeFirstHopsToTheFloor) {
    buildClimb(700, true);
    addWindow(1, windowRowsHigh(4));
    // Activity and position are both set, since the pet must be up at its home spot and not on the
    // floor, where the session would begin with walkToTakeoff.
    w().setActivity(K::perchedTop);
    w().setPetPos(w().homeSpotPoint());
    ASSERT_TRUE(w().uiSteppingFamily().startDesktopHop(true));
    deliverIcons(0, {});
    deliver(0, rowsUpTo(4));
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->phase, Phase::hopToFloor);
}

}  // namespace
}  // namespace nappaw::test
