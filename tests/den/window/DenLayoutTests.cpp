/*
 * Checks how the den window's content size turns into strip, sidebar and shelf art measures, and
 * that the frames built from those measures meet without gaps.
 */
#include <gtest/gtest.h>

#include "den/MacDenLayout.hpp"

namespace nappaw {
namespace {

// One row: a content size and the three measures expected from it.
struct LayoutCase {
    Size content;
    double strip;
    double sidebar;
    double art;
};

class DenLayoutMeasureTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DenLayoutMeasureTest, MeasuresFollowTheContentSize) {
    const LayoutCase& c = GetParam();
    const MacDenLayout layout = MacDenLayout::measure(c.content);
    EXPECT_NEAR(layout.stripHeight, c.strip, 1e-9) << c.content.width << "x" << c.content.height;
    EXPECT_NEAR(layout.sidebarWidth, c.sidebar, 1e-9) << c.content.width << "x" << c.content.height;
    EXPECT_DOUBLE_EQ(layout.shelfArtHeight, c.art) << c.content.width << "x" << c.content.height;
}

// The rows fit a sidebar of 21% of the width held to 176..220 (900 gives 189) and a strip of 30%
// of the height held to 174..244 (720 gives 216). The art height steps from 116 to 132 between
// widths 1039 and 1040.
INSTANTIATE_TEST_SUITE_P(Den, DenLayoutMeasureTest,
                         ::testing::Values(LayoutCase{{760, 560}, 174, 176, 116},
                                           LayoutCase{{1360, 940}, 244, 220, 132},
                                           LayoutCase{{1040, 720}, 216, 218.4, 132},
                                           LayoutCase{{1039, 720}, 216, 218.19, 116},
                                           LayoutCase{{838, 580}, 174, 176, 116},
                                           LayoutCase{{1048, 813.4}, 244, 220, 132},
                                           LayoutCase{{900, 480}, 174, 189, 116},
                                           // Narrower than the window allows: measured as 600 wide.
                                           LayoutCase{{300, 400}, 174, 176, 116}));

// Below the 216 strip remain 720 - 216 = 504. The content starts after the sidebar and the 1-point
// hairline: 218.4 + 1 = 219.4.
TEST(DenLayout, RegionsTileTheContent) {
    const Size content{1040, 720};
    const MacDenLayout layout = MacDenLayout::measure(content);
    EXPECT_EQ(layout.stripFrame(), Rect(0, 0, 1040, 216));
    EXPECT_EQ(layout.sidebarFrame(content), Rect(0, 216, 218.4, 504));
    EXPECT_EQ(layout.hairlineFrame(content), Rect(218.4, 216, 1, 504));
    EXPECT_DOUBLE_EQ(layout.contentFrame(content).minX(), 219.4);
    EXPECT_DOUBLE_EQ(layout.contentFrame(content).maxX(), 1040);
}

}  // namespace
}  // namespace nappaw
