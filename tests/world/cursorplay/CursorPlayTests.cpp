// Cursor play in a real world on made-up clips, in virtual time: the pointer speed it reads,
// the gates of the once-a-second chance, and a play from the leap down to the groom.
#include <cmath>
#include <functional>
#include <string>

#include "world/ambient/AmbientFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/props/Props.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Phase = CursorPlay::Phase;

// Distances and speeds below are written as multiples of this body length in points, so 0.6 of a
// body is 62.4 pt. The expected values hold only while the fixture's world uses the same length.
constexpr double kBody = 104;

class CursorPlayTest : public AmbientTest {
protected:
    // A cat that can walk and leap, a pounce and a groom act, a chance every 1 to 2 minutes
    // and a stillness threshold of 3 to 5 s; the first chance 60 s after construction with a
    // threshold of 3 s.
    // `tuning`: further keys of the tuning file.
    void buildCat(bool withPounce = true, const std::string& tuning = "") {
        // Clips and tuning have to be in place before buildQuiet, because the world is used right
        // after it. The loop over the manifest comes after the last addClip so that it marks the
        // walk, pounce and groom clips too.
        addV5GraphClips();
        addWalkClip("loco.walkR", true, 71, 10, 70, 100);
        if (withPounce) addClip("act.pat", 24);
        addClip("act.groom", 45);
        for (auto& [id, clip] : manifest.clipsByID) clip.isV5 = true;
        unitGeometry();
        // `tuning` is pasted in after the last key, so a non-empty value must start with a comma,
        // as in `, "cursorPlayChance": 0`. The idle micro bounds of 900 to 1000 s lie far beyond
        // the minute or two these tests run.
        paramsJson = R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000,
                         "cursorPlayIntervalMinMinutes": 1, "cursorPlayIntervalMaxMinutes": 2)" +
                     tuning + "}";
        buildQuiet();
        w().setPetPos(w().homeSpotPoint());
    }
    // The pointer rests at a canvas point long enough for the first chance.
    void restPointerAndBringChanceDue(Point canvas) {
        // The sample comes before the wait, so the whole wait counts as rest, far over the first
        // threshold of 3 s. The loop then stops exactly at the due time, and the test itself makes
        // the roll.
        pointAt(canvas);
        loop.advance(play().nextCursorPlayChanceAt() - loop.uptimeSeconds());
    }
    // The draws of a chance: the next chance date, the next threshold, the roll, then the
    // number of follow walks (2); every later draw reads `rest`.
    void scriptChance(double roll, double rest = 0.9) {
        // The values are used up in the order pushed, so an added or reordered draw in the play
        // shifts all that follow. The first 0.5 gives an interval of 60 + 0.5 × 60 = 90 s, the
        // second a threshold of 3 + 0.5 × 2 = 4 s. A roll of 0.0 wins and one of 0.5 loses against
        // the default chance.
        for (double u : {0.5, 0.5, roll, 0.0, rest}) random.push(u);
    }
    // The family under test, through the world's accessor.
    CursorPlay& play() const { return world->cursorPlayFamily(); }
    // A roll that gets past the gates moves the date ahead, while a closed gate leaves it alone.
    // This is how the tests tell a closed gate from a lost roll, since both return false.
    bool chanceStillDue() const { return play().nextCursorPlayChanceAt() <= loop.uptimeSeconds(); }
    // Reads through the optional session, so a session must exist. Waits that may begin or run
    // without one check session() first.
    Phase phase() const { return play().session()->phase; }
};

// MARK: - Pointer speed

TEST_F(CursorPlayTest, TheFirstSampleOnlyRemembersThePointer) {
    // With no earlier position there is no distance to measure, so the speed stays 0 and the time
    // of the last move keeps its value from construction.
    buildCat();
    const double built = play().lastMouseMovedAt();
    pointAt({300, 300});
    EXPECT_DOUBLE_EQ(play().mouseSpeedBodies(), 0);
    EXPECT_DOUBLE_EQ(play().lastMouseMovedAt(), built);
}

