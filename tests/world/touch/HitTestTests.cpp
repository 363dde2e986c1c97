// What lies under a point: the pet's body and head zones, the away note, the tree card, the
// cat tree's opaque cells, the paper cards, and the secondary click that opens the card.
#include "TouchFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// A pet of 100 pt standing on the floor at x 500 (its centre at (500, 802)).
class HitTests : public TouchTest {
protected:
    // The size is set before buildTouch so that one body is 100 pt, the scale at() has built in.
    // The centre is copied once the pet stands on the floor, so a test that moves the pet
    // afterwards must refresh c or its points will still be measured from the old place.
    void SetUp() override {
        paramsJson = R"({"petSizePt": 100})";
        buildTouch(false);
        standOnFloor(500);
        c = w().petPos().value();
    }
    // Offsets are in bodies and y grows downward, so negative dy is above the centre: at(0, -0.3)
    // is (500, 772).
    Point at(double dxBodies, double dyBodies) const { return {c.x + dxBodies * 100, c.y + dyBodies * 100}; }
    Point c;
};

struct ZoneCase {
    // Used as the gtest parameter name, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    double dx;  // bodies from the pet's centre
    double dy;
    bool pat;
    bool rub;
};

class HeadZones : public HitTests, public ::testing::WithParamInterface<ZoneCase> {};

