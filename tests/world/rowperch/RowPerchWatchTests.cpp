// The row perch watch: its intervals, riding along with the host window, falls when the
// window goes away or is resized a lot, the rescans that follow a scrolled row or drop the
// pet after two misses, stale results, and the hub's and the screen's ways of stopping it.
#include <cmath>
#include <string>

#include "RowPerchFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

// With no doze the pet sits through its rest and the watch keeps the 0.1 s sitting interval; the
// first idle clip is at least 900 s away, beyond the time these tests run.
constexpr const char* kQuietParams =
    R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000, "uiHopRestDozeChance": 0})";

Rect shifted(const Rect& r, double dx, double dy) { return {r.minX() + dx, r.minY() + dy, r.width(), r.height()}; }
// Takes the surface by value, so the fixture's constants stay as they are. All four edges move,
// which keeps the size; a positive dy moves it down.
MacUiSurfaceRect shifted(MacUiSurfaceRect s, double dx, double dy) {
    s.left += dx;
    s.right += dx;
    s.top += dy;
    s.bottom += dy;
    return s;
}

class RowPerchWatch : public RowPerchTest {
protected:
    void SetUp() override {
        paramsJson = kQuietParams;
        buildRowPerch(false);
        // A long first rest: the watch only follows and rescans meanwhile.
        perchOnRow(kRow, 600, 600);
    }
};

TEST_F(RowPerchWatch, ThePerchHandOverArmsTheSittingWatch) {
    EXPECT_TRUE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_DOUBLE_EQ(w().rowPerchFamily().rowPerchWatchInterval(), 0.1);
    EXPECT_TRUE(w().uiSteppingFamily().isUiSteppingRestingOnRow());
}

TEST_F(RowPerchWatch, DraggingTheHostCarriesThePetAndEveryPlannedGeometryAlong) {
    loop.advance(0.2);
    const Point before = w().petPos().value();
    // A copy, because session() refers to the live session, which the watch rewrites while it
    // follows the host; a reference would compare the new geometry with itself.
    const UiStepping::Session old = session();
    const Rect to = shifted(kHostRect, 100, 40);
    moveHost(to);
    // One sitting interval, enough for a single tick to notice the move.
    loop.advance(0.1);
    ASSERT_TRUE(perched());
    EXPECT_EQ(w().petPos().value(), (Point{before.x + 100, before.y + 40}));
    EXPECT_EQ(session().anchor.windowRect, to);
    EXPECT_EQ(session().lastHostWindowRect, to);
    EXPECT_EQ(session().hostWindowQuartzRect, shifted(old.hostWindowQuartzRect, 100, 40));
    EXPECT_DOUBLE_EQ(session().steps.front().x, old.steps.front().x + 100);
    EXPECT_DOUBLE_EQ(session().steps.front().footY, old.steps.front().footY + 40);
    // kRow goes from 400, 560, 800, 580 to 500, 600, 900, 620. The pet, the step and the row must
    // shift by the same amount, or the feet would leave the row.
    EXPECT_EQ(perchedRow(), shifted(kRow, 100, 40));
    ASSERT_EQ(session().allSurfaces.size(), old.allSurfaces.size());
    for (std::size_t i = 0; i < old.allSurfaces.size(); ++i) {
        EXPECT_EQ(session().allSurfaces[i], shifted(old.allSurfaces[i], 100, 40));
    }
    // Fast ticks while it moves, back to the sitting rate 0.45 s after the last move.
    EXPECT_NEAR(w().rowPerchFamily().rowPerchWatchInterval(), 1.0 / 60, 1e-9);
    EXPECT_GT(w().rowPerchFamily().rowPerchWatchMovingUntil(), loop.uptimeSeconds());
    // Longer than the 0.45 s of fast ticks, so the watch has had time to slow down again.
    loop.advance(0.6);
    EXPECT_DOUBLE_EQ(w().rowPerchFamily().rowPerchWatchInterval(), 0.1);
    // Nothing moves twice.
    EXPECT_EQ(w().petPos().value(), (Point{before.x + 100, before.y + 40}));
}

struct HostChange {
    const char* name;
    Rect to;            // the window's new frame
    bool onscreen;      // false: minimised
    bool removed;       // closed
    bool falls;
    // Offset from the position before the change. The cases that fall leave it empty, and it is
    // not read for them.
    Point petMove;      // when it does not fall
};

