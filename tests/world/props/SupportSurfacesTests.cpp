// The surfaces that carry the pet or a dragged prop, the drags' short-lived copy, the screen
// a saved place names, and the shelves' mat choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "world/props/PlaygroundDragSupportSurfaces.hpp"
#include "PropWorldFixture.hpp"
#include "world/wand/WandChase.hpp"
#include "world/props/Props.hpp"

namespace nappaw {
namespace {

using test::PropWorldTest;

// The bounds are x, y, width and height with y growing downwards, so bounds.y is the window's top
// edge, the height at which it can carry something.
DesktopWindow surfaceWindow(DesktopWindowId id, Rect bounds) {
    DesktopWindow window;
    window.id = id;
    window.ownerName = "Editor";
    window.windowName = "w";
    window.bounds = bounds;
    return window;
}

// Leaves owner, anchor and window id unset. Tests compare whole surfaces, so a surface that has
// one of these needs it filled in before the comparison.
MacPropSupportSurface surfaceOf(std::string id, MacPropSupportKind kind, double minX, double maxX, double y) {
    MacPropSupportSurface s;
    s.id = std::move(id);
    s.kind = kind;
    s.minX = minX;
    s.maxX = maxX;
    s.surfaceY = y;
    return s;
}

MacPropSupportSurface propSurfaceOf(std::string id, double minX, double maxX, double y, std::string owner,
                                    std::string anchor) {
    MacPropSupportSurface s = surfaceOf(std::move(id), MacPropSupportKind::propSurface, minX, maxX, y);
    s.ownerPropID = std::move(owner);
    s.anchorID = std::move(anchor);
    return s;
}

// Keeps the order of the list, so a comparison of ids also checks the order in which the world
// reports its surfaces.
std::vector<std::string> surfaceIDs(const std::vector<MacPropSupportSurface>& surfaces) {
    std::vector<std::string> ids;
    for (const auto& s : surfaces) ids.push_back(s.id);
    return ids;
}

// Gives the first match, or null if there is none. The pointer leads into the list passed in, so a
// temporary list will do only within the same expression.
const MacPropSupportSurface* surfaceWithID(const std::vector<MacPropSupportSurface>& surfaces, std::string_view id) {
    const auto it = std::ranges::find(surfaces, id, &MacPropSupportSurface::id);
    return it == surfaces.end() ? nullptr : &*it;
}

class SupportSurfaces : public PropWorldTest {
protected:
    // The window list can be attached only once the base class has built the world. Tests change
    // its stack afterwards, and the next list of surfaces that is built shows the change.
    void SetUp() override {
        PropWorldTest::SetUp();
        w().wandChaseFamily().attachWandWindows(windows);
    }
    FakeWindowList windows;
};

TEST_F(SupportSurfaces, FloorSpansTheCanvasAtTheGroundLine) {
    // Without a picture check neither the tree nor any prop offers a surface, which leaves the
    // floor alone at 846, 14 pt above the canvas's lower edge.
    w().macPropImage = nullptr;  // no tree picture, no props
    const auto surfaces = w().propsFamily().supportSurfaces("");
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0], surfaceOf("floor", MacPropSupportKind::floor, 0, 1440, 846));
}

TEST_F(SupportSurfaces, WindowTopsBetweenEightyAndTwentyFourAboveTheGround) {
    w().macPropImage = nullptr;
    // Bottom to top; the world reads them frontmost first.
    windows.stack = {surfaceWindow(11, {100, 810, 600, 300}),  // counts
                     surfaceWindow(12, {100, 830, 600, 300}),  // too close to the floor
                     surfaceWindow(13, {800, 60, 600, 300}),   // too high
                     surfaceWindow(14, {800, 400, 90, 300}),   // too narrow
                     surfaceWindow(15, {300, 300, 600, 300}),  // would count, but ...
                     surfaceWindow(15, {300, 60, 600, 300})};  // ... its first report is too high
    // The ground is at 846, so a top must lie at 822 or higher: 810 counts and 830 does not.
    // Window 15 is reported twice. Read from the front, its report at 60 comes first and settles
    // the id, so the later one at 300 does not bring it back.
    const auto surfaces = w().propsFamily().supportSurfaces("");
    ASSERT_EQ(surfaceIDs(surfaces), (std::vector<std::string>{"floor", "window.11"}));
    MacPropSupportSurface window11 = surfaceOf("window.11", MacPropSupportKind::windowTop, 100, 700, 810);
    window11.windowID = 11;
    EXPECT_EQ(surfaces[1], window11);
}

