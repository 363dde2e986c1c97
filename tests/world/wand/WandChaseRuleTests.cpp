// The wand chase's rules as tables: when the pointer is a wand (the ten rules, and the
// screen slack through the real wand monitor), the wand art, the geometry of each surface,
// the perch scores and choice, and where a pet leaving its perch lands.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/FakeWandInputSource.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "world/wand/PlaygroundWandChase.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldFixture.hpp"
#include "world/wand/WandChase.hpp"
#include "world/commands/Commands.hpp"
#include "world/props/Props.hpp"
#include "world/gaze/Gaze.hpp"

using namespace nappaw;
using namespace nappaw::test;

namespace {

constexpr double kRuleBody = 104;  // "petSizePt" of the cat

// ---- the ten rules ----

struct WandRuleCase {
    const char* name;
    WandActivityFacts facts;
    bool active;
};

// The baseline for most rows. On its own it makes the wand active, as the first row proves, so a
// row that expects false is decided by the facts it changes and not by a missing modifier.
WandActivityFacts heldOnOneScreen() {
    WandActivityFacts f;
    f.modifierHeld = true;
    return f;
}

// Takes the facts by value, so a row edits its own copy. The change is a plain function pointer,
// which means the lambdas passed here must capture nothing; their generic parameter is resolved to
// WandActivityFacts in the conversion.
WandActivityFacts with(WandActivityFacts f, void (*change)(WandActivityFacts&)) {
    change(f);
    return f;
}

class WandRuleTable : public ::testing::TestWithParam<WandRuleCase> {};

// Checks the answer only, not which rule gave it. Precedence is therefore tested by rows that set
// two conflicting facts, such as hidden together with a running manual wand, where the earlier
// rule has to win.
TEST_P(WandRuleTable, DecidesByTheFirstRuleThatApplies) {
    EXPECT_EQ(decideWandActive(GetParam().facts), GetParam().active);
}

// The name function turns the row's name into the test's suffix, so names must be unique and made
// of letters, digits and underscores, as GoogleTest requires. Rows built from {} start without the
// modifier, which is how the manual wand is shown to work without it.
INSTANTIATE_TEST_SUITE_P(
    Rules, WandRuleTable,
    ::testing::Values(
        WandRuleCase{"HeldOnTheOnlyScreen", heldOnOneScreen(), true},
        // 1-3: away, hidden, asleep or locked beat even a manual wand.
        WandRuleCase{"PetAwayBeatsManualWand",
                     with(heldOnOneScreen(), [](auto& f) { f.petOnThisComputer = false; f.manualWandRunning = true; }),
                     false},
        WandRuleCase{"HiddenBeatsManualWand",
                     with(heldOnOneScreen(), [](auto& f) { f.playgroundHidden = true; f.manualWandRunning = true; }),
                     false},
        WandRuleCase{"ScreenAsleepOrLockedBeatsManualWand",
                     with(heldOnOneScreen(), [](auto& f) { f.screenAsleepOrLocked = true; f.manualWandRunning = true; }),
                     false},
        // 4, 5: arrivals, departures, the stretch preparation and the scruff.
        WandRuleCase{"TransitBeatsManualWand",
                     with(heldOnOneScreen(), [](auto& f) { f.payloadOrStretchPrep = true; f.manualWandRunning = true; }),
                     false},
        WandRuleCase{"ScruffBeatsManualWand",
                     with(heldOnOneScreen(), [](auto& f) { f.scruffHeld = true; f.manualWandRunning = true; }), false},
        // 6: the manual wand needs no modifier and no pointer on the screen.
        WandRuleCase{"ManualWandWithoutModifierOnTheOtherScreen",
                     with({}, [](auto& f) { f.manualWandRunning = true; f.screenCount = 2; }), true},
        // 7: no modifier, no wand, even in a chase.
        WandRuleCase{"NoModifierEndsEvenAChase", with({}, [](auto& f) { f.chasing = true; }), false},
        // 8: a chase goes on with the pointer on the other screen.
        WandRuleCase{"ChaseKeepsTheWandOffScreen",
                     with(heldOnOneScreen(), [](auto& f) { f.chasing = true; f.screenCount = 2; }), true},
        // 9, 10: with two screens the pointer must be on the pet's.
        WandRuleCase{"TwoScreensPointerOnPetScreen",
                     with(heldOnOneScreen(), [](auto& f) { f.screenCount = 2; f.pointerOnPetScreen = true; }), true},
        WandRuleCase{"TwoScreensPointerElsewhere", with(heldOnOneScreen(), [](auto& f) { f.screenCount = 2; }),
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen slack and the chase's hold on the wand, through the world and the real monitor.
class WandScreenRule : public WorldTest {
protected:
    // The real monitor is handed over before build(), so the world is made with it. The screen
    // count is raised to two at the end because with a single screen the pointer counts anywhere,
    // and the slack could not be seen.
    void SetUp() override {
        wandInput = &monitor;
        build();
        w().start();
        loop.advance(0.1);
        w().setScreenCount(2);
    }
    // Moves the pointer before pressing the modifier, so the hold begins with the pointer already
    // in place. The 0.4 s of virtual time is there for the monitor to report the modifier as held;
    // the tests check that separately.
    void holdModifierAt(Point p) {
        source.moveTo(p);
        source.setModifiers(modifierFlag(WandModifierKey::option));
        loop.advance(0.4);
    }
    // Declared before the monitor, which takes its address: members are built in declaration order
    // and destroyed in reverse, so the source outlives its user.
    FakeWandInputSource source{loop};
    WandInputMonitor monitor{loop, &source, &defaults};
};

// Together with the next test this brackets the slack beyond the right edge: 3 pt out still counts
// as on the pet's screen, 5 pt out does not.
TEST_F(WandScreenRule, APointerThreePointsOffThePetScreenStillWakesTheWand) {
    const Rect full = w().screenFullFrame();
    holdModifierAt({full.maxX() + 3, 400});
    EXPECT_TRUE(monitor.isModifierHeld().value());
    EXPECT_TRUE(w().isWandActive());
}

TEST_F(WandScreenRule, FivePointsOffItDoesNotUntilAChaseRuns) {
    const Rect full = w().screenFullFrame();
    holdModifierAt({full.maxX() + 5, 400});
    // An ASSERT, because without a held modifier the wand would be inactive for another reason and
    // the next check would pass without testing the pointer's position.
    ASSERT_TRUE(monitor.isModifierHeld().value());
    EXPECT_FALSE(w().isWandActive());
    // Rules out a running chase, which would keep the wand active wherever the pointer is.
    EXPECT_NE(w().activity().value().kind, PlaygroundActivity::Kind::wandChasing);
    // In a chase the pointer may wander to the other screen.
    w().setActivity(PlaygroundActivity::Kind::wandChasing);
    EXPECT_TRUE(w().isWandActive());
    // The chase is ended again here, so the last check rests on the screen count alone. The
    // pointer is still 5 pt outside the frame.
    w().setScreenCount(1);
    w().setActivity(PlaygroundActivity::Kind::perchedTop);
    EXPECT_TRUE(w().isWandActive());  // one screen: anywhere counts
}

// ---- wand art ----

struct WandArtCase {
    const char* name;
    const char* selected;
    // Empty stands for a stage that is not known, which the table expects to be treated like an
    // unclaimed lily.
    std::optional<std::int64_t> stage;
    const char* styleID;
};

class WandArtTable : public ::testing::TestWithParam<WandArtCase> {};

// Only the two cat grass ids depend on the stage: below 4, or with no stage, they become "wand3";
// from 4 up they come back exactly as given, long or short. Other ids pass through whatever the
// stage is, as "wand5" does with none.
TEST_P(WandArtTable, DrawsTheCatGrassOnlyOnceTheLilyIsClaimed) {
    EXPECT_EQ(wandToyStyleID(GetParam().selected, GetParam().stage), GetParam().styleID);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WandArtTable,
    ::testing::Values(WandArtCase{"FurnitureIdAtStage3", "furn.mac.catgrass", 3, "wand3"},
                      WandArtCase{"FurnitureIdAtStage4", "furn.mac.catgrass", 4, "furn.mac.catgrass"},
                      WandArtCase{"ShortIdAtStage4", "catgrass", 4, "catgrass"},
                      WandArtCase{"MissingStage", "catgrass", std::nullopt, "wand3"},
                      WandArtCase{"StageBeyondTheRangeCountsAsClaimed", "catgrass", 9, "catgrass"},
                      WandArtCase{"NegativeStage", "catgrass", -2, "wand3"},
                      WandArtCase{"DefaultIdAsItIs", "default.wand1", 0, "default.wand1"},
                      WandArtCase{"OtherWand", "wand5", std::nullopt, "wand5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The image name is derived from the id, so "furn.mac.catgrass" gets "furn.mac.catgrass.png". The
// image loading test below compares against that exact string.
MacWandStyle wandStyle(const std::string& id) {
    MacWandStyle s;
    s.style.id = id;
    s.style.assetName = id + ".png";
    return s;
}

TEST(WandArtChoice, FallsBackToWand3ThenToTheFirstStyle) {
    const std::vector<MacWandStyle> styles{wandStyle("wand1"), wandStyle("wand3"), wandStyle("catgrass")};
    EXPECT_EQ(pickWandStyle(styles, "catgrass")->style.id, "catgrass");
    // "wand3" is second in the list, so this result shows that it is looked up by id and not taken
    // because of its place.
    EXPECT_EQ(pickWandStyle(styles, "nope")->style.id, "wand3");
    EXPECT_EQ(pickWandStyle({wandStyle("wand1"), wandStyle("wand2")}, "nope")->style.id, "wand1");
    // With no styles there is nothing to fall back to, and the result is empty. Callers have to
    // check it before using it.
    EXPECT_FALSE(pickWandStyle({}, "wand3"));
}

class WandArtOnTheWorld : public WorldTest {};

TEST_F(WandArtOnTheWorld, ACatGrassAtStage4DrawsWhenItsImageLoadsElseNothing) {
    build();
    // Asked before any catalog is installed: the answer is empty, not a crash or a default style.
    EXPECT_FALSE(w().wandChaseFamily().wandToyAssets());  // no catalog yet
    w().wandChaseFamily().wandStyleCatalog = [] {
        return std::vector<MacWandStyle>{wandStyle("wand3"), wandStyle("furn.mac.catgrass")};
    };
    // Captured by reference in the callback below, so flipping it later changes the next answer
    // without installing the callback again.
    bool catGrassLoads = true;
    w().wandChaseFamily().wandStyleImageLoads = [&](std::string_view asset) {
        return asset != "furn.mac.catgrass.png" || catGrassLoads;
    };
    MacPropSelection selection = w().props().value();
    selection.wandID = "furn.mac.catgrass";
    w().setProps(selection);
    // The stage is read from the defaults when the assets are asked for: going from 3 to 4 changes
    // the drawn style with no other call in between.
    defaults.setInteger(std::string(kLilyStageKey), 3);
    EXPECT_EQ(w().wandChaseFamily().wandToyAssets()->style.id, "wand3");
    defaults.setInteger(std::string(kLilyStageKey), 4);
    EXPECT_EQ(w().wandChaseFamily().wandToyAssets()->style.id, "furn.mac.catgrass");
    // A style whose image does not load draws no wand at all.
    catGrassLoads = false;
    // "wand3" is in the catalog and its image would load, yet it is not used as a substitute. The
    // fallback applies to the choice of style, not to a failed image.
    EXPECT_FALSE(w().wandChaseFamily().wandToyAssets());
}

// ---- surface geometry ----

struct SurfaceCase {
    const char* name;
    PlaygroundWandSurface surface;
    Size canvas;
    // Filled by position in the rows: standY, lineY, minX, maxX, canWalk. The stand line is the
    // pet's centre height, 0.44 S above the surface line, so the floor at 846 gives 846 − 45.76 =
    // 800.24.
    WandSurfaceFrame expected;
};

// The offset is measured from the window's left edge, not from the canvas: a window at x = 300
// with offset 40 puts the pet at 340.
WindowPerchAnchor anchorAt(Rect r, double offset = 0, std::uint32_t id = 7) {
    WindowPerchAnchor a;
    a.windowID = id;
    a.windowRect = r;
    a.anchorOffsetX = offset;
    return a;
}

class SurfaceTable : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(SurfaceTable, GivesTheStandLineAndRange) {
    // The tree rows take their point from homeSpot and midPerch below, with one x for both ends of
    // the range. On the tiny canvas the right limit, 80 − 49.92 = 30.08, falls below the left one
    // and is raised to 49.92, so the range stays ordered. The narrow window at the edge would put
    // the pet at −80 + 10 = −70; it is held at 0.46 S = 47.84 inside the canvas instead.
    const auto& c = GetParam();
    const WandGeometryInputs in{.canvas = c.canvas, .body = kRuleBody, .homeSpot = {1258, 583}, .midPerch = {1230, 680}};
    const WandSurfaceFrame f = wandSurfaceFrame(c.surface, in);
    // A tolerance is needed because the expected values are decimal literals while the code
    // reaches them through products such as 0.44 × 104.
    EXPECT_NEAR(f.standY, c.expected.standY, 1e-9);
    EXPECT_NEAR(f.lineY, c.expected.lineY, 1e-9);
    EXPECT_NEAR(f.minX, c.expected.minX, 1e-9);
    EXPECT_NEAR(f.maxX, c.expected.maxX, 1e-9);
    EXPECT_EQ(f.canWalk, c.expected.canWalk);
}

// edge = 0.48 S = 49.92; 0.44 S = 45.76.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceTable,
    ::testing::Values(
        SurfaceCase{"Floor", PlaygroundWandSurface::floor(), {1440, 860}, {800.24, 846, 49.92, 1390.08, true}},
        // The floor line never rises above y = 120.
        SurfaceCase{"FloorOfATinyCanvas", PlaygroundWandSurface::floor(), {80, 60}, {74.24, 120, 49.92, 49.92, true}},
        SurfaceCase{"TreeTop", PlaygroundWandSurface::treeTop(), {1440, 860}, {583, 628.76, 1258, 1258, false}},
        SurfaceCase{"TreeMid", PlaygroundWandSurface::treeMid(), {1440, 860}, {680, 725.76, 1230, 1230, false}},
        // left = 300 + 62.4 + 92; right = 900 − 46.8.
        SurfaceCase{"WideWindow", PlaygroundWandSurface::window(anchorAt({300, 500, 600, 300})), {1440, 860},
                    {454.24, 500, 454.4, 853.2, true}},
        // Walkable stretch 67 < 0.65 S = 67.6: a point range the pet may not walk.
        SurfaceCase{"ShortWindowTop", PlaygroundWandSurface::window(anchorAt({300, 500, 268.6, 300})), {1440, 860},
                    {454.24, 500, 454.4, 521.8, false}},
        // 100 pt wide: left > right, the pet keeps the anchor's point.
        SurfaceCase{"NarrowWindow", PlaygroundWandSurface::window(anchorAt({300, 500, 100, 300}, 40)), {1440, 860},
                    {454.24, 500, 340, 340, false}},
        SurfaceCase{"NarrowWindowAtTheEdge", PlaygroundWandSurface::window(anchorAt({-80, 500, 100, 300}, 10)),
                    {1440, 860}, {454.24, 500, 47.84, 47.84, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers three steps that treat the offset differently: clamping rewrites it, the usability check
// only judges the anchor, and the stand point applies its own limit without changing the anchor.
TEST(WandAnchorGeometry, ClampsUsesAndStandsAsTheWindowAllows) {
    WindowPerchAnchor a = anchorAt({300, 500, 600, 300}, 20);
    clampAnchorOffset(a, kRuleBody);
    // The left margin is 62.4 + 92 = 154.4, so the offset of 20 is pushed right to it.
    EXPECT_DOUBLE_EQ(a.anchorOffsetX, 0.6 * kRuleBody + 92);
    a.anchorOffsetX = 590;
    clampAnchorOffset(a, kRuleBody);
    // The right margin is 48 pt here: 600 − 48 = 552, so 590 is pulled back.
    EXPECT_DOUBLE_EQ(a.anchorOffsetX, 552);
    WindowPerchAnchor narrow = anchorAt({300, 500, 150, 300}, 5);
    clampAnchorOffset(narrow, kRuleBody);
    // At 150 pt wide the left limit of 154.4 lies beyond the right limit of 102. There is no valid
    // range, so the offset is left as it was.
    EXPECT_DOUBLE_EQ(narrow.anchorOffsetX, 5);  // too narrow to clamp

    // The anchor carries the clamped offset of 552 from above and so stands at x = 852, well
    // inside the canvas. The rejected cases that follow are chosen to break one condition at a
    // time.
    EXPECT_TRUE(isAnchorUsable(a, kRuleBody, 1440, 860));
    EXPECT_FALSE(isAnchorUsable(anchorAt({300, 500, 219, 300}, 100), kRuleBody, 1440, 860));  // too narrow
    EXPECT_FALSE(isAnchorUsable(anchorAt({300, 10, 600, 300}, 200), kRuleBody, 1440, 860));   // top above 18
    EXPECT_FALSE(isAnchorUsable(anchorAt({300, 840, 600, 300}, 200), kRuleBody, 1440, 860));  // below height − 28
    // The stand point 1300 + 100 = 1400 is still on the 1440 pt canvas. It is refused because the
    // 40 pt left over are too little room for the body.
    EXPECT_FALSE(isAnchorUsable(anchorAt({1300, 500, 600, 300}, 100), kRuleBody, 1440, 860)); // off the right edge
    EXPECT_FALSE(isAnchorUsable(a, kRuleBody, 100, 860));                                    // no space

    // This anchor was not clamped first: 300 + 590 = 890 is past the window's right limit, so the
    // stand point is held at 900 − 47.84 = 852.16.
    const Point stand = anchorStandPoint(anchorAt({300, 500, 600, 300}, 590), kRuleBody);
    EXPECT_DOUBLE_EQ(stand.x, 900 - 0.46 * kRuleBody);
    EXPECT_DOUBLE_EQ(stand.y, 500 - 0.44 * kRuleBody);
}

// ---- perch scores ----

struct PerchScoreCase {
    const char* name;
    // Both distances are in bodies and are scaled by S in the test. Height is positive when the
    // wand is above the perch and negative when it is below.
    double hBodies, dxBodies;
    bool qualifies;
};

class PerchQualifyTable : public ::testing::TestWithParam<PerchScoreCase> {};

// The limits are inclusive: 2.35 above, 0.25 below and 1.45 aside still qualify, while 0.01 body
// more, about 1 pt, does not.
TEST_P(PerchQualifyTable, KeepsTheWandWithinReachOfThePerch) {
    const auto& c = GetParam();
    EXPECT_EQ(wandPerchQualifies(c.hBodies * kRuleBody, c.dxBodies * kRuleBody, kRuleBody), c.qualifies);
}

INSTANTIATE_TEST_SUITE_P(Cases, PerchQualifyTable,
                         ::testing::Values(PerchScoreCase{"Ideal", 0.9, 0, true},
                                           PerchScoreCase{"Exactly235Above", 2.35, 0, true},
                                           PerchScoreCase{"236Above", 2.36, 0, false},
                                           PerchScoreCase{"QuarterBelow", -0.25, 0, true},
                                           PerchScoreCase{"MoreThanAQuarterBelow", -0.26, 0, false},
                                           PerchScoreCase{"Exactly145Aside", 1, 1.45, true},
                                           PerchScoreCase{"146Aside", 1, 1.46, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PerchScore, WeighsHeightAsideAndTheWalkToTakeOff) {
    // |h − 0.9 S| + 0.8 dx + 0.15 |takeoff − pet|
    EXPECT_DOUBLE_EQ(wandPerchScore(0.9 * kRuleBody, 0, 500, 500, kRuleBody), 0);
    // Worked out: the height is one body off the ideal (104), 10 pt aside costs 8, and a 100 pt
    // walk costs 15, which makes 127.
    EXPECT_DOUBLE_EQ(wandPerchScore(1.9 * kRuleBody, 10, 600, 500, kRuleBody), kRuleBody + 8 + 15);
    // The take-off point is now to the left of the pet and costs the same 15, so the direction of
    // the walk does not matter.
    EXPECT_DOUBLE_EQ(wandPerchScore(0, 0, 400, 500, kRuleBody), 0.9 * kRuleBody + 15);
}

// The choice and the way down, on a world with a window list.
class PerchChoice : public WorldTest {
protected:
    void SetUp() override {
        build();
        w().wandChaseFamily().attachWandWindows(windows);
        w().setActivity(PlaygroundActivity::Kind::wandChasing);
    }
    // Puts the wand (through the manual wand's pointer path) at a canvas point.
    void wandAt(Point p) {
        // The pointer is placed before the wand starts, so the gaze update in the last step
        // already works with the new position.
        w().wandInput().mouseScreenLocation = p;
        w().commandsFamily().startManualWand(600);
        w().gazeFamily().wandDidActivate();
    }
    // Stays empty in the tests that pass anchors in directly; only the last test fills it.
    FakeWindowList windows;
};

// The two anchors differ only in their window id and so score the same. Both stand at 100 + 200 =
// 300, right under the wand and at the pet's own x, which leaves height as the one thing being
// tested.
TEST_F(PerchChoice, AWindowQualifiesUpTo235BodiesBelowTheWandAndTheEarlierOfTwoTiesWins) {
    w().setPetPos({300, w().floorY()});
    const WindowPerchAnchor first = anchorAt({100, 700, 500, 150}, 200, 1);
    const WindowPerchAnchor second = anchorAt({100, 700, 500, 150}, 200, 2);
    // The limit is 700 − 244.4 = 455.6. The extra 0.001 keeps the wand just inside it whatever the
    // rounding does.
    wandAt({300, 700 - 2.35 * kRuleBody + 0.001});
    auto choice = w().wandChaseFamily().chooseWandPerch({first, second});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->surface, PlaygroundWandSurface::window(first));
    wandAt({300, 700 - 2.36 * kRuleBody});
    EXPECT_FALSE(w().wandChaseFamily().chooseWandPerch({first, second}));
}

// Brackets the distance at which the pet leaps without walking first: at 1.7 bodies (176.8 pt) it
// takes off where it is, at 2 bodies (208 pt) it goes to the stand point.
TEST_F(PerchChoice, APetFarFromTheStandPointWalksToItFirst) {
    const WindowPerchAnchor a = anchorAt({100, 700, 600, 150}, 300, 3);  // stands at x = 400
    wandAt({400, 700 - kRuleBody});
    w().setPetPos({400 + 1.7 * kRuleBody, w().floorY()});
    auto choice = w().wandChaseFamily().chooseWandPerch({a});
    ASSERT_TRUE(choice);
    EXPECT_DOUBLE_EQ(choice->takeoffX, 400 + 1.7 * kRuleBody);  // leaps from where it stands
    w().setPetPos({400 + 2 * kRuleBody, w().floorY()});
    choice = w().wandChaseFamily().chooseWandPerch({a});
    ASSERT_TRUE(choice);
    EXPECT_DOUBLE_EQ(choice->takeoffX, 400);
}

TEST_F(PerchChoice, LeavingTheTreeLandsBesideItUnlessTheWandIsFar) {
    const Point home = w().homeSpotPoint();
    w().setPetPos(home);
    const double edge = 0.48 * kRuleBody;
    const double beside = w().propsFamily().floorSpotBesideFurniture(false, false, home).x;
    EXPECT_DOUBLE_EQ(w().wandChaseFamily().wandFloorLandingX(true, home.x - 2 * kRuleBody, edge), beside);
    // The distance to the wand is capped at 2.2 bodies and 65% of it is covered: 0.65 × 228.8 =
    // 148.72 pt left of home. Without the cap, 3 bodies would give 202.8.
    EXPECT_NEAR(w().wandChaseFamily().wandFloorLandingX(true, home.x - 3 * kRuleBody, edge),
                home.x - 0.65 * 2.2 * kRuleBody, 1e-9);
    // Never closer than 0.48 S to a canvas edge.
    w().setPetPos({60, w().floorY()});
    // The pet is only 60 pt from the left side and the wand pulls it further out, so the landing
    // point is raised to the edge distance of 49.92.
    EXPECT_DOUBLE_EQ(w().wandChaseFamily().wandFloorLandingX(false, 0, edge), edge);
    w().setPetPos({w().canvasSize().value().width - 60, w().floorY()});
    EXPECT_DOUBLE_EQ(w().wandChaseFamily().wandFloorLandingX(false, 5000, edge), w().canvasSize().value().width - edge);
}

TEST_F(PerchChoice, WindowsComeFromTheListFrontmostFirstAndOnlyOrdinaryOnes) {
    // Builds an ordinary window that differs only in id and bounds; the two windows meant to be
    // rejected are changed afterwards.
    const auto window = [](std::uint32_t id, Rect bounds) {
        DesktopWindow d;
        d.id = id;
        d.bounds = bounds;
        return d;
    };
    DesktopWindow back = window(11, {200, 400, 600, 300});
    DesktopWindow front = window(12, {700, 500, 500, 300});
    DesktopWindow dock = window(13, {0, 700, 1440, 160});
    dock.layer = window_layer::kDock;
    dock.kind = DesktopWindowKind::dock;
    DesktopWindow hidden = window(14, {200, 300, 600, 300});
    hidden.isOnscreen = false;
    // The stack runs from back to front, so the frontmost window is last here and first in the
    // result.
    windows.stack = {back, dock, hidden, front};
    // The argument is the x the pet aims for. Window 12 begins at 700, which gives an offset of
    // 60, raised to 154.4; window 11 begins at 200, which gives 560, lowered to 552.
    const auto anchors = w().wandChaseFamily().wandPerchAnchors(760);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(anchors[0].windowID, 12u);
    EXPECT_DOUBLE_EQ(anchors[0].anchorOffsetX, 0.6 * kRuleBody + 92);  // 60 pt in: clamped to the margin
    EXPECT_EQ(anchors[1].windowID, 11u);
    EXPECT_DOUBLE_EQ(anchors[1].anchorOffsetX, 552);  // as far right as the window allows
    // A failed read counts as no windows at all. The stack still holds window 12, yet neither the
    // anchors nor its rectangle are returned.
    windows.failReads = true;
    EXPECT_TRUE(w().wandChaseFamily().wandPerchAnchors(760).empty());
    EXPECT_FALSE(w().wandChaseFamily().wandWindowRect(12));
}

}  // namespace
