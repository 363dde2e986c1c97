// The tree's ball, the recoils and the occupied-prop wiggle through the world, in virtual
// time: a ball swings when pressed and comes to rest, a resting visit wiggles its prop with
// the engine seeded r + 1, and under Reduce Motion nothing moves.
#include <cmath>
#include <functional>

#include "PropMotionFixture.hpp"
#include "props/MacPropPlacement.hpp"
#include "world/props/Props.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
// One step is a sixtieth of a virtual second, so frame counts below read as time: 9 frames are
// 0.15 s and 60 * 40 frames are 40 s.
constexpr double kFrame = 1.0 / 60;
// The events the engine seeded 1 starts in its first 40 s under the quiet flag.
using Kind = OccupiedPropWiggleEventKind;
// The same kind twice in a row stands for two separate events: the test adds an entry only when
// the active kind changes, so a quiet frame has to lie between the two rocks.
const std::vector<Kind> kRecordedKinds{Kind::kickLift, Kind::gentleRock, Kind::gentleRock};

// The members are public because the StillRow lambdas further down call restIn from outside the
// class.
class TreeBallWorld : public PropMotionTest {
public:
    // Steps the tree and the props directly and leaves the loop's clock where it is. Checks that
    // depend on uptime need loop.advance or runUntil instead.
    void frames(int count) {
        for (int i = 0; i < count; ++i) w().treeBallFamily().stepTreeAndProps(kFrame);
    }
    // The pet rests in the prop as a visit's resting phase has it.
    void restIn(const std::string& propID) {
        PlaygroundPropVisitSession session;
        session.phase = PlaygroundPropVisitSession::Phase::resting;
        session.propID = propID;
        // The session is stored before the activity changes, so whatever reacts to propVisit
        // already finds a resting visit with its prop.
        w().propsFamily().propVisitSession() = session;
        w().setActivity(K::propVisit);
    }
};

TEST_F(TreeBallWorld, TheBallHangsOnlyFromATreeStyleThatShowsOne) {
    build();
    EXPECT_EQ(w().treeBallFamily().treeBall(), std::nullopt);  // no picture check installed: the placeholder tree
    // The check answers yes to every picture it is asked about. That alone turns the missing ball
    // of the line before into a present one, with no rebuild of the world.
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    const auto ball = w().treeBallFamily().treeBall();
    ASSERT_TRUE(ball.has_value());
    const Rect r = w().catTreeRect();
    const Point rest = *w().treeBallFamily().treeBallRestPosition();
    // restCenter is a fraction of the tree's rectangle, not a point. With a tree 200 wide starting
    // at x 100, a restCenter.x of 0.5 would give 200. The position therefore follows the tree when
    // it is moved or resized.
    EXPECT_DOUBLE_EQ(rest.x, r.minX() + ball->restCenter.x * r.width());
    EXPECT_DOUBLE_EQ(rest.y, r.minY() + ball->restCenter.y * r.height());
    // These two lines bracket the reach of the ball: a point 34 to the side still counts as near
    // and one at 35 does not. A change of the radius by a single point can show here.
    EXPECT_TRUE(w().treeBallFamily().isNearTreeBall(rest.x + 34, rest.y));
    EXPECT_FALSE(w().treeBallFamily().isNearTreeBall(rest.x + 35, rest.y));
}

