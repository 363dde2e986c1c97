// The per-frame step, settling at a spot, the walk limit and the blink and breath gates.
#include <fstream>
#include <functional>
#include <string>

#include "WorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ambient/IdleShift.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

TEST_F(WorldTest, StepMeasuresItsOwnTimeWithAFloorAndACap) {
    build();
    w().setActivity(K::hopping);
    // Two steps at the same uptime: the second measures 1/240 s; the clock's dt 0 gives 0.
    // The effect is visible in the resting tilt decay: 0.01^dt.
    w().setActivity(K::perchedTop);
    w().setSwingTilt(10);
    // A dt passed in is used as it is, even 0, so the tilt stays at 10. With nullopt the step
    // measures the time itself, and the floor of 1/240 s brings the tilt to about 9.81.
    w().stepMotion(std::nullopt, 0.0);
    EXPECT_DOUBLE_EQ(w().swingTilt().value(), 10);
    w().stepMotion(std::nullopt, std::nullopt);
    EXPECT_NEAR(w().swingTilt().value(), 10 * std::pow(0.01, 1.0 / 240), 1e-9);
    // A 2 s gap advances by 0.05 s only.
    w().setSwingTilt(10);
    w().stop();  // no clock steps the world meanwhile
    loop.advance(2.0);
    w().stepMotion(std::nullopt, std::nullopt);
    // With the cap the tilt falls to about 7.94. The full 2 s would have taken it down to 0.001.
    EXPECT_NEAR(w().swingTilt().value(), 10 * std::pow(0.01, 0.05), 1e-9);
}

TEST_F(WorldTest, ASizeTunedBetweenStepsIsTheSizeTheNextStepAndTheWorldAfterItUse) {
    // Has to be set before build(), which writes the tuning file and gives the store its folder
    // only when this text is not empty. tune() below overwrites that same file.
    paramsJson = R"({"petSizePt": 100})";
    build();
    // What the readings at a step's end see.
    double readAtStepEnd = 0;
    // The signal fires inside stepMotion(), so this captures the size the step itself worked with,
    // apart from what petSize() answers once the step has returned.
    auto ended = w().motionStepsEnded().subscribe([&](const std::uint64_t&) { readAtStepEnd = w().petSize(); });
    const auto tune = [&](int size) {
        std::ofstream(paramsDir / "params.json", std::ios::binary | std::ios::trunc)
            << R"({"petSizePt": )" << size << "}";
        // A failed assertion here leaves only the lambda, not the test, which then goes on to the
        // size checks below.
        ASSERT_TRUE(params->reload(MacMotionParamsStore::ChangeNotice::none));
    };
    w().stepMotion(std::nullopt, 1.0 / 60);
    EXPECT_DOUBLE_EQ(readAtStepEnd, 100);
    for (const int size : {130, 150}) {
        tune(size);
        // Checked before any step runs: the previous step worked with the old size, and that value
        // must not linger until the next one.
        EXPECT_DOUBLE_EQ(w().petSize(), size) << "between steps";
        loop.advance(1.0 / 60);
        w().stepMotion(std::nullopt, 1.0 / 60);
        EXPECT_DOUBLE_EQ(readAtStepEnd, size) << "inside the next step";
        EXPECT_DOUBLE_EQ(w().petSize(), size) << "after it";
    }
}

TEST_F(WorldTest, ATreePictureLostBetweenStepsTakesTheTreeAwayAtOnce) {
    build();
    bool shown = true;
    // The lambda holds shown by reference, so flipping the local variable later changes the
    // world's next answer without installing a new callback.
    w().macPropImage = [&](std::string_view, const std::optional<std::string>&) { return shown; };
    const MacTreeStyle* inStep = nullptr;
    auto ended = w().motionStepsEnded().subscribe([&](const std::uint64_t&) { inStep = w().resolvedTreeFurniture(); });
    w().stepMotion(std::nullopt, 1.0 / 60);
    // The tree must resolve while its pictures exist; otherwise the null results below would pass
    // for the wrong reason.
    ASSERT_NE(inStep, nullptr);
    shown = false;
    EXPECT_EQ(w().resolvedTreeFurniture(), nullptr) << "after the step";
    loop.advance(1.0 / 60);
    w().stepMotion(std::nullopt, 1.0 / 60);
    EXPECT_EQ(inStep, nullptr) << "inside the next step";
}

TEST_F(WorldTest, WandTutorialSwaysBetweenMinusAndPlusSixteenDegrees) {
    build();
    w().tutorialFamily().setShowingWandTutorial(true);
    double lo = 0, hi = 0;
    // 200 steps of 0.01 s cover 2 s, long enough for the sway to reach both ends. lo and hi start
    // at 0, so a wand that never moves fails both checks.
    for (int i = 0; i < 200; ++i) {
        loop.advance(0.01);
        w().stepMotion(std::nullopt, 0.01);
        lo = std::min(lo, w().wandSwayAngle().value());
        hi = std::max(hi, w().wandSwayAngle().value());
    }
    EXPECT_NEAR(lo, -16, 0.1);
    EXPECT_NEAR(hi, 16, 0.1);
}

TEST_F(WorldTest, ClampKeepsThePetOnANarrowCanvasAtSeventyTwoHundredthsOfABody) {
    build();
    w().setCanvasSize({120, 900});
    w().setActivity(K::hopping);
    w().setPetPos({500, 10});
    w().clampPetIntoCanvas();
    // The two side limits cross on this canvas: 74.88 on the left, but 120 - 74.88 = 45.12 on the
    // right. The left one wins. The height is raised from 10 to 57.2.
    EXPECT_DOUBLE_EQ(w().petPos().value().x, 0.72 * 104);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, 0.55 * 104);
}