class HostChanges : public RowPerchTest, public ::testing::WithParamInterface<HostChange> {};

TEST_P(HostChanges, TheWatchFollowsSmallChangesAndDropsThePetOnBigOnes) {
    const HostChange c = GetParam();
    paramsJson = kQuietParams;
    buildRowPerch(false);
    perchOnRow(kRow, 600, 600);
    loop.advance(0.2);
    const Point before = w().petPos().value();
    moveHost(c.to);
    // Must come before the removal below, since the lookup finds no host once it has been erased
    // from the list.
    if (DesktopWindow* host = window(kHost)) host->isOnscreen = c.onscreen;
    if (c.removed) std::erase_if(windows.stack, [](const DesktopWindow& d) { return d.id == kHost; });
    loop.advance(0.15);
    if (c.falls) {
        EXPECT_FALSE(w().uiSteppingFamily().uiSteppingSession());
        EXPECT_EQ(kind(), K::falling);
        EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
        // The session is gone after a fall, so the checks below, which read the perch, do not
        // apply.
        return;
    }
    ASSERT_TRUE(perched());
    EXPECT_EQ(w().petPos().value(), (Point{before.x + c.petMove.x, before.y + c.petMove.y}));
}

// The cases bracket the limits: a shift of 0.4 is ignored, a size change of 30 is followed and one
// of 40 in either width or height drops the pet. In resize30FollowsTopLeft the left edge goes from
// 300 to 280 and the top from 300 to 310, so the pet moves by -20 and 10 whatever the new width
// and height.
INSTANTIATE_TEST_SUITE_P(
    RowPerch, HostChanges,
    ::testing::Values(HostChange{"tinyMoveIgnored", shifted(RowPerchTest::kHostRect, 0.4, -0.4), true, false, false, {0, 0}},
                      HostChange{"resize30FollowsTopLeft", {280, 310, 830, 470}, true, false, false, {-20, 10}},
                      HostChange{"resize40Drops", {300, 300, 840, 500}, true, false, true, {}},
                      HostChange{"tallerBy40Drops", {300, 300, 800, 540}, true, false, true, {}},
                      HostChange{"minimisedDrops", RowPerchTest::kHostRect, false, false, true, {}},
                      HostChange{"closedDrops", RowPerchTest::kHostRect, true, true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowPerchWatch, ARescanFollowsAScrolledRowAndKeepsAnUnchangedOne) {
    // Just short of the 1.5 s counted from the perch; the next 0.15 s brings the total to 1.6 and
    // the scan is due.
    loop.advance(1.45);
    EXPECT_TRUE(scans.empty());  // at most every 1.5 s
    loop.advance(0.15);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans.front().ownerPID, kOtherPID);
    EXPECT_EQ(scans.front().windowQuartzRect, kHostRect);
    EXPECT_TRUE(w().rowPerchFamily().rowPerchRescanRunning());

    // The text scrolled down by 20 pt: pet and step go with it.
    const Point before = w().petPos().value();
    // Answering runs the callback at once, so the results can be checked without advancing the
    // loop.
    answerScan({shifted(kRow, 0, 20), kLowerRow});
    EXPECT_FALSE(w().rowPerchFamily().rowPerchRescanRunning());
    ASSERT_TRUE(perched());
    EXPECT_EQ(w().petPos().value(), (Point{before.x, before.y + 20}));
    EXPECT_EQ(perchedRow(), shifted(kRow, 0, 20));
    EXPECT_DOUBLE_EQ(session().steps.front().footY, kRow.top + 20);
    // The scan replaces the stored surfaces and is not merged into them: the perch began with
    // three, and the high button, absent from this answer, is gone.
    EXPECT_EQ(session().allSurfaces.size(), 2u);
    EXPECT_EQ(session().consecutiveRescanMisses, 0);

    // Found again within a point: only the stored geometry is refreshed.
    loop.advance(1.6);
    ASSERT_EQ(scans.size(), 1u);
    const Point settled = w().petPos().value();
    // Measured against the row as last stored, already 20 lower, this is a shift of 1 each way.
    // The pet stays where it is while the stored row takes the new edges.
    answerScan({shifted(kRow, 1, 21)});
    EXPECT_EQ(w().petPos().value(), settled);
    EXPECT_EQ(perchedRow(), shifted(kRow, 1, 21));
}

// The answers run miss, hit, miss, miss. If the hit did not reset the count, the third answer
// would already be the second miss and the pet would fall one scan too early.
TEST_F(RowPerchWatch, ARowLostTwiceInARowDropsThePetAndOneMissIsForgiven) {
    loop.advance(1.6);
    // The lower row lies 140 below the perched one, too far to be taken for the same row scrolled,
    // so this counts as a miss although the scan found text.
    answerScan({kLowerRow});
    ASSERT_TRUE(perched());
    EXPECT_EQ(session().consecutiveRescanMisses, 1);
    loop.advance(1.6);
    answerScan({kRow});  // back again: the count starts over
    ASSERT_TRUE(perched());
    EXPECT_EQ(session().consecutiveRescanMisses, 0);
    loop.advance(1.6);
    answerScan({});
    ASSERT_TRUE(perched());
    loop.advance(1.6);
    answerScan({});
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingSession());
    EXPECT_EQ(kind(), K::falling);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
}

