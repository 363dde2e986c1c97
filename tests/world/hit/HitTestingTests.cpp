// The panel's hit check on a furnished playground: what a point hits, the rects that take the
// pointer and the rects the pet's things cover, the predicates on the pet, the silhouette
// cell test and the rounded rectangle.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "PropHitFixture.hpp"
#include "desktop/BinaryHitSilhouette.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/props/Props.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Compares with exact equality, so a rect off by a fraction of a point counts as absent. It says
// nothing about position or duplicates in the list.
bool containsRect(const std::vector<Rect>& rects, const Rect& r) {
    return std::find(rects.begin(), rects.end(), r) != rects.end();
}

// MARK: - Hidden, wand

TEST_F(PropHitTest, AHiddenPlaygroundHitsNothingAndListsNoRects) {
    // The tree card and the wand slip are opened first so that paper, furniture and pet are all
    // there to be hit.
    w().setShowingTreeCard(true);
    w().tutorialFamily().setShowingWandTutorial(true);
    const std::vector<Point> points{pet(), inside(w().catTreeRect(), 0.25, 0.5),
                                    inside(placement("mat3").rect, 0.5, 0.9), inside(placement("yarn").rect, 0.5, 0.5),
                                    w().paperRectsFamily().hangTagRect().center()};
    // Each point must hit before the playground is hidden. Otherwise the misses below could come
    // from badly chosen points and would prove nothing about hiding.
    for (const Point p : points) ASSERT_TRUE(w().hitTestingFamily().hitTest(p)) << p.x << "," << p.y;
    w().setManuallyHidden(true);
    for (const Point p : points) EXPECT_FALSE(w().hitTestingFamily().hitTest(p)) << p.x << "," << p.y;
    EXPECT_TRUE(w().hitTestingFamily().interactiveRects().empty());
    EXPECT_TRUE(w().hitTestingFamily().overlayRects().empty());
    EXPECT_FALSE(w().hitTestingFamily().needsEagerPointerPolling());
}

TEST_F(PropHitTest, WhileTheWandDrivesThePetNothingTakesThePointer) {
    ASSERT_TRUE(w().hitTestingFamily().hitTest(pet()));
    w().setManualWandUntil(w().now() + 60);
    ASSERT_TRUE(w().isWandActive());
    // The pet's position is read again here, so the point is where the pet stands now that the
    // wand is active.
    EXPECT_FALSE(w().hitTestingFamily().hitTest(w().petPos().value()));
    // Tree and yarn are tried as well as the pet: the wand switches off the pointer for the
    // furniture too.
    EXPECT_FALSE(w().hitTestingFamily().hitTest(inside(w().catTreeRect(), 0.25, 0.5)));
    EXPECT_FALSE(w().hitTestingFamily().hitTest(inside(placement("yarn").rect, 0.5, 0.5)));
    EXPECT_TRUE(w().hitTestingFamily().interactiveRects().empty());
    // The rects the pet's things cover stay.
    EXPECT_FALSE(w().hitTestingFamily().overlayRects().empty());
}

// MARK: - Tree and props

