// Leap planning, the procedural arc and the leap kit's choice of whole jump clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ClipTestSupport.hpp"
#include "base/RandomSource.hpp"
#include "characters/PetMotionProfile.hpp"
#include "clips/Diz77LeapKit.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

using Kit = Diz77LeapKit;
using LeapKind = PetLeap::Kind;

// With 100 points to a body, distances convert at sight: 125 points are 1.25 bodies.
constexpr double kBody = 100;

// Plans from the fixed start (0, 1000). Y grows downwards, so a target with a smaller y is a leap
// up. `unit` is the scripted random value that picks the pause or look time within its range.
PetLeap planLeap(Point target, std::optional<bool> goesUp = std::nullopt,
                 PetLeap::Sizing sizing = PetLeap::Sizing::any, double bodyLength = kBody, double unit = 0.5) {
    MacMotionParamsStore params;
    ScriptedRandom random({unit});
    return PetLeap::plan({0, 1000}, target, bodyLength, goesUp, sizing, /*defaultFacingLeft=*/true, params, random);
}

// `goesUp` is the direction given to the planner, empty to let it decide, and `expectUp` is the
// direction it must settle on.
struct LeapKindCase {
    const char* name;
    Point target;
    PetLeap::Sizing sizing;
    double bodyLength;
    std::optional<bool> goesUp;
    bool expectUp;
    LeapKind kind;
    PetLeap::Phase::Kind phase;
};

class PetLeapPlan : public testing::TestWithParam<LeapKindCase> {};

TEST_P(PetLeapPlan, ChoosesTheKind) {
    const auto& c = GetParam();
    const auto leap = planLeap(c.target, c.goesUp, c.sizing, c.bodyLength);
    EXPECT_EQ(leap.goesUp, c.expectUp);
    EXPECT_EQ(leap.kind, c.kind);
    // A fresh plan starts its first phase at zero elapsed time. Big leaps up start by looking, the
    // other kinds with a pause.
    EXPECT_EQ(leap.phase, (PetLeap::Phase{c.phase, 0}));
}

constexpr auto kAny = PetLeap::Sizing::any;
constexpr auto kSmall = PetLeap::Sizing::smallOnly;
using PK = PetLeap::Phase::Kind;