TEST_F(RowPerchWatch, AResultAfterTheWatchStoppedIsDropped) {
    loop.advance(1.6);
    ASSERT_EQ(scans.size(), 1u);
    w().rowPerchFamily().stopRowPerchWatch();
    EXPECT_FALSE(w().rowPerchFamily().rowPerchRescanRunning());
    // Armed again so that the late answer meets a running watch: it has to be refused because it
    // belongs to the stopped one, not because no watch is there.
    w().rowPerchFamily().scheduleRowPerchWatch(loop.uptimeSeconds());
    const Point before = w().petPos().value();
    answerScan({shifted(kRow, 0, 30)});
    EXPECT_EQ(w().petPos().value(), before);
    EXPECT_EQ(perchedRow(), kRow);
}

TEST_F(RowPerchWatch, PasswordTextsRideAlongAndARescanRefreshesThem) {
    const Rect secret{420, 620, 200, 24};
    loop.advance(1.6);
    answerScan({kRow}, {secret});
    ASSERT_TRUE(perched());
    ASSERT_EQ(session().hostSecureTextQuartzRects.size(), 1u);
    EXPECT_EQ(session().hostSecureTextQuartzRects.front(), secret);
    // The secret rectangle must follow the window between scans, here from 420, 620 to 370, 630,
    // or it would cover the wrong place until the next rescan.
    moveHost(shifted(kHostRect, -50, 10));
    loop.advance(0.1);
    ASSERT_EQ(session().hostSecureTextQuartzRects.size(), 1u);
    EXPECT_EQ(session().hostSecureTextQuartzRects.front(), shifted(secret, -50, 10));
}

// Hiding pauses the watch but keeps the session, so the pet is still perched when the playground
// comes back. The motion loop is kicked because it is a frame that arms the watch again.
TEST_F(RowPerchWatch, AHiddenPlaygroundStopsTheWatchAndTheNextFrameArmsItAgain) {
    w().setManuallyHidden(true);
    loop.advance(0.2);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_TRUE(perched());
    w().setManuallyHidden(false);
    w().kickMotionLoop();
    EXPECT_TRUE(runUntil([this] { return w().rowPerchFamily().rowPerchWatchRunning(); }, 1));
    EXPECT_TRUE(perched());
}

// Unlike hiding, a lock ends the perch as well, so there is nothing to resume afterwards.
TEST_F(RowPerchWatch, ALockedScreenStopsTheWatch) {
    // The world sends the pet home from any desktop play when the screen locks.
    idleMonitor->setScreenLocked(true);
    loop.advance(0.2);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_FALSE(perched());
}

TEST_F(RowPerchWatch, TheHubsCancelEndsThePerchAndStopsTheWatch) {
    // Waits until a scan is in flight, so that the cancel has both a watch and a rescan to end.
    loop.advance(1.6);
    ASSERT_TRUE(w().rowPerchFamily().rowPerchRescanRunning());
    w().directPlayHubFamily().cancelDirectPlaySessions();
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_FALSE(w().rowPerchFamily().rowPerchRescanRunning());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingSession());
}

// No time passes between the change of activity and the checks: the session and the watch have to
// go within setActivity itself, not at the next tick.
TEST_F(RowPerchWatch, LeavingTheSteppingActivityStopsTheWatch) {
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    EXPECT_FALSE(w().uiSteppingFamily().uiSteppingSession());
}

}  // namespace
}  // namespace nappaw::test
