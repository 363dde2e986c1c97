// The progress-bar scan over the real accessibility bus: another program's Qt progress bars
// (the helper window's `progress` command: two still bars at 30 % and 80 % and one that
// fills) read with their values through the Value interface, told apart by their hashes,
// and only the filling one ever seen rising.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/widgetsdesktop/WidgetsDesktop.hpp"
#include "base/Published.hpp"
#include "desktopplay/MacProgressBarTracker.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

using testing::runEventLoopUntil;

const Rect kClient{200, 150, 800, 600};
const PlaygroundQuartzSpace kSpace{Rect{0, 0, 1920, 1080}, Rect{0, 40, 1920, 1040}};
constexpr int kWaitMs = 20000;
// This number is handed to the scan with the window's pid and rectangle, and the test expects it
// back unchanged in each bar's windowID.
constexpr std::uint32_t kWindowID = 77;

// An empty LUMARO_TEST_WINDOW counts as unset, so the build tree's program is used then too.
std::string testWindowProgram() {
    if (const char* path = std::getenv("LUMARO_TEST_WINDOW"); path && *path) return path;
    return testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE);
}

// Each of the four edges is compared by itself, bounds included: with slack 2, left edges at 200
// and 202 match, 200 and 202.5 do not.
bool near(const Rect& a, const Rect& b, double slack = 2) {
    return std::abs(a.minX() - b.minX()) <= slack && std::abs(a.minY() - b.minY()) <= slack &&
           std::abs(a.maxX() - b.maxX()) <= slack && std::abs(a.maxY() - b.maxY()) <= slack;
}

class AtspiProgressBars : public ::testing::Test {
protected:
    testing::WidgetsDesktop desktop;
    std::unique_ptr<QtRunLoop> loop;
    std::unique_ptr<AtspiAccessibilityTree> tree;
    Published<bool> granted{true};
    std::unique_ptr<MacAXDesktopScanner> scanner;

    // GTEST_SKIP, FAIL and ASSERT_TRUE return from here at once and the test body is not run.
    // TearDown still runs, so the pointers may be null there.
    void SetUp() override {
        if (!desktop.start(testWindowProgram(), kClient)) {
            if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
            FAIL() << desktop.failure();
        }
        desktop.useFromThisProcess();
        loop = std::make_unique<QtRunLoop>();
        tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
        ASSERT_TRUE(tree->waitForConnection(20)) << "no accessibility bus";
        // A wide time budget: the walk's own limits are tested over fake trees, and a
        // sanitizer build on a busy machine reads this window slowly.
        scanner = std::make_unique<MacAXDesktopScanner>(*loop, *tree, granted,
                                                        MacAXDesktopScanner::TimeBudgets{.progressBarsSeconds = 2});
    }
    // The scanner was built on *loop and *tree, so it goes first, while both still exist.
    void TearDown() override {
        scanner.reset();
        tree.reset();
        loop.reset();
    }
    // Turns the callback scan into a plain call by running the Qt event loop until the result is
    // in. An empty vector means either no bars or no answer within kWaitMs.
    std::vector<MacDirectProgressBar> scan() {
        std::optional<std::vector<MacDirectProgressBar>> out;
        scanner->scanTopWindowsProgressBars({{desktop.windowPid(), kWindowID, desktop.clientRect()}}, kSpace,
                                            [&](std::vector<MacDirectProgressBar> bars) { out = std::move(bars); });
        // No slot is connected: the ticks only keep events coming while the loop waits.
        QTimer tick;
        tick.start(10);
        runEventLoopUntil([&] { return out.has_value(); }, kWaitMs);
        return out.value_or(std::vector<MacDirectProgressBar>{});
    }
    // The pointer points into `bars`, so the caller must keep that vector alive and unchanged.
    // Null means no bar lies near the rectangle.
    const MacDirectProgressBar* barAt(const std::vector<MacDirectProgressBar>& bars, const Rect& quartz) {
        // Widget rectangles are in quartz coordinates and scanned bars in playground ones, so one
        // side is converted before comparing.
        const Rect playground = kSpace.playgroundRect(quartz);
        const auto it = std::ranges::find_if(bars, [&](const MacDirectProgressBar& b) { return near(b.playgroundRect, playground); });
        return it == bars.end() ? nullptr : &*it;
    }
};

TEST_F(AtspiProgressBars, StillBarsKeepTheirValuesAndHashesAndOnlyTheFillingOneRises) {
    ASSERT_TRUE(desktop.command("progress 6", "widgets done", kWaitMs)) << "the helper window showed no bars";
    const auto still30 = desktop.widget("static30");
    const auto still80 = desktop.widget("static80");
    const auto filling = desktop.widget("filling");
    ASSERT_TRUE(still30 && still80 && filling);

    MacProgressBarTracker tracker;
    std::vector<std::int64_t> stillHashes30, stillHashes80;
    std::vector<double> fillingValues;
    bool fillingConfirmed = false;
    bool stillConfirmed = false;
    QTimer tick;
    tick.start(50);
    // Each check of this condition runs a whole scan, with an event loop nested in this one. The
    // lambda returns bool, so it can only use EXPECT, and a failed one does not stop the loop.
    const bool done = runEventLoopUntil(
        [&] {
            const auto bars = scan();
            const double now = tree->uptimeSeconds();
            const MacDirectProgressBar* a = barAt(bars, *still30);
            const MacDirectProgressBar* b = barAt(bars, *still80);
            const MacDirectProgressBar* f = barAt(bars, *filling);
            // Nothing is recorded from an incomplete scan, so the three vectors stay equally long.
            if (!a || !b || !f) return false;  // Qt publishes a little after showing
            EXPECT_EQ(a->ownerPID, desktop.windowPid());
            EXPECT_EQ(a->windowID, kWindowID);
            EXPECT_NEAR(a->normalizedValue, 0.30, 1e-9);
            EXPECT_NEAR(b->normalizedValue, 0.80, 1e-9);
            stillHashes30.push_back(a->elementHash);
            stillHashes80.push_back(b->elementHash);
            fillingValues.push_back(f->normalizedValue);
            // Every bar found is fed to the tracker, and one without the filling bar's hash counts
            // as still.
            for (const MacDirectProgressBar& bar : bars) {
                const bool live = tracker.observe(bar.elementHash, bar.normalizedValue, now);
                if (bar.elementHash == f->elementHash) fillingConfirmed = fillingConfirmed || live;
                else stillConfirmed = stillConfirmed || live;
            }
            // Four readings are required even if the rise is confirmed sooner, so the order check
            // below has values to compare.
            return fillingConfirmed && fillingValues.size() >= 4;
        },
        kWaitMs);
    // Stopping here on failure also protects the front() and back() calls below, which need
    // non-empty vectors.
    ASSERT_TRUE(done) << "the filling bar was never seen rising over " << fillingValues.size() << " scans";
    EXPECT_FALSE(stillConfirmed) << "a still bar read as rising";
    EXPECT_TRUE(std::ranges::all_of(stillHashes30, [&](std::int64_t h) { return h == stillHashes30.front(); }));
    EXPECT_TRUE(std::ranges::all_of(stillHashes80, [&](std::int64_t h) { return h == stillHashes80.front(); }));
    EXPECT_NE(stillHashes30.front(), stillHashes80.front());
    // Equal neighbours pass, so 0.2, 0.2, 0.5 is sorted; the next check adds that the last value
    // exceeds the first.
    EXPECT_TRUE(std::ranges::is_sorted(fillingValues)) << "the filling bar only rises";
    EXPECT_GT(fillingValues.back(), fillingValues.front());
}

}  // namespace
}  // namespace nappaw
