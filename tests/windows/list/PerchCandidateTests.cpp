// Perch candidates and their free stretches, read through the fake window list.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/fake/FakeWindowList.hpp"
#include "windows/WindowPerchReading.hpp"
#include "windows/list/WinlistFixture.hpp"

using namespace nappaw;
using namespace nappaw::winlist_test;

namespace {

// The literal spans in the tables below are worked out for this size, so changing it means
// recomputing them. A centre range starts 0.6 × 80 + 92 = 140 right of a window's left edge and
// ends 0.6 × 80 = 48 left of its right edge.
constexpr double kPet = 80;  // margin 140; tops allowed from 68.8 to 960 on a 1056 canvas

// What one candidate must look like. A case with an empty list of these says that no window
// qualifies, and the order is the order of the result, frontmost first.
struct Expected {
    DesktopWindowId id;
    // X ranges for a centre, not for a window edge, so they are already inset: a window from 200
    // to 800 gives 340 to 752. Pieces run from left to right.
    std::vector<PerchSpan> spans;
    // Counts the windows in front that pass the first filter, whether or not they are candidates
    // themselves. The frontmost such window has rank 0.
    int rank;
};

// The rows fill this by position, so a new field belongs at the end and needs a default, or every
// row must change.
struct CandidateCase {
    const char* name;
    // Written in reading order, the topmost window first. This is the reverse of what the list
    // stores, and listOf turns it round.
    std::vector<Win> frontToBack;
    std::vector<Expected> expected;
    // The default is an empty rectangle, which cuts nothing out of a span.
    Rect furniture{};
    // The width also caps the right end of a span: 1920 - 0.52 × 80 = 1878.4. A window ending at
    // 2000 would otherwise reach 2000 - 48 = 1952.
    Size canvas{1920, 1056};
};

// gtest finds this through the argument's namespace, so it has to stay in the same namespace as
// the type. Without it a failing case is printed as raw bytes instead of its name.
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

// Only the canvas and the furniture vary between cases. Space, own process and pet size stay
// fixed, so a changed result comes from the geometry of the row.
PerchCandidateInputs inputs(const CandidateCase& c) {
    return {.space = kSpace, .excludingPID = kOwnPID, .canvasSize = c.canvas, .petSizePt = kPet,
            .furnitureRect = c.furniture};
}

// The fake, like the real list, holds the stack bottom to top.
FakeWindowList listOf(const std::vector<Win>& frontToBack) {
    FakeWindowList list;
    // Walking backwards puts the last, rearmost window at the bottom of the stack and the first
    // one on top. Walking forwards would swap who hides whom and change both ranks and spans.
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it) list.stack.push_back(it->entry());
    return list;
}

class PerchCandidateTest : public ::testing::TestWithParam<CandidateCase> {};

// A wide window with its top at playground y 500: centre range [240, 1252], band y 428 ... 514.
const Win kWide{2, at(100, 500, 1200, 400)};

}  // namespace

// Compares the whole result position by position, so a missing, extra or reordered candidate fails
// as well as a wrong span.
TEST_P(PerchCandidateTest, CandidatesAndSpans) {
    const CandidateCase& c = GetParam();
    FakeWindowList list = listOf(c.frontToBack);
    const auto got = perchCandidates(list, inputs(c));
    // Must be an ASSERT: the loop indexes both vectors with the same i, and unequal lengths would
    // read past the end of one of them.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].windowID, c.expected[i].id);
        EXPECT_EQ(got[i].zOrderRank, c.expected[i].rank);
        EXPECT_EQ(got[i].unoccludedCenterSpans, c.expected[i].spans);
        // Looks the source window up by its number, because a candidate's index is not its index
        // in the case once some windows have been dropped. Window numbers must therefore be unique
        // within a row.
        const auto source = std::ranges::find(c.frontToBack, got[i].windowID, &Win::id);
        ASSERT_NE(source, c.frontToBack.end());
        // Window bounds are in root coordinates and candidates in playground ones, so the expected
        // rectangle goes through the same space conversion.
        EXPECT_EQ(got[i].playgroundRect, kSpace.playgroundRect(source->bounds));
    }
}

