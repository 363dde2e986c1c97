// Leaps through the real conductor and clip stage, playing made-up movies in virtual time:
// from the floor to the tree top over the middle perch with whole-jump clips, the procedural
// arc that takes over when Reduce Motion stops the clip, and the arc of a skin without clips.
#include <cmath>
#include <ostream>

#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/locomotion/LeapFixture.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using Result = LeapStepResult;

class FloorToTreeLeaps : public LeapTest {
protected:
    void SetUp() override {
        addBundleClips();
        build();
        restOnFloor(1370);
        home = w().homeSpotPoint();
        mid = w().treeMidPerchPoint();
        ASSERT_TRUE(w().treeHasDistinctMidPerch());
    }
    bool settledOnTop() { return w().activity().value() == PlaygroundActivity(K::perchedTop); }
    Point home;
    Point mid;
};

TEST_F(FloorToTreeLeaps, AGuidedLeapClimbsOverTheMiddlePerchToTheTop) {
    w().leapsFamily().startPerchHop(K::perchedTop, PlaygroundWorld::PerchHopArrival::awake());
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::hopping));
    // Three bodies up is too high for one leap: the middle perch is the stone.
    EXPECT_TRUE(logged("跳太高 / 太远 → 先跳到垫脚 (" + std::to_string(static_cast<int>(mid.x)) + ", " +
                       std::to_string(static_cast<int>(mid.y)) + ")"));
    const auto& L = w().locomotion();
    ASSERT_TRUE(L.leapGuidedFullClip);
    EXPECT_EQ(L.leapGuidedFullClip->clip, "jump.up.l");  // "jump.up.m" falls 0.5 body short
    EXPECT_TRUE(L.leapFinalTarget);
    EXPECT_EQ(L.leapPreStepFacing.count("tr.sitToCrouch"), 1u);  // crouch first
    EXPECT_TRUE(logged("小跳上（整段 jump.up.l 0..87 1.00×）起(1370,800) 终(1258,629)"));

    // In flight the drawn feet travel from the floor to the perch; the logical point stays
    // short of it by the clip's own offset.
    double highestDrawn = 1e9;
    bool sawRenderedOffset = false;
    ASSERT_TRUE(runWatching([&] { return logCount("小跳上 落定") >= 1; },
                            [&] {
                                const Point drawn = w().visibleFootPoint();
                                highestDrawn = std::min(highestDrawn, drawn.y);
                                if (w().locomotion().leapGuidedRenderedOffset.x != 0) sawRenderedOffset = true;
                            }));
    EXPECT_TRUE(sawRenderedOffset);
    EXPECT_LE(highestDrawn, mid.y + 1);
    EXPECT_TRUE(logged("touchdown clip=jump.up.l foot=(1258.0,674.6)"));
    // The stone leg hands over: the sit on the perch stays on screen, the next leap starts.
    ASSERT_TRUE(runWatching([&] { return logCount("小跳上 落定") >= 2; }, {}));
    EXPECT_EQ(logCount("小跳上（整段 jump.up.m"), 1);
    ASSERT_TRUE(runWatching([&] { return settledOnTop(); }, {}));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_FALSE(w().locomotion().leapGuidedFullClip);
    EXPECT_EQ(w().locomotion().leapGuidedRenderedOffset, (Point{0, 0}));
    EXPECT_EQ(w().perchProceduralScale().value(), (Size{1, 1}));
    ASSERT_TRUE(runUntil([&] { return !w().clipStage().isPlayingOrPreparing(); }));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::perchedTop));
}