TEST_F(SupportSurfaces, WindowsTooSmallForThePetStillCarryFurnitureFromAHundredPointsWide) {
    w().macPropImage = nullptr;
    windows.stack = {surfaceWindow(31, {100, 500, 100, 300}),   // a hundred wide: counts
                     surfaceWindow(32, {300, 400, 219, 300}),   // narrower than the pet perches on
                     surfaceWindow(33, {700, 300, 600, 60}),    // lower than the pet perches on
                     surfaceWindow(34, {1000, 200, 99, 300})};  // too narrow
    // The order is frontmost first, the reverse of the stack. Only window 34 is missing: its 99 pt
    // are one short of the hundred, while height and the pet's own minimum width play no part
    // here.
    EXPECT_EQ(surfaceIDs(w().propsFamily().supportSurfaces("")),
              (std::vector<std::string>{"floor", "window.33", "window.32", "window.31"}));
}

TEST_F(SupportSurfaces, WithoutWindowsTheFloorPerchesAndPropsRemain) {
    // A window list that is not available only leaves out the windows. The rest keeps its order:
    // floor, the tree's perches, the mat, then the accessory.
    windows.isAvailable = false;
    w().setProps(selecting("mat3", {"crate"}));
    EXPECT_EQ(surfaceIDs(w().propsFamily().supportSurfaces("")),
              (std::vector<std::string>{"floor", "prop.tree1.perchTop", "prop.tree1.perchMid", "prop.mat3.bed",
                                        "prop.crate.top"}));  // the crate's lip is too near the floor
}

// A perch lies at its share of the tree's height plus a part of the pet's size: 0.2 for the top
// and 0.18 for the middle one. For a 104 pt pet that is 20.8 and 18.72 pt further down. The ends
// are shares of the tree's width.
TEST_F(SupportSurfaces, TreePerchesFollowTheTreeStyle) {
    const auto tree = w().resolvedTreeFurniture();
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->perchMid && tree->perchMidSpanU);
    const Rect r = w().catTreeRect();
    const double s = w().petSize();
    const auto surfaces = w().propsFamily().supportSurfaces("");
    const auto* top = surfaceWithID(surfaces, "prop.tree1.perchTop");
    const auto* mid = surfaceWithID(surfaces, "prop.tree1.perchMid");
    ASSERT_TRUE(top && mid);
    EXPECT_EQ(*top, propSurfaceOf("prop.tree1.perchTop", r.minX() + r.width() * tree->perchTopSpanU.lower,
                                  r.minX() + r.width() * tree->perchTopSpanU.upper,
                                  r.minY() + r.height() * tree->perchTop.y + 0.2 * s, "tree1", "perchTop"));
    EXPECT_DOUBLE_EQ(mid->surfaceY, r.minY() + r.height() * tree->perchMid->y + 0.18 * s);
    EXPECT_DOUBLE_EQ(mid->minX, r.minX() + r.width() * tree->perchMidSpanU->lower);
    EXPECT_EQ(mid->anchorID, "perchMid");
}

TEST_F(SupportSurfaces, LowPerchIsRaisedToTwelveAboveTheGroundAndAloneWithoutAMiddlePerch) {
    MacPropSelection s = w().props().value();
    s.treeID = "stump";
    w().setProps(s);
    const auto surfaces = w().propsFamily().supportSurfaces("");
    EXPECT_FALSE(surfaceWithID(surfaces, "prop.stump.perchMid"));
    const auto* top = surfaceWithID(surfaces, "prop.stump.perchTop");
    ASSERT_TRUE(top);
    // In the definition the perch is 0.8 × 60 = 48 pt down, only 12 above the tree's foot, and the
    // part of the pet's size lowers it further. The limit lifts it to 834.
    EXPECT_DOUBLE_EQ(top->surfaceY, 846 - 12);
}

// The argument names the prop being dragged. Surfaces are left out by their owner, so a prop can
// never be set down on itself, while those of the other props stay.
TEST_F(SupportSurfaces, DraggedPropOffersNoneOfItsOwnSurfaces) {
    w().setProps(selecting("mat3", {"crate"}));
    // The tree drag leaves out the tree's perches.
    EXPECT_EQ(surfaceIDs(w().propsFamily().supportSurfaces("tree1")),
              (std::vector<std::string>{"floor", "prop.mat3.bed", "prop.crate.top"}));
    // A mat drag leaves out the mat's own, the perches stay.
    EXPECT_EQ(surfaceIDs(w().propsFamily().supportSurfaces("mat3")),
              (std::vector<std::string>{"floor", "prop.tree1.perchTop", "prop.tree1.perchMid", "prop.crate.top"}));
}