TEST_F(TreeBallWorld, APressOnTheBallSwingsItUntilItComesToRest) {
    buildWithFurniture();
    const Point rest = *w().treeBallFamily().treeBallRestPosition();
    // A press 80 to the side is outside that reach. It has to be refused and must leave the
    // pendulum inactive, or the good press after it would prove nothing.
    EXPECT_FALSE(w().treeBallFamily().pressTreeBall({rest.x + 80, rest.y}));
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
    EXPECT_TRUE(w().treeBallFamily().pressTreeBall(rest));
    EXPECT_GT(takeCues(), 0u);
    // Ten frames are about 0.17 s, enough for the swing to pass one degree and for the ball to be
    // more than one point from its rest position.
    frames(10);
    const double swung = w().treeBallFamily().treeBallAngleDegrees().value();
    EXPECT_GT(std::abs(swung), 1.0);
    const Point moved = *w().treeBallFamily().treeBallPosition();
    EXPECT_GT(std::hypot(moved.x - rest.x, moved.y - rest.y), 1.0);
    // The motion loop steps it on virtual time until it rests.
    EXPECT_TRUE(runUntil([&] { return !w().treeBallFamily().treePhysics().treeBallPendulum.isActive; }, 30));
    // Becoming inactive must not freeze the ball at a visible angle: under half a degree is
    // accepted as rest.
    EXPECT_LT(std::abs(w().treeBallFamily().treeBallAngleDegrees().value()), 0.5);
}

struct FlickRow {
    const char* name;
    // Seconds of uptime between the immediate flick and the press or release being tested.
    double sinceImmediateFlick;
    bool pressBeganOnBall;  // false: the release is tested
    bool flicks;
};

class TreeBallFlickSpacing : public TreeBallWorld, public ::testing::WithParamInterface<FlickRow> {};

TEST_P(TreeBallFlickSpacing, APressOrReleaseSoonAfterTheImmediateFlickDoesNotFlickAgain) {
    const FlickRow& row = GetParam();
    buildWithFurniture();
    const Point rest = *w().treeBallFamily().treeBallRestPosition();
    // The stamp is written by hand, as if an immediate flick had just happened, without starting
    // the pendulum. Any swing seen later then comes from the press or release itself.
    w().touch().lastImmediateBallFlickAt = loop.uptimeSeconds();
    loop.advance(row.sinceImmediateFlick);
    // Empties the cues collected so far, so that the count at the end belongs to this one press or
    // release.
    takeCues();
    if (row.pressBeganOnBall) {
        // The press counts as taken even when it comes too soon to flick. The return value says
        // who handled the touch, while the pendulum and the cues say whether the ball was flicked.
        EXPECT_TRUE(w().treeBallFamily().pressTreeBall(rest));
    } else {
        EXPECT_TRUE(w().treeBallFamily().tapTreeBall(false, rest));
    }
    EXPECT_EQ(w().treeBallFamily().treePhysics().treeBallPendulum.isActive, row.flicks);
    EXPECT_EQ(takeCues() > 0, row.flicks);
}

