#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "characters/CharacterDirector.hpp"
#include "world/locomotion/GroundFixture.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "world/WorldFixture.hpp"
#include "world/desktopplays/ProgressWatch.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Phase = ProgressWatch::Phase;

constexpr std::uint32_t kWindow = 9;
constexpr std::int32_t kOwner = 209;
const Rect kWindowRect{300, 200, 900, 500};
constexpr double kFrame = 1.0 / 60;

// A headless world with the progress watch switched on and permitted, a window list on a
// 1440 x 900 screen, and bar scans answered by the test (posted to the run loop, as the
// scanner answers).
class ProgressWatchTest : public GroundTest {
protected:
    struct PendingScan {
        std::vector<MacDirectProgressCandidate> candidates;
        std::function<void(std::vector<MacDirectProgressBar>)> done;
    };

    void buildWatch(double petX = 200) {
        capabilities.setProgressWatchEnabled(true);
        build();
        w().attachAudioReactions(meter, capabilities);
        probes.pid = 100;
        w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, nullptr);
        w().setCanvasSize({1440, 900});
        w().setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
        w().progressWatchFamily().registerProgressWatchFamily();
        w().progressWatchFamily().setProgressBarScan(
            {[this](std::vector<MacDirectProgressCandidate> candidates, PlaygroundQuartzSpace,
                    std::function<void(std::vector<MacDirectProgressBar>)> done) {
                scans.push_back({std::move(candidates), std::move(done)});
                if (answer) {
                    auto reply = scans.back().done;
                    loop.post([reply, bars = answer()] { reply(bars); });
                }
            }});
        addWindow(kWindow, kWindowRect);
        w().setActivity(K::groundPaused);
        w().setPetPos({petX, w().floorY()});
        w().director().setPresence(PelkoPresence::awake);
    }
    void addWindow(std::uint32_t id, Rect bounds) {
        DesktopWindow window;
        window.id = id;
        window.ownerPID = 200 + static_cast<std::int32_t>(id);
        window.bounds = bounds;
        windows.stack.push_back(window);
    }
    // A bar of window 9 at (x, y), 400 wide; `slot` tells bars of one window apart.
    static MacDirectProgressBar bar(double value, double y = 400, std::int64_t slot = 1) {
        return {.ownerPID = kOwner,
                .windowID = kWindow,
                .elementHash = 1000 + slot,
                .playgroundRect = Rect(400, y, 400, 14),
                .normalizedValue = value};
    }
    void deliver(std::size_t i, std::vector<MacDirectProgressBar> bars) {
        ASSERT_LT(i, scans.size());
        auto done = scans[i].done;
        ASSERT_TRUE(done);
        done(std::move(bars));
    }
    // The ambient scan answered with `bars`.
    void scanWith(std::vector<MacDirectProgressBar> bars) {
        const std::size_t before = scans.size();
        ASSERT_TRUE(w().progressWatchFamily().scanForProgressWatch());
        ASSERT_EQ(scans.size(), before + 1);
        deliver(before, std::move(bars));
    }
    // One motion frame. The world's motion loop steps the watch; where it has not yet, the
    // test does.
    void frame() {
        loop.advance(kFrame);
        const double t = loop.uptimeSeconds();
        ProgressWatch& watch = w().progressWatchFamily();
        if (activity() == K::progressWatch && watch.progressWatchLastStepAt() < t - 1e-9)
            watch.stepProgressWatch(kFrame, t);
    }
    bool runFrames(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    const ProgressWatch::Session* session() { return w().progressWatchFamily().progressWatchSession(); }
    K activity() { return w().activity().value().kind; }

    FakeAccessibilityPermission permission{true, true};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    FakeWindowList windows;
    FakeScreenProbes probes;
    std::vector<PendingScan> scans;
    // Set: every scan is answered with what it returns.
    std::function<std::vector<MacDirectProgressBar>()> answer;
};

TEST_F(ProgressWatchTest, TwoStillBarsInOneWindowAreNeverWatched) {
    buildWatch();
    for (int i = 0; i < 4; ++i) {
        scanWith({bar(0.30, 400, 1), bar(0.80, 460, 2)});
        loop.advance(6);
    }
    EXPECT_EQ(session(), nullptr);
    EXPECT_EQ(activity(), K::groundPaused);
}

