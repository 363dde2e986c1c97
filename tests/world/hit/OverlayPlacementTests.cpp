// Where the paper overlays go before the views report where they drew them, the tree card's
// names, and how the world keeps the rectangles the views report.
#include <gtest/gtest.h>

#include "world/PlaygroundAwaySummary.hpp"
#include "world/WorldFixture.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Fixes the canvas at 1440 by 860, the numbers from which the expected places below are worked
// out.
class OverlayPlacement : public WorldTest {
protected:
    void SetUp() override {
        build();
        w().setCanvasSize(Size{1440, 860});
        // Runs the work that building and resizing have queued, so that each test starts from a
        // settled world.
        loop.runPending();
    }
    // Counts the hit flushes caused by act alone. The first drain keeps work queued earlier from
    // being charged to it, and the second lets a flush that act has queued run before the count is
    // read.
    int flushesAfter(const std::function<void()>& act) {
        loop.runPending();
        const int before = hitFlushes;
        act();
        loop.runPending();
        return hitFlushes - before;
    }
};

TEST_F(OverlayPlacement, FurnitureOnTheRightPutsTheNoteAndTagToItsLeft) {
    // The side depends on whether the furniture's centre is past 42 percent of the canvas width,
    // here x 604.8. The assertion makes sure that the default furniture is on the right of it.
    ASSERT_GT(w().furnitureCenterX(), 0.42 * 1440);
    const Point home = w().homeSpotPoint();
    const Rect tree = w().catTreeRect();
    const Rect note = w().paperRectsFamily().awayNoteRect();
    // With a width of 158, the note ends 22 points left of the home spot.
    EXPECT_DOUBLE_EQ(note.minX(), home.x - 180);
    // The note starts 10 points above the home spot but is held between y 24 and 762, which is 860
    // less its height of 66 and a margin of 32. A home spot at y 300 gives 290, one at 20 gives
    // 24.
    EXPECT_DOUBLE_EQ(note.minY(), std::min(860.0 - 66 - 32, std::max(home.y - 10, 24.0)));
    EXPECT_EQ(note.size, (Size{158, 66}));
    const Rect tag = w().paperRectsFamily().hangTagRect();
    // 194 is 18 less than the tag's width of 212, so the tag overlaps the tree's left edge by 18
    // points. On the other side it overlaps the right edge by the same amount.
    EXPECT_DOUBLE_EQ(tag.minX(), tree.minX() - 194);
    EXPECT_DOUBLE_EQ(tag.width(), 212);
}

TEST_F(OverlayPlacement, FurnitureOnTheLeftPutsTheNoteAndTagToItsRight) {
    w().setFurnitureNormalizedX(0.2);
    ASSERT_LT(w().furnitureCenterX(), 0.42 * 1440);
    EXPECT_DOUBLE_EQ(w().paperRectsFamily().awayNoteRect().minX(), w().homeSpotPoint().x + 26);
    EXPECT_DOUBLE_EQ(w().paperRectsFamily().hangTagRect().minX(), w().catTreeRect().maxX() - 18);
}

TEST_F(OverlayPlacement, TheSlipSitsAboveThePetOrBelowItNearTheTop) {
    w().setActivity(K::groundPaused);
    w().setPetPos({700, 500});
    const double s = w().petSize();
    Rect slip = w().paperRectsFamily().tutorialSlipRect();
    EXPECT_EQ(slip.size, (Size{304, 68}));
    // The slip's lower edge lies half a pet size above the pet's position. With a size of 100 the
    // slip runs from y 382 to 450.
    EXPECT_DOUBLE_EQ(slip.minY(), 500 - 0.5 * s - 68);
    // The slip is not centred: 62 percent of its width, 188.48 points, lies to the left of the
    // pet.
    EXPECT_DOUBLE_EQ(slip.minX(), 700 - 0.62 * 304);
    // Above the pet there is no room left: with a size of 100 the slip would start at y -38. It
    // moves below instead, to 132.
    w().setPetPos({700, 80});
    slip = w().paperRectsFamily().tutorialSlipRect();
    EXPECT_DOUBLE_EQ(slip.minY(), 80 + 0.52 * s);
    // Pinned to the margins on a tiny canvas.
    w().setCanvasSize(Size{200, 150});
    slip = w().paperRectsFamily().tutorialSlipRect();
    EXPECT_DOUBLE_EQ(slip.minX(), 20);
}

TEST_F(OverlayPlacement, TheTagIsShortOnlyWhileThePetSitsOnTheTree) {
    w().setActivity(K::perchedTop);
    EXPECT_DOUBLE_EQ(w().paperRectsFamily().hangTagRect().height(), 96);
    w().setActivity(K::groundPaused);
    EXPECT_DOUBLE_EQ(w().paperRectsFamily().hangTagRect().height(), 144);
    w().setActivity(K::perchedTop);
    // The activity is still the perch, but with the pet on another device the tag is tall again:
    // the location outweighs the activity.
    presence.setLocation(MacPetLocation::iphone);
    EXPECT_DOUBLE_EQ(w().paperRectsFamily().hangTagRect().height(), 144);
}

struct LabelCase {
    const char* name;
    K kind;
    std::string label;
};

class OverlayTagLabel : public OverlayPlacement, public ::testing::WithParamInterface<LabelCase> {};