TEST_F(CursorPlayTest, SpeedIsSmoothedForCloseSamplesAndTakenAsIsAfterAPause) {
    // First move: 104 pt in 0.1 s is 10 bodies per second, blended with the old 0 as 0.4 × 10 = 4.
    // Second move: 104 pt in 1 s is 1 body per second. Blending would give 0.4 × 1 + 0.6 × 4 =
    // 2.8, so reading 1 shows that the old speed is dropped after a pause.
    buildCat();
    pointAt({300, 300});
    loop.advance(0.1);
    pointAt({300 + kBody, 300});  // 10 bodies per second
    EXPECT_NEAR(play().mouseSpeedBodies(), 4, 1e-9);  // 40 % of it after a standstill
    EXPECT_DOUBLE_EQ(play().lastMouseMovedAt(), loop.uptimeSeconds());
    loop.advance(1.0);
    pointAt({300 + 2 * kBody, 300});  // 1 body per second, a second later
    EXPECT_NEAR(play().mouseSpeedBodies(), 1, 1e-9);
}

TEST_F(CursorPlayTest, TinyMovesAreNotMovesAndAQuietPointerReadsAsResting) {
    buildCat();
    pointAt({300, 300});
    loop.advance(0.1);
    pointAt({301, 301});  // 1.41 pt: jitter
    EXPECT_LT(play().lastMouseMovedAt(), loop.uptimeSeconds());
    // Half a second without a real move is enough for both readings to drop to zero, although no
    // new sample has come in to lower the speed.
    loop.advance(0.5);
    const auto activity = play().pointerActivity();
    EXPECT_DOUBLE_EQ(activity.speedBodiesPerSecond, 0);
    EXPECT_DOUBLE_EQ(activity.slowForSeconds, 0);
}

TEST_F(CursorPlayTest, ACreepingPointerIsSlowSinceItsFirstSlowSampleAndAFastOneClearsIt) {
    buildCat();
    Point p{300, 300};
    pointAt(p);
    double slowFrom = -1;
    // Each step is 5.2 pt in 0.1 s. slowFrom keeps the time of the first sample that set the slow
    // mark, and the check after the loop shows that the later slow samples did not push that mark
    // forward.
    for (int i = 0; i < 40; ++i) {
        loop.advance(0.1);
        p.x += 0.05 * kBody;  // 0.5 bodies per second
        pointAt(p);
        if (slowFrom < 0 && play().mouseSlowSince()) slowFrom = loop.uptimeSeconds();
    }
    ASSERT_GT(slowFrom, 0);
    EXPECT_DOUBLE_EQ(*play().mouseSlowSince(), slowFrom);
    EXPECT_NEAR(play().pointerActivity().slowForSeconds, loop.uptimeSeconds() - slowFrom, 1e-9);
    loop.advance(0.1);
    // 52 pt in 0.1 s is 5 bodies per second. Smoothed with the creeping speed that makes about 0.4
    // × 5 + 0.6 × 0.5 = 2.3, which is no longer slow, so the mark is removed instead of being kept
    // for later.
    p.x += 0.5 * kBody;  // 5 bodies per second
    pointAt(p);
    EXPECT_FALSE(play().mouseSlowSince());
}

struct KeepClearRow {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within the table.
    std::string name;
    double cursorX;
    double petX;
    // The expected x where the pet stops, in canvas points.
    double x;
};

class CursorKeepClear : public CursorPlayTest, public ::testing::WithParamInterface<KeepClearRow> {};

TEST_P(CursorKeepClear, StopsSixTenthsOfABodyShortOnTheSideThePetComesFrom) {
    buildCat();
    EXPECT_NEAR(play().cursorKeepClearX(GetParam().cursorX, GetParam().petX), GetParam().x, 1e-9);
}

// From the right the pet stops at 700 + 62.4 = 762.4, from the left at 637.6, and an equal x
// counts as coming from the left. The last two rows show the limits of the 1440 pt canvas: 20 −
// 62.4 = −42.4 is raised to 49.92, and 1430 + 62.4 = 1492.4 is lowered to 1390.08.
INSTANTIATE_TEST_SUITE_P(Table, CursorKeepClear,
                         ::testing::Values(KeepClearRow{"FromTheRight", 700, 1200, 700 + 0.6 * kBody},
                                           KeepClearRow{"FromTheLeft", 700, 200, 700 - 0.6 * kBody},
                                           KeepClearRow{"RightUnderThePointer", 700, 700, 700 - 0.6 * kBody},
                                           KeepClearRow{"KeptOffTheLeftSide", 20, 10, 0.48 * kBody},
                                           KeepClearRow{"KeptOffTheRightSide", 1430, 1439, 1440 - 0.48 * kBody}),
                         [](const ::testing::TestParamInfo<KeepClearRow>& info) { return info.param.name; });