TEST_F(ProgressWatchTest, ABarSeenRisingStartsTheWatchOnTheFloor) {
    buildWatch();
    scanWith({bar(0.30, 460, 2), bar(0.30)});
    EXPECT_EQ(session(), nullptr) << "first sighting only";
    loop.advance(6);
    scanWith({bar(0.30, 460, 2), bar(0.32)});
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(activity(), K::progressWatch);
    EXPECT_EQ(session()->windowID, kWindow);
    EXPECT_EQ(session()->ownerPID, kOwner);
    EXPECT_EQ(session()->elementHash, 1001);
    EXPECT_EQ(session()->phase, Phase::watching);
    EXPECT_DOUBLE_EQ(session()->lastSample.normalizedValue, 0.32);
    EXPECT_EQ(session()->windowQuartzRect, kWindowRect);
    EXPECT_FALSE(session()->isDemo);
    EXPECT_EQ(w().progressWatchFamily().progressBarTracker().observedCount(), 0u) << "the tracker starts afresh";
    EXPECT_FALSE(w().progressWatchFamily().progressWatchScanPending());
}

TEST_F(ProgressWatchTest, OnlyTheThreeFrontWindowsAreCandidates) {
    buildWatch();
    for (std::uint32_t id = 20; id < 24; ++id) addWindow(id, Rect(100.0 + 20 * id, 100, 600, 400));
    ASSERT_TRUE(w().progressWatchFamily().scanForProgressWatch());
    ASSERT_EQ(scans.size(), 1u);
    ASSERT_EQ(scans[0].candidates.size(), 3u);
    EXPECT_EQ(scans[0].candidates[0].windowID, windows.stack.back().id) << "front first";
}

TEST_F(ProgressWatchTest, NoWindowNoScan) {
    buildWatch();
    windows.stack.clear();
    EXPECT_FALSE(w().progressWatchFamily().scanForProgressWatch());
    EXPECT_TRUE(scans.empty());
}

struct FloorCase {
    double offFloor;
    Phase expected;
};
class StartPhase : public ProgressWatchTest, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(StartPhase, WatchingWithinFourteenPointsOfTheFloor) {
    buildWatch();
    w().setPetPos({200, w().floorY() - GetParam().offFloor});
    scanWith({bar(0.30)});
    loop.advance(6);
    scanWith({bar(0.35)});
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->phase, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, StartPhase,
                         ::testing::Values(FloorCase{14, Phase::watching}, FloorCase{15, Phase::hopToFloor},
                                           FloorCase{-14, Phase::watching}),
                         [](const auto& info) {
                             const int off = static_cast<int>(info.param.offFloor);
                             return (off < 0 ? "below" + std::to_string(-off) : "above" + std::to_string(off)) +
                                    "_" + std::string(caseName(info.param.expected));
                         });

TEST_F(ProgressWatchTest, LateOrCancelledScanResultsStartNothing) {
    buildWatch();
    scanWith({bar(0.30)});
    ASSERT_TRUE(w().progressWatchFamily().scanForProgressWatch());
    ASSERT_TRUE(w().progressWatchFamily().scanForProgressWatch());  // a newer scan replaces the first
    deliver(1, {bar(0.40)});
    EXPECT_EQ(session(), nullptr);
    ASSERT_TRUE(w().progressWatchFamily().scanForProgressWatch());
    w().directPlayHubFamily().cancelDirectScanTasks();
    deliver(3, {bar(0.40)});
    EXPECT_EQ(session(), nullptr);
    EXPECT_FALSE(w().progressWatchFamily().progressWatchScanPending());
}

// A watch under way on bar 1 (rising), with a still bar 2 at 0.80 listed first in its window.
class RunningWatch : public ProgressWatchTest {
protected:
    void start(double petX = 200) {
        buildWatch(petX);
        scanWith({bar(0.80, 460, 2), bar(0.30)});
        loop.advance(6);
        scanWith({bar(0.80, 460, 2), bar(0.32)});
        ASSERT_NE(session(), nullptr);
        ASSERT_EQ(session()->elementHash, 1001);
    }
};