TEST_F(WorldTest, SettlingPlacesThePetSetsTheActivityPlansTheNextShiftAndSquashes) {
    build();
    // Pushed after build(), because construction makes draws of its own and would use these up.
    // The order matters too, since the dwell is drawn before the jitter.
    random.push(0.5);  // the dwell: 30 s
    random.push(0.5);  // the jitter: factor 1.0 (log-uniform middle of 0.5 … 2.0)
    // Starting from another activity makes the change to perchedTop visible, as a fresh world is
    // perched already.
    w().setActivity(K::hopping);
    const Point home = w().homeSpotPoint();
    w().settleAtSpot(K::perchedTop, true, home.x, home.y);
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::perchedTop));
    EXPECT_NEAR(w().idleShiftFamily().nextIdleShiftAt() - loop.uptimeSeconds(), 30, 1e-6);
    EXPECT_TRUE(w().settleSquash().value());
    EXPECT_TRUE(w().wandInput().lastPollForced());
    // The squash ends by itself in virtual time, so moving the loop on by 0.11 s is enough and no
    // step is called by hand.
    loop.advance(0.11);
    EXPECT_FALSE(w().settleSquash().value());
}

TEST_F(WorldTest, WalkLimitKeepsThePetOnItsTreeWithoutPullingItBack) {
    build();
    const Rect tree = w().catTreeRect();
    EXPECT_DOUBLE_EQ(w().walkLimitedX(tree.midX(), 0), tree.midX());
    EXPECT_DOUBLE_EQ(w().walkLimitedX(tree.midX(), 20), tree.midX() + 20);
    // The step would end at minX - 40, so it stops at the tree's edge.
    EXPECT_DOUBLE_EQ(w().walkLimitedX(tree.minX() + 10, -50), tree.minX());
    const double outside = tree.maxX() + 30;
    // A pet already beyond the edge is not snapped back to it: a step outward leaves x unchanged,
    // and a step inward counts in full.
    EXPECT_DOUBLE_EQ(w().walkLimitedX(outside, 10), outside);       // not further out
    EXPECT_DOUBLE_EQ(w().walkLimitedX(outside, -10), outside - 10);  // but back in
    w().setActivity(K::falling);
    EXPECT_DOUBLE_EQ(w().walkLimitedX(outside, 10), outside + 10);  // no limit in the air
}

TEST_F(WorldTest, BlinkAndBreathGates) {
    build();
    EXPECT_TRUE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 1.0);
    EXPECT_TRUE(w().isQuietOnPerch());

    // Each block changes one condition and undoes it before the next, so a closed gate can be
    // traced to a single cause. A block that left its state behind would hide what the following
    // ones test.
    w().director().setPresence(PelkoPresence::dozing);
    // Dozing: no blink, full breath, quiet on the perch.
    EXPECT_EQ(w().director().state().value(), CharacterState::dozing);
    EXPECT_FALSE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 1.0);
    EXPECT_TRUE(w().isQuietOnPerch());
    w().director().setPresence(PelkoPresence::awake);

    w().setSettleSquash(true);
    EXPECT_FALSE(w().canIdleBlink());
    // Blinking stops entirely during the squash, but the breath only drops to a quarter.
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 0.25);
    w().setSettleSquash(false);

    reduceMotion.set(true);
    EXPECT_FALSE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 0);
    reduceMotion.set(false);

    w().setActivity(K::groundPaused);  // resting on the floor: blinks, breathes, not quiet
    EXPECT_TRUE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 1.0);
    EXPECT_FALSE(w().isQuietOnPerch());

    w().setActivity(K::cursorPlay);
    EXPECT_FALSE(w().canIdleBlink());
    // The two gates are independent: cursor play stops the blink and keeps the full breath,
    // whereas hopping stops the breath as well.
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 1.0);

    w().setActivity(K::hopping);
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 0);

    presence.setLocation(MacPetLocation::watch);
    // Back on the perch, where a pet that is here would blink and breathe, so the closed gates
    // come from its location and not from the hop before.
    w().setActivity(K::perchedTop);
    EXPECT_FALSE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 0);
}

// A grab in transit keeps the presence unsettled: no blink, no breath, no motion clock.
struct UnsettledRow {
    const char* name;
    // Sets one pending field directly on the touch state, without playing through a real grab.
    std::function<void(PlaygroundTouchState&)> pend;
};

class UnsettledPresence : public WorldTest, public ::testing::WithParamInterface<UnsettledRow> {};

TEST_P(UnsettledPresence, StopsBlinkAndBreath) {
    build();
    // The presence must be settled before the row acts, or the checks after it would hold without
    // any pending field.
    ASSERT_TRUE(w().isPresenceSettledHere());
    GetParam().pend(w().touch());
    EXPECT_FALSE(w().isPresenceSettledHere());
    EXPECT_FALSE(w().canIdleBlink());
    EXPECT_DOUBLE_EQ(w().idleBreathWeight(), 0);
}

// Every row fills a single field, so each of the four is shown to unsettle the presence alone. The
// row names become test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsettledPresence,
    ::testing::Values(UnsettledRow{"DepartureResume",
                                   [](PlaygroundTouchState& t) {
                                       t.pendingDepartureResume = PlaygroundDepartureResume{
                                           PetDeviceKind::iphone, PetTravelReason::call,
                                           PlaygroundDepartureMode::normal};
                                   }},
                      UnsettledRow{"TransitArrival",
                                   [](PlaygroundTouchState& t) {
                                       t.pendingTransitArrivalReason = PetTravelReason::follow;
                                   }},
                      UnsettledRow{"StayRequest", [](PlaygroundTouchState& t) { t.pendingStayRequest = true; }},
                      UnsettledRow{"CollapseStay",
                                   [](PlaygroundTouchState& t) { t.collapseStayOnRelease = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