TEST_F(FloorToTreeLeaps, ReduceMotionDuringTheClipFliesTheArcAndPlacesTheLastLegWithoutALeap) {
    w().leapsFamily().startPerchHop(K::perchedTop, PlaygroundWorld::PerchHopArrival::awake());
    ASSERT_TRUE(runUntil([&] {
        const auto head = w().clipStage().visiblePlayhead();
        return head && head->clipID == "jump.up.l";
    }));
    reduceMotion.set(true);  // the stage lets go of the clip at once
    EXPECT_FALSE(w().clipStage().activePlan());

    // The next frame turns the leap into a procedural hop from where the pet is drawn.
    double highest = 1e9;
    double lowestScaleY = 1;
    bool sawAir = false;
    ASSERT_TRUE(runWatching([&] { return logCount("跳上 落地") >= 1; },
                            [&] {
                                const auto& leap = w().locomotion().leap;
                                if (leap && leap->phase.kind == PetLeap::Phase::Kind::air) sawAir = true;
                                highest = std::min(highest, w().petPos().value().y);
                                lowestScaleY = std::min(lowestScaleY, w().perchProceduralScale().value().height);
                            }));
    EXPECT_FALSE(w().locomotion().leapGuidedFullClip);
    EXPECT_TRUE(sawAir);
    EXPECT_LT(highest, mid.y);     // the arc rises above the perch it lands on
    EXPECT_LT(lowestScaleY, 0.95);  // and the landing squashes the body
    EXPECT_EQ(logCount("跳上 起("), 1);
    // The follow-up leap to the top is refused under Reduce Motion: the pet is put there.
    ASSERT_TRUE(runWatching([&] { return settledOnTop(); }, {}));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_EQ(logCount("跳上 起("), 1);
}

TEST_F(FloorToTreeLeaps, UnderReduceMotionAHopPlacesThePetWithoutALeap) {
    reduceMotion.set(true);
    EXPECT_FALSE(w().leapsFamily().startJump(false, std::nullopt, [p = home] { return std::optional<Point>(p); }));
    EXPECT_FALSE(w().locomotion().leap);
    w().leapsFamily().startPerchHop(K::perchedTop, PlaygroundWorld::PerchHopArrival::awakeFacing(false));
    EXPECT_EQ(w().activity().value(), PlaygroundActivity(K::perchedTop));
    EXPECT_EQ(w().petPos().value(), home);
    EXPECT_FALSE(w().facingLeft().value());
}

TEST_F(FloorToTreeLeaps, ALeapThatEndsHangingIsNeverGuidedAndEndsAtItsTouchdown) {
    // The window family's jump would step its leap (and end it without a window perch): under
    // an activity no frame step drives, the test steps it.
    w().setActivity(K::sedentaryStretchPrep);
    ASSERT_TRUE(w().leapsFamily().startJump(true, std::nullopt, [p = mid] { return std::optional<Point>(p); }));
    EXPECT_FALSE(w().locomotion().leapGuidedFullClip);
    Result result = Result::flying;
    for (int i = 0; i < 600 && result == Result::flying; ++i) {
        loop.advance(1.0 / 60);
        result = w().leapsFamily().stepLeap(1.0 / 60);
    }
    EXPECT_EQ(result, Result::arrived);
    EXPECT_TRUE(logged("跳上 扒住窗口边 (1258,629)"));
    EXPECT_EQ(logCount("跳上 落地"), 0);  // no landing: it hangs
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_FALSE(w().locomotion().leapEndsHanging);
}