TEST_F(RunningWatch, TheRescanKeepsTheWatchedBar) {
    start();
    const std::size_t before = scans.size();
    ASSERT_TRUE(runFrames([&] { return scans.size() > before; }, 1));
    ASSERT_EQ(scans.back().candidates.size(), 1u);
    EXPECT_EQ(scans.back().candidates[0].windowID, kWindow);
    EXPECT_TRUE(session()->isScanning);
    deliver(scans.size() - 1, {bar(0.80, 460, 2), bar(0.36)});
    EXPECT_DOUBLE_EQ(session()->lastSample.normalizedValue, 0.36) << "not the still bar listed first";
    EXPECT_FALSE(session()->isScanning);
}

TEST_F(RunningWatch, ABarThatMovedIsFoundAgainNearItsLastPlace) {
    start();
    const std::size_t before = scans.size();
    ASSERT_TRUE(runFrames([&] { return scans.size() > before; }, 1));
    // The window scrolled by 8 points: both bars have new hashes.
    MacDirectProgressBar still = bar(0.80, 468, 12);
    MacDirectProgressBar moved = bar(0.40, 408, 11);
    deliver(scans.size() - 1, {still, moved});
    EXPECT_DOUBLE_EQ(session()->lastSample.normalizedValue, 0.40);
    EXPECT_EQ(session()->elementHash, 1011) << "and follows the new hash from now on";
}

TEST_F(RunningWatch, ARescanOfAnEndedSessionChangesNothing) {
    start();
    const std::size_t before = scans.size();
    ASSERT_TRUE(runFrames([&] { return scans.size() > before; }, 1));
    w().directPlayHubFamily().cancelDirectPlaySessions();
    EXPECT_EQ(session(), nullptr);
    deliver(scans.size() - 1, {bar(0.5)});
    EXPECT_EQ(session(), nullptr);
}

TEST_F(RunningWatch, WalksUnderTheEdgePawsOnItsIntervalsAndCelebratesAtTheEnd) {
    start(1200);
    // The bar fills over twenty seconds from 0.32.
    const double startedAt = loop.uptimeSeconds();
    answer = [&] {
        const double v = std::min(1.0, 0.32 + (loop.uptimeSeconds() - startedAt) * 0.034);
        return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(v)};
    };
    std::vector<double> pawStarts;
    bool walked = false;
    bool celebrated = false;
    Phase last = session()->phase;
    ASSERT_TRUE(runFrames(
        [&] {
            if (!session()) return true;
            const Phase p = session()->phase;
            if (p != last) {
                if (p == Phase::pawing) pawStarts.push_back(loop.uptimeSeconds());
                if (p == Phase::walking) walked = true;
                if (p == Phase::celebrating) {
                    celebrated = true;
                    EXPECT_NEAR(session()->lastSample.normalizedValue, 1.0, 0.011);
                }
                last = p;
            }
            return false;
        },
        40));
    EXPECT_TRUE(walked);
    EXPECT_TRUE(celebrated);
    EXPECT_EQ(activity(), K::returningToTree);
    ASSERT_GE(pawStarts.size(), 2u);
    // Paws come 3.2 s after the bar was taken up, then 4.2 s later, then 3.4 s (each a
    // frame or a rescan late at most).
    EXPECT_NEAR(pawStarts[1] - pawStarts[0], 4.2, 0.6);
    if (pawStarts.size() >= 3) {
        EXPECT_NEAR(pawStarts[2] - pawStarts[1], 3.4, 0.6);
    }
    // The pet stood under the bar's end when it celebrated: at most the bar's right edge.
    EXPECT_LE(w().petPos().value().x, 800 + 1);
}

TEST_F(RunningWatch, TheWindowClosingMidWatchSendsThePetHome) {
    start();
    answer = [] { return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(0.4)}; };
    // Watch long enough for the tracker to take the bar up.
    ASSERT_TRUE(runFrames([&] { return session() && session()->phase == Phase::walking; }, 3));
    windows.stack.clear();
    answer = [] { return std::vector<MacDirectProgressBar>{}; };
    ASSERT_TRUE(runFrames([&] { return session() == nullptr; }, 2));
    EXPECT_EQ(activity(), K::returningToTree);
}

