// The settings header's arrangements by width, the tab strip's measures, the hairline, the
// scrolled threshold and the update dot.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "den/settings/MacSettingsHeader.hpp"

namespace nappaw {
namespace {

using Arrangement = MacSettingsHeaderArrangement;
using Form = MacSettingsTabStripForm;

// Title 64, regular strip 300, compact strip 260: the wide row needs 40 + 64 + 12 + 300 = 416,
// the compact row 40 + 64 + 8 + 260 = 372, the title above the regular strip 340, above the
// compact one 300.
struct HeaderCase {
    // The width handed to choose(); zero, negative and NaN are legal inputs here.
    double width;
    Arrangement arrangement;
    Form form;
    // Expected space between title and strip: sideways in a row (12 regular, 8 compact), downwards
    // when stacked (10 for each strip form).
    double gap;
};

// The fixture keeps no state, so each HeaderCase runs as a test of its own and one wrong boundary
// does not hide the others.
class SettingsHeaderLayoutTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SettingsHeaderLayoutTest, FirstArrangementThatFits) {
    const HeaderCase& c = GetParam();
    // 64, 300 and 260 are the title, regular strip and compact strip from the sums above
    // HeaderCase. Changing one moves the boundaries, so the case list has to change with it.
    const MacSettingsHeaderLayout layout = MacSettingsHeaderLayout::choose(c.width, 64, 300, 260);
    EXPECT_EQ(layout.arrangement, c.arrangement) << c.width;
    EXPECT_EQ(layout.stripForm, c.form) << c.width;
    EXPECT_DOUBLE_EQ(layout.gapPt, c.gap) << c.width;
}

INSTANTIATE_TEST_SUITE_P(ByWidth, SettingsHeaderLayoutTest,
                         ::testing::Values(HeaderCase{900, Arrangement::row, Form::regular, 12},
                                           HeaderCase{416, Arrangement::row, Form::regular, 12},
                                           HeaderCase{415.5, Arrangement::row, Form::compact, 8},
                                           HeaderCase{372, Arrangement::row, Form::compact, 8},
                                           HeaderCase{371, Arrangement::stacked, Form::regular, 10},
                                           HeaderCase{340, Arrangement::stacked, Form::regular, 10},
                                           HeaderCase{339, Arrangement::stacked, Form::compact, 10},
                                           HeaderCase{300, Arrangement::stacked, Form::compact, 10},
                                           HeaderCase{299, Arrangement::stacked, Form::compactScrolling, 10},
                                           HeaderCase{0, Arrangement::stacked, Form::compactScrolling, 10},
                                           HeaderCase{-50, Arrangement::stacked, Form::compactScrolling, 10},
                                           HeaderCase{std::numeric_limits<double>::quiet_NaN(),
                                                      Arrangement::stacked, Form::compactScrolling, 10}));

TEST(SettingsHeaderTest, NarrowingNeverGoesBackToAWiderArrangement) {
    // Each step narrower takes the same or a later arrangement in the fallback order.
    auto rank = [](const MacSettingsHeaderLayout& l) {
        // The strip form alone is no measure of the order: regular ranks 0 in the row and 2 when
        // stacked, with the compact row between them.
        if (l.arrangement == Arrangement::row) return l.stripForm == Form::regular ? 0 : 1;
        return l.stripForm == Form::regular ? 2 : (l.stripForm == Form::compact ? 3 : 4);
    };
    int previous = 0;
    // Steps of 0.5 are exact in binary, so the sweep lands on 416, 372, 340 and 300 themselves and
    // ends at 0 without drift.
    for (double width = 1000; width >= 0; width -= 0.5) {
        const int r = rank(MacSettingsHeaderLayout::choose(width, 64, 300, 260));
        // The assertion ends the test at the first step backwards, whose width is then the one
        // printed.
        ASSERT_GE(r, previous) << width;
        previous = r;
    }
    // Without this check a choose() that returned the wide row for every width would pass the
    // sweep.
    EXPECT_EQ(previous, 4);
}

TEST(SettingsHeaderTest, TabButtonsCompactHaveOnePointLessBeforeTheDotAndFourLessPadding) {
    const auto regular = MacSettingsTabButtonMetrics::of(false);
    const auto compact = MacSettingsTabButtonMetrics::of(true);
    EXPECT_DOUBLE_EQ(regular.titleDotSpacingPt - compact.titleDotSpacingPt, 1);
    EXPECT_DOUBLE_EQ(regular.horizontalPaddingPt - compact.horizontalPaddingPt, 4);
    EXPECT_DOUBLE_EQ(regular.verticalPaddingPt, 6);
    EXPECT_DOUBLE_EQ(compact.verticalPaddingPt, 6);
    // 50 of title: 50 + 24 without the dot; with it 50 + 5 + 6 + 24.
    EXPECT_DOUBLE_EQ(regular.width(50, false), 74);
    EXPECT_DOUBLE_EQ(regular.width(50, true), 85);
    // Compact padding is 8 a side against 12: 50 + 16 = 66, and with the dot 50 + 4 + 6 + 16 = 76.
    EXPECT_DOUBLE_EQ(compact.width(50, false), 66);
    EXPECT_DOUBLE_EQ(compact.width(50, true), 76);
    // Padding counts above and below the text: 14 + 2 * 6.
    EXPECT_DOUBLE_EQ(regular.height(14), 26);
}

TEST(SettingsHeaderTest, StripWidthsAddButtonsGapsAndPadding) {
    const std::array<double, 4> buttons{70, 70, 70, 80};
    // Four buttons have three gaps between them and padding at both ends: 290 + 12 + 8 = 310, and
    // 290 + 6 + 6 = 302 when compact.
    EXPECT_DOUBLE_EQ(MacSettingsTabStripMetrics::of(false).width(buttons), 290 + 3 * 4 + 2 * 4);
    EXPECT_DOUBLE_EQ(MacSettingsTabStripMetrics::of(true).width(buttons), 290 + 3 * 2 + 2 * 3);
    EXPECT_DOUBLE_EQ(MacSettingsTabStripMetrics::of(true).height(26), 32);
}

TEST(SettingsHeaderTest, HairlineDarkensAndWidensWhenScrolled) {
    const MacSettingsHairline rest = MacSettingsHairline::forScrolled(false);
    EXPECT_EQ(rest.colour, PaperInk::inkHairline);
    EXPECT_DOUBLE_EQ(rest.insetPt, 20);
    EXPECT_DOUBLE_EQ(rest.heightPt, 1.5);
    const MacSettingsHairline scrolled = MacSettingsHairline::forScrolled(true);
    EXPECT_EQ(scrolled.colour, PaperInk::ink.withOpacity(0.24));
    EXPECT_DOUBLE_EQ(scrolled.insetPt, 0);
    EXPECT_DOUBLE_EQ(scrolled.heightPt, 1.5);
    // Halfway between the insets 20 and 0; the height is 1.5 at both ends.
    const MacSettingsHairline half = MacSettingsHairline::between(0.5);
    EXPECT_DOUBLE_EQ(half.insetPt, 10);
    EXPECT_NEAR(half.colour.opacity, 0.20, 1e-12);
    // A share past 1 is held at the scrolled end and NaN falls back to the rest state. Both
    // compare whole values, so the ends must come out exactly, not as a near blend.
    EXPECT_EQ(MacSettingsHairline::between(7), scrolled);
    EXPECT_EQ(MacSettingsHairline::between(std::nan("")), rest);
}

TEST(SettingsHeaderTest, ScrolledOnlyPastTwoPoints) {
    struct Case {
        double markerY;
        bool scrolled;
    };
    // The marker's y goes negative as the content moves up. The threshold itself does not count:
    // -2 is still at rest, -2.0001 is scrolled. A pull below the top (40) and NaN count as at
    // rest.
    for (const Case c : {Case{0, false}, Case{-2, false}, Case{-2.0001, true}, Case{-3, true}, Case{-500, true},
                         Case{40, false}, Case{std::nan(""), false}}) {
        EXPECT_EQ(macSettingsIsScrolled(c.markerY), c.scrolled) << c.markerY;
    }
}

TEST(SettingsHeaderTest, EaseOutStartsFastAndEndsAtOne) {
    EXPECT_DOUBLE_EQ(macSettingsEaseOut(0), 0);
    // Progress outside 0 to 1 is clamped, so a late frame cannot overshoot the end.
    EXPECT_DOUBLE_EQ(macSettingsEaseOut(-1), 0);
    EXPECT_DOUBLE_EQ(macSettingsEaseOut(1), 1);
    EXPECT_DOUBLE_EQ(macSettingsEaseOut(3), 1);
    EXPECT_GT(macSettingsEaseOut(0.5), 0.5);
    double previous = 0;
    // Adding 0.05 repeatedly rounds, so the last step may miss 1; the exact end value is checked
    // above for that reason.
    for (double u = 0.05; u <= 1; u += 0.05) {
        const double v = macSettingsEaseOut(u);
        EXPECT_GE(v, previous) << u;
        previous = v;
    }
}

TEST(SettingsHeaderTest, UpdateDotOnlyOnMoreWhileAnotherTabIsSelected) {
    for (const MacSettingsTab selected : kAllMacSettingsTabs) {
        for (const MacSettingsTab tab : kAllMacSettingsTabs) {
            const bool expected = tab == MacSettingsTab::more && selected != MacSettingsTab::more;
            EXPECT_EQ(macSettingsTabShowsDot(tab, selected, true), expected)
                << rawValue(tab) << " with " << rawValue(selected);
            // With no update to tell of, no pair of tabs shows the dot, not even the one that
            // would otherwise.
            EXPECT_FALSE(macSettingsTabShowsDot(tab, selected, false));
        }
    }
}

}  // namespace
}  // namespace nappaw
