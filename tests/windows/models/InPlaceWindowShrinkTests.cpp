/*
 * Checks isInPlaceWindowShrink against a table of target rectangles, each compared with the same
 * starting rectangle, kShrinkFrom.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "windows/InPlaceWindowShrink.hpp"

namespace nappaw {
namespace {

struct ShrinkCase {
    const char* name;
    bool dragging;
    Rect to;
    bool inPlace;
};

// Spans x 100 to 700 and y 200 to 600. The table's limits are measured from these edges, so
// changing one number here shifts several cases off their limit.
constexpr Rect kShrinkFrom{100, 200, 600, 400};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class InPlaceShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(InPlaceShrink, TellsAnInPlaceShrinkFromACollapse) {
    const ShrinkCase c = GetParam();
    EXPECT_EQ(isInPlaceWindowShrink(c.dragging, kShrinkFrom, c.to), c.inPlace) << c.name;
}

// Losing 4 pt on one side is enough and 3 is not; the result may not be narrower than 260 or lower
// than 160. A left edge at 92 lies 8 outside the old 100 and passes, 91 does not. The last case
// spans 300 to 880, 180 past the old right edge.
INSTANTIATE_TEST_SUITE_P(
    Table, InPlaceShrink,
    ::testing::Values(ShrinkCase{"narrowedBy20FromTheRight", false, {100, 200, 580, 400}, true},
                      ShrinkCase{"loweredBy4FromTheTop", false, {100, 204, 600, 396}, true},
                      ShrinkCase{"whileDragging", true, {100, 200, 580, 400}, false},
                      ShrinkCase{"only3Smaller", false, {100, 200, 597, 400}, false},
                      ShrinkCase{"grew3InHeight", false, {100, 200, 580, 403}, false},
                      ShrinkCase{"grew2InHeight", false, {100, 198, 580, 402}, true},
                      ShrinkCase{"only259Wide", false, {100, 200, 259, 400}, false},
                      ShrinkCase{"exactly260x160", false, {100, 200, 260, 160}, true},
                      ShrinkCase{"only159High", false, {100, 200, 600, 159}, false},
                      ShrinkCase{"8BeyondTheOldLeftEdge", false, {92, 200, 580, 400}, true},
                      ShrinkCase{"9BeyondTheOldLeftEdge", false, {91, 200, 580, 400}, false},
                      ShrinkCase{"shrunkAndMovedAway", false, {300, 200, 580, 400}, false}));

}  // namespace
}  // namespace nappaw
