// The rules the stepping plans share: exclusion cutting, duplicate merging, usable spans,
// the reach test, the weighted choice and the landing x, with scripted draws.
#include <gtest/gtest.h>

#include <vector>

#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::CountingRandom;
using stepping_test::kInf;
using stepping_test::kNaN;
using stepping_test::line;
using stepping_test::surf;
using K = MacUiSurfaceKind;
using P = MacUiSteppingPlanner;

std::vector<MacUiSurfaceRect> rulesCut(std::vector<MacUiSurfaceRect> s, std::vector<MacUiExclusionRect> a,
                                       std::vector<MacUiExclusionRect> b, double body) {
    return P::landingCandidates(s, a, b, body);
}

TEST(SteppingRules, AnExclusionCutsALineIntoPiecesAndDropsPiecesTooNarrowForTheBody) {
    const MacUiSurfaceRect text = line(100, 50, 400);
    const MacUiExclusionRect window{180, 40, 220, 90};
    EXPECT_EQ(rulesCut({text}, {window}, {}, 100),
              (std::vector<MacUiSurfaceRect>{line(100, 50, 180), line(220, 50, 400)}));
    // 80 pt is less than 0.6 × 140 = 84 pt: the left piece goes.
    EXPECT_EQ(rulesCut({text}, {window}, {}, 140), (std::vector<MacUiSurfaceRect>{line(220, 50, 400)}));
    // The second list cuts as well, after the first.
    EXPECT_EQ(rulesCut({text}, {window}, {{300, 0, 320, 60}}, 100),
              (std::vector<MacUiSurfaceRect>{line(100, 50, 180), line(220, 50, 300), line(320, 50, 400)}));
}

TEST(SteppingRules, ExclusionsThatCannotCutAreIgnored) {
    const MacUiSurfaceRect text = line(100, 50, 400);
    const std::vector<MacUiExclusionRect> harmless = {
        {150, 0, 250, 50},     // its bottom only touches the line's top
        {150, 70, 250, 200},   // its top only touches the line's bottom
        {150, 0, 150, 100},    // no width
        {250, 60, 200, 65},    // inverted
        {kNaN, 0, 250, 100},   // not finite
        {150, -kInf, 250, 100},
        {400, 0, 500, 100},    // beside the line
    };
    EXPECT_EQ(rulesCut({text}, harmless, harmless, 100), (std::vector<MacUiSurfaceRect>{text}));
}

TEST(SteppingRules, CuttingDropsCoveredThinTallNarrowAndNonFiniteSurfaces) {
    EXPECT_TRUE(rulesCut({line(100, 50, 400)}, {{0, 0, 500, 100}}, {}, 100).empty());
    const std::vector<MacUiSurfaceRect> bad = {
        line(0, 0, 300, 7.9),          // thinner than 8 pt
        line(0, 0, 300, 180.5),        // taller than 180 pt
        line(0, 0, 59),                // text line narrower than 0.6 body
        surf(K::button, 0, 0, 34),     // button narrower than 0.35 body
        line(kNaN, 0, 300),
        line(0, 0, kInf),
    };
    EXPECT_TRUE(rulesCut(bad, {}, {}, 100).empty());
    EXPECT_EQ(rulesCut({line(0, 0, 60, 8), surf(K::button, 0, 0, 35, 180)}, {}, {}, 100).size(), 2u);
    EXPECT_TRUE(rulesCut({line(0, 0, 300)}, {}, {}, 0).empty());
    EXPECT_TRUE(rulesCut({line(0, 0, 300)}, {}, {}, kNaN).empty());
    EXPECT_TRUE(rulesCut({}, {}, {}, 100).empty());
}

TEST(SteppingRules, MergingKeepsTheHigherPriorityThenTheWiderThenTheFirst) {
    const MacUiSurfaceRect cardAt = surf(K::card, 0, 0, 100, 30);
    const MacUiSurfaceRect buttonAt = surf(K::button, 0, 0, 100, 30);
    EXPECT_EQ(P::mergeDuplicates(std::vector{cardAt, buttonAt}), std::vector{buttonAt});
    EXPECT_EQ(P::mergeDuplicates(std::vector{buttonAt, cardAt}), std::vector{buttonAt});
    // A card over a text line replaces it in the line's place.
    const MacUiSurfaceRect text = line(10, 2, 90, 26);
    const MacUiSurfaceRect other = line(300, 200, 500);
    EXPECT_EQ(P::mergeDuplicates(std::vector{text, other, cardAt}), (std::vector{cardAt, other}));
    const MacUiSurfaceRect tabNarrow = surf(K::tab, 0, 0, 80);
    const MacUiSurfaceRect tabWide = surf(K::tab, 20, 2, 120);
    EXPECT_EQ(P::mergeDuplicates(std::vector{tabNarrow, tabWide}), std::vector{tabWide});
    const MacUiSurfaceRect tabSame = surf(K::tab, 30, 0, 110);
    EXPECT_EQ(P::mergeDuplicates(std::vector{tabNarrow, tabSame}), std::vector{tabNarrow});
}