// MARK: - Gates of the chance

struct GateRow {
    std::string name;
    // Closes one gate after all the others have been opened. The rows are built before any fixture
    // exists, so the lambdas capture nothing and get the rig and the world of the running test as
    // arguments.
    std::function<void(AmbientRig&, PlaygroundWorld&)> breakGate;
};

class CursorPlayGates : public CursorPlayTest, public ::testing::WithParamInterface<GateRow> {};

// The gate is closed only after the chance has come due, and the scripted roll of 0.0 would win. A
// refusal therefore comes from the gate and not from the date or the roll.
TEST_P(CursorPlayGates, AClosedGateStartsNothingAndKeepsTheChanceDue) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    auto r = rig();
    GetParam().breakGate(r, w());
    scriptChance(0.0);
    EXPECT_FALSE(play().rollCursorPlay());
    EXPECT_TRUE(chanceStillDue());
    // Only the play itself is ruled out here, because some rows set another activity to close
    // their gate.
    EXPECT_NE(w().activity().value(), PlaygroundActivity(K::cursorPlay));
    EXPECT_FALSE(play().session());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorPlayGates,
    ::testing::Values(
        GateRow{"NotAtARestSpot", [](AmbientRig&, PlaygroundWorld& w) { w.setActivity(K::groundPaused); }},
        GateRow{"Dozing", [](AmbientRig&, PlaygroundWorld& w) { w.director().setPresence(PelkoPresence::dozing); }},
        GateRow{"StillSettling", [](AmbientRig&, PlaygroundWorld& w) { w.settlingFamily().scheduleSettle(true); }},
        GateRow{"ReduceMotion", [](AmbientRig& t, PlaygroundWorld&) { t.reduceMotion.set(true); }},
        GateRow{"StagePlaying",
                [](AmbientRig&, PlaygroundWorld& w) {
                    w.startClipPlan(Diz77ClipPlan::Kind::ambient, {{"act.groom", 0, std::nullopt, false, 1, false}});
                }},
        GateRow{"ManualWand",
                [](AmbientRig& t, PlaygroundWorld& w) { w.setManualWandUntil(t.loop.uptimeSeconds() + 30); }},
        GateRow{"PressOnThePet",
                [](AmbientRig& t, PlaygroundWorld& w) { w.setPetPointerDown(true, t.loop.uptimeSeconds()); }},
        GateRow{"TreeDragged", [](AmbientRig&, PlaygroundWorld& w) { w.propsFamily().setFurnitureDragStart(0.5); }},
        GateRow{"PropDragged", [](AmbientRig&, PlaygroundWorld& w) { w.propsFamily().setPropDragStart("bed"); }},
        GateRow{"WandTutorial", [](AmbientRig&, PlaygroundWorld& w) { w.tutorialFamily().showWandTutorial(); }},
        GateRow{"TypingCompanionComingOver",
                [](AmbientRig& t, PlaygroundWorld& w) {
                    // The companion is sent on its way but arrive() is not called, so it is still
                    // coming over when the chance is rolled. The next row does call it, to get a
                    // finished session.
                    MacTypingCompanion& c = w.typingCompanionFamily().typingCompanion();
                    c.forceComeOver();
                    (void)c.step(0, false, false, 0, true, t.loop.uptimeSeconds(), 0, 0);
                    (void)c.step(1, false, false, 0, true, t.loop.uptimeSeconds(), 0, 0);
                }},
        GateRow{"TypingQuietAfterASession",
                [](AmbientRig& t, PlaygroundWorld& w) {
                    // A session that ended just now: its quiet time lies ahead.
                    MacTypingCompanion& c = w.typingCompanionFamily().typingCompanion();
                    // Counts back so that the session ends exactly now. With a leave time of 10 s,
                    // `at` is now − 12, the last step before the silence is at now − 11, and
                    // `leave` is now − 12 + 1 + 10 + 1 = now. That is one second past the leave
                    // time.
                    const double at = t.loop.uptimeSeconds() - c.params().typingLeaveAfterSeconds - 2;
                    c.forceComeOver();
                    (void)c.step(0, false, false, 0, true, at, 0, 0);
                    (void)c.step(1, false, false, 0, true, at, 0, 0);
                    (void)c.arrive(at);
                    (void)c.step(1, false, false, 0, true, at + 1, 0, 0);
                    const double leave = at + 1 + c.params().typingLeaveAfterSeconds + 1;
                    (void)c.step(1, false, false, 0, true, leave, 0, 0);
                    (void)c.retract(leave);
                }},
        GateRow{"ScreenAsleep",
                [](AmbientRig& t, PlaygroundWorld&) {
                    t.systemIdle.screenSaver = true;
                    // The tick is called by hand so that the monitor takes in the screen saver
                    // flag before the gates are read.
                    t.idleMonitor.tick();
                }},
        GateRow{"PointerOffTheScreen",
                [](AmbientRig& t, PlaygroundWorld&) { t.input.mouseScreenLocation = {-40, 300}; }},
        GateRow{"LeftButtonDown", [](AmbientRig& t, PlaygroundWorld&) { t.pointer.press(pointer::kLeftButton); }},
        GateRow{"ClickTwoSecondsAgo",
                [](AmbientRig& t, PlaygroundWorld&) { t.source.leftDownAt = t.loop.uptimeSeconds() - 2; }},
        GateRow{"RightClickJustNow",
                [](AmbientRig& t, PlaygroundWorld&) { t.source.rightDownAt = t.loop.uptimeSeconds(); }},
        GateRow{"KeyTwoSecondsAgo", [](AmbientRig& t, PlaygroundWorld&) { t.source.pressKey(2); }},
        GateRow{"PointerJustMoved",
                [](AmbientRig& t, PlaygroundWorld&) {
                    // The move of 100 pt is far above jitter, so the last real move is now and the
                    // long rest before it no longer counts toward the threshold of 3 s.
                    t.loop.advance(0.1);
                    t.pointAt({900, 700});
                }},
        GateRow{"PointerCreepsTooFast",
                [](AmbientRig& t, PlaygroundWorld&) {
                    Point p{800, 700};
                    // The creep lasts 6 s, twice the threshold, so it is refused for its speed and
                    // not for its length. The pointer goes from x = 800 to about 51 and so stays
                    // on the screen.
                    for (int i = 0; i < 60; ++i) {
                        t.loop.advance(0.1);
                        p.x -= 0.12 * kBody;  // 1.2 bodies per second
                        t.pointAt(p);
                    }
                }}),
    [](const ::testing::TestParamInfo<GateRow>& info) { return info.param.name; });

