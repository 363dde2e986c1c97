/*
 * Feeds a desktop scanner a fake accessibility tree and checks which progress bars it reports,
 * with what value, rectangle and hash. One table covers turning a raw reading into a fraction; the
 * remaining tests build windows and bars in the tree, pass a list of candidate windows to the
 * scan, and run the manual loop to receive the answer. The fixture's tree, permission flag and
 * loop are shared by the scanner and the test, so they must be set up before the scan is started.
 * The later tests cover the limits that end a scan early: candidates, visits and time.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using R = AccessibleUiRole;

constexpr std::int32_t kPid = 4242;
constexpr std::uint32_t kWindowID = 0x0300'0007;
// The whole screen, then the part below a strip 40 points high at its top. Playground coordinates
// start at the second rectangle's corner, so a screen y of 200 becomes 160 while x stays as it is.
const PlaygroundQuartzSpace kSpace{Rect{0, 0, 1920, 1080}, Rect{0, 40, 1920, 1040}};
const Rect kWindow{100, 100, 1000, 800};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

AccessibleStates active() {
    AccessibleStates s;
    s.active = true;
    return s;
}

// ---- normalisation ----

struct NormCase {
    const char* name;
    // Filled in the order current, minimum, maximum; an absent bound is std::nullopt.
    AccessibleProgress progress;
    // Empty when the reading must be refused instead of turned into a number.
    std::optional<double> expected;
};

class Normalisation : public ::testing::TestWithParam<NormCase> {};

// With both bounds the result is (current - min) / (max - min), held to 0..1. Without bounds a
// value up to 1 is taken as a fraction and a larger one as a percentage, so 1.0 means full and 42
// means 0.42. With only a minimum of 10, the maximum is taken as 100: 60 gives 50 / 90.
TEST_P(Normalisation, MapsTheReadingOntoZeroToOne) {
    const NormCase& c = GetParam();
    const auto v = MacAXDesktopScanner::normalizedProgressValue(c.progress);
    // Presence has to agree before the values are compared, as the next line dereferences both.
    ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.name;
    if (v) EXPECT_NEAR(*v, *c.expected, 1e-12) << c.name;
}

// The refused rows have no usable span: equal or reversed bounds, an infinite maximum, or finite
// bounds whose difference, 3.4e308, overflows a double. Dividing by any of these would give a
// meaningless fraction.
INSTANTIATE_TEST_SUITE_P(
    Table, Normalisation,
    ::testing::Values(
        NormCase{"percent without bounds", {42.0, std::nullopt, std::nullopt}, 0.42},
        NormCase{"fraction without bounds", {0.3, std::nullopt, std::nullopt}, 0.3},
        NormCase{"exactly one without bounds", {1.0, std::nullopt, std::nullopt}, 1.0},
        NormCase{"0 to 100", {25.0, 0.0, 100.0}, 0.25},
        NormCase{"0 to 1", {0.8, 0.0, 1.0}, 0.8},
        NormCase{"offset range", {15.0, 10.0, 20.0}, 0.5},
        NormCase{"above the maximum", {150.0, 0.0, 100.0}, 1.0},
        NormCase{"below the minimum", {-5.0, 0.0, 100.0}, 0.0},
        NormCase{"min only, percent", {60.0, 10.0, std::nullopt}, 50.0 / 90.0},
        NormCase{"busy indicator: min == max", {0.0, 0.0, 0.0}, std::nullopt},
        NormCase{"busy with a value", {3.0, 5.0, 5.0}, std::nullopt},
        NormCase{"max below min", {3.0, 10.0, 5.0}, std::nullopt},
        NormCase{"no value", {std::nullopt, 0.0, 100.0}, std::nullopt},
        NormCase{"value not a number", {kNaN, 0.0, 100.0}, std::nullopt},
        NormCase{"infinite maximum", {5.0, 0.0, kInf}, std::nullopt},
        NormCase{"span overflows", {0.0, -1.7e308, 1.7e308}, std::nullopt}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "0 to 100"
        // becomes "0_to_100". Two rows must not become equal after the replacement, because names
        // within a suite have to be unique.
        std::string n = info.param.name;
        for (char& ch : n) {
            // The cast matters because std::isalnum is undefined for a negative char.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

// ---- the scan ----

class ProgressScan : public ::testing::Test {
protected:
    // The loop, the tree and the permission flag come before the scanner because it is constructed
    // from them; members are built in this order and destroyed in reverse.
    ManualRunLoop loop;
    FakeAccessibilityTree tree;
    Published<bool> granted{true};
    MacAXDesktopScanner scanner{loop, tree, granted};
    AccessibleElement app = tree.addApplication(kPid);
    AccessibleElement window = tree.add(app, R::window, kWindow, active());

    // The default bounds 0 and 100 let a test give the value as a percentage.
    AccessibleElement bar(AccessibleElement parent, Rect frame, double current, std::optional<double> min = 0.0,
                          std::optional<double> max = 100.0) {
        return tree.addProgressBar(parent, frame, {current, min, max});
    }
    // Returns only what the callback delivered. The answer must not arrive during the call itself,
    // even when it is empty, so the first check comes before the loop runs. Should the callback
    // never fire, the test is marked failed and an empty list is returned.
    std::vector<MacDirectProgressBar> scan(std::vector<MacDirectProgressCandidate> candidates) {
        std::optional<std::vector<MacDirectProgressBar>> out;
        scanner.scanTopWindowsProgressBars(std::move(candidates), kSpace,
                                           [&](std::vector<MacDirectProgressBar> b) { out = std::move(b); });
        EXPECT_FALSE(out) << "results come later, on the main actor";
        loop.runPending();
        EXPECT_TRUE(out);
        return out.value_or(std::vector<MacDirectProgressBar>{});
    }
    std::vector<MacDirectProgressBar> scanOne() { return scan({{kPid, kWindowID, kWindow}}); }
};

TEST_F(ProgressScan, ReportsEachBarWithItsWindowHashAndPlaygroundRectangle) {
    // The bars sit inside a panel, so they are found only if the scan goes below the window's
    // direct children.
    const AccessibleElement panel = tree.add(window, R::panel, Rect{120, 120, 600, 300});
    bar(panel, Rect{140, 200, 400, 20}, 30);
    bar(panel, Rect{140, 260, 400, 20}, 80);
    const auto bars = scanOne();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].ownerPID, kPid);
    EXPECT_EQ(bars[0].windowID, kWindowID);
    EXPECT_EQ(bars[0].playgroundRect, Rect(140, 160, 400, 20));  // 40 points of top panel
    EXPECT_DOUBLE_EQ(bars[0].normalizedValue, 0.30);
    EXPECT_DOUBLE_EQ(bars[1].normalizedValue, 0.80);
    // The process ID fills the upper 32 bits and the window ID the lower 32, so neither can alter
    // the other. The hash is taken from the screen rectangle at y 200, not from the playground one
    // at y 160.
    const std::int64_t seed = (static_cast<std::int64_t>(kPid) << 32) + kWindowID;
    EXPECT_EQ(bars[0].elementHash, geometryHash(seed, Rect(140, 200, 400, 20)));
    EXPECT_NE(bars[0].elementHash, bars[1].elementHash) << "two bars of one window are told apart";
}

TEST_F(ProgressScan, AGrowingBarKeepsItsHashAndTheSameFrameInAnotherWindowDoesNot) {
    const AccessibleElement b = bar(window, Rect{140, 200, 400, 20}, 30);
    const auto first = scanOne();
    tree.node(b).progress->current = 55;
    const auto second = scanOne();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].elementHash, second[0].elementHash);
    EXPECT_DOUBLE_EQ(second[0].normalizedValue, 0.55);
    // Window IDs appear only in the candidates, not in the tree, so the same fake bar answers for
    // both. Only the seed differs, and the hash has to follow it.
    const auto other = scan({{kPid, kWindowID + 1, kWindow}});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].elementHash, first[0].elementHash);
}

// The first two bars each miss one limit only, width or height, so neither check can stand in for
// the other. The sole record left is the bar at y 260, which is 220 in the playground.
TEST_F(ProgressScan, SizesBusyIndicatorsAndBarsWithoutAValueGiveNoRecord) {
    bar(window, Rect{140, 200, 35, 20}, 30);       // 35 wide: too narrow
    bar(window, Rect{140, 230, 36, 2}, 30);        // 2 high: too thin
    bar(window, Rect{140, 260, 36, 3}, 30);        // smallest that counts
    bar(window, Rect{140, 290, 300, 10}, 0, 0, 0);  // busy indicator: min == max
    tree.addProgressBar(window, Rect{140, 320, 300, 10}, {std::nullopt, 0.0, 100.0});  // no value
    tree.addProgressBar(window, std::nullopt, {50.0, 0.0, 100.0});                      // no frame
    const auto bars = scanOne();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].playgroundRect, Rect(140, 220, 36, 3));
}

// The three inner bars have sizes and readings that would count elsewhere; they are absent because
// the scan does not go below a bar, a label or a password field. Their values differ from 30, so
// the one record left is clearly the outer bar.
TEST_F(ProgressScan, ABarsOwnPartsAndTextsAreNotEntered) {
    const AccessibleElement b = bar(window, Rect{140, 200, 400, 20}, 30);
    bar(b, Rect{150, 205, 100, 10}, 70);  // a "bar" inside the bar
    const AccessibleElement label = tree.add(window, R::label, Rect{140, 400, 300, 20});
    bar(label, Rect{140, 400, 200, 10}, 10);
    const AccessibleElement secret = tree.add(window, R::passwordText, Rect{140, 500, 300, 20});
    bar(secret, Rect{140, 500, 200, 10}, 10);
    const auto bars = scanOne();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_DOUBLE_EQ(bars[0].normalizedValue, 0.30);
}

// The empty list is tried while permission is still granted, and the revoked permission with a
// valid candidate, so either condition is enough alone. In both cases the callback still fires,
// yet nothing is submitted to the tree.
TEST_F(ProgressScan, EmptyCandidatesOrNoTrustAnswerEmptyWithoutQueuingWork) {
    EXPECT_TRUE(scan({}).empty());
    granted.set(false);
    bar(window, Rect{140, 200, 400, 20}, 30);
    EXPECT_TRUE(scanOne().empty());
    EXPECT_EQ(tree.submitted(), 0);
}

TEST_F(ProgressScan, OnlyTheFirstThreeCandidatesAreScanned) {
    std::vector<MacDirectProgressCandidate> candidates;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t pid = 5000 + i;
        const AccessibleElement a = tree.addApplication(pid);
        const Rect frame{100.0 + 10 * i, 100, 800, 600};
        const AccessibleElement w = tree.add(a, R::window, frame, active());
        // Every window gets a bar that would be reported, so the fourth is absent only because of
        // the limit. The third record belonging to 5002 shows that candidate order is kept.
        bar(w, Rect{frame.minX() + 20, 200, 300, 12}, 10.0 * (i + 1));
        candidates.push_back({pid, static_cast<std::uint32_t>(100 + i), frame});
    }
    const auto bars = scan(candidates);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[2].ownerPID, 5002);
}

// A zero process ID stops the scan instead of being skipped: the valid third candidate has a bar
// and still gives no record. The bar found before the stop is kept.
TEST_F(ProgressScan, ACandidateWithPidZeroEndsTheScan) {
    bar(window, Rect{140, 200, 400, 20}, 30);
    const AccessibleElement other = tree.addApplication(6000);
    const AccessibleElement w = tree.add(other, R::window, Rect{100, 100, 800, 600}, active());
    bar(w, Rect{140, 200, 300, 12}, 50);
    const auto bars = scan({{kPid, kWindowID, kWindow}, {0, 9, Rect{0, 0, 500, 500}}, {6000, 10, Rect{100, 100, 800, 600}}});
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].ownerPID, kPid);
}

// Unlike a zero ID, an unknown process costs only its own entry, and the scan goes on to the next
// candidate.
TEST_F(ProgressScan, AnApplicationNotOnTheBusIsSkipped) {
    bar(window, Rect{140, 200, 400, 20}, 30);
    const auto bars = scan({{999, 1, kWindow}, {kPid, kWindowID, kWindow}});
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].ownerPID, kPid);
}

// The visit budget belongs to the scan as a whole, not to a window, so the second window's bar is
// lost although it would be its first child.
TEST_F(ProgressScan, TheFirstWindowUsingUpTheBudgetLeavesTheOthersUnscanned) {
    // 300 panels: the first window alone passes 240 visits.
    for (int i = 0; i < 300; ++i) tree.add(window, R::panel, Rect{120, 120, 50, 50});
    const AccessibleElement other = tree.addApplication(6000);
    const AccessibleElement w = tree.add(other, R::window, Rect{100, 100, 800, 600}, active());
    bar(w, Rect{140, 200, 300, 12}, 50);
    EXPECT_TRUE(scan({{kPid, kWindowID, kWindow}, {6000, 10, Rect{100, 100, 800, 600}}}).empty());
}

TEST_F(ProgressScan, AWideContainerOfASlowApplicationEndsWithTheScansTime) {
    // 700 children read 4 ms each: the clock is looked at before every one.
    constexpr double kSlowRead = 0.004;
    const AccessibleElement list = tree.add(window, R::panel, Rect{120, 120, 600, 600});
    for (int i = 0; i < 700; ++i) tree.add(list, R::label, Rect{130, 130, 100, 10});
    // Switched on after the tree is built. Time is measured on the tree's own clock, so the test
    // does not really wait.
    tree.secondsPerRead = kSlowRead;
    const double start = tree.clockSeconds;
    scanOne();
    // The allowance of 6 reads, 24 ms, covers work already begun when the time runs out. Going
    // through all 700 children would take at least 2.8 s.
    EXPECT_LE(tree.clockSeconds - start, MacAXDesktopScanner::kProgressBarsSeconds + 6 * kSlowRead);
}

TEST_F(ProgressScan, TheWindowFrameIsRemovedBeforeMatchingTheClientArea) {
    // Two windows of one application; the window list's rectangle holds a frame around
    // the second one's client area.
    tree.node(window).states.active = false;
    const AccessibleElement second = tree.add(app, R::window, Rect{600, 300, 500, 400});
    bar(window, Rect{140, 200, 400, 20}, 30);
    bar(second, Rect{640, 400, 400, 20}, 70);
    // Taking these insets off {596, 270, 508, 434} leaves {600, 300, 500, 400}, exactly the second
    // window's rectangle: 596 + 4, 270 + 30, 508 - 8 and 434 - 34.
    const EdgeInsets frame{.top = 30, .left = 4, .bottom = 4, .right = 4};
    const auto bars = scan({{kPid, kWindowID, Rect{596, 270, 508, 434}, frame}});
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_DOUBLE_EQ(bars[0].normalizedValue, 0.70);
}

}  // namespace
}  // namespace nappaw