struct FurniturePointCase {
    // Becomes the end of the generated test name, so it must be unique within the table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* object;  // "tree" or a placement id
    // Fractions of the rect's width and height, measured from its top left corner: 0.2 and 0.8 is
    // a fifth of the way across and four fifths of the way down.
    double u;
    double v;
    bool hits;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's own
// namespace. Without it a failing case would be printed as raw bytes.
void PrintTo(const FurniturePointCase& c, std::ostream* os) { *os << c.name; }

// The first base builds the world for each case, and the second only adds GetParam. Tables that
// need no world use TestWithParam instead.
class FurniturePoints : public PropHitTest, public ::testing::WithParamInterface<FurniturePointCase> {};

// Shares one body between the tree and the props. The tree's rect comes from the world, a prop's
// from its placement, and the same fractions are then applied to either.
TEST_P(FurniturePoints, PicturesDecideInsideTheirRects) {
    const FurniturePointCase& c = GetParam();
    // The string_view makes this compare characters. Comparing the two char pointers directly
    // would compare addresses.
    const Rect r = std::string_view(c.object) == "tree" ? w().catTreeRect() : placement(c.object).rect;
    const Point p = inside(r, c.u, c.v);
    // Nothing else lies under the point.
    ASSERT_FALSE(w().hitTestingFamily().cutPetHitRect().contains(p));
    EXPECT_EQ(w().hitTestingFamily().hitTest(p), c.hits);
}

// The lambda at the end turns each case's name into the test's suffix, so a failure names the case
// instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Table, FurniturePoints,
    ::testing::Values(FurniturePointCase{"treeOpaqueHalf", "tree", 0.2, 0.8, true},
                      FurniturePointCase{"treeTransparentCorner", "tree", 0.95, 0.95, false},
                      FurniturePointCase{"matOpaqueBottom", "mat3", 0.5, 0.9, true},
                      FurniturePointCase{"matTransparentTop", "mat3", 0.5, 0.1, false},
                      FurniturePointCase{"boxOpaqueBottom", "box", 0.2, 0.8, true},
                      FurniturePointCase{"boxTransparentTop", "box", 0.2, 0.2, false},
                      // No picture, no silhouette: the whole rect.
                      FurniturePointCase{"yarnWithoutSilhouette", "yarn", 0.02, 0.02, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries two points on the transparent half of the tree, one beside the ball and one far from it.
// Only the ball's reach can make the first one hit.
TEST_F(PropHitTest, ATransparentTreePixelHitsOnlyWithinReachOfTheBall) {
    const auto ball = w().treeBallFamily().treeBallRestPosition();
    // Stops the test when there is no rest position, since the optional is dereferenced just
    // below.
    ASSERT_TRUE(ball);
    const Rect tree = w().catTreeRect();
    // Right of the ball the picture is transparent (its right half).
    const Point nearBall{std::max(ball->x, tree.midX()) + 2, ball->y};
    // Confirms that the point really lies in the right half. On the opaque left half the hit would
    // come from the picture, and the ball would not be tested.
    ASSERT_GE((nearBall.x - tree.minX()) / tree.width(), 0.5);
    EXPECT_TRUE(w().treeBallFamily().isNearTreeBall(nearBall.x, nearBall.y));
    EXPECT_TRUE(w().hitTestingFamily().hitTest(nearBall));
    const Point farFromBall = inside(tree, 0.9, 0.9);
    EXPECT_FALSE(w().treeBallFamily().isNearTreeBall(farFromBall.x, farFromBall.y));
    EXPECT_FALSE(w().hitTestingFamily().hitTest(farFromBall));
    // A silhouette with cells was in place, so the miss above is not for want of one.
    EXPECT_FALSE(w().hitTestingFamily().furnitureHitSilhouette().cells.empty());
}

TEST_F(PropHitTest, WithoutATreePictureTheSkinsFurnitureSilhouetteStands) {
    // Every picture is reported as present except the tree's, so this one absence is all that
    // changes.
    w().macPropImage = [](std::string_view name, const std::optional<std::string>&) { return name != "MacPropTree1"; };
    ASSERT_FALSE(w().resolvedTreeFurniture());
    // The cutout is not among the pictures: the drawn furniture, rastered by shapes.
    const BinaryHitSilhouette silhouette = w().hitTestingFamily().furnitureHitSilhouette();
    EXPECT_EQ(silhouette, cache.furnitureSilhouette(MacFurnitureKind::catTree));
    // A count above zero shows that the shape rasterizer ran, which ties the silhouette to drawn
    // shapes instead of a picture.
    EXPECT_GT(rasterizer.shapeCalls.load(), 0);
}

// Compares whole vectors, so the order, the count and the absence of extra entries are all
// checked, unlike with containsRect.
TEST_F(PropHitTest, TheRectListsPutTheFurnitureFirstThenThePetThenThePaper) {
    const Rect tree = w().catTreeRect();
    const auto placements = w().propsFamily().propPlacements();
    // Must be an ASSERT: the lists below index placements 0 to 2, and an EXPECT would carry on and
    // read past the end of a shorter vector.
    ASSERT_EQ(placements.size(), 3u);
    const Rect petRect = w().hitTestingFamily().cutPetHitRect();
    const std::vector<Rect> expected{tree, placements[0].rect, placements[1].rect, placements[2].rect, petRect};
    EXPECT_EQ(w().hitTestingFamily().interactiveRects(), expected);
    // The covering list has one entry more than the pointer list: a square of 1.15 pet sizes
    // centred on the drawn foot point, just before the pet's hit rect. For a size of 100 it is 115
    // wide and starts 57.5 left of and above that point.
    const double side = 1.15 * w().petSize();
    const Point drawn = w().visibleFootPoint();
    const std::vector<Rect> overlays{tree,
                                     placements[0].rect,
                                     placements[1].rect,
                                     placements[2].rect,
                                     Rect{drawn.x - side / 2, drawn.y - side / 2, side, side},
                                     petRect};
    EXPECT_EQ(w().hitTestingFamily().overlayRects(), overlays);
}

// MARK: - The pet

TEST_F(PropHitTest, APetPerchedOnAWindowIsHitOnlyAboveTheWindowTop) {
    // y grows downwards. With a pet size of 100 and its centre at y 500, the window top lies at
    // 520: a point at 519 hits and one at 521 misses, because the window covers the pet from there
    // down.
    const double s = w().petSize();
    const Point c = pet();
    w().setActiveWindowPerch(
        WindowPerchAnchor{.windowID = 7, .windowRect = Rect(0, c.y + 0.2 * s, 600, 300), .anchorOffsetX = 150});
    w().setActivity(K::windowPerched);
    // Set after the activity, so that c is the pet's position for the checks below whatever the
    // change of activity did to it.
    w().setPetPos(c);
    EXPECT_TRUE(w().hitTestingFamily().hitTest({c.x, c.y + 0.19 * s}));
    EXPECT_FALSE(w().hitTestingFamily().hitTest({c.x, c.y + 0.21 * s}));
    const Rect cut = w().hitTestingFamily().cutPetHitRect();
    EXPECT_DOUBLE_EQ(cut.maxY(), c.y + 0.2 * s);
    // The full width of 1.2 pet sizes remains, so the window takes away height only.
    EXPECT_DOUBLE_EQ(cut.width(), 1.2 * s);
    EXPECT_TRUE(containsRect(w().hitTestingFamily().interactiveRects(), cut));
    // A window top above the whole square leaves nothing to hit.
    w().setActiveWindowPerch(
        WindowPerchAnchor{.windowID = 7, .windowRect = Rect(0, c.y - s, 600, 300), .anchorOffsetX = 150});
    // The height stops at zero and does not turn negative when the window top is above the square.
    EXPECT_DOUBLE_EQ(w().hitTestingFamily().cutPetHitRect().height(), 0);
    EXPECT_FALSE(w().hitTestingFamily().hitTest(c));
    // An empty pet rect is left out of the list altogether, not listed with zero height.
    EXPECT_FALSE(containsRect(w().hitTestingFamily().interactiveRects(), w().hitTestingFamily().cutPetHitRect()));
}

struct LeapCase {
    const char* name;
    // Runs in the test body, after the fixture has built the world, and puts the pet into the
    // activity under test.
    std::function<void(PlaygroundWorld&)> setUp;
    bool hittable;
};

void PrintTo(const LeapCase& c, std::ostream* os) { *os << c.name; }

class LeapHits : public PropHitTest, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(LeapHits, APetInALeapIsHitOnlyWhenHeldOrLeaving) {
    GetParam().setUp(w());
    // Set after the case's own setup, so the leap is in place whatever the change of activity does
    // to it.
    w().locomotion().leap = PetLeap{};
    EXPECT_EQ(w().hitTestingFamily().isPetHittable(), GetParam().hittable);
    // The predicate and the full hit test must agree. Checking both catches a hit test that
    // reaches the pet, or something else at that point, without asking the predicate.
    EXPECT_EQ(w().hitTestingFamily().hitTest(w().petPos().value()), GetParam().hittable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeapHits,
    ::testing::Values(LeapCase{"inFlight", [](PlaygroundWorld& w) { w.setActivity(K::hopping); }, false},
                      LeapCase{"onItsWayHome", [](PlaygroundWorld& w) { w.setActivity(K::returningToTree); }, false},
                      LeapCase{"heldByTheScruff", [](PlaygroundWorld& w) { w.setActivity(K::scruffHeld); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the pet that moves yet can be caught: it is on its way to the tree, exactly at the
// floor's y, with a ground walk under way. The leaping pet in the same activity, above, cannot be
// hit.
TEST_F(PropHitTest, APetWalkingOnTheFloorLineIsHitInTheSquareAtItsDrawnPoint) {
    w().setActivity(K::returningToTree);
    w().setPetPos({150, w().floorY()});
    w().locomotion().groundWalk = PlaygroundGroundWalk{};
    ASSERT_TRUE(w().hitTestingFamily().isPetOnFloorLineWhileMoving());
    ASSERT_TRUE(w().hitTestingFamily().isPetHittable());
    const auto square = w().hitTestingFamily().movingPetSquare();
    // Guards the dereferences that follow, as the square is optional.
    ASSERT_TRUE(square);
    // The moving pet has a smaller target than the perched one, 0.9 pet sizes against 1.2. For a
    // size of 100 that is 90 points against 120.
    EXPECT_DOUBLE_EQ(square->width(), 0.9 * w().petSize());
    // The square is centred on the drawn foot point, not on the stored position, so it follows
    // what is seen on the screen.
    EXPECT_EQ(square->center(), w().visibleFootPoint());
    EXPECT_TRUE(containsRect(w().hitTestingFamily().interactiveRects(), *square));
    // Off the canvas it cannot be hit at all.
    w().setPetPos({-80, w().floorY()});
    EXPECT_FALSE(w().hitTestingFamily().isPetDrawnOnCanvas());
    EXPECT_FALSE(w().hitTestingFamily().isPetHittable());
    // Walking above the floor line (on a window's way home) it is not hit either.
    w().setPetPos({150, w().floorY() - 200});
    // Ending the walk also takes away the second mark of a pet on the floor line, so neither the
    // height nor the walk speaks for it here.
    w().locomotion().groundWalk.reset();
    EXPECT_FALSE(w().hitTestingFamily().isPetOnFloorLineWhileMoving());
}

TEST_F(PropHitTest, APetOnAnotherDeviceIsNotHitButItsAwayNoteIsWithTwoPointsToSpare) {
    // Has to come before the note's rect is reported, because a report is refused while the pet is
    // here.
    presence.setLocation(MacPetLocation::watch);
    ASSERT_TRUE(w().paperRectsFamily().showsAwayNote());
    EXPECT_FALSE(w().hitTestingFamily().isPetHittable());
    EXPECT_FALSE(w().hitTestingFamily().hitTest(pet()));
    // Drawn where nothing else lies.
    const Rect note{300, 100, 158, 66};
    w().paperRectsFamily().setAwayNoteRenderedRect(note);
    // Confirms that the report was kept. Otherwise the points below would be measured against a
    // rect the world does not use.
    ASSERT_EQ(w().paperRectsFamily().awayNoteRenderedRect().value(), std::optional(note));
    EXPECT_TRUE(w().hitTestingFamily().hitTest(note.center()));
    // The note's top is at y 100, so this point at 98.5 is within the two spare points, while the
    // next one at 97 is three points away and misses.
    EXPECT_TRUE(w().hitTestingFamily().hitTest({note.midX(), note.minY() - 1.5}));
    EXPECT_FALSE(w().hitTestingFamily().hitTest({note.midX(), note.minY() - 3}));
    // Negative insets grow the rect, here to {296, 93, 166, 80}. That is wider than the two points
    // the hit test spares, so the listed rect encloses the tilted note as well. The covering list
    // takes the bare rect.
    EXPECT_TRUE(containsRect(w().hitTestingFamily().interactiveRects(), note.insetBy(-4, -7)));
    EXPECT_TRUE(containsRect(w().hitTestingFamily().overlayRects(), note));
    // Its handwritten picture shown, the note is tested upright: its left edge's middle takes
    // 1.5 pt to spare either way.
    const Point leftEdge{note.minX() - 1.5, note.minY() + 8};
    // Only recorded, not judged: the answer for the tilted note serves as the reference for the
    // last check.
    const bool tilted = w().hitTestingFamily().hitTest(leftEdge);
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    EXPECT_TRUE(w().hitTestingFamily().hitTest(leftEdge));
    // Every picture but the handwritten note is present, so the answer must go back to the one
    // recorded first. Other pictures do not set the note upright.
    w().macPropImage = [](std::string_view name, const std::optional<std::string>&) {
        return name != "MacPaperNoteHandwritten";
    };
    EXPECT_EQ(w().hitTestingFamily().hitTest(leftEdge), tilted);
}

// MARK: - Paper

TEST_F(PropHitTest, TheSlipsRoundedCornerMissesAndItsEdgeTakesTwoPoints) {
    w().tutorialFamily().setShowingWandTutorial(true);
    // Drawn where nothing else lies.
    const Rect slip{300, 100, 304, 68};
    w().tutorialFamily().setTutorialSlipRenderedRect(slip);
    // Keeps the pet clear of the slip and its two-point margin, so that no hit below can be the
    // pet's.
    ASSERT_FALSE(w().hitTestingFamily().cutPetHitRect().intersects(slip.insetBy(-2, -2)));
    EXPECT_TRUE(w().hitTestingFamily().hitTest(slip.center()));
    // The point (301, 101) is inside the plain rectangle but in the part the rounding cuts off. A
    // test against the rect alone would hit here.
    EXPECT_FALSE(w().hitTestingFamily().hitTest({slip.minX() + 1, slip.minY() + 1}));
    EXPECT_TRUE(w().hitTestingFamily().hitTest({slip.midX(), slip.minY() - 1.5}));
    EXPECT_TRUE(containsRect(w().hitTestingFamily().interactiveRects(), slip.insetBy(-2, -2)));
    EXPECT_TRUE(w().hitTestingFamily().needsEagerPointerPolling());
}

TEST_F(PropHitTest, ASpokenLineCoversTheSlipsRectButTakesNoClick) {
    w().setSpokenLine(std::string("喵"));
    ASSERT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    // The outer value reads the stored state and the inner value_or falls back to the computed
    // place when no view has reported one. The check thus follows whichever rect is in use.
    const Rect slip =
        w().tutorialFamily().tutorialSlipRenderedRect().value().value_or(w().paperRectsFamily().tutorialSlipRect());
    EXPECT_TRUE(containsRect(w().hitTestingFamily().overlayRects(), slip));
    // Looks for the grown rect because that is the form in which a slip that takes clicks is
    // listed.
    EXPECT_FALSE(containsRect(w().hitTestingFamily().interactiveRects(), slip.insetBy(-2, -2)));
    EXPECT_FALSE(w().hitTestingFamily().hitTest(slip.center()));
}

TEST_F(PropHitTest, TheTreeCardTakesItsRectWithTwoPointsToSpare) {
    w().setShowingTreeCard(true);
    // No view has reported a card yet, so the computed rect is the one that counts here.
    const Rect card = w().paperRectsFamily().hangTagRect();
    EXPECT_TRUE(w().hitTestingFamily().hitTest({card.midX(), card.maxY() + 1.5}));
    EXPECT_TRUE(containsRect(w().hitTestingFamily().interactiveRects(), card.insetBy(-2, -2)));
    EXPECT_TRUE(containsRect(w().hitTestingFamily().overlayRects(), card));
    const Rect drawn{300, 200, 212, 120};
    w().paperRectsFamily().setTreeCardRenderedRect(drawn);
    EXPECT_TRUE(w().hitTestingFamily().hitTest(drawn.center()));
    EXPECT_TRUE(containsRect(w().hitTestingFamily().overlayRects(), drawn));
    // The reported rect replaces the computed one. Were both listed, the card would cover a place
    // where it is not drawn.
    EXPECT_FALSE(containsRect(w().hitTestingFamily().overlayRects(), card));
}

struct RoundedCase {
    const char* name;
    Rect rect;
    double radius;
    Point point;
    bool inside;
};

void PrintTo(const RoundedCase& c, std::ostream* os) { *os << c.name; }

class RoundedRect : public ::testing::TestWithParam<RoundedCase> {};

// Needs no world, since the function works from its three arguments alone.
TEST_P(RoundedRect, CornersAreCutByTheRadiusAtMostHalfTheShorterSide) {
    const RoundedCase& c = GetParam();
    EXPECT_EQ(Touch::roundedRectContainsPoint(c.point, c.rect, c.radius), c.inside);
}

// Near a corner the distance to the centre of its arc decides. In the large rect (1, 1) is about
// 29.7 from (22, 22), over the radius of 22, so it misses. In the small one, with radius 5, (1, 1)
// is about 5.7 from (5, 5) and misses, while (2, 3) is about 3.6 away and hits. Edges count as
// inside, but a rect without height holds no point.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundedRect,
    ::testing::Values(RoundedCase{"centre", {0, 0, 304, 68}, 22, {152, 34}, true},
                      RoundedCase{"cornerOnePointIn", {0, 0, 304, 68}, 22, {1, 1}, false},
                      RoundedCase{"edgeMiddle", {0, 0, 304, 68}, 22, {152, 0.5}, true},
                      RoundedCase{"outside", {0, 0, 304, 68}, 22, {-0.5, 34}, false},
                      // 20 × 10 with radius 22: the radius is 5.
                      RoundedCase{"smallRectCornerCut", {0, 0, 20, 10}, 22, {1, 1}, false},
                      RoundedCase{"smallRectInsideRadius", {0, 0, 20, 10}, 22, {2, 3}, true},
                      RoundedCase{"zeroRadiusCorner", {0, 0, 20, 10}, 0, {0, 0}, true},
                      RoundedCase{"zeroHeight", {0, 0, 20, 0}, 22, {10, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// MARK: - The silhouette cell test

struct CellCase {
    const char* name;
    BinaryHitSilhouette silhouette;
    Rect rect;
    Point point;
    bool hits;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class SilhouetteCells : public ::testing::TestWithParam<CellCase> {};

// Covers the lookup from a point to a cell, and the input for which it must refuse before looking
// anything up.
TEST_P(SilhouetteCells, OnlyASetCellOfAWholeGridHits) {
    const CellCase& c = GetParam();
    EXPECT_EQ(HitTesting::silhouetteCellHit(c.point, c.rect, c.silhouette), c.hits);
}

// Takes size and cells as given, without checking that they match, because the table needs grids
// that are too short or have a negative width.
BinaryHitSilhouette grid(int w, int h, std::vector<std::uint8_t> cells) {
    BinaryHitSilhouette s;
    s.gridWidth = w;
    s.gridHeight = h;
    s.cells = std::move(cells);
    return s;
}

// Every ordered comparison with NaN is false, so a check that only rejects points below or beyond
// the rect would let it through, and converting it to a cell index would be undefined behaviour.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In the 20-point rect at (10, 10) a 2 by 2 grid has cells of 10 points. (28, 12) is 18 across and
// 2 down, so column 1, row 0. The far corner (30, 30) gives index 2 on both axes, one too many,
// and is pulled back to 1. With three cells, (28, 28) would need the fourth.
INSTANTIATE_TEST_SUITE_P(
    Table, SilhouetteCells,
    ::testing::Values(CellCase{"setCell", grid(2, 2, {1, 0, 0, 0}), {10, 10, 20, 20}, {12, 12}, true},
                      CellCase{"clearCell", grid(2, 2, {1, 0, 0, 0}), {10, 10, 20, 20}, {28, 12}, false},
                      // The far edges fall into the last column and row.
                      CellCase{"farCornerClamped", grid(2, 2, {0, 0, 0, 1}), {10, 10, 20, 20}, {30, 30}, true},
                      CellCase{"outsideTheRect", grid(2, 2, {1, 1, 1, 1}), {10, 10, 20, 20}, {9, 12}, false},
                      CellCase{"zeroWidthRect", grid(2, 2, {1, 1, 1, 1}), {10, 10, 0, 20}, {10, 12}, false},
                      CellCase{"notANumber", grid(2, 2, {1, 1, 1, 1}), {10, 10, 20, 20}, {kNaN, 12}, false},
                      CellCase{"noCells", grid(0, 0, {}), {10, 10, 20, 20}, {12, 12}, false},
                      // Fewer cells than the grid: bad data never hits, even on a set cell,
                      // and the missing cell is never read.
                      CellCase{"shortGridOnASetCell", grid(2, 2, {1, 1, 1}), {10, 10, 20, 20}, {12, 12}, false},
                      CellCase{"shortGridOnTheMissingCell", grid(2, 2, {1, 1, 1}), {10, 10, 20, 20}, {28, 28}, false},
                      CellCase{"negativeGrid", grid(-2, 2, {1, 1, 1, 1}), {10, 10, 20, 20}, {12, 12}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// MARK: - Eager polling

struct PollingCase {
    const char* name;
    // Takes the presence too, because the pet's device is set there and not on the world.
    std::function<void(PlaygroundWorld&, HerePresence&)> setUp;
    bool eager;
};

void PrintTo(const PollingCase& c, std::ostream* os) { *os << c.name; }

class EagerPolling : public PropHitTest, public ::testing::WithParamInterface<PollingCase> {};

// The cases build on each other: being away alone needs no eager polling, and an open card or a
// press on the pet brings it back. Hiding the playground overrides the open card.
TEST_P(EagerPolling, FollowsWhatThePointerMayMeetSoon) {
    GetParam().setUp(w(), presence);
    EXPECT_EQ(w().hitTestingFamily().needsEagerPointerPolling(), GetParam().eager);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EagerPolling,
    ::testing::Values(
        PollingCase{"restingOnTheTopPerch",
                    [](PlaygroundWorld& w, HerePresence&) {
                        w.setActivity(K::perchedTop);
                        // Puts the pet exactly on its home spot, so that it is at rest there and
                        // not merely in the perched activity.
                        w.setPetPos(w.homeSpotPoint());
                    },
                    false},
        PollingCase{"squashedOnThePerch",
                    [](PlaygroundWorld& w, HerePresence&) {
                        w.setActivity(K::perchedTop);
                        w.setSettleSquash(true);
                    },
                    true},
        PollingCase{"onTheFloor", [](PlaygroundWorld&, HerePresence&) {}, true},
        PollingCase{"away", [](PlaygroundWorld&, HerePresence& p) { p.setLocation(MacPetLocation::iphone); }, false},
        PollingCase{"awayWithTheCardOpen",
                    [](PlaygroundWorld& w, HerePresence& p) {
                        p.setLocation(MacPetLocation::iphone);
                        w.setShowingTreeCard(true);
                    },
                    true},
        PollingCase{"pressOnThePet",
                    [](PlaygroundWorld& w, HerePresence& p) {
                        p.setLocation(MacPetLocation::iphone);
                        // The press is stamped with the world's own clock, not the system's, so it
                        // counts as just begun.
                        w.setPetPointerDown(true, w.now());
                    },
                    true},
        PollingCase{"hiddenWithTheCardOpen",
                    [](PlaygroundWorld& w, HerePresence&) {
                        w.setShowingTreeCard(true);
                        w.setManuallyHidden(true);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