// buildCat always adds the walk clip, so this test builds its world by hand with the same timing.
// A missing walk acts like the other gates: the winning roll is not drawn and the chance stays
// due.
TEST_F(CursorPlayTest, ASkinWithoutAWalkNeverPlays) {
    paramsJson = R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000,
                     "cursorPlayIntervalMinMinutes": 1, "cursorPlayIntervalMaxMinutes": 2})";
    addV5GraphClips();
    buildQuiet();
    w().setPetPos(w().homeSpotPoint());
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    EXPECT_FALSE(play().rollCursorPlay());
    EXPECT_TRUE(chanceStillDue());
}

// The counterpart of the row with a key pressed 2 s ago, which still blocks. Together they place
// the limit for keys between 2 and 3 s.
TEST_F(CursorPlayTest, AKeyPressedThreeSecondsAgoNoLongerBlocks) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    source.pressKey(3);
    scriptChance(0.0);
    EXPECT_TRUE(play().rollCursorPlay());
}

// The last move is only just past, so rest alone would not open the gate. What counts here is the
// time spent slow, about 4 s against 3 s.
TEST_F(CursorPlayTest, APointerCreepingAtHalfABodyPerSecondLongerThanTheThresholdStartsThePlay) {
    buildCat();
    restPointerAndBringChanceDue({900, 700});
    Point p{900, 700};
    for (int i = 0; i < 40; ++i) {  // 4 s of creeping, the threshold is 3 s
        loop.advance(0.1);
        p.x -= 0.05 * kBody;
        pointAt(p);
    }
    scriptChance(0.0);
    EXPECT_TRUE(play().rollCursorPlay());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::cursorPlay));
}