TEST_F(SupportSurfaces, PropSurfacesOnlyBetweenEightyAndEightAboveTheGround) {
    MacPropSelection s = selecting(std::nullopt, {"crate"});
    // A default position puts the crate on the floor in the middle: 660 to 780 across, so the
    // top's span from 0.1 to 0.9 runs from 672 to 768.
    s.accessoryPositions["crate"] = MacPropPosition2D{};
    w().setProps(s);
    // On the floor: the lip at 756 + 0.95 × 90 = 841.5 is below 846 − 8; the top at 765 counts.
    auto surfaces = w().propsFamily().supportSurfaces("tree1");
    ASSERT_TRUE(surfaceWithID(surfaces, "prop.crate.top"));
    EXPECT_FALSE(surfaceWithID(surfaces, "prop.crate.floorLip"));
    EXPECT_EQ(*surfaceWithID(surfaces, "prop.crate.top"),
              propSurfaceOf("prop.crate.top", 672, 768, 765, "crate", "top"));
    // Lifted to the top of the canvas: its top at 8 + 9 = 17 is too high, the lip at 93.5 counts.
    s.accessoryPositions["crate"].bottomOffsetPt = 5000;
    w().setProps(s);
    surfaces = w().propsFamily().supportSurfaces("tree1");
    EXPECT_FALSE(surfaceWithID(surfaces, "prop.crate.top"));
    ASSERT_TRUE(surfaceWithID(surfaces, "prop.crate.floorLip"));
    EXPECT_DOUBLE_EQ(surfaceWithID(surfaces, "prop.crate.floorLip")->surfaceY, 8 + 0.95 * 90);
}

TEST_F(SupportSurfaces, PlacedPropWithoutADefinitionHasNoSurfaces) {
    w().setProps(selecting("mat2", {"box"}));
    for (const auto& s : w().propsFamily().supportSurfaces("")) {
        // The owner is optional: floor and window tops have none and so differ from both ids.
        EXPECT_NE(s.ownerPropID, std::optional<std::string>("mat2"));
        EXPECT_NE(s.ownerPropID, std::optional<std::string>("box"));
    }
}

// ---- the drags' copy ----

struct SurfaceCacheCase {
    const char* name;
    double laterSeconds;
    const char* laterID;
    bool reused;
};

void PrintTo(const SurfaceCacheCase& c, std::ostream* os) { *os << c.name; }

class SurfaceCache : public SupportSurfaces, public ::testing::WithParamInterface<SurfaceCacheCase> {};

TEST_P(SurfaceCache, ReusedWhileYoungerThanTheMaximumAgeForTheSameProp) {
    const auto& c = GetParam();
    // The time comes in as an argument, so the copy's age follows these numbers and not the test's
    // clock.
    const auto first = w().propsFamily().cachedSupportSurfaces("crate", 100.0, 0.25);
    // The desktop changes in between: a rebuilt list sees the new window.
    windows.stack = {surfaceWindow(21, {100, 500, 600, 300})};
    const auto later = w().propsFamily().cachedSupportSurfaces(c.laterID, 100.0 + c.laterSeconds, 0.25);
    // The two lists differ only if the second was built anew, since the window added in between
    // shows up in a new list alone.
    EXPECT_EQ(later == first, c.reused);
    EXPECT_EQ(surfaceWithID(later, "window.21") == nullptr, c.reused);
    ASSERT_TRUE(w().propsFamily().dragCachedSupportSurfaces());
    EXPECT_EQ(w().propsFamily().dragCachedSupportSurfaces()->propID, c.laterID);
    // Reuse keeps the first capture time, so repeated requests do not make the copy last longer; a
    // rebuild starts the age again.
    EXPECT_EQ(w().propsFamily().dragCachedSupportSurfaces()->capturedAt, c.reused ? 100.0 : 100.0 + c.laterSeconds);
    EXPECT_EQ(w().propsFamily().dragCachedSupportSurfaces()->surfaces, later);
}