INSTANTIATE_TEST_SUITE_P(Rows, TreeBallFlickSpacing,
                         ::testing::Values(FlickRow{"Press0_1", 0.1, true, false}, FlickRow{"Press0_2", 0.2, true, true},
                                           FlickRow{"Release0_44", 0.44, false, false},
                                           FlickRow{"Release0_46", 0.46, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeBallWorld, AReleaseAwayFromTheBallIsNotTaken) {
    buildWithFurniture();
    const Point rest = *w().treeBallFamily().treeBallRestPosition();
    EXPECT_FALSE(w().treeBallFamily().tapTreeBall(false, {rest.x + 200, rest.y}));
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
}

TEST_F(TreeBallWorld, APropRecoilSinksOnceAndIsGoneAfterItsDuration) {
    buildWithFurniture();
    w().treeBallFamily().applyPropRecoil("box");
    frames(9);  // 0.15 s
    ASSERT_EQ(w().treeBallFamily().propRecoilOffsets().value().count("box"), 1u);
    EXPECT_NEAR(w().treeBallFamily().propRecoilOffsets().value().at("box"), 0.58, 0.01);
    // Nine more frames make 0.3 s in all. By then the entry must be removed from both the
    // published map and the physics state, not left there with an offset of zero.
    frames(9);
    EXPECT_TRUE(w().treeBallFamily().propRecoilOffsets().value().empty());
    EXPECT_TRUE(w().treeBallFamily().treePhysics().propRecoils.empty());
}

TEST_F(TreeBallWorld, PropWigglesWhenOccupiedFollowsTheCatalog) {
    buildWithFurniture();
    EXPECT_TRUE(w().treeBallFamily().propWigglesWhenOccupied("box"));
    // An id the catalog does not know gives a plain false, so callers need not check the id first.
    EXPECT_FALSE(w().treeBallFamily().propWigglesWhenOccupied("no-such-prop"));
}

// The engine the world makes for a resting visit is the engine seeded 1 (the scripted draw
// 0 gives r = 0) fed the same frames: same transforms, frame by frame, and the same events.
TEST_F(TreeBallWorld, ARestingVisitWigglesItsPropWithTheSeededEngine) {
    buildWithFurniture();
    powerMode.set(true);  // quiet, whatever the hour
    restIn("box");
    const MacPropPlacement box = placement("box");
    // The first update does two things: it makes the engine and already steps it by one frame. The
    // replica has to be set up and stepped once in the same way before the two can be equal.
    w().treeBallFamily().updatePropWiggles(kFrame);
    ASSERT_EQ(w().treeBallFamily().treePhysics().propWiggleEngines.count("box"), 1u);
    const auto& made = w().treeBallFamily().treePhysics().propWiggleEngines.at("box");

    // The scoot limits are copied from the world's engine, so the equality below says nothing
    // about how they are worked out. The prop, its width and the seed are given independently.
    auto replica = OccupiedPropWiggleEngine::make("box", box.rect.width(), made.minScootOffsetX,
                                                  made.maxScootOffsetX, 1);
    const auto tuning = OccupiedPropWiggleEngine::loadTuning({});
    replica.isOccupied = true;
    const double gap = replica.firstQuietGap(tuning, true);
    // One gap fills both fields: at the start the quiet time still to run equals the quiet time
    // collected.
    replica.quietRemainingSec = gap;
    replica.accumulatedQuietSec = gap;
    replica.step(tuning, false, true, kFrame);
    // The engines are compared whole, so the replica's finished events are cleared after every
    // step. Otherwise a leftover event could make two engines with the same motion differ.
    replica.completedEvents.clear();
    EXPECT_EQ(made, replica);

    std::vector<OccupiedPropWiggleEventKind> kinds;
    std::optional<OccupiedPropWiggleEventKind> last;
    int published = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        // Both engines advance by exactly one frame per pass, with the same flags and step length.
        // An extra step on either side would shift every later frame.
        w().treeBallFamily().updatePropWiggles(kFrame);
        const auto expected = replica.step(tuning, false, true, kFrame);
        replica.completedEvents.clear();
        const auto& drawn = w().treeBallFamily().propWiggleTransforms().value();
        const auto it = drawn.find("box");
        const auto shown = it == drawn.end() ? OccupiedPropWiggleTransform::identity : it->second;
        // A prop without an entry is not compared in that frame. Published counts the frames that
        // were, and the check after the loop makes sure there were some.
        if (it != drawn.end()) {
            ++published;
            ASSERT_EQ(shown, expected) << "frame " << i;
        }
        // An event is active for many frames but is noted once. Quiet, kick, kick, quiet, rock
        // gives kick, rock; the quiet frame also resets last, so a second rock after a pause is
        // noted again.
        if (expected.activeEventKind && expected.activeEventKind != last) kinds.push_back(*expected.activeEventKind);
        last = expected.activeEventKind;
    }
    // The final comparison covers state that the published transforms leave out, including what
    // changed during frames without an entry.
    EXPECT_EQ(w().treeBallFamily().treePhysics().propWiggleEngines.at("box"), replica);
    EXPECT_GT(published, 0);
    // The recorded sequence of the engine seeded 1 under the quiet flag.
    EXPECT_EQ(kinds, kRecordedKinds);
}

TEST_F(TreeBallWorld, TheWiggleStopsWhenThePetLeavesAndWhenThePropIsDragged) {
    buildWithFurniture();
    restIn("box");
    // The wiggle publishes an entry at once, before any frame is stepped.
    w().treeBallFamily().wiggleOccupiedProp("box", true);
    EXPECT_EQ(w().treeBallFamily().propWiggleTransforms().value().count("box"), 1u);
    // The pet leaves: the exit stop runs out and the engine goes.
    w().propsFamily().propVisitSession()->phase = PlaygroundPropVisitSession::Phase::exiting;
    // The stop is allowed to take time, at most 120 frames or 2 s. The loop ends early once the
    // engine is gone, and the next check fails if it never goes.
    for (int i = 0; i < 120 && !w().treeBallFamily().treePhysics().propWiggleEngines.empty(); ++i) w().treeBallFamily().updatePropWiggles(kFrame);
    EXPECT_TRUE(w().treeBallFamily().treePhysics().propWiggleEngines.empty());
    EXPECT_TRUE(w().treeBallFamily().propWiggleTransforms().value().empty());
    // A drag puts the prop's engine at rest at once.
    w().treeBallFamily().wiggleOccupiedProp("box", false);
    ASSERT_EQ(w().treeBallFamily().propWiggleTransforms().value().count("box"), 1u);
    w().propsFamily().propDragChanged("box", 5, 0);
    EXPECT_EQ(w().treeBallFamily().propWiggleTransforms().value().count("box"), 0u);
    // Unlike after a visit, the engine stays in the map when the prop is dragged. Only its
    // published transform is removed, while tilt and active event are reset.
    const auto& engine = w().treeBallFamily().treePhysics().propWiggleEngines.at("box");
    EXPECT_EQ(engine.tiltDegrees, 0);
    EXPECT_FALSE(engine.activeEvent.has_value());
    EXPECT_EQ(engine.transform.pivotAnchorX, 1);
}

struct StillRow {
    const char* name;
    // Takes the test as well as the world, because putting the pet in a prop is a helper of the
    // test class.
    std::function<void(TreeBallWorld&, PlaygroundWorld&)> act;
};

class ReduceMotionStill : public TreeBallWorld, public ::testing::WithParamInterface<StillRow> {};

TEST_P(ReduceMotionStill, EveryPublishedValueStaysAtRest) {
    buildWithFurniture();
    // Reduce Motion is switched on before the action, so the rows test that motion does not begin,
    // not that a running one is stopped.
    reduceMotion.set(true);
    GetParam().act(*this, w());
    frames(60);
    // The zeros are exact, without a tolerance: after 60 frames, one second, even a swing that had
    // nearly died away would fail.
    EXPECT_EQ(w().treeBallFamily().treeBallAngleDegrees().value(), 0);
    EXPECT_EQ(w().treeBallFamily().treeRecoilSinkY().value(), 0);
    EXPECT_EQ(w().treeBallFamily().treeRecoilTiltDegrees().value(), 0);
    EXPECT_TRUE(w().treeBallFamily().propRecoilOffsets().value().empty());
    EXPECT_TRUE(w().treeBallFamily().propWiggleTransforms().value().empty());
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeBallPendulum.isActive);
}

// Each row sets off motion by a different route: pressing or kicking the ball, landing on the
// tree, landing in a prop, and resting in one. A new entry point that moves something belongs here
// too.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReduceMotionStill,
    ::testing::Values(
        StillRow{"BallPressed", [](TreeBallWorld&, PlaygroundWorld& w) { w.treeBallFamily().pressTreeBall(*w.treeBallFamily().treeBallRestPosition()); }},
        StillRow{"BallKicked", [](TreeBallWorld&, PlaygroundWorld& w) { w.treeBallFamily().kickTreeBall(9); }},
        StillRow{"TreeLandedOn",
                 [](TreeBallWorld&, PlaygroundWorld& w) {
                     const Point home = w.homeSpotPoint();
                     w.treeBallFamily().applyTreeImpact(home.x, home.y, 1);
                 }},
        StillRow{"PropLandedIn",
                 [](TreeBallWorld&, PlaygroundWorld& w) {
                     w.treeBallFamily().applyPropRecoil("box");
                     w.treeBallFamily().wiggleOccupiedProp("box", true);
                 }},
        StillRow{"RestingInTheBox", [](TreeBallWorld& t, PlaygroundWorld&) { t.restIn("box"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