// The next date and threshold are drawn before the roll, so a lost roll renews both. The second
// call returns before any draw, which the unchanged date confirms.
TEST_F(CursorPlayTest, ALostRollWaitsForTheNextChanceAndDrawsItsThreshold) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    const double t = loop.uptimeSeconds();
    scriptChance(0.5);  // "cursorPlayChance" 0.5 is not above 0.5
    EXPECT_FALSE(play().rollCursorPlay());
    EXPECT_DOUBLE_EQ(play().nextCursorPlayChanceAt(), t + 90);  // 1.5 minutes
    EXPECT_DOUBLE_EQ(play().cursorStillThreshold(), 4);
    EXPECT_FALSE(play().rollCursorPlay());  // not due any more: nothing is drawn
    EXPECT_DOUBLE_EQ(play().nextCursorPlayChanceAt(), t + 90);
}

// A roll of 0.0 is the lowest there is and still loses against a chance of 0, so the comparison
// has to be strict.
TEST_F(CursorPlayTest, WithNoChanceThePlayNeverStartsButEachPassedGateMovesTheNextChance) {
    buildCat(true, R"(, "cursorPlayChance": 0)");
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    EXPECT_FALSE(play().rollCursorPlay());
    EXPECT_GT(play().nextCursorPlayChanceAt(), loop.uptimeSeconds());
}

TEST_F(CursorPlayTest, ACursorPlayStartTakesTheTickFromTheIdleShift) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    // Without this the unchanged shift date at the end would prove nothing, because a shift that
    // is not due would not move its date either.
    ASSERT_GE(loop.uptimeSeconds(), w().idleShiftFamily().nextIdleShiftAt());  // the shift is due as well
    const double shiftDue = w().idleShiftFamily().nextIdleShiftAt();
    scriptChance(0.0);
    // Goes through the world's own tick instead of calling the roll directly, since the order in
    // which the tick asks the two families is what is tested.
    w().ambientTick();
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::cursorPlay));
    EXPECT_DOUBLE_EQ(w().idleShiftFamily().nextIdleShiftAt(), shiftDue);
}

// MARK: - Sessions

TEST_F(CursorPlayTest, APetOnTheTreeLeapsDownTowardThePointerAndWalksBesideIt) {
    buildCat();
    const Point home = w().homeSpotPoint();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    ASSERT_TRUE(play().rollCursorPlay());
    // The pet comes from the right, so it stops at 800 + 62.4 = 862.4. The log shows whole points,
    // hence the cast that cuts it to 862.
    const double target = 800 + 0.6 * kBody;
    EXPECT_TRUE(logged("过来玩鼠标：走到 x=" + std::to_string(static_cast<long long>(target))));
    EXPECT_EQ(w().locomotion().moveLeg, PlaygroundMoveLeg::leap);
    EXPECT_EQ(play().session()->followsLeft, 2);
    EXPECT_DOUBLE_EQ(play().session()->endsAt, loop.uptimeSeconds() + 20);
    // The leap lands at most 0.6 × 2.2 bodies sideways, on the floor.
    ASSERT_TRUE(runUntil([&] { return w().locomotion().moveLeg == PlaygroundMoveLeg::walk; }, 10));
    // The leap reaches at most 137.28 pt to the side, or less if the target is nearer. Whatever
    // distance is left is covered by the walk leg that the line above waits for.
    EXPECT_NEAR(w().petPos().value().x, home.x - std::min(0.6 * 2.2 * kBody, home.x - target), 1.0);
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 1.0);
    ASSERT_TRUE(runUntil([&] { return play().session() && phase() == Phase::stare; }, 15));
    // The tolerance is much tighter than for the landing, as the walk has to end on the target
    // itself. The pointer is then to the left of the pet, so it faces left.
    EXPECT_NEAR(w().petPos().value().x, target, 1e-6);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_TRUE(w().crouchPrep().value());
}

TEST_F(CursorPlayTest, ALeapThatLandsAtTheKeepClearPointGoesStraightToTheStare) {
    buildCat();
    const Point home = w().homeSpotPoint();
    // The pointer rests so near the tree that the leap down lands where the pet would stop.
    const double target = home.x - 60;
    // The pointer is at home.x − 122.4, and 62.4 to its right is home.x − 60. That is within the
    // leap's reach of 137.28 pt, so no distance is left to walk.
    restPointerAndBringChanceDue({target - 0.6 * kBody, 700});
    scriptChance(0.0);
    ASSERT_TRUE(play().rollCursorPlay());
    ASSERT_EQ(w().locomotion().moveLeg, PlaygroundMoveLeg::leap);
    // The wait also ends when the session is gone, so that giving up after the landing shows in
    // the next check and not as a timeout.
    ASSERT_TRUE(runUntil([&] { return !play().session() || phase() != Phase::approach; }, 10));
    ASSERT_TRUE(play().session());
    EXPECT_EQ(phase(), Phase::stare);
    EXPECT_FALSE(w().locomotion().moveLeg);
    EXPECT_NEAR(w().petPos().value().x, target, 1.0);
    EXPECT_NEAR(w().petPos().value().y, w().floorY(), 1.0);
    EXPECT_TRUE(w().facingLeft().value());
    EXPECT_TRUE(w().crouchPrep().value());
    // The log line says that the pet lost interest and walked off. It must not appear, because a
    // landing with no walk to follow is an arrival and not a failed approach.
    EXPECT_FALSE(logged("玩鼠标：没兴趣了，走开"));
}