// A window in front blocks a centre from 28 left of its left edge to 28 right of its right edge,
// if it reaches into the band around the top. One from 600 to 800 thus removes 572 to 828, leaving
// 240 to 572 and 828 to 1252 of the wide window. Furniture takes 24 on each side: 700 to 800
// removes 676 to 824. Overlapping blocks merge: 122 to 778 and 712 to 1368 together leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Geometry, PerchCandidateTest,
    ::testing::Values(
        CandidateCase{"one window", {{1, at(200, 200, 600, 400)}}, {{1, {{340, 752}}, 0}}},
        CandidateCase{"299 wide is too narrow", {{1, at(100, 200, 299, 400)}}, {}},
        CandidateCase{"300 wide with its top at 0.86 P", {{1, at(100, 0.86 * kPet, 300, 200)}},
                      {{1, {{240, 352}}, 0}}},
        CandidateCase{"top just above 0.86 P", {{1, at(100, 0.86 * kPet - 0.1, 300, 200)}}, {}},
        CandidateCase{"159 high is too low", {{1, at(100, 300, 600, 159)}}, {}},
        CandidateCase{"top below the highest allowed", {{1, at(100, 960.5, 600, 300)}}, {}},
        CandidateCase{"top at the highest allowed", {{1, at(100, 960, 600, 300)}}, {{1, {{240, 652}}, 0}}},
        // The centre range is clipped by the canvas's right end.
        CandidateCase{"right end past the canvas", {{1, at(1600, 300, 400, 300)}},
                      {{1, {{1740, 1920 - 0.52 * kPet}}, 0}}},
        CandidateCase{"a canvas 200 wide", {{1, at(10, 100, 180, 160)}}, {}, {}, Size{200, 300}},
        CandidateCase{"a canvas 200 x 300 has room for nothing", {{1, at(0, 100, 300, 160)}}, {}, {}, Size{200, 300}},
        // Maximised (left edge and width of the screen, bottom within 4, top within 42): never a
        // candidate, but it hides everything behind it.
        CandidateCase{"maximised window in front", {{1, Rect(0, 30, 1920, 1050)}, kWide}, {}},
        CandidateCase{"maximised window alone", {{1, Rect(2, 40, 1917, 1037)}}, {}},
        // Full width, but its top well below the screen top: not maximised, so a candidate.
        CandidateCase{"full-width window 100 below the screen top", {{1, Rect(0, 100, 1920, 980)}},
                      {{1, {{140, 1872}}, 0}}},
        // Same size, same top, the front one 100 to the right: the back one keeps nothing.
        CandidateCase{"front window shifted 100 right",
                      {{1, at(500, 300, 600, 400)}, {2, at(400, 300, 600, 400)}},
                      {{1, {{640, 1052}}, 0}}},
        // A small window in front across the top splits the span; it is no candidate itself
        // but still counts in the ranks.
        CandidateCase{"small window across the top", {{1, at(600, 456, 200, 100)}, kWide},
                      {{2, {{240, 572}, {828, 1252}}, 1}}},
        CandidateCase{"window in front well below the top", {{1, at(600, 800, 400, 200)}, kWide},
                      {{1, {{740, 952}}, 0}, {2, {{240, 1252}}, 1}}},
        // Pieces narrower than 18 are dropped; 18 is kept.
        CandidateCase{"a 17 wide piece is dropped", {{1, at(285, 456, 200, 100)}, kWide},
                      {{2, {{513, 1252}}, 1}}},
        CandidateCase{"an 18 wide piece is kept", {{1, at(286, 456, 200, 100)}, kWide},
                      {{2, {{240, 258}, {514, 1252}}, 1}}},
        // Two windows in front covering all of it between them.
        CandidateCase{"covered by two windows",
                      {{1, at(150, 450, 600, 100)}, {3, at(740, 450, 600, 100)}, kWide}, {}},
        CandidateCase{"furniture in the headroom", {kWide}, {{2, {{240, 676}, {824, 1252}}, 0}},
                      Rect(700, 450, 100, 100)},
        CandidateCase{"furniture below the headroom", {kWide}, {{2, {{240, 1252}}, 0}}, Rect(700, 515, 100, 100)},
        CandidateCase{"furniture covering the whole top", {kWide}, {}, Rect(0, 450, 1900, 100)}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a case name, and the names must
        // stay distinct after the replacement. "299 wide is too narrow" becomes
        // "299_wide_is_too_narrow".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Entries the first filter drops are neither candidates nor anything in front: a window
// that fails it, put across the wide window's top, leaves the span whole.
struct FilterCase {
    const char* name;
    // Placed in front of the wide window, so the first filter alone decides whether it has an
    // effect.
    Win front;
    bool passes;  // when it passes, it cuts the wide window's span in two
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class PerchFilterTest : public ::testing::TestWithParam<FilterCase> {};

// The front window is too low to be a perch in any row, so the wide window is the single candidate
// throughout. Whether the front one was filtered out shows only in the wide window's rank and
// number of pieces.
TEST_P(PerchFilterTest, OnlyEntriesThatPassOcclude) {
    const FilterCase& c = GetParam();
    FakeWindowList list = listOf({c.front, kWide});
    const auto got = perchCandidates(list, {.space = kSpace, .excludingPID = kOwnPID, .canvasSize = {1920, 1056},
                                            .petSizePt = kPet, .furnitureRect = {}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].windowID, kWide.id);
    // A dropped window must not count in the ranks either, so the wide window then moves up to 0.
    EXPECT_EQ(got[0].zOrderRank, c.passes ? 1 : 0);
    EXPECT_EQ(got[0].unoccludedCenterSpans.size(), c.passes ? 2u : 1u);
}

namespace {
// Starts from a window that passes the filter and lies across the wide window's top, then lets the
// row spoil one property. A row that expects a rejection therefore has a single cause for it.
Win front(auto&& tweak) {
    Win w{1, at(600, 456, 200, 100)};
    tweak(w);
    return w;
}
}  // namespace

// Limits come in pairs, one value on each side: alpha 0.12 fails and 0.13 passes, 79 wide fails
// while 80 × 54 passes, and 53 high fails. The small ones still reach the band, from 456 down to
// 509 or 510, so it is the filter and not their position that decides.
INSTANTIATE_TEST_SUITE_P(
    FirstFilter, PerchFilterTest,
    ::testing::Values(
        FilterCase{"an ordinary window", front([](Win&) {}), true},
        FilterCase{"our own window", front([](Win& w) { w.pid = kOwnPID; }), false},
        FilterCase{"a window naming no process", front([](Win& w) { w.pid = 0; }), false},
        FilterCase{"no window number", front([](Win& w) { w.id = 0; }), false},
        FilterCase{"kept above", front([](Win& w) { w.layer = window_layer::kFloating; }), false},
        FilterCase{"a dock", front([](Win& w) { w.layer = window_layer::kDock; }), false},
        FilterCase{"kept below", front([](Win& w) { w.layer = window_layer::kBelow; }), false},
        FilterCase{"the desktop", front([](Win& w) { w.layer = window_layer::kDesktopIcon; }), false},
        FilterCase{"minimised", front([](Win& w) { w.onScreen = false; }), false},
        FilterCase{"alpha 0.12", front([](Win& w) { w.alpha = 0.12; }), false},
        FilterCase{"alpha 0.13", front([](Win& w) { w.alpha = 0.13; }), true},
        FilterCase{"alpha 0", front([](Win& w) { w.alpha = 0.0; }), false},
        FilterCase{"79 wide", front([](Win& w) { w.bounds.size = {79, 100}; }), false},
        FilterCase{"80 x 54", front([](Win& w) { w.bounds.size = {80, 54}; }), true},
        FilterCase{"53 high", front([](Win& w) { w.bounds.size = {200, 53}; }), false},
        FilterCase{"NaN bounds",
                   front([](Win& w) { w.bounds.origin.x = std::numeric_limits<double>::quiet_NaN(); }), false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PerchCandidates, AWindowMostlyOffTheScreenIsSkipped) {
    // 59 of it on the screen: too little; 60: kept (and then too narrow for a perch, but it
    // occludes the wide window behind it).
    const Win mostlyOff{1, Rect(1861, 480, 400, 100)};
    const Win barelyOn{1, Rect(1860, 480, 400, 100)};
    const Win wide{2, at(1000, 500, 920, 300)};  // centre range [1140, 1872]
    const PerchCandidateInputs in{.space = kSpace, .excludingPID = kOwnPID, .canvasSize = {1920, 1056},
                                  .petSizePt = kPet, .furnitureRect = {}};
    FakeWindowList off = listOf({mostlyOff, wide});
    FakeWindowList on = listOf({barelyOn, wide});
    ASSERT_EQ(perchCandidates(off, in).size(), 1u);
    // The full centre range. Had the window with 59 on the screen counted, the span would end at
    // 1861 - 28 = 1833.
    EXPECT_EQ(perchCandidates(off, in)[0].unoccludedCenterSpans, (std::vector<PerchSpan>{{1140, 1872}}));
    ASSERT_EQ(perchCandidates(on, in).size(), 1u);
    // One more point on the screen makes the window count, and the range is cut at 1860 - 28 =
    // 1832. Nothing is left on its right, because the blocked part runs past 1872.
    EXPECT_EQ(perchCandidates(on, in)[0].unoccludedCenterSpans, (std::vector<PerchSpan>{{1140, 1832}}));
}

TEST(PerchCandidates, TheFrontmostComesFirstWhateverOrderTheListHolds) {
    FakeWindowList list;
    // Filled directly instead of through listOf, so the stored order is visible here. The windows
    // lie side by side, 100 to 700 and 900 to 1500, so neither hides the other and only the
    // stacking sets the order.
    list.stack = {Win{5, at(100, 700, 600, 300)}.entry(), Win{6, at(900, 300, 600, 300)}.entry()};  // 6 on top
    const auto got = perchCandidates(list, {.space = kSpace, .excludingPID = kOwnPID, .canvasSize = {1920, 1056},
                                            .petSizePt = kPet, .furnitureRect = {}});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].windowID, 6u);
    EXPECT_EQ(got[0].zOrderRank, 0);
    EXPECT_EQ(got[1].windowID, 5u);
    EXPECT_EQ(got[1].zOrderRank, 1);
}

TEST(PerchCandidates, NoListNoCandidates) {
    const PerchCandidateInputs in{.space = kSpace, .excludingPID = kOwnPID, .canvasSize = {1920, 1056},
                                  .petSizePt = kPet, .furnitureRect = {}};
    // The wide window would be a candidate if it could be read, so an empty result can only come
    // from the list. An unavailable list and a failing read are tried on separate fakes and must
    // both end in no candidates.
    FakeWindowList unavailable = listOf({kWide});
    unavailable.isAvailable = false;
    EXPECT_TRUE(perchCandidates(unavailable, in).empty());
    FakeWindowList failing = listOf({kWide});
    failing.failReads = true;
    EXPECT_TRUE(perchCandidates(failing, in).empty());
}

struct CoverCase {
    const char* name;
    Rect window;
    bool covers;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class CoversScreenTest : public ::testing::TestWithParam<CoverCase> {};

// Tests the maximised rule directly against a screen at the origin, without a window list or a
// space conversion.
TEST_P(CoversScreenTest, MaximisedWindowsCoverTheScreen) {
    EXPECT_EQ(coversScreen(GetParam().window, Rect(0, 0, 1920, 1080)), GetParam().covers);
}

// Each rejected edge row breaks one tolerance and keeps the others: "left 4 off" is 1916 wide,
// which "width 4 short" shows to be acceptable, so the left edge alone rejects it. The top has far
// more slack, 42 against 3 or 4 elsewhere. A NaN edge must come out as not covering.
INSTANTIATE_TEST_SUITE_P(
    Edges, CoversScreenTest,
    ::testing::Values(CoverCase{"the screen", Rect(0, 0, 1920, 1080), true},
                      CoverCase{"top 42 down", Rect(0, 42, 1920, 1038), true},
                      CoverCase{"top 43 down", Rect(0, 43, 1920, 1037), false},
                      CoverCase{"left 3 off", Rect(3, 0, 1920, 1080), true},
                      CoverCase{"left 4 off", Rect(4, 0, 1916, 1080), false},
                      CoverCase{"width 4 short", Rect(0, 0, 1916, 1080), true},
                      CoverCase{"width 5 short", Rect(0, 0, 1915, 1080), false},
                      CoverCase{"bottom 4 short", Rect(0, 0, 1920, 1076), true},
                      CoverCase{"bottom 5 short", Rect(0, 0, 1920, 1075), false},
                      CoverCase{"not a number", Rect(std::numeric_limits<double>::quiet_NaN(), 0, 1920, 1080),
                                false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });
