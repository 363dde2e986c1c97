// Other applications that make reading them hard, on the real accessibility bus: a password
// field that had the focus before the tree started (no focus event ever names it), one
// container of 700 children, and a window that goes away while it is being read. The main
// actor's frames (a 60 Hz timer on the app's run loop, as the motion loop's) keep their
// pace throughout: nothing on it waits for the bus. Its own program: the password field is
// focused before this process's one libatspi connection is made.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "support/widgetsdesktop/WidgetsDesktop.hpp"
#include "base/Published.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

using testing::runEventLoopUntil;

const Rect kClient{200, 150, 800, 600};
const PlaygroundQuartzSpace kSpace{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}};
constexpr int kWaitMs = 20000;
constexpr int kWideChildren = 700;
// A frame is 1/60 s; a loaded machine (a sanitizer build beside other tests) misses a few.
// A main actor that waited on the bus misses many more: a scan's time at the least.
constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kLongestFrameGapSeconds = 0.25;

std::string testWindowProgram() {
    if (const char* path = std::getenv("LUMARO_TEST_WINDOW"); path && *path) return path;
    return testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE);
}

bool near(const Rect& a, const Rect& b, double slack = 2) {
    return std::abs(a.minX() - b.minX()) <= slack && std::abs(a.minY() - b.minY()) <= slack &&
           std::abs(a.maxX() - b.maxX()) <= slack && std::abs(a.maxY() - b.maxY()) <= slack;
}

// The frames of the main actor while a test waits: the longest gap between two of them.
class FrameClock {
public:
    explicit FrameClock(RunLoop& loop) : loop_(loop) {
        timer_ = loop_.scheduleRepeating(kFrameSeconds, [this] {
            const double now = loop_.uptimeSeconds();
            if (last_) longestGap_ = std::max(longestGap_, now - *last_);
            last_ = now;
            ++frames_;
        });
    }
    double longestGap() const { return longestGap_; }
    int frames() const { return frames_; }

private:
    RunLoop& loop_;
    TimerHandle timer_;
    std::optional<double> last_;
    double longestGap_ = 0;
    int frames_ = 0;
};

struct Rig {
    testing::WidgetsDesktop desktop;
    std::unique_ptr<QtRunLoop> loop;
    std::unique_ptr<AtspiAccessibilityTree> tree;
    Published<bool> granted{true};
    std::unique_ptr<MacAXDesktopScanner> scanner;
    std::string problem;
    bool skip = false;

    Rig() {
        if (!desktop.start(testWindowProgram(), kClient)) {
            problem = desktop.failure();
            skip = desktop.missingProgram();
            return;
        }
        desktop.useFromThisProcess();
        loop = std::make_unique<QtRunLoop>();
        // The password field holds the focus before the tree exists: its focus event is
        // long gone when the tree starts listening.
        const auto password = desktop.widget("password");
        if (!password || !desktop.click(password->midX(), password->midY()) ||
            !desktop.command("focus password", "focused password")) {
            problem = "the password field did not take the focus";
            return;
        }
        tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
        if (!tree->waitForConnection(kWaitMs / 1000.0)) problem = "no accessibility bus";
        // The product's time budgets: what is measured here is their keeping.
        scanner = std::make_unique<MacAXDesktopScanner>(*loop, *tree, granted);
    }
    ~Rig() {
        scanner.reset();
        tree.reset();
        loop.reset();
    }

    // One window scan, waited for on the Qt event loop; how long it took.
    std::optional<double> timedWindowScan() {
        std::optional<MacDirectWindowUiScan> out;
        const double start = loop->uptimeSeconds();
        scanner->scanWindowUiSurfaces(desktop.windowPid(), desktop.clientRect(), kSpace,
                                      [&](MacDirectWindowUiScan scan) { out = std::move(scan); });
        if (!runEventLoopUntil([&] { return out.has_value(); }, kWaitMs)) return std::nullopt;
        return loop->uptimeSeconds() - start;
    }
};

Rig* rig = nullptr;

class AtspiHostileDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!rig) rig = new Rig();
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override {
        if (rig->skip) GTEST_SKIP() << rig->problem;
        ASSERT_TRUE(rig->problem.empty()) << rig->problem;
    }
};

TEST_F(AtspiHostileDesktop, APasswordFieldFocusedBeforeTheTreeStartedIsSeen) {
    const auto password = rig->desktop.widget("password");
    ASSERT_TRUE(password);
    FrameClock frames(*rig->loop);
    EXPECT_TRUE(runEventLoopUntil([&] { return rig->tree->focusedSecureFieldRect().has_value(); }, kWaitMs))
        << "the focused password field was never seen";
    EXPECT_TRUE(rig->tree->secureInputFocused());
    EXPECT_TRUE(rig->scanner->secureTextFocused()) << "so no capture is taken";
    if (const auto rect = rig->tree->focusedSecureFieldRect()) {
        EXPECT_TRUE(near(*rect, *password)) << "the field's own rectangle";
    }
    EXPECT_LE(frames.longestGap(), kLongestFrameGapSeconds);

    // The focus moving on ends it as a focus event always did.
    ASSERT_TRUE(rig->desktop.command("focus lineedit", "cursor"));
    EXPECT_TRUE(runEventLoopUntil([&] { return !rig->tree->secureInputFocused(); }, kWaitMs));
}

TEST_F(AtspiHostileDesktop, AContainerOf700ChildrenKeepsTheScanInItsTimeAndTheFramesInPace) {
    ASSERT_TRUE(rig->desktop.command("wide " + std::to_string(kWideChildren), "wide "));
    // Qt publishes the container a little after it shows: scan until its children are read
    // (the scan takes its budget then).
    FrameClock frames(*rig->loop);
    double longestScan = 0;
    int scans = 0;
    QTimer tick;
    tick.start(20);
    runEventLoopUntil(
        [&] {
            const auto took = rig->timedWindowScan();
            if (!took) return true;
            longestScan = std::max(longestScan, *took);
            return ++scans >= 5;
        },
        kWaitMs);
    ASSERT_GE(scans, 5);
    // The budget, the queue's turn and a message that started just before the deadline.
    EXPECT_LE(longestScan, MacAXDesktopScanner::kWindowSurfacesSeconds + 0.3);
    EXPECT_GT(frames.frames(), 0);
    EXPECT_LE(frames.longestGap(), kLongestFrameGapSeconds);
}

// Last: the window does not come back.
TEST_F(AtspiHostileDesktop, AWindowThatGoesAwayMidReadEndsTheScanQuietly) {
    ASSERT_TRUE(rig->desktop.command("wide " + std::to_string(kWideChildren), "wide "));
    FrameClock frames(*rig->loop);
    std::optional<MacDirectWindowUiScan> out;
    rig->scanner->scanWindowUiSurfaces(rig->desktop.windowPid(), rig->desktop.clientRect(), kSpace,
                                       [&](MacDirectWindowUiScan scan) { out = std::move(scan); });
    // While the scan reads it, the window closes and its program leaves the bus.
    ASSERT_TRUE(rig->desktop.command("close", "closed"));
    ASSERT_TRUE(runEventLoopUntil([&] { return out.has_value(); }, kWaitMs)) << "the scan never ended";
    // And the next scan of the window that is gone ends at once, empty.
    const auto took = rig->timedWindowScan();
    ASSERT_TRUE(took);
    EXPECT_LE(*took, MacAXDesktopScanner::kWindowSurfacesSeconds + 0.3);
    EXPECT_LE(frames.longestGap(), kLongestFrameGapSeconds);
}

}  // namespace
}  // namespace nappaw
