/*
 * Checks the idle blink loop: how long it waits, which images one blink shows, and how it stops. A
 * test scripts the random numbers, turns blinking on and advances a manual loop while a recorder
 * notes each image with its time. Random numbers are drawn in pairs: one sets the wait between the
 * tuning bounds, the next decides whether a second blink follows. The tuning comes from a
 * parameter store, either with defaults or backed by a temporary file.
 */
#include "characters/PetIdleLife.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/RandomSource.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

// A params.json holding just the two blink keys, in a throw-away folder.
class BlinkParams {
public:
    // The file is written before the store is created, because the tests rely on its values
    // without calling reload. The random folder name keeps runs at the same time apart.
    BlinkParams(double minSeconds, double maxSeconds)
        : dir_(fs::temp_directory_path() / ("idle-life-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(dir_);
        write(minSeconds, maxSeconds);
        store_ = std::make_unique<MacMotionParamsStore>(&folder_, nullptr);
    }
    ~BlinkParams() { fs::remove_all(dir_); }
    // Replaces the whole file. A test that changes values midway calls reload on the store
    // afterwards.
    void write(double minSeconds, double maxSeconds) {
        std::ofstream(dir_ / "params.json", std::ios::trunc)
            << "{\"idleBlinkMinSeconds\": " << minSeconds << ", \"idleBlinkMaxSeconds\": " << maxSeconds << "}";
    }
    MacMotionParamsStore& store() { return *store_; }

private:
    // The order of these members matters: the folder is built from dir_, and the store holds a
    // pointer to the folder, so it must be created last and destroyed first.
    fs::path dir_;
    DirectoryResourceFolder folder_{dir_};
    std::unique_ptr<MacMotionParamsStore> store_;
};

struct Change {
    double at;
    std::optional<std::string> image;
};

// The callback captures this, so a recorder must stay where it was built. The subscription is
// declared after changes and therefore ends before that vector is destroyed.
struct Recorder {
    ManualRunLoop& loop;
    std::vector<Change> changes;
    Subscription sub;
    Recorder(ManualRunLoop& l, PetIdleLife& life)
        : loop(l), sub(life.blinkImage().subscribe([this](const auto& image) {
              // A loop made without an argument starts at 1000 s, so the recorded times count from
              // the start of the test.
              changes.push_back({loop.uptimeSeconds() - 1000.0, image});
          })) {}
};

// Checks four changes starting at index from: half at 0, closed at 0.04, open at 0.13 and no image
// at 0.19. A blink thus takes 0.19 s. A failed size check leaves only this helper; the calling
// test goes on.
void expectBlinkAt(const std::vector<Change>& changes, std::size_t from, double start) {
    ASSERT_GE(changes.size(), from + 4);
    const std::array<std::pair<double, std::optional<std::string>>, 4> expected = {{
        {0.0, "Diz77V4ArtSitBlinkHalf"},
        {0.04, "Diz77V4ArtSitBlinkClosed"},
        {0.13, "Diz77V4ArtSitBlinkOpen"},
        {0.19, std::nullopt},
    }};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(changes[from + i].at, start + expected[i].first, 1e-9) << i;
        EXPECT_EQ(changes[from + i].image, expected[i].second) << i;
    }
}

TEST(PetIdleLife, DefaultsWaitBetweenTwoAndAHalfAndSixSeconds) {
    ManualRunLoop loop;
    MacMotionParamsStore params;
    // The draws are wait, double blink or not, wait, double blink or not. 0.0 gives the lower
    // bound of 2.5 s, and a value just under 1 gives practically 6 s. The second wait starts when
    // the first blink ends, at 2.69.
    ScriptedRandom random({0.0, 0.9, 1.0 - 1e-12, 0.9});
    PetIdleLife life(loop, params, random);
    Recorder rec(loop, life);
    life.setBlinking(true);
    loop.advance(20);
    expectBlinkAt(rec.changes, 0, 2.5);
    expectBlinkAt(rec.changes, 4, 2.69 + 6.0);
}

TEST(PetIdleLife, SwappedBoundsAndEqualBounds) {
    struct Case {
        double lo, hi, unit, expectedWait;
    };
    // Bounds given the wrong way round are put in order first: 8 and 3 with a draw of 0.5 give 3 +
    // 0.5 * 5 = 5.5.
    for (const Case& c : {Case{8, 3, 0.0, 3.0}, Case{8, 3, 0.5, 5.5}, Case{4, 4, 0.7, 4.0}}) {
        BlinkParams p(c.lo, c.hi);
        ManualRunLoop loop;
        ScriptedRandom random({c.unit, 0.9});
        PetIdleLife life(loop, p.store(), random);
        Recorder rec(loop, life);
        life.setBlinking(true);
        loop.advance(c.expectedWait + 0.5);
        expectBlinkAt(rec.changes, 0, c.expectedWait);
    }
}