// Both zones are asked about the same point, so each row also shows how they nest: wherever the
// pat is accepted the rub is too, and the rub reaches further on every side.
TEST_P(HeadZones, PatAndRubZonesHaveTheirEdges) {
    const ZoneCase& z = GetParam();
    EXPECT_EQ(w().touchFamily().isHeadPatPoint(at(z.dx, z.dy)), z.pat);
    EXPECT_EQ(w().touchFamily().isHeadRubPoint(at(z.dx, z.dy)), z.rub);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeadZones,
    ::testing::Values(ZoneCase{"centreOfTheHead", 0, -0.3, true, true},
                      // Exactly the pat's half width is outside it; exactly the rub's is inside.
                      ZoneCase{"patHalfWidth", 0.3, -0.3, false, true},
                      ZoneCase{"justInsidePat", 0.29, -0.3, true, true},
                      ZoneCase{"rubHalfWidth", 0.52, -0.3, false, true},
                      ZoneCase{"beyondRub", 0.53, -0.3, false, false},
                      ZoneCase{"patTop", 0, -0.62, true, true},
                      ZoneCase{"abovePat", 0, -0.63, false, true},
                      ZoneCase{"rubTop", 0, -0.68, false, true},
                      ZoneCase{"aboveRub", 0, -0.69, false, false},
                      // The pat reaches 0.55 body above the feet (0.11 above the centre).
                      ZoneCase{"patBottom", 0, -0.11, true, true},
                      ZoneCase{"belowPat", 0, -0.10, false, true},
                      ZoneCase{"rubBottom", 0, -0.05, false, true},
                      ZoneCase{"belowRub", 0, -0.04, false, false},
                      ZoneCase{"body", 0, 0.2, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same point takes both gestures in the table above, so the presence alone makes the
// difference here.
TEST_F(HitTests, ADozingPetCannotBeRubbedButStillPatted) {
    w().director().setPresence(PelkoPresence::dozing);
    EXPECT_TRUE(w().touchFamily().isHeadPatPoint(at(0, -0.3)));
    EXPECT_FALSE(w().touchFamily().isHeadRubPoint(at(0, -0.3)));
}

TEST_F(HitTests, TheBodyIsTheDrawnSilhouetteInsideTheHitSquare) {
    // The view's pixel test: only the left half of the picture is opaque.
    w().petSilhouetteHitTest = [this](Point p) { return p.x < c.x; };
    EXPECT_TRUE(w().touchFamily().petHitTest(at(-0.2, 0)));
    EXPECT_FALSE(w().touchFamily().petHitTest(at(0.2, 0)));      // transparent
    // The silhouette accepts this point, as it is left of the centre; the square, 60 pt to each
    // side, rejects it at 61. A hit needs both tests to agree.
    EXPECT_FALSE(w().touchFamily().petHitTest(at(-0.61, 0)));    // outside the 1.2-body square
    EXPECT_TRUE(w().touchFamily().petHitTest(at(-0.59, 0.59)));
}

TEST_F(HitTests, APetPerchedOnAWindowCannotBeTouchedBelowTheWindowTop) {
    // The window's top is 20 pt below the pet's centre, at y 822, and its left edge plus the
    // offset, 300 + 200, is the pet's x.
    w().setActiveWindowPerch(
        WindowPerchAnchor{.windowID = 7, .windowRect = Rect(300, c.y + 20, 600, 300), .anchorOffsetX = 200});
    w().setActivity(K::windowPerched);
    // Opaque everywhere, so only the window's top edge can turn a point away: y 821 hits and 823
    // misses.
    w().petSilhouetteHitTest = [](Point) { return true; };
    EXPECT_TRUE(w().touchFamily().petHitTest(at(0, 0.19)));
    EXPECT_FALSE(w().touchFamily().petHitTest(at(0, 0.21)));  // drawn there, but behind the window
}

// The silhouette refuses everything, so a hit proves it is not consulted. The square is also
// smaller in this state: its half side lies between 44 and 46 pt instead of 60.
TEST_F(HitTests, APetWalkingInIsHitAnywhereInItsSquareWithoutTheSilhouette) {
    w().petSilhouetteHitTest = [](Point) { return false; };
    w().setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call));
    EXPECT_TRUE(w().hitTestingFamily().isPetHittable());
    EXPECT_TRUE(w().touchFamily().petHitTest(at(0.44, 0.44)));
    EXPECT_FALSE(w().touchFamily().petHitTest(at(0.46, 0)));
}

TEST_F(HitTests, NothingIsHitWhileThePlaygroundIsHidden) {
    // The point is the pet's centre and the silhouette accepts it, which leaves the hidden state
    // as the only reason for a miss.
    w().petSilhouetteHitTest = [](Point) { return true; };
    w().setManuallyHidden(true);
    EXPECT_FALSE(w().touchFamily().petHitTest(c));
}

// MARK: - Paper and the tree

TEST_F(HitTests, TheAwayNoteIsTiltedPaperThatTakesClicksOnlyWhenNothingCoversIt) {
    // The pet has to be away for its note to take clicks; the last step of this test brings it
    // home and the same point stops hitting.
    presence.setLocation(MacPetLocation::iphone);
    const Rect note(100, 100, 158, 66);
    w().paperRectsFamily().setAwayNoteRenderedRect(note);
    ASSERT_TRUE(w().paperRectsFamily().awayNoteRenderedRect().value());
    // Points are measured from the rect the world reports back, not from the one passed in.
    const Rect drawn = *w().paperRectsFamily().awayNoteRenderedRect().value();
    EXPECT_TRUE(w().touchFamily().awayNoteHitTest(drawn.center()));
    EXPECT_TRUE(w().touchFamily().awayNoteHitTest({drawn.minX() - 1, drawn.midY()}));  // 2 pt of margin
    EXPECT_FALSE(w().touchFamily().awayNoteHitTest({drawn.minX() - 3, drawn.midY()}));
    // The paper is turned by 3.5°: its bottom right corner turns away from the point there.
    EXPECT_FALSE(w().touchFamily().awayNoteHitTest({drawn.maxX() - 1, drawn.maxY() - 1}));
    // The turn lifts the right-hand side. In a 158 by 66 rect it adds about 4.8 pt to the vertical
    // offset at this edge: the bottom corner's 32 becomes about 36.7, past 33 plus the margin of
    // 2, while this point's -29 becomes about -24 and stays inside.
    EXPECT_TRUE(w().touchFamily().awayNoteHitTest({drawn.maxX() - 1, drawn.minY() + 4}));

    w().presenceFamily().showPetSpeech("喵");
    EXPECT_FALSE(w().touchFamily().awayNoteHitTest(drawn.center()));
    // Each cover is removed before the next is tried, so every miss has a single cause: first the
    // spoken line, then the tree card.
    w().setSpokenLine(std::nullopt);
    w().setShowingTreeCard(true);
    EXPECT_FALSE(w().touchFamily().awayNoteHitTest(drawn.center()));
    w().setShowingTreeCard(false);
    presence.setLocation(MacPetLocation::mac);
    EXPECT_FALSE(w().touchFamily().awayNoteHitTest(drawn.center()));
}

TEST_F(HitTests, TheTreeCardIsARoundedRectWhileItShows) {
    const Rect card = w().paperRectsFamily().hangTagRect();
    // hangTagRect gives a rect even while the card is closed, so the hit test has to check that
    // the card shows.
    EXPECT_FALSE(w().touchFamily().hangTagHitTest(card.center()));
    w().setShowingTreeCard(true);
    EXPECT_TRUE(w().touchFamily().hangTagHitTest(card.center()));
    EXPECT_TRUE(w().touchFamily().hangTagHitTest({card.minX() - 1.5, card.midY()}));
    // 1 pt inside the corner of the rect (grown by 2) but outside its 22 pt rounding.
    EXPECT_FALSE(w().touchFamily().hangTagHitTest({card.minX() - 1, card.minY() - 1}));
    // The same point must also count as over an overlay card.
    EXPECT_TRUE(w().touchFamily().isOverOverlayCard(card.center()));
}

TEST_F(HitTests, ATransparentCellOfTheTreeMissesIt) {
    const Rect tree = w().catTreeRect();
    // Two columns: the left one opaque.
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{2, 1, {1, 0}}; };
    // A quarter of the width falls in column 0 and three quarters in column 1, the transparent
    // one.
    EXPECT_TRUE(w().touchFamily().catTreeHitTest({tree.minX() + 0.25 * tree.width(), tree.midY()}));
    EXPECT_FALSE(w().touchFamily().catTreeHitTest({tree.minX() + 0.75 * tree.width(), tree.midY()}));
    EXPECT_FALSE(w().touchFamily().catTreeHitTest({tree.maxX() + 1, tree.midY()}));
    // A mask short of its grid is not trusted: only the ball would count, and there is none.
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{2, 2, {1, 1, 1}}; };
    // A 2 by 2 grid needs four cells and three are given. All three are opaque, so the miss comes
    // from the mask being refused, not from the cell under the point.
    EXPECT_FALSE(w().touchFamily().catTreeHitTest({tree.minX() + 0.25 * tree.width(), tree.midY()}));
}

