// Settling at a spot: the settle deadline and the doze threshold, the look-around and its
// head turn, and the legs of a settling stroll.
#include "world/locomotion/GroundFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class Settling : public GroundTest {};

TEST_F(Settling, ReversedBoundsAreOrderedAndTheDrawsSetDeadlineAndThreshold) {
    paramsJson = R"({"settleMinSeconds": 8, "settleMaxSeconds": 3})";
    build();
    // Draws are consumed in the order they are pushed: the settle time first, the quiet threshold
    // second. With the two lines swapped, the settle would come out as 3 + 5 × 0 = 3 s and the
    // threshold would leave its lower bound.
    random.push(0.5);  // settle: 3 + 5 × 0.5
    random.push(0.0);  // quiet threshold: its lower bound
    // Taken before the call because settlingUntil() is a point on the loop's uptime clock, not a
    // duration; the difference below is the drawn 5.5 s.
    const double t = loop.uptimeSeconds();
    w().settlingFamily().scheduleSettle(true);
    ASSERT_TRUE(w().settlingFamily().settlingUntil());
    EXPECT_DOUBLE_EQ(*w().settlingFamily().settlingUntil() - t, 5.5);
    EXPECT_DOUBLE_EQ(w().settlingFamily().perchDozeQuietNeeded(), 45);
}

TEST_F(Settling, ASettleWakesADozingPetAndDropsAPendingDoze) {
    build();
    w().settlingFamily().startSleepWithYawn();
    ASSERT_TRUE(w().settlingFamily().isDozeAfterYawnPending());
    // The dozing presence is set by hand on top of the pending doze, so one settle has to undo
    // both.
    w().director().setPresence(PelkoPresence::dozing);
    w().settlingFamily().scheduleSettle(true);
    EXPECT_FALSE(w().settlingFamily().isDozeAfterYawnPending());
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    // Time passes here so that a doze that had merely been hidden, and not dropped, would show up
    // in the presence.
    loop.advance(5);
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
}

TEST_F(Settling, ArrivingFromAfarOnTheTreeSettlesButStayingPutDoesNot) {
    build();
    const Point home = w().homeSpotPoint();
    w().setPetPos(home);
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    EXPECT_FALSE(w().settlingFamily().settlingUntil());  // same spot, same activity: no impact
    // Activity and position both change before the second call, so the pair of calls shows the two
    // extremes and does not tell which difference is enough for an impact.
    w().setActivity(K::groundPaused);
    w().setPetPos({200, 600});
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    EXPECT_TRUE(w().settlingFamily().settlingUntil());
}

// ---- the look-around ----

Diz77ClipPlan idlePlan(const std::string& clip) {
    Diz77ClipPlan plan;
    plan.steps = {stepOf(clip)};
    plan.underlay = CharacterState::idle;
    plan.endsInSit = true;
    return plan;
}

// Registers the clips first and then builds an ambient pool that refers to them by the same ids.
// Each test calls build() itself, so it can still change the manifest before that.
class LookAround : public GroundTest {
protected:
    void SetUp() override {
        addClip("idle.tail", 30);
        addClip("lookaround", 30);
        addClip("act.lookaround", 30);
        // The order matters. "idle.tail" stands in front to show that the choice goes by clip and
        // not by first place, and "lookaround" precedes "act.lookaround" so that the first match
        // can be told from the second.
        roster.ambientPool = {idlePlan("idle.tail"), idlePlan("lookaround"), idlePlan("act.lookaround")};
    }
};

TEST_F(LookAround, TheFirstLookAroundOfTheRosterPlaysAndTheHeadTurnsAfterwards) {
    build();
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);  // the catalog's own roster
    w().setFacingLeft(true);
    w().settlingFamily().playLookAround();
    EXPECT_TRUE(logged("起片 ambient lookaround[0…末]"));
    // The word "ambient" in the pattern keeps the two clips apart: "lookaround" alone is also a
    // part of "act.lookaround".
    EXPECT_EQ(logCount("起片 ambient act.lookaround"), 0);
    // Together with the 0.2 s below this brackets the turn: it has not happened 1.3 s after the
    // call, and it has by 1.5 s.
    loop.advance(1.3);
    EXPECT_TRUE(w().facingLeft().value());
    loop.advance(0.2);
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(LookAround, WithTheNewerClipsItGoesThroughTheConductorAsASettleStep) {
    // Set before build(). The flag alone changes the route: the pool is the same as in the test
    // above, where "lookaround" was started as an ambient clip.
    manifest.clipsByID["act.lookaround"].isV5 = true;
    build();
    w().settlingFamily().playLookAround();
    EXPECT_TRUE(logged("入睡醒来经统一接口 started act.lookaround"));
}