TEST(SteppingRules, MergingNeedsMoreThanHalfTheHeightAndAQuarterOfTheWidth) {
    const MacUiSurfaceRect a = line(0, 0, 100, 20);
    // Vertical overlap exactly half the smaller height: two elements.
    EXPECT_EQ(P::mergeDuplicates(std::vector{a, line(0, 10, 100, 20)}).size(), 2u);
    EXPECT_EQ(P::mergeDuplicates(std::vector{a, line(0, 9, 100, 20)}).size(), 1u);
    // Horizontal overlap exactly a quarter of the smaller width: two elements.
    EXPECT_EQ(P::mergeDuplicates(std::vector{a, line(75, 0, 175)}).size(), 2u);
    EXPECT_EQ(P::mergeDuplicates(std::vector{a, line(74, 0, 174)}).size(), 1u);
}

TEST(SteppingRules, UsableSpanInsetsByAQuarterWidthOrAFifthOfABodyAndKeepsToTheBand) {
    const MacUiBand wide{-1000, 1000};
    // A 40 pt button, body 100: inset min(10, 22) = 10.
    EXPECT_EQ(P::usableSpan(surf(K::button, 100, 0, 140), wide, 100), (MacUiBand{110, 130}));
    EXPECT_EQ(P::usableSpan(line(0, 0, 300), wide, 100), (MacUiBand{22, 278}));
    EXPECT_EQ(P::usableSpan(line(0, 0, 300), MacUiBand{50, 200}, 100), (MacUiBand{50, 200}));
    // A band that misses the surface gives the whole surface.
    EXPECT_EQ(P::usableSpan(line(0, 0, 300), MacUiBand{400, 500}, 100), (MacUiBand{0, 300}));
    // Desktop items do not keep to the band.
    EXPECT_EQ(P::usableSpan(surf(K::desktopIcon, 0, 0, 80), MacUiBand{400, 500}, 100), (MacUiBand{20, 60}));
    EXPECT_EQ(P::hostBand(0, 1000, 0.45, 100), (MacUiBand{45, 955}));
    EXPECT_EQ(P::hostBand(0, 80, 0.45, 100), (MacUiBand{0, 80}));
}

TEST(SteppingRules, ReachMeetsTheUsableSpan) {
    const MacUiBand band{0, 2000};
    const MacUiSurfaceRect b = surf(K::button, 500, 0, 540);  // span 510 … 530
    EXPECT_TRUE(P::withinReach(b, 330, 180, band, 100));
    EXPECT_FALSE(P::withinReach(b, 329, 180, band, 100));
    EXPECT_TRUE(P::withinReach(b, 710, 180, band, 100));
    EXPECT_FALSE(P::withinReach(b, 711, 180, band, 100));
    const std::vector<MacUiSurfaceRect> all = {line(0, 900, 300), line(0, 959, 300), line(0, 840, 300),
                                               line(1500, 900, 1800)};
    EXPECT_EQ(P::reachableSurfaces(all, true, 150, 1000, 42, 160, 180, band, 100),
              (std::vector{line(0, 900, 300), line(0, 840, 300)}));
    EXPECT_EQ(P::reachableSurfaces(all, false, 150, 1000, 42, 160, 180, band, 100),
              (std::vector{line(0, 900, 300), line(0, 840, 300), line(1500, 900, 1800)}));
}

TEST(SteppingRules, ChoiceTakesTheShortListBelowSixtyFivePercentAndPicksByRunningWeight) {
    const std::vector<MacUiSurfaceRect> pool = {line(0, 0, 200), line(0, 100, 200), line(0, 200, 200)};
    struct Row {
        double r1;
        double r2;
        std::size_t chosen;
    };
    const Row rows[] = {
        {0.5, 0.999, 1},   // ⌈3/2⌉ = 2 take part
        {0.64, 0.999, 1},
        {0.0, 0.5, 0},     // the running sum reaching the threshold exactly picks that surface
        {0.65, 0.999, 2},  // all three
        {0.0, 0.0, 0},
        {0.9, 0.34, 1},    // threshold 1.02 passes the first weight of 1
        {0.9, 0.33, 0},
    };
    for (const Row& r : rows) {
        CountingRandom random({r.r1, r.r2});
        EXPECT_EQ(P::chooseSurface(pool, std::nullopt, 100, random), pool[r.chosen]) << r.r1 << " " << r.r2;
        EXPECT_EQ(random.draws, 2u);
    }
    CountingRandom once;
    EXPECT_EQ(P::chooseSurface(std::vector{pool[2]}, std::nullopt, 100, once), pool[2]);
    EXPECT_EQ(once.draws, 0u);
}