// Each limit is tested on both sides. A rise must exceed 4 points to count as up. 165 points or
// 1.65 bodies is still small and 1.66 is big; a drop of 1.25 bodies is still a step and 1.26 is
// not. `smallOnly` keeps the small kinds at any distance. In the last row a rise of 1 point would
// be 2 bodies at length 0.5, hence big, and the direction is given because 1 point alone is not
// up.
INSTANTIATE_TEST_SUITE_P(
    Cases, PetLeapPlan,
    testing::Values(LeapKindCase{"fourPointsUpIsNotUp", {50, 996}, kAny, kBody, {}, false, LeapKind::stepDown, PK::pause},
                    LeapKindCase{"justOverFourIsUp", {50, 995.99}, kAny, kBody, {}, true, LeapKind::smallUp, PK::pause},
                    LeapKindCase{"smallMax", {50, 835}, kAny, kBody, {}, true, LeapKind::smallUp, PK::pause},
                    LeapKindCase{"big", {50, 834}, kAny, kBody, {}, true, LeapKind::bigUp, PK::look},
                    LeapKindCase{"smallOnlyUp", {50, 0}, kSmall, kBody, {}, true, LeapKind::smallUp, PK::pause},
                    LeapKindCase{"stepDownMax", {50, 1125}, kAny, kBody, {}, false, LeapKind::stepDown, PK::pause},
                    LeapKindCase{"down", {50, 1126}, kAny, kBody, {}, false, LeapKind::down, PK::pause},
                    LeapKindCase{"smallOnlyDown", {50, 3000}, kSmall, kBody, {}, false, LeapKind::stepDown, PK::pause},
                    // Below one point of body length the rise stays in points.
                    LeapKindCase{"tinyBodyInPoints", {50, 999}, kAny, 0.5, true, true, LeapKind::smallUp, PK::pause}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetLeap, PauseLookAndFacing) {
    const auto small = planLeap({50, 835}, {}, kAny, kBody, 0.5);
    EXPECT_DOUBLE_EQ(small.preJumpSeconds, 0.4);
    EXPECT_FALSE(small.facingLeft);
    EXPECT_FALSE(small.mayGiveUp);
    EXPECT_EQ(small.airDuration, 0.4);
    EXPECT_TRUE(small.allowProceduralSquash);

    MacMotionParamsStore params;
    const auto big = planLeap({-50, 834}, {}, kAny, kBody, 0.25);
    // The look time depends on the height in bodies, (1000 - 834) / 100 = 1.66, and on the random
    // value.
    EXPECT_DOUBLE_EQ(big.preJumpSeconds, params.bigJumpLookSeconds(1.66, 0.25));
    EXPECT_TRUE(big.facingLeft);

    EXPECT_TRUE(planLeap({4, 500}).facingLeft);  // within 4 points: the default facing
    EXPECT_FALSE(planLeap({4.5, 500}).facingLeft);

    auto swapped = cliptest::paramsWith(R"("jumpSmallPauseMinSeconds":0.6,"jumpSmallPauseMaxSeconds":0.2)");
    ScriptedRandom random({0.0});
    // The limits are swapped in the settings, and the random value 0 must still give the smaller
    // one, 0.2. The drop of 50 points is a step down, so this kind takes its pause from the same
    // two settings.
    EXPECT_DOUBLE_EQ(PetLeap::plan({0, 0}, {0, 50}, kBody, {}, kAny, false, *swapped, random).preJumpSeconds, 0.2);
}

TEST(PetLeap, RescaleLookForWindow) {
    MacMotionParamsStore params;
    auto small = planLeap({50, 835});
    const auto before = small;
    small.rescaleLookForWindow(params);
    // Only a leap with a look is rescaled, so a small leap must come back equal in all its fields.
    EXPECT_EQ(small, before);

    auto big = planLeap({50, 600});
    // Looks of 1 to 3 seconds map to 0.6 to 1.2, with 2 halfway at 0.9. A shorter look is held at
    // 0.6, and NaN must end there too instead of passing through as a duration.
    for (const auto& [look, expected] : std::vector<std::pair<double, double>>{
             {1.0, 0.6}, {3.0, 1.2}, {2.0, 0.9}, {0.2, 0.6}, {std::numeric_limits<double>::quiet_NaN(), 0.6}}) {
        // The rescale overwrites this value, so it is set anew for each row.
        big.preJumpSeconds = look;
        big.rescaleLookForWindow(params);
        EXPECT_DOUBLE_EQ(big.preJumpSeconds, expected) << look;
    }
}

TEST(PetLeap, BeginAirShapesTheArc) {
    MacMotionParamsStore params;
    auto down = planLeap({300, 1200});
    ASSERT_EQ(down.kind, LeapKind::down);
    // The ceiling of -1e9 lies far above anything on the screen, so it puts no limit on the arc.
    down.beginAir(300, 1200, kBody, -1e9, params);
    EXPECT_EQ(down.phase, PetLeap::Phase::air());
    EXPECT_DOUBLE_EQ(down.apexY, 1000);  // no rise for a plain drop
    // On a parabola that stands 50 above the middle of the straight line, a drop of 200 gives y =
    // 1000 + 200t - 200t(1 - t) = 1000 + 200t². It leaves level and never rises above the start,
    // and a taller arc would.
    EXPECT_DOUBLE_EQ(down.arcHeight, 200.0 / 4);
    // The time of a free fall over 200 points at 2600 points per second squared, about 0.39
    // seconds. That lies inside the limits for this kind, so the clamp leaves it as it is.
    const double fall = std::sqrt(2 * 200 / 2600.0);
    EXPECT_DOUBLE_EQ(down.airDuration, std::clamp(fall, 0.2, 0.75));

    // A ceiling at the higher end still leaves a rise of 0.04 bodies.
    auto up = planLeap({0, 900});
    up.beginAir(0, 900, kBody, 900, params);
    // The ceiling equals the target's height, which alone would leave no arc at all. The least
    // rise is 0.04 * 100 = 4 points, even though this goes past the ceiling.
    EXPECT_DOUBLE_EQ(up.apexY, 900 - 4);
    const auto [lo, hi] = PetLeap::airSeconds(LeapKind::smallUp, params);
    EXPECT_GE(up.airDuration, lo);
    EXPECT_LE(up.airDuration, hi);

    // The apex of the path is where beginAir put it.
    auto big = planLeap({-600, 800});
    big.beginAir(-600, 800, kBody, -1e9, params);
    EXPECT_TRUE(big.facingLeft);
    double highest = 1e9;
    // Takes the smallest y of 1001 poses. The nearest sample is at most 0.0005 from the true top,
    // which costs about a millionth of the arc height, well inside the tolerance.
    for (int i = 0; i <= 1000; ++i) highest = std::min(highest, big.arcPose(i / 1000.0, -600, 800).position.y);
    EXPECT_NEAR(highest, big.apexY, 1e-3);
    EXPECT_DOUBLE_EQ(big.airDuration, 0.58);  // the horizontal speed limit, capped at the big maximum
}

TEST(PetLeap, ArcPoseAndDescent) {
    MacMotionParamsStore params;
    auto leap = planLeap({200, 1100});
    // The two offsets act on opposite ends of the path: this one moves the start from x 0 to 10,
    // and the foot offset moves the end from 200 back to 180.
    leap.airStartXOffset = 10;
    leap.airFootOffsetX = 20;
    leap.beginAir(200, 1100, kBody, -1e9, params);
    const auto start = leap.arcPose(0, 200, 1100);
    EXPECT_EQ(start.position, (Point{10, 1000}));
    EXPECT_DOUBLE_EQ(start.tiltDegrees, -3.4);
    EXPECT_EQ(start.scaleX, 1);
    const auto mid = leap.arcPose(0.5, 200, 1100);
    EXPECT_DOUBLE_EQ(mid.scaleY, 1.045);
    // The width shrinks by 0.6 of what the height gains: 1 - 0.6 * 0.045 = 0.973. At both ends of
    // the arc the pose is unstretched or level again as the body passes the middle.
    EXPECT_DOUBLE_EQ(mid.scaleX, 1 - 0.6 * 0.045);
    EXPECT_NEAR(mid.tiltDegrees, 0, 1e-12);
    EXPECT_EQ(leap.arcPose(1, 200, 1100).position, (Point{180, 1100}));

    // The elapsed time is set by hand, because the descent is judged from the phase and its clock,
    // not from a drawn pose.
    leap.phase.elapsed = 0;
    EXPECT_FALSE(leap.isDescending(1100));  // a step down still rises first
    leap.phase.elapsed = leap.airDuration;
    EXPECT_TRUE(leap.isDescending(1100));
    leap.phase = PetLeap::Phase::land();
    // The query holds for the air phase alone. After landing it must be false, although the body
    // has just come down.
    EXPECT_FALSE(leap.isDescending(1100));
}

TEST(PetLeap, AirSecondsAndLandingEnvelope) {
    auto tiny = cliptest::paramsWith(R"("jumpStepDownAirMaxSeconds":0.01)");
    // The maximum of 0.01 lies below the usual minimum of 0.22 and pulls it down too, and both are
    // then raised to the floor of 0.05. For a big leap, swapped limits are put in order instead,
    // as the last check shows.
    EXPECT_EQ(PetLeap::airSeconds(LeapKind::stepDown, *tiny), (std::pair{0.05, 0.05}));
    MacMotionParamsStore params;
    EXPECT_EQ(PetLeap::airSeconds(LeapKind::stepDown, params), (std::pair{0.22, 0.4}));
    EXPECT_EQ(PetLeap::airSeconds(LeapKind::down, params), (std::pair{0.2, 0.75}));
    auto swapped = cliptest::paramsWith(R"("jumpBigAirMinSeconds":0.9,"jumpBigAirMaxSeconds":0.5)");
    EXPECT_EQ(PetLeap::airSeconds(LeapKind::bigUp, *swapped), (std::pair{0.5, 0.9}));

    // The envelope is 0 at both ends and peaks at 0.3. It passes one half midway on either side,
    // at 0.15 and at (0.3 + 1) / 2 = 0.65. Times outside 0 to 1 and NaN give 0, so a late frame
    // cannot leave the body squashed.
    const std::vector<std::pair<double, double>> cases = {
        {0.3, 1}, {0, 0}, {1, 0}, {-1, 0}, {2, 0}, {0.15, 0.5}, {0.65, 0.5}, {std::nan(""), 0}};
    for (const auto& [t, expected] : cases) EXPECT_NEAR(Kit::easeLanding(t), expected, 1e-12) << t;
}

// --- the kit ---

Kit::GuidedFullClip fullClip(std::string id, double endOffsetY, double rawDeltaX = 0) {
    Kit::GuidedFullClip c;
    c.clip = std::move(id);
    c.endOffsetY = endOffsetY;
    // The foot offset has factor 1 and a clip drawn facing right, so `rawDeltaX` counts as points
    // at scale 1 and is mirrored for a leap to the left.
    c.endOffsetX = Kit::EventFootOffset{rawDeltaX, 1, false};
    return c;
}

// What a plan returned, together with what it told its two callbacks.
struct PlanOutcome {
    std::optional<Kit::GuidedFullClip> clip;
    std::vector<std::string> logs;
    std::vector<Kit::V5TierAttempt> report;
    int reports = 0;
};

// Takes the request by value, so the callbacks set here go on a copy. They refer to the local
// `out` and end with that copy, and the caller's request can be used again for the next run.
PlanOutcome runPlan(const Kit& kit, Kit::PlanRequest request, MotionLibraryVersion library = MotionLibraryVersion::v5) {
    MacMotionParamsStore params;
    params.setDebugMotionLibraryOverride(library);
    PlanOutcome out;
    request.log = [&](std::string_view line) { out.logs.emplace_back(line); };
    request.report = [&](const std::vector<Kit::V5TierAttempt>& attempts) {
        out.report = attempts;
        ++out.reports;
    };
    out.clip = kit.plan(request, params);
    return out;
}

// A request for a small leap up, where `dy` is negative. At scale 1 the clip offsets are points as
// they stand, so -120 matches a clip that ends at -120.
Kit::PlanRequest up(double dy) {
    Kit::PlanRequest r;
    r.goesUp = true;
    r.kind = LeapKind::smallUp;
    r.dy = dy;
    r.bodyLength = kBody;
    r.scale = 1;
    return r;
}

// The procedural kit names no clips. The other tests copy it and add just the clips they need, so
// a clip slipping in here would change their results.
TEST(LeapKit, ProceduralKit) {
    const auto& kit = Kit::procedural();
    EXPECT_EQ(kit.takeoffUp, Kit::Takeoff(Kit::CrouchTakeoff{0.26}));
    EXPECT_EQ(kit.airDown, Kit::Air(Kit::KeepCurrentAir{}));
    EXPECT_EQ(kit.landingUp, Kit::Landing(Kit::SquashLanding{0.24}));
    EXPECT_EQ(kit.airUpOffsetX, (Kit::EventFootOffset{0, 1, false}));
    EXPECT_FALSE(kit.smallUp || kit.stepDown);
    EXPECT_TRUE(kit.v5UpVariants.empty() && kit.v5DownVariants.empty() && kit.smallUpVariants.empty());
}

TEST(LeapKit, V5UpSelectsAMatchingClip) {
    Kit kit = Kit::procedural();
    kit.v5UpVariants.emplace("jump.up.m", fullClip("jump.up.m", -120));
    const auto out = runPlan(kit, up(-120));
    ASSERT_TRUE(out.clip);
    EXPECT_EQ(out.clip->clip, "jump.up.m");
    ASSERT_EQ(out.report.size(), 1u);
    EXPECT_TRUE(out.report[0].selected);
    // The residual is the distance between target and clip end in body lengths, printed with three
    // decimals. The tests compare the whole text, so a change of wording or digits breaks them.
    EXPECT_EQ(out.report[0].reason, "ok:dy=0.000b");
    EXPECT_TRUE(out.logs.empty());

    // Without a scale the nominal heights count (jump.up.m reaches 1.2 bodies).
    auto noScale = up(-130);
    noScale.scale.reset();
    EXPECT_EQ(runPlan(kit, noScale).report.at(0).reason, "ok:dy=0.100b");
}

TEST(LeapKit, V5UpChecksTheEndPointInTwoDimensions) {
    Kit kit = Kit::procedural();
    // The clip ends 50 points to the side as well as 120 up. With a `dx` in the request the
    // residual is measured in both directions, and the reason starts with "2d" instead of "dy".
    kit.v5UpVariants.emplace("jump.up.m", fullClip("jump.up.m", -120, 50));
    auto r = up(-120);
    r.dx = 50;
    auto out = runPlan(kit, r);
    ASSERT_TRUE(out.clip);
    EXPECT_EQ(out.report.at(0).reason, "ok:2d=0.000b");

    r.dx = -50;  // facing left mirrors the clip's offset onto the target
    EXPECT_TRUE(runPlan(kit, r).clip);

    // The clip reaches 50 of 200 points, so 150 are left, or 1.5 bodies against a limit of 0.45.
    // The height matches and cannot make up for that.
    r.dx = 200;
    out = runPlan(kit, r);
    EXPECT_FALSE(out.clip);
    EXPECT_EQ(out.report.at(0).reason, "2d=1.500b>0.45b(dx=1.500b,dy=0.000b)");
}

TEST(LeapKit, V5UpMissesFallBackWithOneLogLine) {
    Kit kit = Kit::procedural();
    kit.v5UpVariants.emplace("jump.up.s", fullClip("jump.up.s", -80));
    kit.v5UpVariants.emplace("jump.up.m", fullClip("jump.up.m", -120));
    // Both clips miss the 2.00 bodies, "jump.up.m" by 0.80 and "jump.up.s" by 1.20. Both attempts
    // are reported, the nearer one first, but they share a single log line.
    auto out = runPlan(kit, up(-200));
    EXPECT_FALSE(out.clip);
    ASSERT_EQ(out.report.size(), 2u);
    ASSERT_EQ(out.logs.size(), 1u);
    EXPECT_EQ(out.logs[0],
              "jump: v5 residual too large -> fallback v4 procedural arc (target=2.00b "
              "tried=[jump.up.m(skip:dy=0.800b>0.45b),jump.up.s(skip:dy=1.200b>0.45b)])");

    // The small variants of measured height may rescue it.
    kit.smallUpVariants = {fullClip("j0a", -200), fullClip("j0m", -150), fullClip("j0h", -190)};
    auto rescue = up(-200);
    // The rescue must be allowed by the request. "j0h" is 0.1 bodies off and wins, although "j0a"
    // would match -200 exactly, so "j0a" does not take part here.
    rescue.allowsSmallVariants = true;
    out = runPlan(kit, rescue);
    ASSERT_TRUE(out.clip);
    EXPECT_EQ(out.clip->clip, "j0h");

    rescue.dy = -260;  // nearest is 0.7 bodies off: too far
    EXPECT_FALSE(runPlan(kit, rescue).clip);
}

TEST(LeapKit, V5DownTriesOnlyTheFirstCandidate) {
    Kit kit = Kit::procedural();
    kit.v5DownVariants.emplace("jump.down.s", fullClip("jump.down.s", 115));
    kit.v5DownVariants.emplace("jump.down.m", fullClip("jump.down.m", 160));
    Kit::PlanRequest r;
    r.kind = LeapKind::down;
    // A drop of 1.15 bodies leads to "jump.down.m", which is 0.45 off with 0.30 allowed.
    // "jump.down.s" would match exactly but is not tried, so the plan fails with one attempt in
    // the report.
    r.dy = 115;
    r.bodyLength = kBody;
    r.scale = 1;
    r.maxResidualBodies = 5;  // not used for drops
    auto out = runPlan(kit, r);
    EXPECT_FALSE(out.clip);
    ASSERT_EQ(out.report.size(), 1u);
    EXPECT_EQ(out.report[0].reason, "dy=0.450b>0.30b");
    ASSERT_EQ(out.logs.size(), 1u);
    EXPECT_EQ(out.logs[0], "jump: v5 residual too large -> fallback v4 procedural arc "
                           "(clip=jump.down.m target=1.15 clip=1.60 residual=0.45 bodies)");

    // At 0.90 bodies the short clip comes first, and its miss of 0.25 is within the limit for
    // drops.
    r.dy = 90;
    out = runPlan(kit, r);
    ASSERT_TRUE(out.clip);
    EXPECT_EQ(out.clip->clip, "jump.down.s");
    EXPECT_EQ(out.report.at(0).reason, "ok:dy=0.250b");
}

TEST(LeapKit, FirstLibraryPaths) {
    Kit kit = Kit::procedural();
    Kit::KindSet small;
    small.fullClip = fullClip("j0a", -100);
    kit.smallUp = small;
    Kit::KindSet step;
    step.fullClip = fullClip("j0b", 60);
    kit.stepDown = step;
    kit.v5UpVariants.emplace("jump.up.m", fullClip("jump.up.m", -120));

    // Below the minimum offset the second library is never used.
    EXPECT_FALSE(runPlan(kit, up(-30)).clip);
    // Library v4: the small-up clip, or the nearest small variant.
    EXPECT_EQ(runPlan(kit, up(-120), MotionLibraryVersion::v4).clip->clip, "j0a");
    kit.smallUpVariants = {fullClip("j0h", -190), fullClip("j0m", -150)};
    // The nearest variant is taken however far it is: "j0h" stays 2.1 bodies short of the target.
    // Unlike the v5 rescue, this path has no limit.
    EXPECT_EQ(runPlan(kit, up(-400), MotionLibraryVersion::v4).clip->clip, "j0h");
    auto bigKind = up(-120);
    bigKind.kind = LeapKind::bigUp;
    // The first library has whole clips for the small kinds only, so a big leap gets none.
    EXPECT_FALSE(runPlan(kit, bigKind, MotionLibraryVersion::v4).clip);
    auto noDy = up(0);
    // Without a height there is nothing to compare a clip with, so the plan takes the plain
    // small-up clip, even under v5 and with variants present.
    noDy.dy.reset();
    EXPECT_EQ(runPlan(kit, noDy).clip->clip, "j0a");

    Kit::PlanRequest down;
    down.kind = LeapKind::stepDown;
    // A drop of 20 points gets no whole clip at all, not even "j0b", while 50 points do.
    down.dy = 20;
    down.bodyLength = kBody;
    EXPECT_FALSE(runPlan(kit, down).clip);
    down.dy = 50;
    EXPECT_EQ(runPlan(kit, down, MotionLibraryVersion::v4).clip->clip, "j0b");
    down.kind = LeapKind::down;
    EXPECT_FALSE(runPlan(kit, down, MotionLibraryVersion::v4).clip);
}

TEST(LeapKit, OffsetsAndPairs) {
    // The result is raw offset * factor * scale, with the sign flipped when the facing differs
    // from the one the clip was drawn in. So 10 * 2 * 1.5 = 30 turns into -30 to the left, and a
    // left-facing clip with -10 gives 15 to the right.
    const std::vector<std::tuple<Kit::EventFootOffset, bool, double>> cases = {
        {{0, 2, false}, true, 0}, {{10, 2, false}, false, 30}, {{10, 2, false}, true, -30},
        {{10, 2, true}, true, 30}, {{-10, 1, true}, false, 15}};
    for (const auto& [offset, facingLeft, expected] : cases)
        EXPECT_DOUBLE_EQ(offset.mirroredOffset(facingLeft, 1.5), expected);

    Kit kit = Kit::procedural();
    // Values on the kit itself serve a direction as a whole. They hold until a set for one kind is
    // present, and that set then applies to its kind alone.
    kit.airUpBelowAnchor = 1;
    kit.airDownBelowAnchor = 2;
    EXPECT_EQ(kit.airBelowAnchorPair(true, LeapKind::smallUp), 1);
    Kit::KindSet small;
    small.airBelowAnchor = 3;
    small.airOffsetX = {7, 1, false};
    kit.smallUp = small;
    EXPECT_EQ(kit.airBelowAnchorPair(true, LeapKind::smallUp), 3);
    EXPECT_EQ(kit.airBelowAnchorPair(true, LeapKind::bigUp), 1);
    EXPECT_EQ(kit.airBelowAnchorPair(false, LeapKind::stepDown), 2);
    EXPECT_EQ(kit.airOffsetPair(true, LeapKind::smallUp).rawDeltaX, 7);
    // The direction is looked at before the kind: going down, the small-up set with its 7 is not
    // used, even if the kind says small up.
    EXPECT_EQ(kit.airOffsetPair(false, LeapKind::smallUp).rawDeltaX, 0);
}

TEST(LeapKit, ForSkinAdaptsSquashLandings) {
    Kit kit = Kit::procedural();
    // A landing with a clip of its own. Skins adapt squash landings only, so this one must come
    // through unchanged in both directions of the test below.
    kit.landingDown = Kit::ClipLanding{"j3", 4, std::nullopt, 1};
    PetMotionProfile cat("builtin.77art");
    cat.landing = PetLandingStyle::noBounce();
    // For this profile id the kit is returned as it is, although the style asks for no bounce. The
    // same style changes the kit of the next profile.
    EXPECT_EQ(kit.forSkin(cat), kit);

    PetMotionProfile plush("builtin.11");
    plush.landing = PetLandingStyle::noBounce();
    const auto adapted = kit.forSkin(plush);
    // Without bounce the squash becomes a sink that keeps its 0.24 seconds. A squash style instead
    // replaces the duration, here with 0.3.
    EXPECT_EQ(adapted.landingUp, Kit::Landing(Kit::SinkLanding{1.5, 0.24}));
    EXPECT_EQ(adapted.landingDown, kit.landingDown);

    plush.landing = PetLandingStyle::squash(0.3);
    EXPECT_EQ(kit.forSkin(plush).landingUp, Kit::Landing(Kit::SquashLanding{0.3}));
}

// Frames of a jump clip and the random value that sets the crouch length. `pushoff` is empty for a
// clip that does not mark one.
struct AnticipationCase {
    const char* name;
    std::int64_t startFrame;
    std::int64_t liftoff;
    std::optional<std::int64_t> pushoff;
    double unit;
    std::int64_t expected;
};

class LeapKitAnticipation : public testing::TestWithParam<AnticipationCase> {};

// The start is liftoff minus crouch, held between the start frame and the latest allowed frame.
// With liftoff 40, the long crouch gives 40 - 24 = 16. The short one gives 31 and is capped at 28,
// 12 frames before liftoff, or at an earlier push-off such as 20. A start frame of 30 beats the
// cap, and a negative result becomes 0.
TEST_P(LeapKitAnticipation, StaysBetweenStartAndLiftoffLead) {
    const auto& c = GetParam();
    Kit::GuidedFullClip clip;
    clip.startFrame = c.startFrame;
    clip.liftoffFrame = c.liftoff;
    clip.pushoffStartFrame = c.pushoff;
    MacMotionParamsStore params;
    ScriptedRandom random({c.unit});
    // The 30 is the frame rate that turns crouch seconds into frames. For the row with the
    // extremes of the type, the subtraction must not wrap round, and the answer is 0.
    EXPECT_EQ(clip.anticipationStartFrame(30, params, random), c.expected);
}

// Crouches of 9 (u 0) to 24 (u 1) frames at 30 fps.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeapKitAnticipation,
    testing::Values(AnticipationCase{"longCrouch", 5, 40, {}, 1, 16},
                    AnticipationCase{"cappedAtLead", 5, 40, {}, 0, 28},
                    AnticipationCase{"pushoffEarlier", 5, 40, 20, 0, 20},
                    AnticipationCase{"negativeStart", -5, 10, {}, 1, 0},
                    AnticipationCase{"startAfterLead", 30, 40, {}, 0, 30},
                    AnticipationCase{"extremes", INT64_MIN, INT64_MIN, INT64_MAX, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