TEST_F(CursorPlayTest, StareThenAPounceClipInPlaceThenGroomAndGoHome) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0, 0.9);  // stares 2.85 s, grooms when it loses interest
    ASSERT_TRUE(play().rollCursorPlay());
    ASSERT_TRUE(runUntil([&] { return play().session() && phase() == Phase::stare; }, 20));
    const double stareEnds = play().session()->phaseEndsAt;
    // The wait moves in frames, so the start of the stare can be up to one frame (1/60 s) before
    // the moment the test sees it.
    EXPECT_NEAR(stareEnds - loop.uptimeSeconds(), 1.5 + 1.5 * 0.9, 1.0 / 60);
    // The tail swings while it stares.
    ASSERT_TRUE(runUntil([&] { return std::abs(w().swingTilt().value()) > 1; }, 1));

    ASSERT_TRUE(runUntil([&] { return phase() == Phase::pounce; }, 4));
    const double x = w().petPos().value().x;
    EXPECT_TRUE(logged("打断起片(user) ambient act.pat[0…末]"));
    // The crouch and the tail swing belong to the stare and must be gone once the pounce starts,
    // or they would show on top of the clip.
    EXPECT_FALSE(w().crouchPrep().value());
    EXPECT_DOUBLE_EQ(w().swingTilt().value(), 0);
    EXPECT_DOUBLE_EQ(play().session()->pounceFromX, x);
    EXPECT_DOUBLE_EQ(play().session()->pounceToX, x);
    // The phase lasts as long as the clip: 24 frames at 30 per second are 0.8 s.
    EXPECT_NEAR(play().session()->phaseEndsAt - loop.uptimeSeconds(), 24.0 / 30, 1.0 / 60);

    ASSERT_TRUE(runUntil([&] { return phase() == Phase::follow; }, 2));
    EXPECT_DOUBLE_EQ(w().petPos().value().x, x);  // the clip showed the pounce
    // A resting pointer gives no follow walk; after the 4 s window the pet loses interest.
    ASSERT_TRUE(runUntil([&] { return phase() == Phase::leave; }, 5));
    // The log line says that the pet sits down to lick its paw. The draw of 0.9 picks this ending,
    // while 0.1 makes it walk off.
    EXPECT_TRUE(logged("玩鼠标：没兴趣了，坐下舔爪"));
    EXPECT_EQ(logCount("起片 ambient act.groom"), 1);
    // The groom clip's 45 frames take 1.5 s, and the pet stays in the play until the groom is
    // over. Only then does it head for the tree.
    ASSERT_TRUE(runUntil([&] { return w().activity().value() != PlaygroundActivity(K::cursorPlay); }, 12));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
    EXPECT_FALSE(play().session());
}

