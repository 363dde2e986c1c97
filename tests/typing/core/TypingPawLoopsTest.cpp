// The two paw cursors: the keys loop (typing, gliding to a rest frame, hovering) and the
// mouse key taps, stepped frame by frame in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TypingDriver.hpp"
#include "support/NumberLimits.hpp"
#include "typing/MacTypingCompanion.hpp"

namespace nappaw {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using typingtest::TypingDriver;
using LP = MacTypingLoopPhase;

// One step of a 60 Hz display. The loops below play at 30 frames per second, so a step at rate 1
// moves the cursor by half a frame.
constexpr double kFrame = 1.0 / 60;

// Steps the keys loop once per display frame from `t`, feeding the cursor back as the stage
// does; stops after `frames` frames or once the loop hovers (when untilHover).
struct LoopRun {
    // The two vectors run in parallel: times[i] is the time that was passed in for results[i].
    std::vector<MacTypingLoopStepResult> results;
    std::vector<double> times;
};

// The cursor is read and written, so the caller finds the final position in it afterwards. The
// first step falls one frame after `t`, not at `t`. Running out of `frames` is not reported, so a
// test that needs the loop at rest has to check the last phase itself.
LoopRun runLoop(MacTypingCompanion& c, int from, int to, const std::vector<int>& exits, double& cursor, double fps,
                double t, int frames, bool untilHover) {
    LoopRun run;
    for (int i = 1; i <= frames; ++i) {
        const double now = t + i * kFrame;
        const MacTypingLoopStepResult r = c.loopStep(from, to, exits, cursor, fps, kFrame, now);
        cursor = r.frame;
        run.results.push_back(r);
        run.times.push_back(now);
        if (untilHover && r.loopPhase == LP::hoverWait) break;
    }
    return run;
}

TEST(MacTypingKeysLoop, StoppedOutsideAKeysSessionOrOnOneFrame) {
    struct Row {
        const char* name;
        bool session;
        int from;
        int to;
        double cursor;
        double frame;
        int display;
    };
    // A cursor outside the range wraps by the range's length: 10 ... 20 has 11 frames, so 23.5
    // becomes 12.5. A non-finite cursor falls back to the first frame. The shown frame is rounded
    // down here, 13.7 to 13, unlike while hovering in a session.
    const Row rows[] = {
        {"no session", false, 10, 20, 13.7, 13.7, 13},
        {"no session, cursor wrapped", false, 10, 20, 23.5, 12.5, 12},
        {"no session, non-finite cursor", false, 10, 20, kNaN, 10, 10},
        {"one-frame range", true, 7, 7, 9.3, 7, 7},
        {"reversed range", false, 20, 10, 15.2, 15.2, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        if (r.session) {
            const double t = d.toKeysSession();
            // A fresh key would normally start the loop typing, so in this row only the one-frame
            // range can be what stops it.
            d.key(t + 0.1);
        }
        const MacTypingLoopStepResult res = d.c.loopStep(r.from, r.to, {}, r.cursor, 30, kFrame, 3);
        EXPECT_DOUBLE_EQ(res.frame, r.frame);
        EXPECT_EQ(res.displayFrame, r.display);
        EXPECT_EQ(res.rate, 0);
        EXPECT_TRUE(res.stopped);
        EXPECT_EQ(res.loopPhase, LP::hoverWait);
        // Stopping must also clear the companion's own state, not just the returned result, or a
        // later step could start from an old rate.
        EXPECT_EQ(d.c.smoothedLoopRate(), 0);
        EXPECT_TRUE(d.c.loopStoppedAtExit());
    }
}

TEST(MacTypingKeysLoop, AKeyAtRestMovesAtLeastOneFrame) {
    TypingDriver d;
    const double t = d.toKeysSession();
    d.key(t + 0.1);
    // A tiny frame step would move 0.07 frames; waking from rest moves a whole one.
    const MacTypingLoopStepResult r = d.c.loopStep(0, 20, std::vector<int>{0, 10}, 10, 30, 0.001, t + 0.1);
    // The key's impulse carries the cursor from 10 to 11, though the top rate alone gives 2.5 × 30
    // × 0.001 = 0.075 frames.
    EXPECT_DOUBLE_EQ(r.frame, 11);
    EXPECT_EQ(r.displayFrame, 11);
    EXPECT_EQ(r.loopPhase, LP::typing);
    EXPECT_FALSE(r.stopped);
    EXPECT_GT(r.rate, 0);
    // Without a new key the next step moves at the rate only.
    const MacTypingLoopStepResult r2 = d.c.loopStep(0, 20, std::vector<int>{0, 10}, r.frame, 30, 0.001, t + 0.101);
    // The impulse is spent once per key. The tick has not changed, so this step is limited to
    // about 0.075 frames, below the 0.1 allowed.
    EXPECT_LT(r2.frame - r.frame, 0.1);
}

TEST(MacTypingKeysLoop, PauseWindowFollowsTheCadence) {
    struct Row {
        const char* name;
        std::vector<double> keyGaps;
        double window;
        double grace;
    };
    // The grace is 0.6 of the window for 0.35 and 0.28 (0.21 and 0.168), but the fast cadence has
    // a shorter one, 0.055 instead of 0.072. Changing the window's tuning therefore does not
    // simply scale the grace.
    const Row rows[] = {
        {"one key: no intervals", {}, 0.35, 0.21},
        {"keys 0.08 s apart", {0.08, 0.08, 0.08}, 0.12, 0.055},
        {"keys 0.2 s apart", {0.2, 0.2}, 0.28, 0.168},
        {"a pause over 1.2 s forgets the cadence", {0.08, 0.08, 1.5}, 0.35, 0.21},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        double t = d.toKeysSession() + 0.5;
        d.key(t);
        for (const double gap : r.keyGaps) {
            // `t` moves along with the keys, so after the loop it is the time of the last key, and
            // all elapsed times below count from there.
            d.key(t += gap);
            d.c.pawActionFinished(d.c.currentPawSeq(), t);
        }
        EXPECT_NEAR(d.c.pauseWindow(), r.window, 1e-9);
        double cursor = 0;
        // Exits four frames apart keep one in reach even in the tightest row: 0.12 - 0.055 leaves
        // 0.065 s, which at 75 frames per second is about 4.9 frames. Sparser exits could break
        // the check on the end of the window.
        const std::vector<int> exits = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40};
        const LoopRun run = runLoop(d.c, 0, 40, exits, cursor, 30, t, 60, true);
        // Typing up to the grace after the last key, gliding to rest from then on.
        bool sawSettling = false;
        for (std::size_t i = 0; i < run.results.size(); ++i) {
            const double elapsed = run.times[i] - t;
            const LP phase = run.results[i].loopPhase;
            if (i == 0) {
                EXPECT_EQ(phase, LP::typing);  // the key's impulse
            } else if (elapsed < r.grace - 1e-9) {
                EXPECT_EQ(phase, LP::typing) << elapsed;
            } else if (!sawSettling && phase == LP::settling) {
                sawSettling = true;
                // The phase is only decided when the loop is stepped, so settling can show up to
                // one display frame after the grace ends.
                EXPECT_LT(elapsed - r.grace, kFrame + 1e-9);
            }
        }
        EXPECT_TRUE(sawSettling);
        EXPECT_EQ(run.results.back().loopPhase, LP::hoverWait);
        // With an exit always within reach it comes to rest by the end of the window.
        EXPECT_LE(run.times.back() - t, r.window + 2 * kFrame + 1e-9);
    }
}

TEST(MacTypingKeysLoop, ComesToRestOnAnExitFrame) {
    struct Row {
        const char* name;
        int from;
        int to;
        std::vector<int> exits;
        std::vector<int> allowed;
    };
    // Duplicate exits are allowed, and exits outside the range are dropped. When none is left, the
    // two ends of the range serve as exits.
    const Row rows[] = {
        {"no exits: either end", 10, 30, {}, {10, 30}},
        {"exits outside the range are ignored", 10, 30, {2, 40}, {10, 30}},
        {"given exits", 0, 40, {5, 17, 29, 17}, {5, 17, 29}},
        {"one exit", 0, 40, {33}, {33}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The starts cover a whole frame, positions between frames and one just before the end.
        // For the range 10 ... 30 the starts 0, 7.5 and 39.9 lie outside it, so those runs also
        // begin with a wrap.
        for (const double start : {0.0, 7.5, 21.0, 39.9}) {
            TypingDriver d;
            const double t = d.toKeysSession() + 0.5;
            d.key(t);
            double cursor = start;
            const LoopRun run = runLoop(d.c, r.from, r.to, r.exits, cursor, 30, t, 120, true);
            const MacTypingLoopStepResult& last = run.results.back();
            ASSERT_EQ(last.loopPhase, LP::hoverWait) << start;
            EXPECT_TRUE(last.stopped);
            EXPECT_EQ(last.rate, 0);
            // The loop lands exactly on the exit; a leftover fraction would make the cursor and
            // the shown frame differ.
            EXPECT_EQ(last.frame, last.displayFrame);
            EXPECT_NE(std::find(r.allowed.begin(), r.allowed.end(), last.displayFrame), r.allowed.end())
                << "start " << start << " rested on " << last.displayFrame;
            // Every frame shown stays inside the range.
            for (const auto& res : run.results) {
                EXPECT_GE(res.displayFrame, std::min(r.from, r.to));
                EXPECT_LE(res.displayFrame, std::max(r.from, r.to));
            }
        }
    }
}

// Gliding to rest aims at the farthest exit it can reach by the end of the pause window at the
// top rate (2.5 × 30 fps × 0.1 s = 7.5 frames here), else at the nearest one ahead.
TEST(MacTypingKeysLoop, GlideTargetsTheFarthestExitWithinReach) {
    struct Row {
        const char* name;
        std::vector<int> exits;
        int target;
    };
    // From frame 1 a reach of 7.5 frames ends at 8.5, so 8 is taken and 13 is too far. In the
    // second row exit 0 lies 40 frames ahead around the 41-frame loop, while 6 is only 5 ahead. In
    // the third, 20 and 30 are both out of reach and the nearer one wins.
    const Row rows[] = {
        {"farthest within reach", {4, 8, 13}, 8},
        {"behind the cursor counts around the loop", {0, 6}, 6},
        {"none within reach: nearest ahead", {20, 30}, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        const double key = d.toKeysSession() + 0.5;
        d.key(key);
        // The key's impulse moves the cursor from 0 to 1.
        double cursor = d.c.loopStep(0, 40, r.exits, 0, 30, 0.001, key).frame;
        ASSERT_DOUBLE_EQ(cursor, 1);
        // 0.25 s after the key (past the 0.21 s grace, 0.1 s left of the window): settling.
        MacTypingLoopStepResult res = d.c.loopStep(0, 40, r.exits, cursor, 30, 0, key + 0.25);
        EXPECT_EQ(res.loopPhase, LP::settling);
        for (int i = 1; i <= 120 && res.loopPhase != LP::hoverWait; ++i) {
            res = d.c.loopStep(0, 40, r.exits, res.frame, 30, kFrame, key + 0.25 + i * kFrame);
        }
        EXPECT_EQ(res.loopPhase, LP::hoverWait);
        EXPECT_EQ(res.displayFrame, r.target);
    }
}

TEST(MacTypingKeysLoop, KeysKeepTheLoopTyping) {
    TypingDriver d;
    double t = d.toKeysSession() + 0.5;
    double cursor = 0;
    // Keys every 0.15 s for 1.5 s: the loop glides between keys but never stops, and its
    // rate stays within its bounds.
    for (int k = 0; k < 10; ++k) {
        d.key(t);
        d.c.pawActionFinished(d.c.currentPawSeq(), t);
        // Nine frames of 1/60 s fill the 0.15 s up to the next key, so the runs join without a gap
        // and the cursor carries over.
        const LoopRun run = runLoop(d.c, 0, 40, {0, 20}, cursor, 30, t, 9, false);
        EXPECT_EQ(run.results.front().loopPhase, LP::typing);
        for (const auto& r : run.results) {
            EXPECT_FALSE(r.stopped);
            EXPECT_NE(r.loopPhase, LP::hoverWait);
            EXPECT_GE(r.rate, 0.05);
            EXPECT_LE(r.rate, 2.5 + 1e-9);
        }
        t += 0.15;
    }
    EXPECT_GT(d.c.typingIntensity(), 0.5);
}

// The lift over the anchor frame at a given hover time, with a range of 40 frames.
TEST(MacTypingKeysLoop, HoverLiftsAndSwings) {
    struct Row {
        const char* name;
        int to;  // range 0 ... to
        bool resting;
        double at;  // hover seconds
        double lift;
    };
    // From 0.65 s on, the lift swings 1.8 frames either side of the rest height 2, giving 3.8 and
    // 0.2, with a period of 1.5 s, or 2.2 s when resting. In short ranges the peak stops at the
    // last frame: 2 of three frames, 1 of two.
    const Row rows[] = {
        {"still at first", 40, false, 0.05, 0},
        {"peak after 0.42 s", 40, false, 0.42, 3.5},
        {"rest height at 0.65 s", 40, false, 0.65, 2},
        {"swing top a quarter period later", 40, false, 0.65 + 1.5 / 4, 3.8},
        {"swing bottom", 40, false, 0.65 + 1.5 * 3 / 4, 0.2},
        {"back at rest after a period", 40, false, 0.65 + 1.5, 2},
        {"resting: slower swing", 40, true, 0.65 + 2.2 / 4, 3.8},
        {"three-frame range: peak 2", 2, false, 0.42, 2},
        {"three-frame range: rest 1.2", 2, false, 0.65, 1.2},
        {"two-frame range: peak 1", 1, false, 0.42, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        const double t = d.toKeysSession();
        if (r.resting) {
            // Four seconds without input put the session to rest, and the sample that notices it
            // must report an event.
            ASSERT_FALSE(d.sample(t + 4).empty());
            ASSERT_TRUE(d.c.isResting());
        }
        // No key yet in this session: the loop hovers over the cursor.
        double elapsed = 0;
        MacTypingLoopStepResult res;
        double cursor = 0;
        while (elapsed < r.at - 1e-12) {
            // The last step is cut short to land exactly on the wanted time: 0.42 s is four steps
            // of 0.1 and one of 0.02. Feeding the lifted frame back in also shows that the lift is
            // taken from a fixed anchor and does not add up from step to step.
            const double dt = std::min(0.1, r.at - elapsed);
            res = d.c.loopStep(0, r.to, {}, cursor, 30, dt, t + elapsed);
            cursor = res.frame;
            elapsed += dt;
        }
        EXPECT_EQ(res.loopPhase, LP::hoverWait);
        EXPECT_TRUE(res.stopped);
        const double n = r.to + 1;
        // The anchor is frame 0, so the returned frame is itself the lift. Both sides are reduced
        // by the range's length, because the frame wraps around the loop.
        EXPECT_NEAR(std::fmod(res.frame, n), std::fmod(r.lift, n), 1e-6);
        // While hovering the shown frame is rounded to the nearest one, so a lift of 3.8 shows
        // frame 4, and it is held inside the range.
        EXPECT_EQ(res.displayFrame, std::clamp(static_cast<int>(std::round(std::fmod(r.lift, n))), 0, r.to));
    }
}

TEST(MacTypingKeysLoop, HoverNeverLiftsOverThreePointFiveBeforeTheSwing) {
    TypingDriver d;
    const double t = d.toKeysSession();
    d.key(t + 0.1);
    double cursor = 0;
    runLoop(d.c, 0, 40, {0, 20}, cursor, 30, t + 0.1, 60, true);
    ASSERT_EQ(d.c.loopPhase(), LP::hoverWait);
    const double anchor = cursor;
    double maxLift = 0;
    for (int i = 1; i <= 39; ++i) {  // the first 0.65 s
        // The time stays at t + 1 for all 39 steps, yet the lift still rises to its peak: hover
        // time is summed from the frame steps, not taken from the clock.
        const MacTypingLoopStepResult r = d.c.loopStep(0, 40, std::vector<int>{0, 20}, cursor, 30, kFrame, t + 1);
        cursor = r.frame;
        // Adding the length 41 before the remainder keeps the lift positive when the frame wraps:
        // anchor 40 and frame 2.5 give 3.5.
        maxLift = std::max(maxLift, std::fmod(r.frame - anchor + 41, 41));
    }
    EXPECT_LE(maxLift, 3.5 + 1e-9);
    EXPECT_GT(maxLift, 3.4);
}

// ---- mouse key taps ----

// A mouse-mode session whose cursor last moved at the returned time minus 1 s.
double toMouseStill(TypingDriver& d) {
    // The mouse session can only be reached through a keys session, so the inner call has to run
    // first.
    const double t = d.toMouseSession(d.toKeysSession());
    return t + 1;
}

TEST(MacTypingMouseTaps, InactiveOutsideAMouseSession) {
    TypingDriver d;
    d.toKeysSession();
    // A tap noted in keys mode is still pending when the step runs; the step must drop it instead
    // of playing it, and show the bottom frame of the range, 4.
    d.c.noteTapKey(3);
    EXPECT_TRUE(d.c.isTapActive());
    const MacMouseTapKeyStepResult r = d.c.tapKeyStep(4, 12, true, 30, kFrame, 3.1);
    EXPECT_FALSE(r.active);
    EXPECT_EQ(r.displayFrame, 4);
    EXPECT_EQ(r.rate, 0);
    EXPECT_FALSE(r.finished);
    EXPECT_FALSE(d.c.isTapActive());  // reset
}

TEST(MacTypingMouseTaps, OneTapLiftsAndPresses) {
    TypingDriver d;
    double t = toMouseStill(d);
    d.key(t);
    ASSERT_EQ(d.c.tapPendingCount(), 1);
    std::vector<int> frames;
    MacMouseTapKeyStepResult r;
    // Six frames up and six down take 0.4 s at rate 1, so 60 steps, one second, are enough for the
    // tap to end.
    for (int i = 1; i <= 60; ++i) {
        r = d.c.tapKeyStep(0, 6, true, 30, kFrame, t + i * kFrame);
        frames.push_back(r.displayFrame);
        if (!r.active) break;
    }
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.startedTapCount, 1);
    EXPECT_EQ(r.completedTapCount, 1);
    EXPECT_EQ(r.displayFrame, 0);
    EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 6);
    EXPECT_GE(frames.front(), 1);  // the first step moves at least a frame
    EXPECT_FALSE(d.c.isTapActive());
    // Idle with nothing pending: inactive, at the bottom.
    const MacMouseTapKeyStepResult idle = d.c.tapKeyStep(0, 6, true, 30, kFrame, t + 2);
    EXPECT_FALSE(idle.active);
    // Finished is true only on the step that ends the taps, so a caller sees the end once and
    // later idle steps do not repeat it.
    EXPECT_FALSE(idle.finished);
    EXPECT_EQ(idle.displayFrame, 0);
}

TEST(MacTypingMouseTaps, QuickKeysChainWithALowLiftAtTheRateCap) {
    TypingDriver d;
    double t = toMouseStill(d);
    d.key(t);
    d.key(t + 0.03);
    d.key(t + 0.06);
    ASSERT_EQ(d.c.tapPendingCount(), 3);
    // Stepping starts after the last key, so all three taps are already waiting at the first step.
    t += 0.06;
    int completedBefore = 0;
    int maxFrame = 0;
    MacMouseTapKeyStepResult r;
    for (int i = 1; i <= 120; ++i) {
        r = d.c.tapKeyStep(0, 12, true, 30, kFrame, t + i * kFrame);
        // Once two taps are done and none is pending, the rate is no longer checked, since the
        // last tap need not run at the cap.
        if (d.c.tapPendingCount() > 0 || r.completedTapCount < 2) {
            EXPECT_DOUBLE_EQ(r.rate, 2.5);  // taps still waiting: full rate
        }
        maxFrame = std::max(maxFrame, r.displayFrame);
        EXPECT_GE(r.completedTapCount, completedBefore);
        completedBefore = r.completedTapCount;
        if (!r.active) break;
    }
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.startedTapCount, 3);
    EXPECT_EQ(r.completedTapCount, 3);
    // Chained taps turn back at frame 4 or 5 of 12, where a single tap goes all the way to the
    // top. The short lift lets a quick burst catch up.
    EXPECT_GE(maxFrame, 4);
    EXPECT_LE(maxFrame, 5);
}

TEST(MacTypingMouseTaps, BacklogShowsAsAGrowingStartDelay) {
    TypingDriver d;
    double t = toMouseStill(d);
    for (int k = 0; k < 3; ++k) d.key(t + 0.02 * k);
    t += 0.04;
    std::vector<double> delays;
    int started = 0;
    for (int i = 1; i <= 200; ++i) {
        const MacMouseTapKeyStepResult r = d.c.tapKeyStep(0, 12, true, 30, kFrame, t + i * kFrame);
        // The delay is read on the step where the started count grows. Two taps starting in one
        // step would record only one delay and fail the size check below.
        if (r.startedTapCount > started) {
            started = r.startedTapCount;
            delays.push_back(r.lastTapStartDelaySeconds);
        }
        if (!r.active) break;
    }
    ASSERT_EQ(delays.size(), 3u);
    // Keys arrive 0.02 s apart, but a lift of 4 frames and back at 75 frames per second takes
    // about 0.1 s. Each later tap therefore waits longer than the one before.
    EXPECT_LT(delays[0], delays[1]);
    EXPECT_LT(delays[1], delays[2]);
}

TEST(MacTypingMouseTaps, OneWayTapsEndAtTheTop) {
    TypingDriver d;
    const double t = toMouseStill(d);
    d.key(t);
    MacMouseTapKeyStepResult r;
    for (int i = 1; i <= 60; ++i) {
        // With the return switched off, a tap is complete as soon as it reaches frame 9, and the
        // paw stays there instead of going back to 3.
        r = d.c.tapKeyStep(3, 9, false, 30, kFrame, t + i * kFrame);
        if (!r.active) break;
    }
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.displayFrame, 9);
    EXPECT_EQ(r.completedTapCount, 1);
}

TEST(MacTypingMouseTaps, BadFrameRateAndStepAreHarmless) {
    TypingDriver d;
    const double t = toMouseStill(d);
    d.key(t);
    // All twelve combinations run on the same companion, so a bad value that leaked into its state
    // would also show in the steps that follow. Only the shown frame is checked; how far the tap
    // gets is left open.
    for (const double fps : {kNaN, -5.0, 0.0, kInf}) {
        for (const double dt : {kNaN, -1.0, kInf}) {
            const MacMouseTapKeyStepResult r = d.c.tapKeyStep(0, 6, true, fps, dt, t + 0.1);
            EXPECT_GE(r.displayFrame, 0);
            EXPECT_LE(r.displayFrame, 6);
        }
    }
    // The session is still in mouse mode, so this checks that the keys loop, too, answers with a
    // frame inside the range when both its frame rate and its step are unusable.
    for (const double dt : {kNaN, -1.0, kInf}) {
        const MacTypingLoopStepResult r = d.c.loopStep(0, 6, {}, 3, kNaN, dt, t + 0.1);
        EXPECT_GE(r.displayFrame, 0);
        EXPECT_LE(r.displayFrame, 6);
    }
}

}  // namespace
}  // namespace nappaw