// Sets the activity and no position, so the label has to follow from the activity. The scratching
// post shares the low platform's label, and a pet leaping to a window still counts as on the
// floor. The furniture's name is the same throughout.
TEST_P(OverlayTagLabel, NamesWhereThePetIs) {
    w().setActivity(GetParam().kind);
    EXPECT_EQ(w().paperRectsFamily().hangTagLocationLabel(), GetParam().label);
    EXPECT_EQ(w().paperRectsFamily().hangTagFurnitureName(), "猫爬架");
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayTagLabel,
                         ::testing::Values(LabelCase{"top", K::perchedTop, "在顶盘"},
                                           LabelCase{"mid", K::perchedMid, "在矮台"},
                                           LabelCase{"post", K::scratchingPost, "在矮台"},
                                           LabelCase{"window", K::windowPerched, "在窗边"},
                                           LabelCase{"hanging", K::windowHanging, "在窗边"},
                                           LabelCase{"floor", K::groundPaused, "在地上"},
                                           LabelCase{"leap", K::jumpingToWindow, "在地上"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayPlacement, AwayThePetHasNoSpotOnTheTag) {
    presence.setLocation(MacPetLocation::watch);
    // The label is empty, not a leftover of the last spot, while the furniture keeps its name.
    EXPECT_EQ(w().paperRectsFamily().hangTagLocationLabel(), "");
    EXPECT_EQ(w().paperRectsFamily().hangTagFurnitureName(), "猫爬架");
    EXPECT_TRUE(w().paperRectsFamily().showsAwayNote());
    const auto summary = w().paperRectsFamily().awaySummary();
    EXPECT_FALSE(summary.isIncoming);
    // Checks only that there is some text, so the wording can change freely.
    EXPECT_FALSE(summary.paperNoteText.empty());
}

TEST_F(OverlayPlacement, AReportedSlipMovingLessThanHalfAPointChangesNothing) {
    const Rect drawn{100, 100, 260, 48};
    EXPECT_EQ(flushesAfter([&] { w().tutorialFamily().setTutorialSlipRenderedRect(drawn); }), 1);
    EXPECT_EQ(w().tutorialFamily().tutorialSlipRenderedRect().value(), std::optional(drawn));
    // The kept rect stays the first one. Later reports are therefore measured from x 100 and not
    // from 100.3, so small steps cannot add up unnoticed.
    EXPECT_EQ(flushesAfter([&] { w().tutorialFamily().setTutorialSlipRenderedRect(drawn.offsetBy(0.3, 0)); }), 0);
    EXPECT_EQ(w().tutorialFamily().tutorialSlipRenderedRect().value(), std::optional(drawn));
    EXPECT_EQ(flushesAfter([&] { w().tutorialFamily().setTutorialSlipRenderedRect(drawn.offsetBy(1, 0)); }), 1);
    EXPECT_EQ(w().tutorialFamily().tutorialSlipRenderedRect().value(), std::optional(drawn.offsetBy(1, 0)));
    // Ten points or less counts as none.
    EXPECT_EQ(flushesAfter([&] { w().tutorialFamily().setTutorialSlipRenderedRect(Rect{0, 0, 10, 40}); }), 1);
    EXPECT_EQ(w().tutorialFamily().tutorialSlipRenderedRect().value(), std::nullopt);
}

TEST_F(OverlayPlacement, TheCardAndNoteAreKeptOnlyWhileTheyShow) {
    const Rect card{900, 400, 212, 144};
    // The card is closed, so neither its rect nor its control rects are kept. A late report from a
    // view cannot leave a target behind.
    w().paperRectsFamily().setTreeCardRenderedRect(card);
    EXPECT_EQ(w().paperRectsFamily().treeCardRenderedRect().value(), std::nullopt);
    w().paperRectsFamily().setTreeCardControlRects({{"swap", Rect{910, 500, 184, 36}}});
    EXPECT_TRUE(w().paperRectsFamily().treeCardControlRects().empty());

    w().commandsFamily().openTreeCard();
    // Stops here if the card did not open, as the reports below would then be refused for that
    // reason.
    ASSERT_TRUE(w().isShowingTreeCard().value());
    w().paperRectsFamily().setTreeCardRenderedRect(card);
    EXPECT_EQ(w().paperRectsFamily().treeCardRenderedRect().value(), std::optional(card));
    w().paperRectsFamily().setTreeCardControlRects({{"swap", Rect{910, 500, 184, 36}}});
    EXPECT_EQ(w().paperRectsFamily().treeCardControlRects().size(), 1u);
    w().commandsFamily().closeTreeCard();
    w().paperRectsFamily().setTreeCardControlRects({});
    // No empty card rect was reported after closing, yet the old one is gone.
    EXPECT_EQ(w().paperRectsFamily().treeCardRenderedRect().value(), std::nullopt);
    EXPECT_TRUE(w().paperRectsFamily().treeCardControlRects().empty());

    // The note: refused while the pet is here, kept while it is away.
    const Rect note{700, 500, 158, 66};
    w().paperRectsFamily().setAwayNoteRenderedRect(note);
    EXPECT_EQ(w().paperRectsFamily().awayNoteRenderedRect().value(), std::nullopt);
    // Between the two reports of the same rect only the location changes, so it alone decides
    // whether the note is kept.
    presence.setLocation(MacPetLocation::iphone);
    w().paperRectsFamily().setAwayNoteRenderedRect(note);
    EXPECT_EQ(w().paperRectsFamily().awayNoteRenderedRect().value(), std::optional(note));
}

}  // namespace
}  // namespace nappaw::test