TEST_F(CursorPlayTest, WithoutThePounceClipThePetJumpsInTheFirstThirdOfTheProceduralPounce) {
    buildCat(/*withPounce=*/false);
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    ASSERT_TRUE(play().rollCursorPlay());
    ASSERT_TRUE(runUntil([&] { return play().session() && phase() == Phase::stare; }, 20));
    // The pointer moves a little further off and rests there.
    loop.advance(0.05);
    pointAt({700, 700});
    ASSERT_TRUE(runUntil([&] { return phase() == Phase::pounce; }, 4));
    // A copy, because the steps below change the live session while the checks need the values
    // from the start of the pounce.
    const auto session = *play().session();
    EXPECT_EQ(w().director().state().value(), CharacterState::happy);
    EXPECT_TRUE(w().settleSquash().value());
    EXPECT_NEAR(session.phaseEndsAt - loop.uptimeSeconds(), 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(session.pounceToX, 700 + 0.6 * kBody);
    // A third of 0.9 s is 0.3 s, so at 0.315 s the jump is complete and the pet is at 762.4. At
    // 0.615 s it has to be still there, as the rest of the phase does not move it. The steps pass
    // a frame time of 0, so the position follows from the clock.
    loop.advance(0.315);
    play().stepCursorPlay(0, loop.uptimeSeconds());
    EXPECT_NEAR(w().petPos().value().x, session.pounceToX, 1e-6);
    loop.advance(0.3);
    play().stepCursorPlay(0, loop.uptimeSeconds());
    EXPECT_NEAR(w().petPos().value().x, session.pounceToX, 1e-6);
}

TEST_F(CursorPlayTest, AFastPointerDuringTheApproachEndsThePlayWithoutGrooming) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    // The draw of 0.9 would choose the groom in a normal loss of interest. The pet walks off all
    // the same, so a fast pointer skips that choice.
    scriptChance(0.0, 0.9);
    ASSERT_TRUE(play().rollCursorPlay());
    // Gives a fresh sample 0.05 s before the jump, so that 208 pt in 0.05 s reads as 40 bodies per
    // second. Measured from the sample taken before the long rest, the same distance would look
    // slow.
    pointAt({801, 700});
    loop.advance(0.05);
    pointAt({801 + 2 * kBody, 700});  // 40 bodies per second, smoothed to 16
    play().stepCursorPlay(1.0 / 60, loop.uptimeSeconds());
    EXPECT_TRUE(logged("玩鼠标：没兴趣了，走开"));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
    EXPECT_FALSE(play().session());
}

TEST_F(CursorPlayTest, APressOfTheLeftButtonEndsThePlay) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0, 0.1);  // the coin says: no groom
    ASSERT_TRUE(play().rollCursorPlay());
    pointer.press(pointer::kLeftButton);
    // The button is read when the play is stepped, so a single frame after the press is enough to
    // end it.
    play().stepCursorPlay(1.0 / 60, loop.uptimeSeconds());
    EXPECT_TRUE(logged("玩鼠标：没兴趣了，走开"));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
}

TEST_F(CursorPlayTest, AnActiveWandClearsTheSessionAndTheNextFrameSendsThePetHome) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    ASSERT_TRUE(play().rollCursorPlay());
    w().setManualWandUntil(loop.uptimeSeconds() + 30);
    // Ending takes two frames here. The first only drops the session and leaves the activity as it
    // is; the second finds the activity without a session and sends the pet home.
    play().stepCursorPlay(1.0 / 60, loop.uptimeSeconds());
    EXPECT_FALSE(play().session());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::cursorPlay));
    play().stepCursorPlay(1.0 / 60, loop.uptimeSeconds());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
}

TEST_F(CursorPlayTest, ASessionEndsTwentySecondsAfterItsStartAtTheLatest) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0, 0.1);
    ASSERT_TRUE(play().rollCursorPlay());
    const double ends = play().session()->endsAt;
    // Held in the approach: no leg moves it on.
    w().locomotion().moveLeg.reset();
    // Stops 0.01 s short of the limit and then goes on to it, which shows that the session lives
    // until endsAt and ends once the clock reaches it.
    loop.advance(ends - loop.uptimeSeconds() - 0.01);
    play().stepCursorPlay(0, loop.uptimeSeconds());
    EXPECT_TRUE(play().session());
    loop.advance(0.01);
    play().stepCursorPlay(0, loop.uptimeSeconds());
    EXPECT_FALSE(play().session());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::returningToTree));
}

TEST_F(CursorPlayTest, AnotherActivityClearsTheSessionAndItsPose) {
    buildCat();
    restPointerAndBringChanceDue({800, 700});
    scriptChance(0.0);
    ASSERT_TRUE(play().rollCursorPlay());
    // The pet is still in the approach, so the pose of the stare is set by hand. No frame is
    // stepped afterwards: the change of activity must clear session and pose by itself.
    w().setCrouchPrep(true);
    w().setSwingTilt(2.5);
    w().setActivity(K::scruffHeld);
    EXPECT_FALSE(play().session());
    EXPECT_FALSE(w().crouchPrep().value());
    EXPECT_DOUBLE_EQ(w().swingTilt().value(), 0);
}

}  // namespace
}  // namespace nappaw::test
