// Which gait a walk uses, how long walking takes, and how whole gait cycles and a stride
// stretch cover the travel to a target.
#include <cmath>
#include <limits>

#include "world/locomotion/GroundFixture.hpp"
#include "characters/PetMotionSlot.hpp"
#include "clips/Diz77WalkGait.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/GroundWalkPlan.hpp"
#include "world/locomotion/Walks.hpp"

namespace nappaw::test {
namespace {

// ---- trot or walk ----

struct TrotCase {
    // The name becomes the test's suffix through the lambda in the suite, so it must be unique in
    // its table and hold just letters, digits and underscores.
    const char* name;
    bool runAsked;
    // Given in body lengths and multiplied by the body before the call, so 3.5 with a body of 104
    // asks about 364 points.
    double distanceBodies;
    double body;
    bool trots;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the case as raw bytes.
void PrintTo(const TrotCase& c, std::ostream* os) { *os << c.name; }

class GaitByDistance : public ::testing::TestWithParam<TrotCase> {};

// The limit is inclusive: 3.5 bodies trots and 3.4 walks, while a requested run lowers it to 2.5.
// A body of 0 also makes the distance 0, and the answer must then be false instead of letting 0
// count as having reached a limit of 0.
TEST_P(GaitByDistance, TrotsOnlyFromItsDistance) {
    const TrotCase& c = GetParam();
    EXPECT_EQ(GroundWalkPlan::wantsTrot(c.runAsked, c.distanceBodies * c.body, c.body), c.trots);
}

INSTANTIATE_TEST_SUITE_P(Table, GaitByDistance,
                         ::testing::Values(TrotCase{"walkJustShort", false, 3.4, 104, false},
                                           TrotCase{"trotAtThreeAndAHalf", false, 3.5, 104, true},
                                           TrotCase{"runAskedTrotsAtTwoAndAHalf", true, 2.5, 104, true},
                                           TrotCase{"runAskedWalksBelow", true, 2.4, 104, false},
                                           TrotCase{"noBodyNeverTrots", false, 100, 0, false},
                                           TrotCase{"noBodyEvenWhenRunAsked", true, 100, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the gait clip a catalog gives ----

struct GaitClipCase {
    const char* name;
    MotionLibraryVersion library;
    std::vector<std::pair<const char*, bool>> walkClips;  // id, is a v5 clip
    // Slots are how the v4 rows name their walks; the v5 rows leave this empty, so their gaits are
    // found by clip id alone.
    std::map<PetMotionSlot, std::string> slots;
    bool runAsked;
    double distanceBodies;
    const char* expected;  // "" for none
};
void PrintTo(const GaitClipCase& c, std::ostream* os) { *os << c.name; }

// GroundTest already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class GaitClipChoice : public GroundTest, public ::testing::WithParamInterface<GaitClipCase> {};

TEST_P(GaitClipChoice, FollowsTheLibraryTheDistanceAndWhatTheCatalogHas) {
    const GaitClipCase& c = GetParam();
    // Clips and slots go into the manifest before build(), and the library override is set after
    // it, just before the question is asked.
    for (const auto& [id, v5] : c.walkClips) addWalkClip(id, v5);
    for (const auto& [slot, id] : c.slots) manifest.slotMap[slot] = id;
    build();
    params->setDebugMotionLibraryOverride(c.library);
    const double body = w().petSize();
    // Passing the world's own pet size as the body keeps the case distances in body lengths,
    // whatever size the fixture gives the pet.
    const auto gait =
        w().walksFamily().locomotionGaitClip(*w().clipStage().catalog(), c.runAsked, c.distanceBodies * body, body);
    // No gait is compared as an empty id, which lets the table express that case as a plain
    // string.
    EXPECT_EQ(gait ? gait->clipID : std::string(), std::string(c.expected));
}

const std::vector<std::pair<const char*, bool>> kV5Walks = {{"loco.walkR", true}, {"loco.trotR", true}};

// For a v5 trot the order of choice is trot, then run, then walk: at 5 bodies, a catalog without a
// trot gives "run", and one without either gives "loco.walkR". Under v4 the legacy slot comes
// before the loop slot, and "loco.walkR" is passed over even though the catalog holds it.
INSTANTIATE_TEST_SUITE_P(
    Table, GaitClipChoice,
    ::testing::Values(
        GaitClipCase{"v5Walk", MotionLibraryVersion::v5, kV5Walks, {}, false, 3.4, "loco.walkR"},
        GaitClipCase{"v5Trot", MotionLibraryVersion::v5, kV5Walks, {}, false, 3.5, "loco.trotR"},
        GaitClipCase{"v5ChaseTrotsSooner", MotionLibraryVersion::v5, kV5Walks, {}, true, 2.5, "loco.trotR"},
        GaitClipCase{"missingTrotFallsBackToRun",
                     MotionLibraryVersion::v5,
                     {{"loco.walkR", true}, {"run", false}},
                     {},
                     false,
                     5,
                     "run"},
        GaitClipCase{"noTrotNoRunWalks", MotionLibraryVersion::v5, {{"loco.walkR", true}}, {}, false, 5, "loco.walkR"},
        GaitClipCase{"v4NeverLooksUpTheNewWalk",
                     MotionLibraryVersion::v4,
                     {{"loco.walkR", true}, {"walk", false}, {"w1", false}},
                     {{PetMotionSlot::walkLegacy, "walk"}, {PetMotionSlot::walkLoop, "w1"}},
                     false,
                     1,
                     "walk"},
        GaitClipCase{"v4WithoutLegacyTakesTheLoopWalk",
                     MotionLibraryVersion::v4,
                     {{"loco.walkR", true}, {"w1", false}},
                     {{PetMotionSlot::walkLoop, "w1"}},
                     false,
                     1,
                     "w1"},
        GaitClipCase{"noWalkClipNoGait", MotionLibraryVersion::v4, {}, {}, false, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- walk times ----

class WalkTimes : public GroundTest {
protected:
    // A gait of 100 pt/s: 100 clip pixels per 60-frame loop at rate 1, one point per pixel.
    void buildWithGait(double scale = 1) {
        // addWalkClip hands back the stored clip, so the scale is written into the manifest entry
        // and must be set before build(). The loop runs from frame 10 to 70, which gives the 60
        // frames.
        addWalkClip("loco.walkR", true, 71, 10, 70, 100).scale = scale;
        unitGeometry();
        build();
    }
};

TEST_F(WalkTimes, AHundredPointsASecondWalksTwoHundredFiftyInTwoAndAHalfSeconds) {
    buildWithGait();
    ASSERT_TRUE(w().walksFamily().walkSeconds(250));
    EXPECT_DOUBLE_EQ(*w().walksFamily().walkSeconds(250), 2.5);
    // The gap between the two positions is judged by its walking time: 800 points take 8 seconds
    // and pass, 900 points take 9 seconds and do not.
    EXPECT_TRUE(w().walksFamily().isWalkableDistance(100, 900));
    EXPECT_FALSE(w().walksFamily().isWalkableDistance(0, 900));
}

TEST_F(WalkTimes, ASlowGaitCountsAsOnePointASecond) {
    // The speed is raised to 1 pt/s before dividing, so 6 points take 6 seconds and not 12. The
    // walkable limit uses the same raised speed, which is why 8 points pass and 9 fail.
    buildWithGait(0.005);  // 0.5 pt/s
    EXPECT_DOUBLE_EQ(*w().walksFamily().walkSeconds(6), 6);
    EXPECT_TRUE(w().walksFamily().isWalkableDistance(0, 8));
    EXPECT_FALSE(w().walksFamily().isWalkableDistance(0, 9));
}

TEST_F(WalkTimes, WithoutClipsThereIsNoWalkTimeAndEveryDistanceIsWalkable) {
    buildWithGait();
    // With reduced motion no clip plays, so there is no speed to compute from. A missing time has
    // to count as walkable, or such a pet could not be sent anywhere.
    reduceMotion.set(true);
    EXPECT_FALSE(w().walksFamily().walkSeconds(250));
    EXPECT_TRUE(w().walksFamily().isWalkableDistance(0, 5000));
}

TEST_F(WalkTimes, TheGaitIsCachedPerLibrary) {
    addWalkClip("loco.walkR", true);
    addWalkClip("walk", false);
    manifest.slotMap[PetMotionSlot::walkLegacy] = "walk";
    build();
    // This first call fills the cache under the current library. The override that follows must
    // lead to a fresh lookup; a cache shared by both libraries would still answer "loco.walkR".
    ASSERT_TRUE(w().walksFamily().currentWalkGait());
    EXPECT_EQ(w().walksFamily().currentWalkGait()->clipID, "loco.walkR");
    params->setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    EXPECT_EQ(w().walksFamily().currentWalkGait()->clipID, "walk");
}

TEST_F(WalkTimes, TheFloorLineOfALowCanvasStaysAt120) {
    build();
    // The canvas is lower than the 120-point line, so the expected value starts from 120 and not
    // from the height of 100. The pet's centre then sits 0.44 of its size above that line.
    w().setCanvasSize({800, 100});
    EXPECT_DOUBLE_EQ(w().floorY(), 120 - 0.44 * w().petSize());
}

TEST_F(WalkTimes, TheWalkingPartEndsByCyclesOrByPosition) {
    build();
    PlaygroundGroundWalk walk;
    EXPECT_FALSE(w().walksFamily().walkReachedEnd(walk, 99));  // no target: never by itself
    walk.walkEndX = 100;
    // A positive cycle count takes over from position: the pet stands at 900, far from the end at
    // 100, yet the third completed loop ends the walk.
    walk.cycles = 3;
    w().setPetPos({900, 500});
    EXPECT_FALSE(w().walksFamily().walkReachedEnd(walk, 2));
    EXPECT_TRUE(w().walksFamily().walkReachedEnd(walk, 3));  // wherever the pet is
    // Zero cycles switches to the position test, where the loop count no longer matters. Going
    // left ends at x <= 100, so 101 after 50 loops still runs on; going right, 99 has not arrived.
    walk.cycles = 0;
    walk.leftward = true;
    w().setPetPos({101, 500});
    EXPECT_FALSE(w().walksFamily().walkReachedEnd(walk, 50));
    w().setPetPos({100, 500});
    EXPECT_TRUE(w().walksFamily().walkReachedEnd(walk, 0));
    walk.leftward = false;
    w().setPetPos({99, 500});
    EXPECT_FALSE(w().walksFamily().walkReachedEnd(walk, 0));
}

// ---- cycles and stride ----

struct CycleCase {
    const char* name;
    bool v5;
    double cyclePx;
    double scale;
    // The ground covered by one loop is cyclePx times scale times travelGain, at one point per
    // clip pixel, so a bad value in one factor spoils the whole product.
    double travelGain;
    // An intro counts toward the travel: 350 points are 50 of intro plus three loops of 100, which
    // leaves the stride at 1.
    double introPx;
    std::int64_t loopFrames;  // one loop at rate 1: loopFrames / 60 s
    // Lower limits for v5, with a body of 100: the smaller of 0.3 body and half a cycle. Travel 29
    // with a cycle of 100 is refused, while 20 with a cycle of 40 is accepted. Ending in a sit
    // raises the first limit to 35.
    double travel;
    double originX;
    bool leftward;
    bool sitsAtEnd;
    // Rates below 0.5 are estimated as 0.5. At 0.2, six loops of one second count as 12 seconds,
    // not 30, so the count is divided by 1.2 to give 5 and the stride becomes 600 / 500 = 1.2.
    float rateMultiplier;
    std::optional<GroundWalkPlan> expected;
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class WalkCycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(WalkCycles, CoverTheTravelWithWholeCyclesAndABoundedStride) {
    const CycleCase& c = GetParam();
    Diz77WalkGait gait;
    gait.clipID = "gait";
    gait.isV5 = c.v5;
    gait.cyclePx = c.cyclePx;
    gait.scale = c.scale;
    gait.travelGain = c.travelGain;
    gait.introPx = c.introPx;
    gait.loopStart = 10;
    gait.loopEnd = 10 + c.loopFrames;
    // A v5 gait plays from frame 0 into its loop, whereas an older one starts at the loop itself.
    gait.introStart = c.v5 ? 0 : gait.loopStart;
    gait.segments = {{gait.loopStart, gait.loopEnd, 1.0f}};
    const auto plan = GroundWalkPlan::make(gait, {.travel = c.travel,
                                                  .originX = c.originX,
                                                  .leftward = c.leftward,
                                                  .sitsAtEnd = c.sitsAtEnd,
                                                  .body = 100,
                                                  .pointsPerClipPixel = 1,
                                                  .rateMultiplier = c.rateMultiplier});
    // Presence is compared first, so the reads below run just when both plans exist.
    ASSERT_EQ(plan.has_value(), c.expected.has_value());
    if (!plan) return;
    EXPECT_EQ(plan->cycles, c.expected->cycles);
    EXPECT_NEAR(plan->stride, c.expected->stride, 1e-9);
    EXPECT_NEAR(plan->walkEndX, c.expected->walkEndX, 1e-9);
}

// Comparisons with NaN are false, so a guard written as "cycle <= 0" alone would let this value
// through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, WalkCycles,
    ::testing::Values(
        // v5 walks end by position, exactly at the travel.
        CycleCase{"v5Right", true, 100, 1, 1, 0, 60, 300, 0, false, false, 1, GroundWalkPlan{300, 0, 1}},
        CycleCase{"v5Left", true, 100, 1, 1, 0, 60, 300, 500, true, false, 1, GroundWalkPlan{200, 0, 1}},
        CycleCase{"v5ShorterThanThreeTenthsOfABody", true, 100, 1, 1, 0, 60, 29, 0, false, false, 1, std::nullopt},
        CycleCase{"v5HalfACycleIsEnough", true, 40, 1, 1, 0, 60, 20, 0, false, false, 1, GroundWalkPlan{20, 0, 1}},
        CycleCase{"v5SitDownNeedsMore", true, 100, 1, 1, 0, 60, 34, 0, false, true, 1, std::nullopt},
        CycleCase{"v5SitDownAtItsMinimum", true, 100, 1, 1, 0, 60, 35, 0, false, true, 1, GroundWalkPlan{35, 0, 1}},
        // Older walks count cycles.
        CycleCase{"olderBelowHalfACycle", false, 100, 1, 1, 0, 60, 49, 0, false, false, 1, std::nullopt},
        CycleCase{"olderWholeCycles", false, 100, 1, 1, 0, 60, 300, 0, false, false, 1, GroundWalkPlan{300, 3, 1}},
        CycleCase{"olderHalfCycleRoundsUp", false, 100, 1, 1, 0, 60, 350, 0, false, false, 1,
                  GroundWalkPlan{350, 4, 0.875}},
        CycleCase{"olderStrideNeverBelowItsFloor", false, 100, 1, 1, 0, 60, 250, 0, false, false, 1,
                  GroundWalkPlan{255, 3, 0.85}},
        CycleCase{"olderIntroCounts", false, 100, 1, 1, 50, 60, 350, 0, false, false, 1, GroundWalkPlan{350, 3, 1}},
        CycleCase{"olderLeftward", false, 100, 1, 1, 0, 60, 300, 1000, true, false, 1, GroundWalkPlan{700, 3, 1}},
        CycleCase{"twentyFiveSecondsHalveTheCycles", false, 100, 1, 1, 0, 60, 2500, 0, false, false, 1,
                  GroundWalkPlan{2500, 13, 2500.0 / 1300}},
        CycleCase{"twelveSecondsDivideByOnePointTwo", false, 100, 1, 1, 0, 60, 1200, 0, false, false, 1,
                  GroundWalkPlan{1200, 10, 1.2}},
        CycleCase{"slowRatesEstimateAtHalfSpeed", false, 100, 1, 1, 0, 60, 600, 0, false, false, 0.2f,
                  GroundWalkPlan{600, 5, 1.2}},
        CycleCase{"strideNeverAboveItsCeiling", false, 100, 1, 1, 0, 600, 249, 0, false, false, 1,
                  GroundWalkPlan{230, 1, 2.3}},
        // A gait that covers no ground divides nothing: the walk is refused.
        CycleCase{"zeroCycle", false, 100, 0, 1, 0, 60, 300, 0, false, false, 1, std::nullopt},
        CycleCase{"negativeCycle", false, 100, 1, -1, 0, 60, 300, 0, false, false, 1, std::nullopt},
        CycleCase{"cycleNotANumber", false, 100, 1, kNaN, 0, 60, 300, 0, false, false, 1, std::nullopt},
        CycleCase{"infiniteCycle", false, 100, kInf, 1, 0, 60, 300, 0, false, false, 1, std::nullopt},
        CycleCase{"v5ZeroCycle", true, 100, 0, 1, 0, 60, 300, 0, false, false, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
