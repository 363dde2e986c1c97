/*
 * These tests drive the typing animation's tail and head clocks in virtual time and compare
 * frames, cursors, rates and logged events with values worked out by hand. A small driver holds
 * the current time, the start of the pause and the collected events, and turns ticks and key
 * presses into calls on the clock. A scene is activated first, then ticks and input calls follow
 * in time order, and a fixed seed makes the drawn schedules repeatable. Tests of the random
 * source, the tuning values, the normalisation of head specs and the log text come first, since
 * the clock tests lean on them. The last test feeds random and non-finite input and checks only
 * bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Lcg64.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "typing/layers/TypingLayerClocks.hpp"
#include "support/NumberLimits.hpp"

namespace nappaw {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
// One tick at 60 Hz. With the 30 fps head below, a segment at rate 1 moves 0.5 frames a tick,
// which is the factor behind the per-tick numbers in the head tests.
constexpr double kDt = 1.0 / 60.0;

// The active range is the whole segment and the peak is the integer midpoint, so 39…49 peaks at 44
// and 23…30 at 26. Give both hold bounds or neither, because normalisation drops a single one.
TypingHeadSegmentSpec seg(std::int64_t from, std::int64_t to, std::optional<std::int64_t> holdFrom = {},
                          std::optional<std::int64_t> holdTo = {}) {
    TypingHeadSegmentSpec s;
    s.from = from;
    s.to = to;
    s.activeStart = from;
    s.activeEnd = to;
    s.peakFrame = (from + to) / 2;
    s.exits = {from, to};
    s.holdFrom = holdFrom;
    s.holdTo = holdTo;
    return s;
}

// A 50-frame head at 30 fps: neutral 2…6, blinks 10…16 and 17…22, glances down 23…30
// and up 31…38, doze 39…49 holding 42…45.
TypingHeadLayerSpec fullHead() {
    TypingHeadLayerSpec h;
    h.fps = 30;
    h.frames = 50;
    h.neutralFrom = 2;
    h.neutralTo = 6;
    // The segments share no frames, so the first frame of a segment (10, 17, 23, 31 or 39) tells a
    // test which one started. Changing these ranges breaks the hand-computed tick counts further
    // down.
    h.blink = seg(10, 16);
    h.blink2 = seg(17, 22);
    h.glanceDown = seg(23, 30);
    h.glanceScreen = seg(31, 38);
    h.halfLid = seg(39, 49, 42, 45);
    return h;
}

// Works on its own copy and takes a pointer to member, so calls can be nested to strip several
// segments from one head.
TypingHeadLayerSpec without(TypingHeadLayerSpec h, std::optional<TypingHeadSegmentSpec> TypingHeadLayerSpec::*field) {
    h.*field = std::nullopt;
    return h;
}

// Keeps scheduled blinks from interrupting the movement a test wants to measure. The blink
// schedule itself keeps running, as a later test shows.
TypingHeadLayerSpec withoutBlinks(TypingHeadLayerSpec h) {
    h.blink.reset();
    h.blink2.reset();
    return h;
}

// Drives one clock in virtual time: each tick advances `now` by dt, then steps.
struct Driver {
    TypingLayerClocks clocks;
    double now = 0;
    // NaN stands for "no pause running". It must be set before a paused tick if the quiet time is
    // to be a number, which hover() sees to and a direct tick() does not.
    double pauseStart = kNaN;
    // Collects events from steps and from key presses over the whole run, whereas last.events
    // holds just those of the latest step.
    std::vector<TypingLayerEvent> events;
    // The tick functions return a reference to this member, so a result kept by reference changes
    // with the next tick.
    TypingLayerStepResult last;

    explicit Driver(std::uint64_t seed = TypingLayerClocks::kWorldSeed,
                    TypingLayerParams params = TypingLayerParams::defaults())
        : clocks(params, seed) {}

    // Activating in a pause starts the quiet time at once, so a doze or a screen glance is timed
    // from here even before the first hovered tick.
    void activate(TypingHeadLayerSpec head, bool typing, std::int64_t tailFrames = 24, double tailFps = 60) {
        clocks.activate({.tailFrameCount = tailFrames, .headSpec = head, .typing = typing, .tailFps = tailFps, .now = now});
        pauseStart = typing ? kNaN : now;
    }
    // Forgets the pause, so the next hover() starts a new one from zero. A key press alone does
    // not do this.
    const TypingLayerStepResult& typing(double dt = kDt) {
        pauseStart = kNaN;
        return tick(true, false, dt);
    }
    // The pause begins at the time before the tick advances, so the first hovered tick already
    // reports one dt of quiet.
    const TypingLayerStepResult& hover(double dt = kDt) {
        if (std::isnan(pauseStart)) pauseStart = now;
        return tick(false, true, dt);
    }
    // Time moves before the step, so the clock sees the time at the end of the tick. The raw dt is
    // still handed on, which lets tests pass zero, negative or non-finite steps while the driver's
    // own time stays finite and never runs backwards.
    const TypingLayerStepResult& tick(bool typing, bool paused, double dt, bool fast = false) {
        now += std::isfinite(dt) && dt > 0 ? dt : 0;
        const double quiet = paused && !typing ? now - pauseStart : 0;
        last = clocks.step({.typing = typing, .paused = paused, .fastTyping = fast, .dtSeconds = dt, .now = now,
                            .quietSeconds = quiet});
        events.insert(events.end(), last.events.begin(), last.events.end());
        return last;
    }
    // Presses a key at the current time without a tick. Its events are returned and collected but
    // do not show up in last.events, so a test that compares last.events after the next tick sees
    // only what that tick produced.
    std::vector<TypingLayerEvent> key(TypingKeyContext context = TypingKeyContext::typing) {
        auto e = clocks.noteKey(context, now);
        events.insert(events.end(), e.begin(), e.end());
        return e;
    }
    int count(const std::string& kind, const std::string& detail) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const TypingLayerEvent& e) {
            return e.kind == kind && e.detail == detail;
        }));
    }
    const TypingLayerClocks::State& state() const { return clocks.state(); }
};

// ---- random source, tuning, head layouts ----

TEST(TypingLayerRng, IsSplitMix64) {
    // The first two SplitMix64 outputs of state 0.
    TypingLayerRng rng{0};
    // The top 53 bits scaled by 2^-53 fit a double exactly and lie in [0, 1), which is why exact
    // comparison works here.
    EXPECT_EQ(rng.next(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) * 0x1.0p-53);
    // A draw adds this constant to the state, so from state 0 the first draw leaves the constant
    // itself.
    EXPECT_EQ(rng.state, 0x9E3779B97F4A7C15ULL);
    EXPECT_EQ(rng.next(), static_cast<double>(0x6E789E6AA1B965F4ULL >> 11) * 0x1.0p-53);

    TypingLayerRng a{42};
    for (int i = 0; i < 1000; ++i) {
        // The bounds are given in the wrong order on purpose: the result must still lie in [2, 5),
        // with the upper bound left out.
        const double v = a.between(5, 2);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
    }
}

TEST(TypingLayerClocks, ZeroSeedIsReplaced) {
    // The state is read before anything is drawn, so this checks the starting value alone.
    // Construction must not consume random numbers.
    EXPECT_EQ(TypingLayerClocks(TypingLayerParams::defaults(), 0).rng().state, 0x9E3779B97F4A7C15ULL);
    EXPECT_EQ(TypingLayerClocks().rng().state, 0x77747970696E6701ULL);
}

// The defaults live both in the parameter struct and in the tuning store, and this test fails when
// only one of them is changed. Defaults must also lie inside the clamping ranges, or clamped()
// would alter them.
TEST(TypingLayerParams, DefaultsMatchTheTuningStore) {
    const MacMotionParamsStore store;
    EXPECT_EQ(TypingLayerParams::fromTuning(store), TypingLayerParams::defaults());
    EXPECT_EQ(TypingLayerParams::defaults().clamped(), TypingLayerParams::defaults());
    for (std::string_view key : TypingLayerParams::tuningKeys()) {
        // A tuning key whose default reads 0 fails here, so a new key needs a default other than
        // zero.
        EXPECT_NE(MacMotionParamsStore::defaultValue(key), 0.0) << key;
    }
}

TEST(TypingLayerParams, FromTuningFallsBackAndClamps) {
    using Values = std::map<std::string, double, std::less<>>;
    // The transparent comparator lets the map be searched with a string view without building a
    // string for the key.
    struct Row {
        const char* name;
        Values values;
        void (*check)(const TypingLayerParams&);
    };
    // Rows show the order of treatment: a non-finite value falls back to the default, a negative
    // one becomes 0, and the range is applied last. The burst key count is rounded before its
    // floor of 2, so 4.5 gives 5 and 1.2 goes to 1 and then up to 2. For 1e300, far beyond any
    // integer type, just the floor is asserted.
    const Row rows[] = {
        {"empty keeps defaults", {}, [](const TypingLayerParams& p) { EXPECT_EQ(p, TypingLayerParams{}); }},
        {"non-finite keeps default", {{"typingTailTypingRate", kNaN}, {"typingTailBurstRate", kInf}},
         [](const TypingLayerParams& p) {
             EXPECT_EQ(p.typingTailTypingRate, 0.9);
             EXPECT_EQ(p.typingTailBurstRate, 2.0);
         }},
        {"negative counts as 0 then ranges", {{"typingTailPauseRate", -3}, {"typingBlinkDoubleChance", -1}},
         [](const TypingLayerParams& p) {
             // Both inputs are negative and count as 0, but the pause rate has a floor of 0.05
             // while the chance may really be 0.
             EXPECT_EQ(p.typingTailPauseRate, 0.05);
             EXPECT_EQ(p.typingBlinkDoubleChance, 0.0);
         }},
        {"enabled threshold", {{"typingLayersEnabled", 0.49}},
         [](const TypingLayerParams& p) { EXPECT_FALSE(p.typingLayersEnabled); }},
        {"enabled at half", {{"typingLayersEnabled", 0.5}},
         [](const TypingLayerParams& p) { EXPECT_TRUE(p.typingLayersEnabled); }},
        {"burst keys rounded", {{"typingTailBurstKeysPerSecond", 4.5}},
         [](const TypingLayerParams& p) { EXPECT_EQ(p.typingTailBurstKeysPerSecond, 5); }},
        {"burst keys at least 2", {{"typingTailBurstKeysPerSecond", 1.2}},
         [](const TypingLayerParams& p) { EXPECT_EQ(p.typingTailBurstKeysPerSecond, 2); }},
        {"burst keys huge", {{"typingTailBurstKeysPerSecond", 1e300}},
         [](const TypingLayerParams& p) { EXPECT_GE(p.typingTailBurstKeysPerSecond, 2); }},
        {"rates capped", {{"typingTailBurstRate", 9}, {"typingHeadDriftRate", 0.01}},
         [](const TypingLayerParams& p) {
             EXPECT_EQ(p.typingTailBurstRate, 2.5);
             EXPECT_EQ(p.typingHeadDriftRate, 0.1);
         }},
        {"cooldown floor", {{"typingTailBurstCooldownSeconds", 0.1}},
         [](const TypingLayerParams& p) { EXPECT_EQ(p.typingTailBurstCooldownSeconds, 0.2); }},
        {"blink duration range", {{"typingBlinkDurationSeconds", 3}},
         [](const TypingLayerParams& p) { EXPECT_EQ(p.typingBlinkDurationSeconds, 0.45); }},
        {"maxima follow minima",
         {{"idleBlinkMinSeconds", 7}, {"idleBlinkMaxSeconds", 3}, {"idleMicroMinSeconds", 0.2},
          {"idleMicroMaxSeconds", 0.1}},
         [](const TypingLayerParams& p) {
             // A maximum below its minimum is raised to it, so 7 and 3 give 7 and 7. For the micro
             // flick 0.2 is first lifted to the floor of 1, and the maximum of 0.1 ends at 1 as
             // well.
             EXPECT_EQ(p.idleBlinkMinSeconds, 7);
             EXPECT_EQ(p.idleBlinkMaxSeconds, 7);
             EXPECT_EQ(p.idleMicroMinSeconds, 1);
             EXPECT_EQ(p.idleMicroMaxSeconds, 1);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        r.check(TypingLayerParams::fromTuning(r.values));
    }
}

TEST(TypingHeadSpec, NormalisationOrdersAndBoundsEverything) {
    TypingHeadSegmentSpec raw;
    raw.from = 20;
    raw.to = 10;
    raw.activeStart = 5;
    raw.activeEnd = 30;
    raw.peakFrame = 99;
    raw.holdFrom = 25;
    raw.holdTo = 12;
    // Swapped ends are put in order before the rest is cut to them: 20 and 10 become 10…20, the
    // active range 5…30 shrinks to it and the peak 99 lands on 20. The hold 25 and 12 is ordered
    // to 12…25 and then cut to 12…20. Exits that were not given become the two ends.
    const TypingHeadSegmentSpec s = normalizedTypingHeadSegment(raw);
    EXPECT_EQ(s.from, 10);
    EXPECT_EQ(s.to, 20);
    EXPECT_EQ(s.activeStart, 10);
    EXPECT_EQ(s.activeEnd, 20);
    EXPECT_EQ(s.peakFrame, 20);
    EXPECT_EQ(s.exits, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(s.holdFrom, 12);
    EXPECT_EQ(s.holdTo, 20);
    // Normalising twice must change nothing, so callers need not know whether a spec has been
    // through it already.
    EXPECT_EQ(normalizedTypingHeadSegment(s), s);

    raw.holdTo.reset();  // one bound alone means none
    EXPECT_FALSE(normalizedTypingHeadSegment(raw).holdFrom.has_value());

    TypingHeadLayerSpec head;
    head.fps = kNaN;
    head.frames = 0;
    head.neutralFrom = 9;
    head.neutralTo = -3;
    head.p2NeutralFrame = 4;
    head.blink = raw;
    // The frame count is raised to 1 first, which leaves frame 0 as the only valid one. That is
    // why the neutral range 9…-3 and the second neutral frame 4 end at 0.
    const TypingHeadLayerSpec h = normalizedTypingHeadLayerSpec(head);
    EXPECT_EQ(h.fps, 1);
    EXPECT_EQ(h.frames, 1);
    EXPECT_EQ(h.neutralFrom, 0);
    EXPECT_EQ(h.neutralTo, 0);
    EXPECT_EQ(h.p2NeutralFrame, 0);
    // The head has one frame, yet the blink still starts at 10: segments are ordered within
    // themselves but not cut to the frame count. Frames outside the strip therefore have to be
    // held back when a frame is reported.
    EXPECT_EQ(h.blink->from, 10);
}

TEST(TypingLayerEvent, LogText) {
    // Times are printed with three decimals, so 12.34567 reads 12.346. With an empty detail the
    // separating space goes too, as the next check shows.
    EXPECT_EQ((TypingLayerEvent{"flick", "reason=burst", 12.34567}.logText()), "typingLayer: flick t=12.346 reason=burst");
    EXPECT_EQ((TypingLayerEvent{"rejoin", "", 1}.logText()), "typingLayer: rejoin t=1.000");
    EXPECT_EQ(typingLayerActiveSetLogLine("keysA", 24, 50, true), "typingLayer: active set=keysA tail=24f head=50f p2=true");
    EXPECT_EQ(typingLayerMissingSetLogLine("ka1"), "typingLayer: fallback full-frame (missing manifest set ka1)");
}

// ---- activation ----

TEST(TypingLayerClocks, ActivateStartsFromTheNeutralFrameWithDrawnSchedules) {
    Driver d;
    // A start time other than zero shows up any schedule stored as an offset instead of an
    // absolute time.
    d.now = 100;
    d.activate(fullHead(), true);
    const auto& s = d.state();
    EXPECT_EQ(s.tailFrameCount, 24);
    // The rate starts on its target, 0.9 when typing and 0.35 in a pause, rather than easing in
    // from zero.
    EXPECT_EQ(s.tailRate, 0.9);
    EXPECT_EQ(s.lastKeyAt, 100);
    EXPECT_EQ(s.headCursor, 2);
    EXPECT_EQ(s.headMode, TypingHeadMode::neutralDrift);
    EXPECT_FALSE(s.wasPausedState);
    // The micro flick is drawn first, then the blink.
    TypingLayerRng rng{TypingLayerClocks::kWorldSeed};
    EXPECT_DOUBLE_EQ(s.nextMicroFlickAt, 100 + rng.between(8, 20));
    EXPECT_DOUBLE_EQ(s.nextBlinkAt, 100 + rng.between(2.5, 6));
    // Equal generators prove that activation made exactly these two draws. A further draw, or a
    // swapped order, would shift every later schedule for the same seed.
    EXPECT_EQ(d.clocks.rng(), rng);

    // New tuning leaves the running state alone; a new set clears a pending rejoin.
    d.clocks.requestRejoin();
    const auto before = d.state();
    TypingLayerParams slower;
    slower.typingTailTypingRate = 0.5;
    d.clocks.setParams(slower);
    EXPECT_EQ(d.state(), before);
    EXPECT_EQ(d.clocks.params(), slower);
    d.activate(fullHead(), false);
    EXPECT_FALSE(d.state().rejoinRequested);
    EXPECT_FALSE(d.state().tailRejoinLocked);
    EXPECT_EQ(d.state().headMode, TypingHeadMode::neutralDrift);
    EXPECT_EQ(d.state().tailRate, 0.35);
    EXPECT_EQ(d.state().lastKeyAt, TypingLayerClocks::kNever);
    EXPECT_TRUE(d.state().wasPausedState);
}

// The run mixes quick keys, a long pause and a mouse move so that many random decisions are
// covered. A key on each 7th tick is about 8.6 keys a second, enough for bursts, and the 800
// hovered ticks last 13.3 s, longer than the 8 s a doze needs.
TEST(TypingLayerClocks, SameSeedSameFramesOtherSeedOtherSchedule) {
    const auto run = [](std::uint64_t seed) {
        Driver d(seed);
        d.activate(fullHead(), true);
        std::vector<std::pair<std::int64_t, std::int64_t>> frames;
        for (int i = 0; i < 1200; ++i) {
            if (i % 7 == 0 && i < 400) d.key();
            if (i == 800) d.clocks.noteMouseActivity(d.now);
            const auto& r = i < 400 ? d.typing() : d.hover();
            frames.emplace_back(r.tailFrame, r.headFrame);
        }
        return std::make_pair(frames, d.events);
    };
    EXPECT_EQ(run(7), run(7));
    Driver a(7), b(8);
    a.activate(fullHead(), true);
    b.activate(fullHead(), true);
    EXPECT_NE(a.state().nextBlinkAt, b.state().nextBlinkAt);
}

// ---- tail ----

TEST(TypingLayerClocks, TailRateFollowsTypingPauseAndIdle) {
    TypingLayerParams p;
    // With equal bounds the draw has no spread and the flick is due at 1000 s, far beyond the 13 s
    // this test runs.
    p.idleMicroMinSeconds = p.idleMicroMaxSeconds = 1000;  // no micro flick in this test
    Driver d(TypingLayerClocks::kWorldSeed, p);
    d.activate(withoutBlinks(fullHead()), true);
    for (int i = 0; i < 180; ++i) d.typing();
    EXPECT_NEAR(d.last.tailRate, 0.9, 1e-3);
    // The tail loops at its rate: 0.9 × 60 fps frames per second, wrapped.
    const double before = d.state().tailCursor;
    d.typing();
    // The cursor moves with the rate after the spring step, not the one before it. At 0.9 the tail
    // gains 0.9 frames a tick and wraps at 24.
    EXPECT_NEAR(std::fmod(before + d.last.tailRate * 60 * kDt, 24.0), d.state().tailCursor, 1e-9);

    // After one second of pause the rate is still easing from 0.9 towards 0.35, so it must lie
    // strictly between them.
    for (int i = 0; i < 60; ++i) d.hover();
    const double early = d.last.tailRate;
    EXPECT_LT(early, 0.9);
    EXPECT_GT(early, 0.35);
    for (int i = 0; i < 60 * 9; ++i) {
        const auto& r = d.hover();
        // The spring approaches 0.25 from above and may round a hair below it, hence the tiny
        // tolerance.
        ASSERT_GE(r.tailRate, 0.25 - 1e-12);
        ASSERT_LE(r.tailRate, 2.5);
    }
    // Quiet beyond idle-after: the lazy rate.
    EXPECT_NEAR(d.last.tailRate, 0.25, 1e-3);
}

TEST(TypingLayerClocks, SpringIsClosedFormAndTicksAreCapped) {
    const auto oneTick = [](double dt) {
        Driver d;
        // Activated in a pause and then ticked as typing, so the spring starts at rest at 0.35 and
        // aims for 0.9.
        d.activate(withoutBlinks(fullHead()), false);
        d.tick(true, false, dt);
        return d.state();
    };
    const auto s = oneTick(0.1);
    // A critically damped spring solved exactly for the step. Here omega is 8, x is -0.55, a is
    // -4.4 and e is about 0.449, so the rate becomes 0.9 - 0.99 × 0.449, about 0.455. The velocity
    // is about 1.58 and the cursor about 2.73. An approximate integrator would miss the 1e-12
    // tolerance.
    const double omega = 2 / 0.25;
    const double x = 0.35 - 0.9;
    const double a = omega * x;
    const double e = std::exp(-omega * 0.1);
    EXPECT_NEAR(s.tailRate, 0.9 + (x + a * 0.1) * e, 1e-12);
    EXPECT_NEAR(s.tailRateVelocity, (0 - a * omega * 0.1) * e, 1e-12);
    EXPECT_NEAR(s.tailCursor, s.tailRate * 60 * 0.1, 1e-12);
    // A stalled frame counts as 0.1 s.
    EXPECT_EQ(oneTick(0.5).tailRate, s.tailRate);
    EXPECT_EQ(oneTick(0.5).tailCursor, s.tailCursor);
}

TEST(TypingLayerClocks, SevenKeysInOneSecondBurstOncePerCooldown) {
    Driver d;
    d.activate(fullHead(), true);
    std::vector<double> bursts;
    for (int k = 1; k <= 24; ++k) {
        // Keys are set 0.125 s apart with no ticks between them. Such times add up without
        // rounding, so the burst times can be compared exactly, and 2.875 shows that a key exactly
        // 2 s after a burst may start the next.
        d.now = k * 0.125;  // exact in binary
        for (const auto& e : d.key()) {
            EXPECT_EQ(e.kind, "flick");
            EXPECT_EQ(e.detail, "reason=burst");
            bursts.push_back(e.timestamp);
        }
    }
    // The 7th key completes the first burst; the cooldown of 2 s holds off the next.
    EXPECT_EQ(bursts, (std::vector<double>{0.875, 2.875}));
    EXPECT_EQ(d.state().burstUntil, 2.875 + 0.35);
    // During the burst the tail hurries towards the burst rate.
    for (int i = 0; i < 20; ++i) d.typing();
    EXPECT_GT(d.last.tailRate, 1.2);
}

TEST(TypingLayerClocks, SlowFirstKeyAfterHoverIsAResume) {
    struct Row {
        const char* name;
        bool hoveredFirst;
        TypingKeyContext context;
        bool resume;
    };
    const Row rows[] = {
        {"hovered tick before", true, TypingKeyContext::typing, true},
        {"flag from the companion", false, TypingKeyContext::resumedFromHover, true},
        {"plain slow key", false, TypingKeyContext::typing, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Driver d;
        d.activate(fullHead(), true);
        d.typing();
        if (r.hoveredFirst) d.hover();
        // Half a second between keys is far too slow for a burst, so a flick here can only come
        // from the resume.
        d.now += 0.5;
        const auto events = d.key(r.context);
        if (r.resume) {
            EXPECT_EQ(events, (std::vector<TypingLayerEvent>{{"flick", "reason=resume", d.now}}));
            EXPECT_TRUE(d.state().queuedGlanceDown);
        } else {
            EXPECT_TRUE(events.empty());
            EXPECT_FALSE(d.state().queuedGlanceDown);
        }
        // The key uses up the paused flag in all three rows, so a following key is not taken for
        // another resume.
        EXPECT_FALSE(d.state().wasPausedState);
    }
}

TEST(TypingLayerClocks, MicroFlickDuringAPause) {
    Driver d;
    // Without the half-lid segment the head cannot doze during the long wait. The screen glance is
    // left in, which is why the loop checks the kind of event instead of demanding none.
    d.activate(withoutBlinks(without(fullHead(), &TypingHeadLayerSpec::halfLid)), false);
    const double due = d.state().nextMicroFlickAt;
    // Stops with the time still short of the due time, so the flick has to appear in the short
    // loop that follows and not earlier.
    while (d.now < due - kDt) {
        d.hover();
        ASSERT_TRUE(d.last.events.empty() || d.last.events[0].kind != "flick");
    }
    double rateBefore = d.last.tailRate;
    while (d.now < due) d.hover();
    ASSERT_FALSE(d.last.events.empty());
    EXPECT_EQ(d.last.events.front(), (TypingLayerEvent{"flick", "reason=micro", d.now}));
    // The next flick is drawn from the moment this one fires, 8 to 20 s ahead.
    EXPECT_GE(d.state().nextMicroFlickAt, d.now + 8);
    EXPECT_LE(d.state().nextMicroFlickAt, d.now + 20);
    for (int i = 0; i < 20; ++i) d.hover();
    EXPECT_GT(d.last.tailRate, rateBefore + 0.3);
    EXPECT_EQ(d.count("flick", "reason=micro"), 1);
}

TEST(TypingLayerClocks, ShortTailsStayOnFrameZero) {
    for (std::int64_t frames : {0, 1}) {
        Driver d;
        d.activate(fullHead(), true, frames);
        for (int i = 0; i < 30; ++i) {
            d.key();
            EXPECT_EQ(d.typing().tailFrame, 0);
        }
        d.clocks.requestRejoin();
        // There is nothing to run home with fewer than two frames, so the request locks the tail
        // at once, without a tick. Longer tails away from frame 0 lock later, in a step.
        EXPECT_TRUE(d.state().tailRejoinLocked);
        EXPECT_TRUE(d.clocks.isTailAtRejoinPoint());
        EXPECT_EQ(d.typing().tailFrame, 0);
    }
}

TEST(TypingLayerClocks, DtZeroFreezesTheTailAndSnapsTheNeutralHead) {
    for (double dt : {0.0, -0.1, kNaN, -kInf}) {
        SCOPED_TRACE(dt);
        Driver d;
        d.activate(withoutBlinks(fullHead()), true);
        for (int i = 0; i < 20; ++i) d.typing();
        // At 0.084 frames a tick, 20 ticks bring the cursor to about 3.68, far enough from 2 for
        // the snap to be visible.
        ASSERT_GT(d.state().headCursor, 2.5);  // drifted away from neutralFrom
        const auto before = d.state();
        const auto& r = d.tick(true, false, dt);
        EXPECT_EQ(d.state().tailCursor, before.tailCursor);
        EXPECT_EQ(d.state().tailRate, before.tailRate);
        EXPECT_EQ(r.headFrame, 2);
        EXPECT_EQ(r.headMode, TypingHeadMode::neutralDrift);
    }
}

// ---- rejoin ----

TEST(TypingLayerClocks, RejoinRunsTheTailHomeAndEmitsOnce) {
    Driver d;
    d.activate(withoutBlinks(fullHead()), true, 24);
    for (int i = 0; i < 10; ++i) d.typing();
    ASSERT_GT(d.state().tailCursor, 1);
    d.clocks.requestRejoin();
    EXPECT_FALSE(d.state().tailRejoinLocked);
    EXPECT_FALSE(d.clocks.isTailAtRejoinPoint());
    EXPECT_EQ(d.state().headMode, TypingHeadMode::rejoining);

    double previous = d.state().tailCursor;
    int ticks = 0;
    // The tick limit turns a tail that never gets home into a failed assertion instead of an
    // endless loop.
    while (!d.state().tailRejoinLocked && ticks++ < 200) {
        d.typing();
        if (!d.state().tailRejoinLocked) {
            // The cursor must keep rising up to the loop point. Running backwards or starting
            // another lap would make it drop before the lock.
            ASSERT_GT(d.state().tailCursor, previous);  // no wrap while heading home
        }
        previous = d.state().tailCursor;
    }
    ASSERT_TRUE(d.state().tailRejoinLocked);
    EXPECT_EQ(d.last.tailFrame, 0);
    EXPECT_TRUE(d.clocks.isTailAtRejoinPoint());
    EXPECT_EQ(d.count("rejoin", "frame=2"), 1);
    // The exit flag must stay true on later ticks, although the event is emitted once, so a caller
    // that looks late can still leave.
    EXPECT_TRUE(d.last.atRejoinExit);
    // Asking again before the next key adds no second event; the tail stays home.
    for (int i = 0; i < 60; ++i) {
        d.clocks.requestRejoin();
        EXPECT_EQ(d.typing().tailFrame, 0);
        EXPECT_EQ(d.last.headFrame, 2);
        EXPECT_TRUE(d.last.atRejoinExit);
    }
    EXPECT_EQ(d.count("rejoin", "frame=2"), 1);
    // Holding home, the tail settles to its lazy floor.
    EXPECT_NEAR(d.last.tailRate, 0.25, 0.01);
}

TEST(TypingLayerClocks, AKeyCancelsAPendingRejoin) {
    Driver d;
    d.activate(withoutBlinks(fullHead()), true, 24);
    for (int i = 0; i < 10; ++i) d.typing();
    d.clocks.requestRejoin();
    d.typing();
    // The key comes one tick after the request, before the rejoin event has been emitted, so the
    // count below must stay 0 even though the tail passes its loop point again.
    d.key();
    EXPECT_FALSE(d.state().rejoinRequested);
    bool wrapped = false;
    double previous = d.state().tailCursor;
    // At about 0.9 frames a tick, 120 ticks cover several laps of 24 frames, so a tail that still
    // locked at home would be noticed.
    for (int i = 0; i < 120; ++i) {
        d.typing();
        wrapped = wrapped || d.state().tailCursor < previous;
        previous = d.state().tailCursor;
        EXPECT_FALSE(d.state().tailRejoinLocked);
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(d.count("rejoin", "frame=2"), 0);
    // The next request is answered again.
    d.clocks.requestRejoin();
    for (int i = 0; i < 120; ++i) d.typing();
    EXPECT_EQ(d.count("rejoin", "frame=2"), 1);
    // A key press clears the lock too, and the tail loops again.
    d.key();
    EXPECT_FALSE(d.state().tailRejoinLocked);
    // The emitted flag has to be cleared along with the lock, since it is what holds back a second
    // event.
    EXPECT_FALSE(d.state().rejoinEmitted);
}

TEST(TypingLayerClocks, RejoinReversesAnEarlyGlanceAndLetsABlinkFinish) {
    Driver d;
    d.activate(fullHead(), true);
    // Glance down after a resume key.
    d.hover();
    d.key(TypingKeyContext::resumedFromHover);
    d.typing();
    ASSERT_EQ(d.last.headMode, TypingHeadMode::glanceDown);
    // One more tick takes the glance to about 23.7 at 1.45 × 0.5 frames a tick. That is still
    // early in 23…30, so the request plays it back rather than letting it finish.
    d.typing();
    d.clocks.requestRejoin();
    EXPECT_EQ(d.state().headMode, TypingHeadMode::reversing);
    EXPECT_EQ(d.state().activeSegRate, 2.3);
    std::int64_t lastFrame = d.last.headFrame;
    while (d.state().headMode == TypingHeadMode::reversing) {
        d.typing();
        // Frames may only fall while reversing. The limit stays at 23, the segment's first frame,
        // and the closing jump to 2 satisfies it as well.
        ASSERT_LE(d.last.headFrame, std::max<std::int64_t>(lastFrame, 23));
        lastFrame = d.last.headFrame;
    }
    EXPECT_EQ(d.last.headFrame, 2);
    EXPECT_EQ(d.count("rejoin", "frame=2"), 1);

    // A blink in flight is not cut short.
    Driver b;
    b.activate(fullHead(), true);
    while (b.state().headMode != TypingHeadMode::blink) b.typing();
    b.clocks.requestRejoin();
    EXPECT_EQ(b.state().headMode, TypingHeadMode::blink);
    while (b.state().headMode == TypingHeadMode::blink) b.typing();
    EXPECT_EQ(b.count("rejoin", "frame=2"), 1);
    EXPECT_EQ(b.last.headFrame, 2);
}

// ---- head ----

TEST(TypingLayerClocks, NeutralDriftSwingsInsideItsRange) {
    Driver d;
    d.activate(withoutBlinks(fullHead()), true);
    std::vector<std::int64_t> seen;
    // Entry i holds the cursor after i + 1 ticks. Step 48 would reach 6.032 and is cut to 6 with
    // the excess thrown away, so twelve ticks later the cursor is at 4.992.
    std::vector<double> cursors;
    for (int i = 0; i < 600; ++i) {
        const auto& r = d.typing();
        ASSERT_EQ(r.headMode, TypingHeadMode::neutralDrift);
        ASSERT_GE(r.headCursor, 2);
        ASSERT_LE(r.headCursor, 6);
        seen.push_back(r.headFrame);
        cursors.push_back(r.headCursor);
    }
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 2);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 6);
    // 0.42 × min(0.4 × 30, 12) = 5.04 frames a second, 0.084 a tick: up 4 frames, stopping
    // on the bound at the 48th tick, then back down.
    EXPECT_NEAR(cursors[29], 2 + 30 * 0.084, 1e-9);
    EXPECT_EQ(cursors[47], 6);
    EXPECT_NEAR(cursors[59], 6 - 12 * 0.084, 1e-9);
}

TEST(TypingLayerClocks, BlinksAlternateAndPlayTheirActiveRange) {
    Driver d;
    d.activate(fullHead(), true);
    const double due = d.state().nextBlinkAt;
    // Stops one tick short of the due time, so the single tick after the loop must be the one that
    // starts the blink.
    while (d.now + kDt < due) {
        d.typing();
        ASSERT_EQ(d.last.headMode, TypingHeadMode::neutralDrift);
    }
    d.typing();
    ASSERT_EQ(d.last.events, (std::vector<TypingLayerEvent>{{"blink", "state=open", d.now}}));
    // The starting tick shows the segment's first frame without advancing, so the 15 frames
    // counted below come after it.
    EXPECT_EQ(d.last.headFrame, 10);
    // Rate: 6 frames over 30 fps × 0.34 s is below 0.8, so 0.8.
    EXPECT_EQ(d.state().activeSegRate, 0.8);
    std::vector<std::int64_t> frames;
    while (d.state().headMode == TypingHeadMode::blink) frames.push_back(d.typing().headFrame);
    // The last entry is left out because finishing drops the head from the blink back to frame 2
    // in the same tick.
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end() - 1));
    EXPECT_EQ(frames.back(), 2);  // finished on the neutral frame
    EXPECT_GE(frames[frames.size() - 2], 15);
    EXPECT_EQ(frames.size(), 15U);  // 6 frames at 0.4 frames a tick

    // The next blink uses the second segment.
    while (d.state().headMode != TypingHeadMode::blink) d.typing();
    EXPECT_EQ(d.last.headFrame, 17);
    EXPECT_GE(d.count("blink", "state=open"), 2);
}

TEST(TypingLayerClocks, BlinkScheduleAndDoubleBlinks) {
    TypingLayerParams p;
    p.typingBlinkDoubleChance = 1;  // every normally scheduled blink is followed by a quick one
    Driver d(TypingLayerClocks::kWorldSeed, p);
    d.activate(fullHead(), true);
    std::vector<double> starts;
    while (starts.size() < 4 && d.now < 60) {
        d.tick(true, false, kDt, true);
        for (const auto& e : d.last.events) {
            if (e.kind == "blink") starts.push_back(e.timestamp);
        }
        // Matches the tick on which the first blink starts. That blink only arms the double: the
        // second still comes after a normal interval, and the quick follow-up is the third.
        if (starts.size() == 1 && d.last.events.size() == 1) {
            EXPECT_TRUE(d.state().pendingDoubleBlink);
            EXPECT_GE(d.state().nextBlinkAt - d.now, 2.5 * 1.5);  // fast-typing scale
            EXPECT_LE(d.state().nextBlinkAt - d.now, 6 * 1.5);
        }
    }
    ASSERT_EQ(starts.size(), 4U);
    // Second and third: the quick follow-up, due 0.14…0.22 s later, starts once the
    // second blink (13 ticks) is over.
    EXPECT_GE(starts[2] - starts[1], 0.14);
    EXPECT_LE(starts[2] - starts[1], 0.22 + 14 * kDt);
    EXPECT_GE(starts[1] - starts[0], 3.75);
    // The quick blink must not arm another, so the fourth start is a normal interval away again.
    EXPECT_GE(starts[3] - starts[2], 3.75);
}

TEST(TypingLayerClocks, NoBlinkSegmentNeverBlinksButReschedules) {
    Driver d;
    d.activate(withoutBlinks(fullHead()), true);
    double previousDue = d.state().nextBlinkAt;
    int reschedules = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        d.typing();
        // A due time that has passed must be drawn anew within the tick, even though there is no
        // segment to play.
        ASSERT_GT(d.state().nextBlinkAt, d.now - kDt);
        if (d.state().nextBlinkAt != previousDue) ++reschedules;
        previousDue = d.state().nextBlinkAt;
    }
    EXPECT_EQ(d.count("blink", "state=open"), 0);
    // Integer division gives 4. Nine seconds is the longest interval, 6 s stretched by the
    // fast-typing factor of 1.5, so 40 s must see at least that many.
    EXPECT_GE(reschedules, 40 / 9);
}

TEST(TypingLayerClocks, ScreenGlanceInAPauseReversesOnAnEarlyResume) {
    struct Row {
        const char* name;
        int ticksBeforeKey;
        TypingHeadMode modeAfterKey;
    };
    // The glance runs 31…38 at 1.35 × 30 fps: 0.675 frames a tick; 62 % is 4.34 frames.
    const Row rows[] = {
        {"early key plays back", 2, TypingHeadMode::reversing},
        {"late key plays on", 8, TypingHeadMode::glanceScreen},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Driver d;
        // The resume key below would also queue a glance down. With that segment removed, the
        // frames seen after the key belong to the screen glance alone.
        d.activate(withoutBlinks(without(fullHead(), &TypingHeadLayerSpec::glanceDown)), true);
        d.typing();
        while (d.state().headMode != TypingHeadMode::glanceScreen) {
            d.hover();
            ASSERT_LT(d.now, 1);
        }
        EXPECT_EQ(d.last.events, (std::vector<TypingLayerEvent>{{"glance", "type=screen", d.now}}));
        // The glance starts on the first tick with at least 0.4 s of quiet, so it can be up to one
        // tick late.
        EXPECT_NEAR(d.now - d.pauseStart, 0.4, kDt + 1e-9);
        EXPECT_EQ(d.last.headFrame, 31);
        // Two ticks cover 1.35 frames, below the 4.34 limit, and the key turns the glance round.
        // Eight ticks cover 5.4, so it plays on to its end, but both cases hurry at rate 2.3.
        for (int i = 0; i < r.ticksBeforeKey; ++i) d.hover();
        d.key(TypingKeyContext::resumedFromHover);
        EXPECT_EQ(d.state().headMode, r.modeAfterKey);
        EXPECT_EQ(d.state().activeSegRate, 2.3);
        std::vector<std::int64_t> frames;
        while (d.state().headMode != TypingHeadMode::neutralDrift) frames.push_back(d.typing().headFrame);
        EXPECT_EQ(frames.back(), 2);
        frames.pop_back();
        if (r.modeAfterKey == TypingHeadMode::reversing) {
            EXPECT_TRUE(std::is_sorted(frames.rbegin(), frames.rend()));
        } else {
            EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
        }
        // One screen glance per pause (and the cooldown): hovering again brings none.
        for (int i = 0; i < 60; ++i) d.hover();
        EXPECT_EQ(d.count("glance", "type=screen"), 1);
    }
}

TEST(TypingLayerClocks, ResumeKeyQueuesOneGlanceDown) {
    Driver d;
    d.activate(fullHead(), false);
    d.hover();
    d.now += 0.1;
    d.key();  // the pause before makes it a resume
    d.typing();
    // The key only queues the glance and the next tick starts it, so the event carries the tick's
    // time. The key's own flick is not in this list.
    EXPECT_EQ(d.last.events, (std::vector<TypingLayerEvent>{{"glance", "type=down", d.now}}));
    EXPECT_EQ(d.last.headFrame, 23);
    EXPECT_EQ(d.state().activeSegRate, 1.45);
    EXPECT_FALSE(d.state().queuedGlanceDown);
    while (d.state().headMode == TypingHeadMode::glanceDown) d.typing();
    EXPECT_EQ(d.last.headFrame, 2);
    // Another resume within the cooldown queues nothing.
    d.hover();
    d.key();
    EXPECT_FALSE(d.state().queuedGlanceDown);
    EXPECT_EQ(d.count("glance", "type=down"), 1);
}

TEST(TypingLayerClocks, MouseActivityQueuesAGlanceUp) {
    Driver d;
    d.activate(withoutBlinks(fullHead()), true);
    d.typing();
    d.clocks.noteMouseActivity(d.now);
    d.typing();
    EXPECT_EQ(d.last.events, (std::vector<TypingLayerEvent>{{"glance", "type=mouse", d.now}}));
    // The mouse glance uses the same frames as the pause glance but runs at 1.6 instead of 1.35,
    // and the event's type tells the two apart.
    EXPECT_EQ(d.state().activeSegRate, 1.6);
    EXPECT_EQ(d.last.headFrame, 31);
    // Within the cooldown, or with a rejoin pending, mouse activity queues nothing.
    d.clocks.noteMouseActivity(d.now + 1);
    EXPECT_FALSE(d.state().queuedGlanceMouse);
    d.clocks.noteMouseActivity(kNaN);
    EXPECT_FALSE(d.state().queuedGlanceMouse);
    d.clocks.requestRejoin();
    d.clocks.noteMouseActivity(d.now + 100);
    EXPECT_FALSE(d.state().queuedGlanceMouse);
}

TEST(TypingLayerClocks, QueuedGlancesThatCannotStartAreDropped) {
    // Segment missing.
    {
        Driver d;
        d.activate(without(fullHead(), &TypingHeadLayerSpec::glanceDown), false);
        d.hover();
        d.key();
        // Queuing does not look at whether the segment exists. The next tick finds it missing and
        // drops the request, so it cannot linger.
        ASSERT_TRUE(d.state().queuedGlanceDown);
        d.typing();
        EXPECT_FALSE(d.state().queuedGlanceDown);
        for (int i = 0; i < 30; ++i) d.typing();
        EXPECT_EQ(d.count("glance", "type=down"), 0);
    }
    {
        Driver d;
        d.activate(without(fullHead(), &TypingHeadLayerSpec::glanceScreen), true);
        d.typing();
        d.clocks.noteMouseActivity(d.now);
        ASSERT_TRUE(d.state().queuedGlanceMouse);
        d.typing();
        EXPECT_FALSE(d.state().queuedGlanceMouse);
        EXPECT_EQ(d.count("glance", "type=mouse"), 0);
    }
    // A blink started first.
    {
        Driver d;
        d.activate(fullHead(), true);
        while (d.now + 2 * kDt < d.state().nextBlinkAt) d.typing();
        // After the loop the blink is due between one and two ticks ahead. The hovered tick
        // therefore stays short of it, and the typing tick below crosses it with both glances
        // already queued.
        d.hover();
        d.key();
        d.clocks.noteMouseActivity(d.now);
        ASSERT_TRUE(d.state().queuedGlanceDown);
        ASSERT_TRUE(d.state().queuedGlanceMouse);
        d.typing();
        ASSERT_EQ(d.last.headMode, TypingHeadMode::blink);
        EXPECT_FALSE(d.state().queuedGlanceDown);
        EXPECT_FALSE(d.state().queuedGlanceMouse);
        // One second outlasts the blink, so a glance that had merely been postponed would show up
        // here.
        for (int i = 0; i < 60; ++i) d.typing();
        EXPECT_EQ(d.count("glance", "type=down"), 0);
        EXPECT_EQ(d.count("glance", "type=mouse"), 0);
    }
}

TEST(TypingLayerClocks, DozeEntersHoldsSwingsAndWakesOnAKey) {
    Driver d;
    // The screen glance is taken out because it would start after 0.4 s of quiet, and the wait
    // below is for the doze alone.
    d.activate(withoutBlinks(without(fullHead(), &TypingHeadLayerSpec::glanceScreen)), false);
    while (d.state().headMode != TypingHeadMode::halfLidEnter) {
        d.hover();
        ASSERT_LT(d.now, 9);
    }
    EXPECT_GE(d.now - d.pauseStart, 8.0);
    EXPECT_EQ(d.last.headFrame, 39);
    while (d.state().headMode == TypingHeadMode::halfLidEnter) d.hover();
    ASSERT_EQ(d.state().headMode, TypingHeadMode::halfLidHold);
    EXPECT_EQ(d.last.headCursor, 42);  // stops on the hold start
    std::vector<std::int64_t> held;
    for (int i = 0; i < 120; ++i) {
        held.push_back(d.hover().headFrame);
        ASSERT_EQ(d.last.headMode, TypingHeadMode::halfLidHold);
    }
    EXPECT_EQ(*std::min_element(held.begin(), held.end()), 42);
    EXPECT_EQ(*std::max_element(held.begin(), held.end()), 45);

    d.key();
    EXPECT_EQ(d.state().headMode, TypingHeadMode::halfLidExit);
    // Waking skips the rest of the hold and plays 45…49 forwards. At 1.5 × 0.5 frames a tick those
    // 4 frames take at most 6 ticks, the last of which lands on frame 2.
    EXPECT_GE(d.state().headCursor, 45);  // jumps to the hold end first
    EXPECT_EQ(d.state().activeSegRate, 1.5);
    std::vector<std::int64_t> waking;
    while (d.state().headMode == TypingHeadMode::halfLidExit) waking.push_back(d.typing().headFrame);
    EXPECT_EQ(waking.back(), 2);
    waking.pop_back();
    EXPECT_TRUE(std::is_sorted(waking.begin(), waking.end()));
    EXPECT_LE(waking.size(), 6U);  // 4 frames at 0.75 frames a tick
}

TEST(TypingLayerClocks, DozeWithoutHoldBoundsStaysOnItsPeakUntilThePauseEnds) {
    auto head = withoutBlinks(without(fullHead(), &TypingHeadLayerSpec::glanceScreen));
    head.halfLid = seg(39, 49);  // peak 44, no hold
    Driver d;
    d.activate(head, false);
    while (d.state().headMode != TypingHeadMode::halfLidHold) {
        d.hover();
        ASSERT_LT(d.now, 10);
    }
    for (int i = 0; i < 120; ++i) EXPECT_EQ(d.hover().headFrame, 44);
    // Ends the pause with a typing tick alone, so the doze has to react to the step's flags as
    // well as to key presses.
    d.typing();  // the pause ended without a key
    EXPECT_EQ(d.state().headMode, TypingHeadMode::halfLidExit);
    while (d.state().headMode == TypingHeadMode::halfLidExit) d.typing();
    EXPECT_EQ(d.last.headFrame, 2);
}

TEST(TypingLayerClocks, BlinksWhileDozingReturnToTheHold) {
    auto head = without(fullHead(), &TypingHeadLayerSpec::glanceScreen);
    // Blinks may already have played before the doze begins. With one segment left there is no
    // alternation, so the blink below must start at 10.
    head.blink2.reset();
    Driver d;
    d.activate(head, false);
    while (d.state().headMode != TypingHeadMode::halfLidHold) d.hover();
    while (d.state().headMode != TypingHeadMode::halfLidBlink) {
        d.hover();
        ASSERT_LT(d.now, 60);
    }
    EXPECT_EQ(d.last.events.back(), (TypingLayerEvent{"blink", "state=halfLid", d.now}));
    EXPECT_EQ(d.last.headFrame, 10);
    while (d.state().headMode == TypingHeadMode::halfLidBlink) d.hover();
    EXPECT_EQ(d.state().headMode, TypingHeadMode::halfLidHold);
    // The hold restarts at its first frame, wherever the swing stood when the blink began.
    EXPECT_EQ(d.last.headCursor, 42);
}

TEST(TypingLayerClocks, NonFiniteKeyTimeChangesNothing) {
    Driver d;
    d.activate(fullHead(), false);
    d.hover();
    const auto before = d.state();
    // The context and the hovered tick would make a finite time count as a resume, so an unchanged
    // state shows that the time is checked before anything is touched.
    for (double t : {kNaN, kInf, -kInf}) EXPECT_TRUE(d.clocks.noteKey(TypingKeyContext::resumedFromHover, t).empty());
    EXPECT_EQ(d.state(), before);
}

// Whatever arrives, the frames stay inside their strips and the numbers stay finite.
TEST(TypingLayerClocks, HostileInputsKeepFramesInsideTheStrips) {
    // A fixed seed replays the same sequence of inputs, so a failure can be reproduced.
    Lcg64 pick(2024);
    const double dts[] = {kDt, 0.004, 0.05, 0.3, 0, -1, kNaN, kInf, 1e9};
    for (int round = 0; round < 8; ++round) {
        Driver d(pick.next());
        TypingHeadLayerSpec head = fullHead();
        head.frames = 1 + static_cast<std::int64_t>(pick.nextBelow(60));  // segments may lie outside
        // Normalising fits the neutral range to the shortened strip but leaves the segments alone,
        // so with fewer than 50 frames the reported frame has to be held inside the strip.
        head = normalizedTypingHeadLayerSpec(head);
        // Gives 0, 7, 14, 21 or 28 frames, so the empty tail is among the cases.
        const std::int64_t tailFrames = static_cast<std::int64_t>(pick.nextBelow(5)) * 7;
        // Drawn one statement each: the order of a call's arguments is the compiler's choice.
        const bool typing = pick.nextBelow(2) == 0;
        const double tailFps = pick.nextBelow(2) ? 60 : kNaN;
        d.activate(head, typing, tailFrames, tailFps);
        for (int i = 0; i < 3000; ++i) {
            switch (pick.nextBelow(12)) {
                case 0: d.key(); break;
                case 1: d.key(TypingKeyContext::resumedFromHover); break;
                case 2: d.clocks.noteMouseActivity(d.now); break;
                case 3: d.clocks.requestRejoin(); break;
                default: break;
            }
            const double dt = dts[pick.nextBelow(std::size(dts))];
            const int phase = static_cast<int>(pick.nextBelow(3));
            // Calling tick() directly bypasses the pause bookkeeping. In rounds activated as
            // typing the pause start stays NaN, so paused ticks also pass a NaN quiet time. Phase
            // 2 is neither typing nor paused.
            const auto& r = d.tick(phase == 0, phase == 1, dt, pick.nextBelow(2) == 0);
            ASSERT_GE(r.tailFrame, 0);
            // An empty tail reports frame 0, so the limit is at least 1.
            ASSERT_LT(r.tailFrame, std::max<std::int64_t>(tailFrames, 1));
            ASSERT_GE(r.headFrame, 0);
            ASSERT_LT(r.headFrame, head.frames);
            ASSERT_TRUE(std::isfinite(r.tailCursor));
            ASSERT_TRUE(std::isfinite(r.headCursor));
            ASSERT_GE(r.tailRate, 0.25 - 1e-12);
            ASSERT_LE(r.tailRate, 2.5);
        }
    }
}

}  // namespace
}  // namespace nappaw