TEST_F(RunningWatch, AnEmptyRescanOfAWindowStillListedLetsTheTrackerGiveUp) {
    start();
    answer = [] { return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(0.4)}; };
    // Watch long enough for the tracker to take the bar up.
    ASSERT_TRUE(runFrames([&] { return session() && session()->phase == Phase::walking; }, 3));
    // The bar went away while its window stays listed: the watch ends as the tracker says.
    ASSERT_FALSE(windows.stack.empty());
    answer = [] { return std::vector<MacDirectProgressBar>{}; };
    ASSERT_TRUE(runFrames([&] { return session() == nullptr; }, 2));
    EXPECT_EQ(activity(), K::returningToTree);
}

// Each walk under the edge ends before the watch goes on: a walk still set when the pet
// stands under the edge counts as moving, and the paw and the celebration are refused.
TEST_F(RunningWatch, EveryWalkHasEndedWhenTheWatchGoesOn) {
    // Walk clips: the legs are real ground walks, not the glide of a world that cannot walk.
    addV5GraphClips();
    addWalkClip("loco.walkR", true, 71, 10, 70, 100);
    unitGeometry();
    start(1200);
    const double startedAt = loop.uptimeSeconds();
    answer = [&] {
        const double v = std::min(1.0, 0.32 + (loop.uptimeSeconds() - startedAt) * 0.034);
        return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(v)};
    };
    int walks = 0;
    bool walked = false;
    Phase last = session()->phase;
    runFrames(
        [&] {
            if (!session()) return true;
            const Phase p = session()->phase;
            walked = walked || w().locomotion().groundWalk.has_value();
            if (p != last && last == Phase::walking) {
                ++walks;
                EXPECT_FALSE(w().locomotion().groundWalk.has_value())
                    << "a walk left set on arrival at " << w().petPos().value().x;
            }
            last = p;
            return false;
        },
        40);
    EXPECT_GE(walks, 2);
    EXPECT_TRUE(walked) << "no ground walk ever started";
}

// The walk under the edge ends standing, in a loop that holds until something replaces it.
// The paw is a sitting act of ambient priority, which never cuts into a clip: the pet sits
// down first and the paw plays, each time the tracker asks for one.
TEST_F(RunningWatch, AfterAWalkUnderTheEdgeThePawClipPlays) {
    addV5GraphClips();
    addWalkClip("loco.walkR", true, 71, 10, 70, 100);
    addClip("idle.stand", 60);
    manifest.clipsByID["idle.stand"].isLoopClip = true;
    addClip("act.pat", 30);
    unitGeometry();
    start(700);
    const double startedAt = loop.uptimeSeconds();
    answer = [&] {
        const double v = std::min(0.97, 0.32 + (loop.uptimeSeconds() - startedAt) * 0.02);
        return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(v)};
    };
    int pawsAsked = 0;
    Phase last = session()->phase;
    runFrames(
        [&] {
            if (!session()) return true;
            const Phase p = session()->phase;
            if (p != last && p == Phase::pawing) ++pawsAsked;
            last = p;
            return false;
        },
        20);
    ASSERT_GE(logCount("起片 locomotion idle.stand"), 1) << "the walks never ended standing";
    ASSERT_GE(pawsAsked, 2);
    EXPECT_GE(logCount("打断起片(ambient) ambient act.pat"), pawsAsked - 1)
        << "paws asked " << pawsAsked << ", paw clips played " << logCount("打断起片(ambient) ambient act.pat");
}

TEST_F(RunningWatch, AStalledBarIsGivenUp) {
    start();
    answer = [] { return std::vector<MacDirectProgressBar>{bar(0.80, 460, 2), bar(0.32)}; };
    ASSERT_TRUE(runFrames([&] { return session() == nullptr; }, 20));
    EXPECT_EQ(activity(), K::returningToTree);
}

TEST_F(RunningWatch, LeavingTheActivityEndsTheWatch) {
    start();
    w().setActivity(K::groundPaused);
    EXPECT_EQ(session(), nullptr);
    EXPECT_EQ(w().progressWatchFamily().progressBarTracker().observedCount(), 0u);
}

TEST_F(ProgressWatchTest, TheHubsAmbientTickStartsTheScan) {
    buildWatch();
    w().start();
    ASSERT_TRUE(runUntil([&] { return !scans.empty(); }, 3));
    EXPECT_EQ(scans[0].candidates.size(), 1u);
    EXPECT_EQ(scans[0].candidates[0].ownerPID, kOwner);
}

}  // namespace
}  // namespace nappaw::test
