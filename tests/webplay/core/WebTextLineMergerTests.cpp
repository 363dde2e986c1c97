// Line merging: which fragments count, how rows form, when neighbours join, and the order
// the lines come back in.
#include <gtest/gtest.h>

#include <vector>

#include "webplay/WebTextLineMerger.hpp"
#include "webplay/core/NonFinite.hpp"
#include "webplay/core/Printers.hpp"

namespace nappaw {
namespace {

using webplay_core_test::kInf;
using webplay_core_test::kNaN;
using WebTextLineMerger::mergeLines;

WebElementRect text(double left, double top, double right, double bottom) {
    return {left, top, right, bottom, WebElementKind::textLine};
}

TEST(MergeLines, KeepsOnlyUsableTextFragments) {
    const std::vector<WebElementRect> dropped = {
        WebElementRect(0, 0, 100, 20, WebElementKind::link),
        WebElementRect(0, 0, 100, 20, WebElementKind::image),
        text(0, 0, 11, 20),     // 11 wide
        text(0, 0, 100, 7),     // 7 high
        text(50, 0, 10, 20),    // inverted
        text(kNaN, 0, 100, 20),
        text(0, 0, kInf, 20),
    };
    EXPECT_TRUE(mergeLines(dropped, 104, 0.3).empty());
    EXPECT_TRUE(mergeLines({}, 104, 0.3).empty());

    const std::vector<WebElementRect> smallest = {text(0, 0, 12, 8)};
    EXPECT_EQ(mergeLines(smallest, 104, 0.3), smallest);
}

TEST(MergeLines, JoinsRowNeighboursWithinTheGapThatScalesWithThePet) {
    struct Case {
        double petSize;
        double apart;
        bool merged;
    };
    for (const Case c : {Case{104, 20, true}, Case{104, 31.1, true}, Case{104, 31.3, false}, Case{20, 12, true},
                         Case{20, 13, false}, Case{kNaN, 12, true}, Case{kNaN, 13, false}}) {
        const std::vector<WebElementRect> row = {text(0, 100, 50, 118), text(50 + c.apart, 100, 150, 118)};
        const auto lines = mergeLines(row, c.petSize, 0.3);
        SCOPED_TRACE(testing::Message() << "pet " << c.petSize << " apart " << c.apart);
        if (c.merged) {
            EXPECT_EQ(lines, (std::vector{text(0, 100, 150, 118)}));
        } else {
            EXPECT_EQ(lines, row);
        }
    }
}

TEST(MergeLines, AMergedLineDropsHintsAndALoneOneKeepsThem) {
    const WebElementRect hinted(0, 100, 50, 118, WebElementKind::textLine, 0.3, true);
    const WebElementRect alone(300, 100, 350, 118, WebElementKind::textLine, 0.8, true);
    const auto lines = mergeLines({hinted, text(55, 99, 120, 119), alone}, 104, 0.3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], text(0, 99, 120, 119));
    EXPECT_EQ(lines[0].brightnessHint, std::nullopt);
    EXPECT_FALSE(lines[0].isAnimatingHint);
    EXPECT_EQ(lines[1], alone);
}

TEST(MergeLines, OverlappingAndOutOfOrderFragmentsOfOneRowBecomeOneLine) {
    // Given right to left and overlapping: joined from the left regardless.
    const auto lines = mergeLines({text(200, 100, 260, 118), text(40, 101, 120, 117), text(100, 100, 210, 118)},
                                  104, 0.3);
    EXPECT_EQ(lines, (std::vector{text(40, 100, 260, 118)}));
}

TEST(MergeLines, GroupsRowsByTheCentreOfTheirFirstMember) {
    // Row tolerance: max(0.55 x smaller height, 6). The first member is 18 high, centre 109.
    const auto lines = mergeLines({text(0, 100, 60, 118),
                                   text(70, 108, 130, 126),    // centre 117: 8 away, within 9.9
                                   text(140, 111, 200, 129)},  // centre 120: 11 away, a row of its own
                                  104, 0.3);
    EXPECT_EQ(lines, (std::vector{text(0, 100, 130, 126), text(140, 111, 200, 129)}));

    // Small text: the 6 pt floor still groups a line whose centre is 5.5 away.
    const auto small = mergeLines({text(0, 100, 40, 108), text(45, 105.5, 90, 113.5)}, 104, 0.3);
    EXPECT_EQ(small, (std::vector{text(0, 100, 90, 113.5)}));
}

TEST(MergeLines, AFragmentJoinsTheFirstRowThatAcceptsIt) {
    // Rows centred at 110 and 126; the last fragment (centre 118) is within tolerance of
    // both and goes to the row made first, so it does not merge with its neighbour in the
    // second row.
    const WebElementRect first = text(0, 100, 50, 120);
    const WebElementRect second = text(100, 101, 150, 151);
    const WebElementRect between = text(160, 102, 210, 134);
    const auto lines = mergeLines({between, second, first}, 104, 0.3);
    EXPECT_EQ(lines, (std::vector{first, second, between}));

    // Also when the earlier row's centre lies below the later one's (a tall first member).
    const WebElementRect tall = text(0, 100, 50, 160);        // centre 130
    const WebElementRect short_ = text(100, 101, 150, 117);   // centre 109: a row of its own
    const WebElementRect middle = text(160, 102, 210, 130);   // centre 116: both accept
    EXPECT_EQ(mergeLines({tall, short_, middle}, 104, 0.3), (std::vector{tall, short_, middle}));
}

TEST(MergeLines, ReturnsLinesInReadingOrder) {
    const std::vector<WebElementRect> page = {
        text(300, 200, 400, 218),  // second row, right
        text(20, 150, 100, 168),   // first row, left
        text(20, 201, 100, 219),   // second row, left (tops 1 apart: ordered by left)
        text(300, 150, 400, 168),  // first row, right
    };
    const auto lines = mergeLines(page, 104, 0.3);
    EXPECT_EQ(lines, (std::vector{text(20, 150, 100, 168), text(300, 150, 400, 168), text(20, 201, 100, 219),
                                  text(300, 200, 400, 218)}));
}

}  // namespace
}  // namespace nappaw