TEST_F(FloorToTreeLeaps, AVaultIntoABoxGoesUpOverItsRimWithASlowedWholeClip) {
    // A box at the pet's own level whose rim is 1.2 bodies up; the plan's apex lies only 5 pt
    // above the floor line, so the body still rises 12 pt above it.
    const Point start = w().petPos().value();
    const Point inside{start.x - 0.85 * 104, start.y};
    MacPropVaultPlan vault;
    vault.propID = "box";
    vault.direction = MacPropVaultDirection::enter;
    vault.rimCanvasY = start.y - 80;
    vault.apexPetCenterY = start.y - 5;
    vault.effectiveJumpHeightPt = 1.2 * 104;
    // The box's own visit steps its leap; here the test does (the visit's session rests, so
    // its own step leaves the leap alone).
    PlaygroundPropVisitSession visit;
    visit.phase = PlaygroundPropVisitSession::Phase::resting;
    visit.propID = "box";
    visit.restPoint = inside;
    w().propsFamily().propVisitSession() = visit;
    w().setActivity(K::propVisit);
    ASSERT_TRUE(w().leapsFamily().startJump(false, vault, [inside] { return std::optional<Point>(inside); }));
    const auto& L = w().locomotion();
    ASSERT_TRUE(L.leap);
    EXPECT_TRUE(L.leap->goesUp);  // entering goes up whatever the geometry
    EXPECT_FALSE(L.leapFinalTarget);
    ASSERT_TRUE(L.leapGuidedFullClip);
    EXPECT_EQ(L.leapGuidedFullClip->clip, "jump.up.m");
    EXPECT_EQ(logCount("propVaultPhase: phase=enter state=start prop=box"), 1);
    EXPECT_EQ(logCount("小跳上（整段 jump.up.m 0..79 0.85×）"), 1);

    double highestDrawn = 1e9;
    Result result = Result::flying;
    for (int i = 0; i < 1200 && result == Result::flying; ++i) {
        loop.advance(1.0 / 60);
        result = w().leapsFamily().stepLeap(1.0 / 60);
        highestDrawn = std::min(highestDrawn, w().visibleFootPoint().y);
    }
    EXPECT_EQ(result, Result::arrived);
    EXPECT_NEAR(highestDrawn, start.y - 12, 0.5);
    EXPECT_EQ(logCount("propVaultPhase: phase=enter state=end prop=box"), 1);
    EXPECT_FALSE(L.leapVaultPlan);
    // The sit in the box stays on screen for the visit's next move.
    EXPECT_EQ(L.pendingGuidedHandoffTarget, std::optional<Point>(inside));
    EXPECT_EQ(w().petPos().value() + L.leapGuidedRenderedOffset, inside);
}

class ProceduralLeaps : public LeapTest {
protected:
    void SetUp() override {
        build();  // no clips: the skin flies the procedural arc with its squash
        restOnFloor(1370);
    }
};

TEST_F(ProceduralLeaps, WithoutClipsTheLeapFliesTheArcThroughPauseCrouchAirAndLand) {
    const Point mid = w().treeMidPerchPoint();
    random.push(0.5);  // pause 0.4 s
    random.push(0.5);  // settle 0.8 s
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [mid] { return std::optional<Point>(mid); }));
    ASSERT_TRUE(w().locomotion().leap);
    EXPECT_EQ(w().locomotion().leap->kind, PetLeap::Kind::smallUp);
    EXPECT_EQ(w().locomotion().leap->phase, PetLeap::Phase::pause());
    EXPECT_DOUBLE_EQ(w().locomotion().leap->preJumpSeconds, 0.4);

    std::vector<PetLeap::Phase::Kind> phases;
    Result result = Result::flying;
    const double dt = 1.0 / 60;
    for (int i = 0; i < 600 && result == Result::flying; ++i) {
        result = w().leapsFamily().stepLeap(dt);
        if (const auto& leap = w().locomotion().leap; leap && (phases.empty() || phases.back() != leap->phase.kind)) {
            phases.push_back(leap->phase.kind);
        }
    }
    using P = PetLeap::Phase::Kind;
    EXPECT_EQ(result, Result::arrived);
    EXPECT_EQ(phases, (std::vector{P::pause, P::crouch, P::air, P::land}));
    EXPECT_EQ(w().petPos().value(), mid);
    EXPECT_EQ(w().perchProceduralScale().value(), (Size{1, 1}));
    EXPECT_FALSE(w().locomotion().leapTarget);
    // A leap with no step left reports that it stopped.
    EXPECT_EQ(w().leapsFamily().stepLeap(dt), Result::stopped);
}