TEST(SteppingRules, ChoiceWeighsKindsDistanceAndThePreferredBand) {
    const MacUiSurfaceRect text = line(0, 0, 200);                     // weight 1.0
    const MacUiSurfaceRect button = surf(K::button, 50, 50, 150);      // weight 1.45, same midX
    const std::vector<MacUiSurfaceRect> pool = {text, button};
    auto pick = [&](std::span<const MacUiSurfaceRect> p, std::optional<MacUiBand> band, double x, double r2) {
        CountingRandom random({0.9, r2});
        return P::chooseSurface(p, band, x, random);
    };
    EXPECT_EQ(pick(pool, std::nullopt, 100, 1.0 / 2.45 - 0.001), text);
    EXPECT_EQ(pick(pool, std::nullopt, 100, 1.0 / 2.45 + 0.001), button);
    // The button lies wholly outside the band: 1.45 × 0.65 = 0.9425.
    const MacUiBand band{-100, 40};
    EXPECT_EQ(pick(pool, band, 100, 1.0 / 1.9425 - 0.001), text);
    EXPECT_EQ(pick(pool, band, 100, 1.0 / 1.9425 + 0.001), button);
    // Distance: a line 500 pt away weighs 1 / 2.
    const std::vector<MacUiSurfaceRect> far = {line(500, 0, 700), line(0, 50, 200)};
    EXPECT_EQ(pick(far, std::nullopt, 100, 0.5 / 1.5 - 0.001), far[0]);
    EXPECT_EQ(pick(far, std::nullopt, 100, 0.5 / 1.5 + 0.001), far[1]);
}

TEST(SteppingRules, LandingXJittersDriftsAndClamps) {
    const MacUiBand band{0, 5000};
    const MacUiSurfaceRect wide = line(0, 0, 2000);  // span 22 … 1978
    struct Row {
        std::optional<MacUiBand> preferred;
        double x;
        double r;
        bool clamp;
        double expected;
    };
    const Row rows[] = {
        {std::nullopt, 500, 0.5, false, 500},
        {std::nullopt, 500, 0.0, false, 457.5},
        {std::nullopt, 500, 1.0, false, 542.5},
        {MacUiBand{700, 800}, 500, 0.5, false, 545},   // drift +45 (200 pt left of the band)
        {MacUiBand{700, 800}, 680, 0.5, false, 700},   // drift +20
        {MacUiBand{100, 200}, 500, 0.5, false, 455},   // drift −45
        {MacUiBand{100, 200}, 150, 0.5, false, 150},   // inside: no drift
        {std::nullopt, 30, 0.0, false, 22},            // clamped to the span
    };
    for (const Row& r : rows) {
        CountingRandom random({r.r});
        EXPECT_NEAR(P::landingX(wide, r.clamp, r.preferred, r.x, 180, band, 100, random), r.expected, 1e-9)
            << r.x << " " << r.r;
        EXPECT_EQ(random.draws, 1u);
    }
    // Clamped to the reach, a landing short of the span moves onto its near end.
    CountingRandom right({1.0});
    EXPECT_NEAR(P::landingX(surf(K::button, 600, 0, 900), true, std::nullopt, 500, 180, band, 100, right), 622, 1e-9);
}

TEST(SteppingRules, LandingXOnASurfaceBeyondReachClampsToItsEdgesWithoutADraw) {
    CountingRandom random;
    const MacUiSurfaceRect farRight = surf(K::button, 900, 0, 960);
    EXPECT_EQ(P::landingX(farRight, true, std::nullopt, 500, 180, MacUiBand{0, 2000}, 100, random), 900);
    const MacUiSurfaceRect farLeft = surf(K::button, 100, 0, 160);
    EXPECT_EQ(P::landingX(farLeft, true, std::nullopt, 500, 180, MacUiBand{0, 2000}, 100, random), 160);
    EXPECT_EQ(random.draws, 0u);
}

}  // namespace
}  // namespace nappaw
