// The page model's values: what a snapshot and an element keep of what the scanner hands
// them, and the reading order every planner relies on.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "webplay/core/Printers.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/core/NonFinite.hpp"

namespace nappaw {
namespace {

using webplay_core_test::kInf;
using webplay_core_test::kNaN;

// Two rules apply in order. A non-finite size becomes 104, and a finite one is raised to at least
// 40. So 12 and -5 both store 40, while -kInf stores 104 and not 40: the finiteness check has to
// come before the minimum.
TEST(WebPageSnapshot, StoresThePetSizeFiniteAndAtLeastOneSmallBody) {
    struct Case {
        double given;
        double stored;
    };
    for (const Case c : {Case{kNaN, 104}, Case{kInf, 104}, Case{-kInf, 104}, Case{12, 40}, Case{-5, 40},
                         Case{40, 40}, Case{130, 130}}) {
        const WebPageSnapshot snapshot({.petSize = c.given});
        EXPECT_EQ(snapshot.petSize, c.stored) << "given " << c.given;
    }
}

// NaN needs its own handling, because every ordering comparison with it is false and a careless
// minimum could let it through. Here NaN, negative and minus-infinite durations all store 0, and
// so does an infinite scroll delta.
TEST(WebPageSnapshot, KeepsDurationsAtLeastZeroAndTheScrollDeltaFinite) {
    const WebPageSnapshot snapshot({
        .selectionStableSeconds = -1,
        .secondsSinceLastClick = kNaN,
        .secondsSinceUserInput = -0.5,
        .secondsSinceTyping = kNaN,
        .scrollOnlyReadingSeconds = -kInf,
        .recentScrollDeltaY = kInf,
    });
    EXPECT_EQ(snapshot.selectionStableSeconds, 0);
    EXPECT_EQ(snapshot.secondsSinceLastClick, 0);
    EXPECT_EQ(snapshot.secondsSinceUserInput, 0);
    EXPECT_EQ(snapshot.secondsSinceTyping, 0);
    EXPECT_EQ(snapshot.scrollOnlyReadingSeconds, 0);
    EXPECT_EQ(snapshot.recentScrollDeltaY, 0);

    // Ordinary values, negative scroll deltas included, are kept as given.
    const WebPageSnapshot kept({.viewportLeft = -3, .secondsSinceTyping = kInf, .recentScrollDeltaY = -12});
    EXPECT_EQ(kept.viewportLeft, -3);
    // A duration has a floor but no ceiling, so plus infinity survives here, while the same value
    // given as a scroll delta is replaced by 0.
    EXPECT_EQ(kept.secondsSinceTyping, kInf);
    EXPECT_EQ(kept.recentScrollDeltaY, -12);
}

// Finite hints are clamped to 0..1, so 1.7 stores 1.0. A non-finite hint is dropped instead of
// clamped: kInf ends up absent, not 1.0. Both constructors must follow the same rule, hence the
// two checks per case.
TEST(WebElementRect, StoresBrightnessClampedOrAbsent) {
    struct Case {
        std::optional<double> given;
        std::optional<double> stored;
    };
    for (const Case& c : {Case{1.7, 1.0}, Case{-0.2, 0.0}, Case{0.42, 0.42}, Case{kNaN, std::nullopt},
                          Case{kInf, std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        const WebElementRect fromEdges(0, 0, 10, 10, WebElementKind::image, c.given);
        EXPECT_EQ(fromEdges.brightnessHint, c.stored);
        const WebElementRect fromRect(Rect{0, 0, 10, 10}, WebElementKind::image, c.given);
        EXPECT_EQ(fromRect.brightnessHint, c.stored);
    }
}

// The Rect constructor sorts its edges: x 100 with width -40 spans 60 to 100, and y 50 with height
// -20 spans 30 to 50. The four-edge constructor stores what it is given, so an inverted element
// stays detectable through isValid().
TEST(WebElementRect, NormalisesARectangleOfNegativeSizeButKeepsGivenEdges) {
    const WebElementRect normalised(Rect{100, 50, -40, -20}, WebElementKind::link);
    EXPECT_EQ(normalised, WebElementRect(60, 30, 100, 50, WebElementKind::link));
    EXPECT_TRUE(normalised.isValid());

    const WebElementRect inverted(100, 50, 60, 30, WebElementKind::link);
    EXPECT_EQ(inverted.left, 100);
    EXPECT_FALSE(inverted.isValid());
    // Centres never step outside the left or top edge of an inverted rectangle.
    EXPECT_EQ(inverted.centerX(), 100);
    // A plain midpoint would give 40 here, and 80 for x. The expected 50 and 100 show that a
    // negative extent counts as zero.
    EXPECT_EQ(inverted.centerY(), 50);
}

// The order is strict: zero width (0 to 0) or zero height (1 to 1) is already invalid, and one NaN
// or infinite edge is enough to fail.
TEST(WebElementRect, IsValidOnlyWithFiniteEdgesInOrder) {
    EXPECT_TRUE(WebElementRect(0, 0, 1, 1, WebElementKind::button).isValid());
    EXPECT_FALSE(WebElementRect(0, 0, 0, 1, WebElementKind::button).isValid());
    EXPECT_FALSE(WebElementRect(0, 1, 1, 1, WebElementKind::button).isValid());
    EXPECT_FALSE(WebElementRect(kNaN, 0, 1, 1, WebElementKind::button).isValid());
    EXPECT_FALSE(WebElementRect(0, 0, kInf, 1, WebElementKind::button).isValid());
    EXPECT_FALSE(WebElementRect(0, -kInf, 1, 1, WebElementKind::button).isValid());
}

TEST(WebElementRect, EqualityAndHashCoverEveryField) {
    const WebElementRect base(1, 2, 3, 4, WebElementKind::image, 0.5, false);
    // Each entry differs from base in a single field: bottom, kind, brightness or the animating
    // flag.
    const std::vector<WebElementRect> others = {
        WebElementRect(1, 2, 3, 5, WebElementKind::image, 0.5, false),
        WebElementRect(1, 2, 3, 4, WebElementKind::video, 0.5, false),
        WebElementRect(1, 2, 3, 4, WebElementKind::image, std::nullopt, false),
        WebElementRect(1, 2, 3, 4, WebElementKind::image, 0.5, true),
    };
    std::unordered_set<WebElementRect> set{base};
    for (const WebElementRect& other : others) {
        EXPECT_NE(other, base);
        set.insert(other);
    }
    // The size rests on equality: two unequal elements whose hashes collide would still both be
    // kept.
    EXPECT_EQ(set.size(), 1 + others.size());
    // Finding a separately built equal element also needs equal hashes, so a field that equality
    // ignores must not enter the hash.
    EXPECT_TRUE(set.contains(WebElementRect(1, 2, 3, 4, WebElementKind::image, 0.5, false)));
}

// 0.0 and -0.0 compare equal but differ in their bits. Equal keys must hash alike, so hashing the
// raw bytes would break unordered containers of points. The distance is the 3-4-5 triangle:
// offsets 3 and 4 give 5.
TEST(WebGeoPoint, HashesZeroAndNegativeZeroAlikeAndMeasuresDistance) {
    EXPECT_EQ(WebGeoPoint(0.0, -0.0), WebGeoPoint(-0.0, 0.0));
    EXPECT_EQ(std::hash<WebGeoPoint>{}({0.0, -0.0}), std::hash<WebGeoPoint>{}({-0.0, 0.0}));
    EXPECT_DOUBLE_EQ(WebGeoPoint(1, 2).distance({4, 6}), 5);
}

// A gap of exactly two still counts as the same row: tops 102 and 100 are ordered by left, 10
// before 80. At 102.5 the gap is 2.5, so the higher element goes first although it lies further
// right.
TEST(ReadingOrder, TopsWithinTwoPointsOrderByLeftAndFartherOnesByTop) {
    const WebElementRect leftLower(10, 102, 50, 120, WebElementKind::textLine);
    const WebElementRect rightHigher(80, 100, 120, 118, WebElementKind::textLine);
    std::vector<WebElementRect> within = {rightHigher, leftLower};
    sortInReadingOrder(within);
    EXPECT_EQ(within, (std::vector{leftLower, rightHigher}));

    const WebElementRect leftLowest(10, 102.5, 50, 120, WebElementKind::textLine);
    std::vector<WebElementRect> beyond = {leftLowest, rightHigher};
    sortInReadingOrder(beyond);
    EXPECT_EQ(beyond, (std::vector{rightHigher, leftLowest}));
}

// Tops 100 and 101 share a row and both lefts are 10, so input order decides. The second element
// has a smaller right edge, a smaller bottom and another kind, none of which may act as a
// tie-breaker.
TEST(ReadingOrder, KeepsTheEarlierOfTwoElementsThatTie) {
    const WebElementRect first(10, 100, 50, 120, WebElementKind::link);
    const WebElementRect second(10, 101, 30, 110, WebElementKind::button);
    std::vector<WebElementRect> elements = {first, second};
    sortInReadingOrder(elements);
    EXPECT_EQ(elements, (std::vector{first, second}));
    // The left-only sort sees equal lefts too and must also leave the pair as it was.
    sortLeftToRight(elements);
    EXPECT_EQ(elements, (std::vector{first, second}));
}

TEST(WebElementKind, RawValuesAreTheCaseNames) {
    EXPECT_EQ(rawValue(WebElementKind::textLine), "textLine");
    EXPECT_EQ(rawValue(WebElementKind::paragraphGap), "paragraphGap");
    // The round trip over the whole list catches a kind whose name is missing from the parser or
    // shared with another kind.
    for (WebElementKind kind : kAllWebElementKinds) EXPECT_EQ(webElementKindFromRawValue(rawValue(kind)), kind);
    // An unknown name yields no value instead of falling back to some default kind.
    EXPECT_EQ(webElementKindFromRawValue("AXImage"), std::nullopt);
}

}  // namespace
}  // namespace nappaw