struct TurnCase {
    const char* name;
    // Runs 0.5 s after the look-around began, while the head turn is still to come.
    std::function<void(PlaygroundWorld&, double now)> meanwhile;
    bool turns;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TurnCase; without it a failing row is printed as raw bytes.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class LookAroundTurn : public LookAround, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(LookAroundTurn, TheHeadTurnsOnlyWhenNothingChangedMeanwhile) {
    build();
    w().setFacingLeft(true);
    w().settlingFamily().playLookAround();
    loop.advance(0.5);
    // Done for each row, also for "nothing", so the table shows that a held button alone does not
    // stop the turn, while setPetPointerDown does.
    pointer.press(pointer::kLeftButton);  // a press on the pet holds the button
    GetParam().meanwhile(w(), loop.uptimeSeconds());
    // 0.5 + 1.0 = 1.5 s since the call, by which time an undisturbed turn is done.
    loop.advance(1.0);
    // The pet starts facing left, so a turn makes facingLeft false, hence the negation.
    EXPECT_EQ(w().facingLeft().value(), !GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookAroundTurn,
    ::testing::Values(TurnCase{"nothing", [](PlaygroundWorld&, double) {}, true},
                      TurnCase{"pickedUp", [](PlaygroundWorld& w, double t) { w.setPetPointerDown(true, t); }, false},
                      TurnCase{"otherActivity", [](PlaygroundWorld& w, double) { w.setActivity(K::groundPaused); },
                               false},
                      TurnCase{"dozedOff",
                               [](PlaygroundWorld& w, double) { w.director().setPresence(PelkoPresence::dozing); },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookAround, UnderReduceMotionNoClipPlaysButTheHeadStillTurns) {
    build();
    reduceMotion.set(true);
    // Starts facing right, unlike the tests above, which shows that the head turns to the other
    // side and not to a fixed one.
    w().setFacingLeft(false);
    w().settlingFamily().playLookAround();
    EXPECT_EQ(logCount("起片"), 0);
    loop.advance(1.5);
    EXPECT_TRUE(w().facingLeft().value());
}

TEST_F(LookAround, APendingHandoffIsTakenUp) {
    build();
    // Sets up a guided leap whose end position has not been applied yet. The look-around has to
    // move the pet there, clear the target and zero the drawing offset; a leftover offset of (4,
    // 4) would draw the pet beside its real position.
    w().locomotion().pendingGuidedHandoffTarget = Point{321, 432};
    w().locomotion().leapGuidedRenderedOffset = {4, 4};
    w().settlingFamily().playLookAround();
    EXPECT_FALSE(w().locomotion().pendingGuidedHandoffTarget);
    EXPECT_EQ(w().petPos().value(), Point(321, 432));
    EXPECT_EQ(w().locomotion().leapGuidedRenderedOffset, Point(0, 0));
}

// ---- settling strolls ----

struct StrollCase {
    const char* name;
    double legsUnit;   // draws 2 or 3 legs
    double pauseUnit;  // draws the pause between 3 and 8 s
    int legs;
};
void PrintTo(const StrollCase& c, std::ostream* os) { *os << c.name; }

class SettleStroll : public GroundTest, public ::testing::WithParamInterface<StrollCase> {};

TEST_P(SettleStroll, FitsItsLegsIntoThePause) {
    // A body of 100 pt and a gait of 100 pt/s: a mean leg of 2.6 bodies takes 2.6 s.
    paramsJson = R"({"petSizePt": 100})";
    addWalkClip("loco.walkR", true, 71, 10, 70, 100);
    // With petSizePt at 100, these two values give the 100 pt body on which the 2.6 s per leg
    // rests.
    manifest.sitDisplayRatio = 1;
    manifest.sitHeight = 100;
    build();
    // The leg count is drawn before the pause, so the two pushes must keep this order.
    random.push(GetParam().legsUnit);
    random.push(GetParam().pauseUnit);
    EXPECT_EQ(w().settlingFamily().planSettleStroll(), GetParam().legs);
}

// The pause is 3 + 5 × pauseUnit seconds and a leg takes 2.6 s. A unit of 0.2 gives 4 s, room for
// 1.5 legs, so one of the three drawn. 0.9999 gives almost 8 s, room for three: a draw of three
// stays, a draw of two is not raised. 0.0 gives 3 s, still enough for one.
INSTANTIATE_TEST_SUITE_P(Table, SettleStroll,
                         ::testing::Values(StrollCase{"fourSecondsAllowOneLeg", 0.9, 0.2, 1},
                                           StrollCase{"eightSecondsAllowThree", 0.9, 0.9999, 3},
                                           StrollCase{"neverMoreThanDrawn", 0.0, 0.9999, 2},
                                           StrollCase{"atLeastOne", 0.0, 0.0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settling, WithoutAGaitTheStrollKeepsItsDrawnLegs) {
    build();
    // No pause value is queued. Without a gait there is no leg time to divide a pause by, so the
    // draw of 0.9 stands as three legs.
    random.push(0.9);
    EXPECT_EQ(w().settlingFamily().planSettleStroll(), 3);
}

}  // namespace
}  // namespace nappaw::test