TEST_F(ProceduralLeaps, ATargetThatVanishesStopsTheLeap) {
    auto target = std::make_shared<std::optional<Point>>(w().treeMidPerchPoint());
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [target] { return *target; }));
    EXPECT_EQ(w().leapsFamily().stepLeap(1.0 / 60), Result::flying);
    target->reset();
    EXPECT_EQ(w().leapsFamily().stepLeap(1.0 / 60), Result::stopped);
    EXPECT_FALSE(w().locomotion().leap);
}

TEST_F(ProceduralLeaps, ATargetCloserThanTwelvePointsIsNoLeap) {
    const Point p = w().petPos().value();
    EXPECT_FALSE(w().leapsFamily().startJump(true, std::nullopt, [p] { return std::optional<Point>(Point{p.x + 11.9, p.y}); }));
    EXPECT_FALSE(w().locomotion().leap);
    EXPECT_FALSE(w().locomotion().leapEndsHanging);
}

struct KindCase {
    const char* name;
    double riseBodies;  // negative: a drop
    bool towardWindow;
    PetLeap::Kind kind;
    PetLeap::Phase::Kind phase;
    double minPreJump;
    double maxPreJump;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class LeapKinds : public ProceduralLeaps, public ::testing::WithParamInterface<KindCase> {};

// Away from the tree (x 300 to 400), so no leap counts as a hop between tree levels.
TEST_P(LeapKinds, TheRiseOrDropDecidesTheKindAndItsWait) {
    const auto& c = GetParam();
    if (c.towardWindow) w().setActivity(K::jumpingToWindow);
    const double y = 500;
    w().setPetPos({300, y});
    const Point target{400, y - c.riseBodies * 104};
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [target] { return std::optional<Point>(target); }));
    const auto& leap = *w().locomotion().leap;
    EXPECT_EQ(leap.kind, c.kind);
    EXPECT_EQ(leap.phase.kind, c.phase);
    EXPECT_GE(leap.preJumpSeconds, c.minPreJump);
    EXPECT_LE(leap.preJumpSeconds, c.maxPreJump);
    EXPECT_EQ(leap.goesUp, c.riseBodies > 0);
    EXPECT_GE(leap.settleSeconds, 0.4);  // not a stone leg: 0.4 … 1.2 s
    EXPECT_LE(leap.settleSeconds, 1.2);
}

using PK = PetLeap::Kind;
using PP = PetLeap::Phase::Kind;
INSTANTIATE_TEST_SUITE_P(Table, LeapKinds,
                         ::testing::Values(KindCase{"SmallUp", 1.6, false, PK::smallUp, PP::pause, 0.2, 0.6},
                                           KindCase{"BigUpLooks", 1.7, false, PK::bigUp, PP::look, 1.0, 3.0},
                                           KindCase{"BigUpTowardAWindowLooksBriefly", 1.7, true, PK::bigUp,
                                                    PP::look, 0.6, 1.2},
                                           KindCase{"StepDown", -1.2, false, PK::stepDown, PP::pause, 0.2, 0.6},
                                           KindCase{"Down", -1.3, false, PK::down, PP::pause, 0.2, 0.6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProceduralLeaps, AFlatLeapOfTheCatLandsWithoutASquash) {
    const Point p = w().petPos().value();
    const Point near{p.x - 100, p.y - 0.3 * 104};
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [near] { return std::optional<Point>(near); }));
    EXPECT_EQ(w().locomotion().leapKit.landingUp, Diz77LeapKit::Landing(Diz77LeapKit::SquashLanding{0}));
}

TEST_F(ProceduralLeaps, AStoneLegWaitsLongerOnItsStone) {
    random.push(0.5);  // the pause
    random.push(0.5);  // the settle on the stone: 0.5 … 2.0 s
    const Point home = w().homeSpotPoint();
    ASSERT_TRUE(w().leapsFamily().startJump(false, std::nullopt, [home] { return std::optional<Point>(home); }));
    ASSERT_TRUE(w().locomotion().leapFinalTarget);
    EXPECT_DOUBLE_EQ(w().locomotion().leap->settleSeconds, 1.25);
}

}  // namespace
}  // namespace nappaw::test