// On a rect 100 by 10 the radius of 22 is cut to 5. The point (0.5, 0.5) is then 4.5 pt from the
// corner's centre on both axes, about 6.4 away, and misses. With radius 0 the corner point itself
// is inside.
TEST_F(HitTests, RoundedRectsUseHalfTheShorterSideAtMost) {
    const Rect thin(0, 0, 100, 10);
    EXPECT_TRUE(Touch::roundedRectContainsPoint({50, 5}, thin, 22));
    EXPECT_FALSE(Touch::roundedRectContainsPoint({0.5, 0.5}, thin, 22));
    EXPECT_FALSE(Touch::roundedRectContainsPoint({5, 5}, Rect(0, 0, 10, 0), 22));
    EXPECT_TRUE(Touch::roundedRectContainsPoint({0, 0}, Rect(0, 0, 10, 10), 0));
}

// MARK: - Secondary click

struct SecondaryCase {
    const char* name;
    const char* where;  // "card", "note", "pet", "tree", "elsewhere"
    bool cardOpenBefore;
    bool petAway;
    // The value handleSecondaryClick returns. A click can change the card and still not be taken,
    // as the rows that close it show.
    bool taken;
    bool cardOpenAfter;
};

class SecondaryClicks : public HitTests, public ::testing::WithParamInterface<SecondaryCase> {};

TEST_P(SecondaryClicks, OpenOrCloseTheTreeCard) {
    const SecondaryCase& s = GetParam();
    // The pet and the tree are opaque throughout, so the outcome depends on where the click lands
    // and not on a transparent pixel.
    w().petSilhouetteHitTest = [](Point) { return true; };
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{1, 1, {1}}; };
    if (s.petAway) {
        presence.setLocation(MacPetLocation::iphone);
        w().paperRectsFamily().setAwayNoteRenderedRect(Rect(100, 100, 158, 66));
    }
    if (s.cardOpenBefore) w().commandsFamily().openTreeCard();
    // Made a std::string so that == below compares the text; comparing two const char* would
    // compare addresses.
    const std::string where = s.where;
    // Stays in force for "elsewhere", and for any name the lines below do not match.
    Point p{5, 5};
    if (where == "card") p = w().paperRectsFamily().hangTagRect().center();
    if (where == "note") p = Rect(100, 100, 158, 66).center();
    if (where == "pet") p = c;
    if (where == "tree") p = {w().catTreeRect().midX(), w().catTreeRect().maxY() - 5};
    EXPECT_EQ(w().touchFamily().handleSecondaryClick(p), s.taken);
    EXPECT_EQ(w().isShowingTreeCard().value(), s.cardOpenAfter);
}

// The card, the note and the tree take the click and leave the card open. The pet and empty space
// close an open card but return false.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondaryClicks,
    ::testing::Values(SecondaryCase{"onTheCard", "card", true, false, true, true},
                      SecondaryCase{"onTheAwayNote", "note", false, true, true, true},
                      SecondaryCase{"onThePetClosesAndPasses", "pet", true, false, false, false},
                      SecondaryCase{"onTheTree", "tree", false, false, true, true},
                      SecondaryCase{"elsewhereCloses", "elsewhere", true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitTests, ASecondaryClickIsNotTakenWhileHidden) {
    // A fully opaque tree under the click, which would be taken if the playground were showing.
    w().touchFamily().catTreeHitMask = [] { return PlaygroundTreeHitMask{1, 1, {1}}; };
    w().setManuallyHidden(true);
    EXPECT_FALSE(w().touchFamily().handleSecondaryClick(w().catTreeRect().center()));
    EXPECT_FALSE(w().isShowingTreeCard().value());
}

}  // namespace
}  // namespace nappaw::test
