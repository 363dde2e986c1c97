// The paper overlays: the hang tag's furniture name from the tree style, the slip's place
// while the pet is elsewhere, and the records of the rectangles the root view drew.
#include <ostream>

#include "PropHitFixture.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/hit/PaperRects.hpp"

namespace nappaw::test {
namespace {

class PaperRects : public PropHitTest {
protected:
    // Drains the loop first, so a flush still queued from earlier steps lands in `before` and is
    // not counted. The second drain lets the flushes queued by `act` run before the difference is
    // taken.
    int flushesAfter(const std::function<void()>& act) {
        loop.runPending();
        const int before = hitFlushes;
        act();
        loop.runPending();
        return hitFlushes - before;
    }
};

TEST_F(PaperRects, TheTagNamesTheTreeStyleAsItIsAndTheBareTreeByTheTable) {
    ASSERT_TRUE(w().resolvedTreeFurniture());
    EXPECT_EQ(w().paperRectsFamily().hangTagFurnitureName(), "剑麻双层");
    // From here on no picture counts as shown, which replaces the fixture's hook that says yes to
    // all of them. The tag then stops using the style's own name and takes the table's.
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return false; };
    EXPECT_EQ(w().paperRectsFamily().hangTagFurnitureName(), "猫爬架");
}

TEST_F(PaperRects, AwayThePetTheSlipHangsAboveTheTreeAtTheHomeSpot) {
    presence.setLocation(MacPetLocation::watch);
    const Rect slip = w().paperRectsFamily().tutorialSlipRect();
    const Rect tree = w().catTreeRect();
    // On this 1440 by 860 canvas the slip may start at x 20 to 1116 and y 16 to 768. The 188.48 is
    // 0.62 of the slip's 304 points, so the home spot lies 62% along its width unless an edge
    // clamps it.
    EXPECT_DOUBLE_EQ(slip.minX(), std::min(1440.0 - 304 - 20, std::max(w().homeSpotPoint().x - 188.48, 20.0)));
    EXPECT_DOUBLE_EQ(slip.minY(), std::min(860.0 - 68 - 24, std::max(tree.minY() - 8 - 68, 16.0)));
    EXPECT_EQ(slip.size, (Size{304, 68}));
}

// The canvas is smaller than the slip, so the limits cross: the right one is 150 - 304 - 20 = -174
// and the bottom one 100 - 68 - 24 = 8. The left and top margins win, giving (20, 16) and not
// (-174, 8).
TEST_F(PaperRects, OnATinyCanvasTheOverlaysPinToTheirMargins) {
    w().setCanvasSize(Size{150, 100});
    presence.setLocation(MacPetLocation::watch);
    EXPECT_EQ(w().paperRectsFamily().tutorialSlipRect().origin, (Point{20, 16}));
    EXPECT_EQ(w().paperRectsFamily().awayNoteRect().origin, (Point{16, 24}));
    EXPECT_EQ(w().paperRectsFamily().hangTagRect().origin, (Point{16, 20}));
}

// One recorder and what makes its overlay show.
struct RecorderCase {
    const char* name;
    // Brings the world or the pet's location into the state in which the overlay's rect is
    // accepted; it runs once, before the first record.
    std::function<void(PlaygroundWorld&, HerePresence&)> show;
    std::function<void(PlaygroundWorld&, std::optional<Rect>)> record;
    std::function<std::optional<Rect>(const PlaygroundWorld&)> stored;
};

// GoogleTest picks this up to print the parameter in its messages; without it the struct would
// show as raw bytes.
void PrintTo(const RecorderCase& c, std::ostream* os) { *os << c.name; }

class Recorders : public PaperRects, public ::testing::WithParamInterface<RecorderCase> {};

TEST_P(Recorders, KeepADrawnRectUntilItMovesHalfAPointOrGoes) {
    const RecorderCase& c = GetParam();
    c.show(w(), presence);
    const auto record = [&](std::optional<Rect> r) { return flushesAfter([&] { c.record(w(), r); }); };
    const Rect drawn{100, 100, 212, 96};
    EXPECT_EQ(record(drawn), 1);
    EXPECT_EQ(c.stored(w()), std::optional(drawn));
    // Each edge and size differs by at most 0.4, so nothing is flushed and the first rect stays
    // stored, not the newer one.
    EXPECT_EQ(record(Rect{100.3, 99.7, 212.4, 95.6}), 0);
    EXPECT_EQ(c.stored(w()), std::optional(drawn));
    EXPECT_EQ(record(drawn.offsetBy(0, 1)), 1);
    EXPECT_EQ(c.stored(w()), std::optional(drawn.offsetBy(0, 1)));
    // Ten points or less in either direction is no rect.
    EXPECT_EQ(record(Rect{100, 100, 212, 10}), 1);
    EXPECT_EQ(c.stored(w()), std::nullopt);
    // The thin rect has already cleared the record, so clearing it again changes nothing and
    // flushes nothing.
    EXPECT_EQ(record(std::nullopt), 0);
    // Just over ten points both ways is enough to be kept, which is why the next clear flushes
    // once more.
    EXPECT_EQ(record(Rect{100, 100, 10.5, 10.5}), 1);
    EXPECT_EQ(record(std::nullopt), 1);
    EXPECT_EQ(c.stored(w()), std::nullopt);
}

// The three overlays differ in what lets them show: the slip needs no preparation, the note needs
// the pet on another device, and the card needs its flag. The last lambda makes the case name part
// of the test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Recorders,
    ::testing::Values(
        RecorderCase{"paperSlip", [](PlaygroundWorld&, HerePresence&) {},
                     [](PlaygroundWorld& w, std::optional<Rect> r) { w.tutorialFamily().setTutorialSlipRenderedRect(r); },
                     [](const PlaygroundWorld& w) { return w.tutorialFamily().tutorialSlipRenderedRect().value(); }},
        RecorderCase{"awayNote", [](PlaygroundWorld&, HerePresence& p) { p.setLocation(MacPetLocation::iphone); },
                     [](PlaygroundWorld& w, std::optional<Rect> r) { w.paperRectsFamily().setAwayNoteRenderedRect(r); },
                     [](const PlaygroundWorld& w) { return w.paperRectsFamily().awayNoteRenderedRect().value(); }},
        RecorderCase{"treeCard", [](PlaygroundWorld& w, HerePresence&) { w.setShowingTreeCard(true); },
                     [](PlaygroundWorld& w, std::optional<Rect> r) { w.paperRectsFamily().setTreeCardRenderedRect(r); },
                     [](const PlaygroundWorld& w) { return w.paperRectsFamily().treeCardRenderedRect().value(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The rect is well over ten points both ways, so its size is not what rules it out. The awayNote
// case above stores its rects because it moves the pet away first.
TEST_F(PaperRects, ANoteReportedWhileThePetIsHereIsNotKept) {
    const int flushes = flushesAfter([&] { w().paperRectsFamily().setAwayNoteRenderedRect(Rect{300, 100, 158, 66}); });
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(w().paperRectsFamily().awayNoteRenderedRect().value(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