TEST(PetIdleLife, ChangedTuningTakesEffectAtTheNextWait) {
    BlinkParams p(4, 4);
    ManualRunLoop loop;
    ScriptedRandom random({0.5, 0.9});
    PetIdleLife life(loop, p.store(), random);
    Recorder rec(loop, life);
    life.setBlinking(true);
    loop.advance(1);
    p.write(1, 1);
    p.store().reload(MacMotionParamsStore::ChangeNotice::none);
    loop.advance(10);
    expectBlinkAt(rec.changes, 0, 4.0);               // the wait already running is kept
    expectBlinkAt(rec.changes, 4, 4.19 + 1.0);        // the next one reads the new value
}

TEST(PetIdleLife, DoubleBlinkPausesEighteenHundredthsBetweenBlinks) {
    BlinkParams p(3, 3);
    ManualRunLoop loop;
    // The 0.1 asks for a second blink, where the 0.9 used elsewhere does not. No such draw is made
    // after the second blink, so the third number is already the next wait.
    ScriptedRandom random({0.0, 0.1, 0.0, 0.9});
    PetIdleLife life(loop, p.store(), random);
    Recorder rec(loop, life);
    life.setBlinking(true);
    // Stops at 5.56, two seconds after the double blink ended at 3.56 and before the next one at
    // 6.56, so exactly eight changes are expected.
    loop.advance(3.0 + 0.19 + 0.18 + 0.19 + 2.0);
    ASSERT_EQ(rec.changes.size(), 8u);
    expectBlinkAt(rec.changes, 0, 3.0);
    expectBlinkAt(rec.changes, 4, 3.37);
    // No third blink: the next wait counts from the end of the double blink.
    loop.advance(1.5);
    expectBlinkAt(rec.changes, 8, 3.56 + 3.0);
}

// Beside the resting clock's ticks (tenths of a second) a blink starts in the wake-up of the
// tick after its wait: its first step costs the loop no wake-up of its own, and its steps
// keep their lengths.
TEST(PetIdleLife, ABlinkStartsInTheRestingClocksWakeUp) {
    // A wait of 3.03 ends between the ticks at 3.0 and 3.1, so the blink is held until 3.1. Its
    // later steps at 3.14, 3.23 and 3.29 fall between ticks and need the three extra wake-ups.
    BlinkParams p(3.03, 3.03);
    ManualRunLoop loop;
    loop.setSharesWakeUps(true);
    const TimerHandle clock = loop.scheduleRepeating(0.1, [] {});
    ScriptedRandom random({0.0, 0.9, 0.0, 0.9});
    PetIdleLife life(loop, p.store(), random);
    Recorder rec(loop, life);
    life.setBlinking(true);
    const std::size_t before = loop.wakeUps();
    loop.advance(3.5);
    ASSERT_EQ(rec.changes.size(), 4u);
    expectBlinkAt(rec.changes, 0, 3.1);
    EXPECT_EQ(loop.wakeUps() - before, 35u + 3u) << "the clock's 35 ticks and the blink's own three steps";
}

TEST(PetIdleLife, TurningOffMidBlinkClearsAtOnceAndStops) {
    BlinkParams p(2, 2);
    ManualRunLoop loop;
    ScriptedRandom random({0.0, 0.9});
    PetIdleLife life(loop, p.store(), random);
    Recorder rec(loop, life);
    life.setBlinking(true);
    loop.advance(2.1);  // inside the closed-eyes step
    ASSERT_EQ(life.blinkImage().value(), std::optional<std::string>("Diz77V4ArtSitBlinkClosed"));
    // The image goes at once, without waiting for the open step that was due at 2.13.
    life.setBlinking(false);
    EXPECT_EQ(life.blinkImage().value(), std::nullopt);
    const auto count = rec.changes.size();
    loop.advance(30);
    EXPECT_EQ(rec.changes.size(), count);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(PetIdleLife, OnTwiceRunsOneLoopAndOffWhenOffChangesNothing) {
    BlinkParams p(2, 2);
    ManualRunLoop loop;
    ScriptedRandom random({0.0, 0.9});
    PetIdleLife life(loop, p.store(), random);
    Recorder rec(loop, life);
    life.setBlinking(false);
    EXPECT_TRUE(rec.changes.empty());
    life.setBlinking(true);
    life.setBlinking(true);
    // A second call while blinking must not start another wait, or two loops would run side by
    // side.
    EXPECT_EQ(loop.pendingTimers(), 1u);
    loop.advance(2.5);
    EXPECT_EQ(rec.changes.size(), 4u);  // one blink, not two interleaved
}

TEST(PetIdleLife, ReleasingTheObjectStopsTheLoop) {
    ManualRunLoop loop;
    MacMotionParamsStore params;
    ScriptedRandom random;
    {
        PetIdleLife life(loop, params, random);
        life.setBlinking(true);
        EXPECT_EQ(loop.pendingTimers(), 1u);
    }
    // The destructor cancels the pending wait, so the advance below finds nothing to call.
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(10);
}

}  // namespace
}  // namespace nappaw