// With a maximum age of 0.25 s, a copy 0.2 s old is reused and one 0.3 s old is not. Another
// prop's id forces a rebuild even at age 0, because each list leaves out a different prop.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCache,
                         ::testing::Values(SurfaceCacheCase{"sameIDTwoTenthsLater", 0.2, "crate", true},
                                           SurfaceCacheCase{"sameIDThreeTenthsLater", 0.3, "crate", false},
                                           SurfaceCacheCase{"otherIDAtOnce", 0.0, "mat3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SupportSurfaces, ClearedCacheIsRebuilt) {
    w().propsFamily().cachedSupportSurfaces("crate", 100.0, 0.25);
    w().propsFamily().clearDragCachedSupportSurfaces();
    EXPECT_FALSE(w().propsFamily().dragCachedSupportSurfaces());
    windows.stack = {surfaceWindow(21, {100, 500, 600, 300})};
    // Only 0.1 s later and for the same prop, the old copy would still have been young enough; the
    // new window shows that clearing dropped it.
    EXPECT_TRUE(surfaceWithID(w().propsFamily().cachedSupportSurfaces("crate", 100.1, 0.25), "window.21"));
}

// ---- the screen a saved place names ----

struct ScreenIDCase {
    const char* name;
    std::vector<DesktopScreen> screens;
    std::string expected;
};

void PrintTo(const ScreenIDCase& c, std::ostream* os) { *os << c.name; }

class CurrentScreenID : public PropWorldTest, public ::testing::WithParamInterface<ScreenIDCase> {};

TEST_P(CurrentScreenID, NamesThePrimaryOutputElseTheMainDisplay) {
    // The case with an empty list still attaches it, so having no screens is tested apart from
    // having no screen list.
    FakeScreenList screens(GetParam().screens);
    w().attachScreenList(screens);
    EXPECT_EQ(w().propsFamily().currentScreenID(), GetParam().expected);
}

// Without an id the output cannot be named by number, and the answer falls back to the main
// display even if it is the primary one.
DesktopScreen namedScreen(std::optional<std::uint32_t> id, bool primary) {
    DesktopScreen screen;
    screen.displayID = id;
    screen.name = "out";
    screen.frame = screen.visibleFrame = {0, 0, 1440, 900};
    screen.isPrimary = primary;
    return screen;
}

// The primary screen wins although it is listed second. Its id is the largest 32-bit value and
// must be written unsigned, not as -1. Without a primary the first in the list is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentScreenID,
    ::testing::Values(ScreenIDCase{"noScreen", {}, "display-main"},
                      ScreenIDCase{"primary", {namedScreen(66, false), namedScreen(4294967295u, true)}, "display-4294967295"},
                      ScreenIDCase{"noPrimaryTakesTheFirst", {namedScreen(66, false), namedScreen(67, false)}, "display-66"},
                      ScreenIDCase{"unnamedOutput", {namedScreen(std::nullopt, true)}, "display-main"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropWorldTest, NoScreenListNamesTheMainDisplay) {
    EXPECT_EQ(w().propsFamily().currentScreenID(), "display-main");
}

// ---- the shelves' mat ----

class EquipMat : public PropWorldTest {};

TEST_F(EquipMat, SameMatChangesAndSavesNothing) {
    w().propsFamily().equipMat("mat3");
    ASSERT_EQ(w().props().value().matID, "mat3");
    // A stored value the save would overwrite shows whether one happened.
    defaults.setNumber(MacPropSelection::kMatXKey, 0.123);
    // Runs what the first choice left pending, so the count taken next can grow only through the
    // second one.
    loop.runPending();
    const int flushes = hitFlushes;
    w().propsFamily().equipMat("mat3");
    loop.runPending();
    EXPECT_EQ(defaults.number(MacPropSelection::kMatXKey), 0.123);
    EXPECT_EQ(hitFlushes, flushes);
}

TEST_F(EquipMat, UnknownMatChangesNothingAndNoneRemovesTheMat) {
    w().propsFamily().equipMat("mat3");
    // An id that is no mat is refused and does not count as none: the mat in use stays.
    w().propsFamily().equipMat("box");  // an accessory, not a mat
    EXPECT_EQ(w().props().value().matID, "mat3");
    w().propsFamily().equipMat(std::nullopt);
    EXPECT_EQ(w().props().value().matID, std::nullopt);
    // Having no mat is stored as a word of its own, which keeps it apart from a key that was never
    // written.
    EXPECT_EQ(defaults.string(MacPropSelection::kMatKey), "none");
    w().propsFamily().equipMat(std::nullopt);
    EXPECT_EQ(w().props().value().matID, std::nullopt);
}

TEST_F(EquipMat, NewMatIsSavedAndPlaced) {
    w().propsFamily().equipMat("mat1");
    EXPECT_EQ(defaults.string(MacPropSelection::kMatKey), "mat1");
    const auto placements = w().propsFamily().propPlacements();
    // Stops the test before the index below if nothing was placed. The mat is expected first in
    // the list.
    ASSERT_FALSE(placements.empty());
    EXPECT_EQ(placements[0].id, "mat1");
}

}  // namespace
}  // namespace nappaw
