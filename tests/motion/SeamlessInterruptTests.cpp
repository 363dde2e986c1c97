/*
 * Pins how an interrupt is decided from two priorities, the airborne flag, a clip's timing and the
 * playhead, and how SeamlessClipTiming normalises the numbers it is built from. decideInterrupt is
 * static, so each case is a set of plain values with no stage or conductor behind it. The waiting
 * and reversal cases turn on distances in seconds, that is frames divided by fps, from the
 * playhead to the exits around it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "motion/SeamlessMotionDirector.hpp"

using namespace nappaw;
using P = SeamlessInterruptPriority;
using D = SeamlessInterruptDecision;

namespace {

struct Case {
    const char* name;
    P active;
    P incoming;
    bool airborne;
    SeamlessClipTiming timing;
    bool canReverse;
    double frame;
    D expected;
};

// 60 frames at 30 per second, exits at 20 and 40, active part 0 … 59.
SeamlessClipTiming twoExits() { return SeamlessClipTiming(60, 30, 0, 59, {20, 40}); }

}  // namespace

TEST(MotionInterruptDecision, DecisionTable) {
    // The awaited frame is the active end 6, not the exit at 3, and it stays 6 even for a playhead
    // already at 8.
    const SeamlessClipTiming shortClip(9, 30, 2, 6, {3});
    // At 30 fps exit 40 is 0.33 s ahead of frame 30 but exactly 0.3 s ahead of frame 31, so the
    // second waits and the first does not. At frame 26 exit 20 is 0.2 s behind and exit 40 is 0.47
    // s ahead, so a reversible clip plays back and another runs ahead. At frame 30 both exits are
    // 10 frames away and forward wins.
    const Case cases[] = {
        {"ambient over ambient", P::ambient, P::ambient, false, twoExits(), true, 30, D::reject()},
        {"ambient under system", P::system, P::ambient, false, twoExits(), true, 30, D::reject()},
        {"lower priority", P::user, P::system, false, twoExits(), true, 30, D::reject()},
        {"user over user", P::user, P::user, false, twoExits(), true, 30, D::reject()},
        {"physical over physical", P::physical, P::physical, false, twoExits(), true, 30, D::immediateCut()},
        {"physical while airborne", P::ambient, P::physical, true, twoExits(), true, 30, D::immediateCut()},
        {"user while airborne", P::ambient, P::user, true, twoExits(), true, 30, D::deferUntilLanded()},
        {"short clip, early", P::ambient, P::user, false, shortClip, true, 0, D::waitNaturalExit(6)},
        {"short clip, late", P::ambient, P::user, false, shortClip, true, 8, D::waitNaturalExit(6)},
        {"just after exit", P::ambient, P::user, false, twoExits(), true, 21, D::immediateCut()},
        {"just before exit", P::ambient, P::user, false, twoExits(), true, 38.6, D::immediateCut()},
        {"near next exit", P::ambient, P::user, false, twoExits(), true, 35, D::waitNaturalExit(40)},
        {"exactly 0.3 s ahead waits", P::ambient, P::user, false, twoExits(), true, 31, D::waitNaturalExit(40)},
        {"not reversible", P::ambient, P::user, false, twoExits(), false, 26, D::fastForwardToExit(40, 2.3)},
        {"reversible, close behind", P::ambient, P::user, false, twoExits(), true, 26, D::retractBackward(20, 2.3)},
        {"reversible, midway", P::ambient, P::user, false, twoExits(), true, 30, D::fastForwardToExit(40, 2.3)},
        {"system over ambient", P::ambient, P::system, false, twoExits(), true, 26, D::retractBackward(20, 2.3)},
        {"NaN playhead counts as last frame", P::ambient, P::user, false, twoExits(), true, NAN, D::immediateCut()},
        {"playhead beyond end clamps", P::ambient, P::user, false, twoExits(), true, 500, D::immediateCut()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeamlessMotionDirector::decideInterrupt(c.active, c.incoming, c.airborne, c.timing,
                                                          c.canReverse, c.frame),
                  c.expected)
            << c.name;
    }
}

TEST(MotionInterruptDecision, FarFromExitsRetractsWhenNextIsMuchFurther) {
    // 120 frames at 30 fps, active 0 … 119, one exit at 100; playhead 40:
    // 1.33 s since the start, 2 s to the exit (more than 1.15 × 1.33): play back.
    const SeamlessClipTiming timing(120, 30, 0, 119, {100});
    EXPECT_EQ(SeamlessMotionDirector::decideInterrupt(P::ambient, P::user, false, timing, true, 40),
              D::retractBackward(0, 2.3));
    // Playhead 55: 1.5 s to the exit, 1.83 s since the start: run ahead.
    EXPECT_EQ(SeamlessMotionDirector::decideInterrupt(P::ambient, P::user, false, timing, true, 55),
              D::fastForwardToExit(100, 2.3));
}

TEST(MotionInterruptDecision, PlayheadBeforeEveryCandidateCutsAtOnce) {
    // A hand-built timing whose active part and exits all lie after the playhead.
    SeamlessClipTiming timing;
    // Setting the fields directly bypasses the constructor's normalising. Exit 60 is 50 frames
    // ahead, 1.67 s, and nothing lies behind frame 10 to play back to; the answer is a cut, not a
    // run to the exit.
    timing.totalFrames = 100;
    timing.fps = 30;
    timing.activeStart = 50;
    timing.activeEnd = 90;
    timing.exits = {60, 80};
    EXPECT_EQ(SeamlessMotionDirector::decideInterrupt(P::ambient, P::user, false, timing, true, 10),
              D::immediateCut());
}

TEST(MotionInterruptDecision, PrioritiesAreOrdered) {
    EXPECT_LT(P::ambient, P::system);
    EXPECT_LT(P::system, P::user);
    EXPECT_LT(P::user, P::physical);
}

TEST(MotionClipTiming, ConstructorNormalises) {
    // Zero frames become one, so frame 0 exists and the active part is not empty.
    const SeamlessClipTiming empty(0, 30, std::nullopt, std::nullopt, {});
    EXPECT_EQ(empty.totalFrames, 1);
    EXPECT_EQ(empty.activeStart, 0);
    EXPECT_EQ(empty.activeEnd, 0);

    // -1 and 200 fall outside frames 0 … 99 and the second 5 is a duplicate, so one exit is left.
    // A missing active end becomes the last frame.
    const SeamlessClipTiming exits(100, 30, std::nullopt, std::nullopt, {5, -1, 5, 200});
    EXPECT_EQ(exits.exits, std::vector<int>{5});
    EXPECT_EQ(exits.activeEnd, 99);

    // The start 20 is clamped to the last frame, 9, and the end 3 may not lie before it. The NaN
    // rate becomes 1, which keeps division by fps meaningful.
    const SeamlessClipTiming odd(10, NAN, 20, 3, {});
    EXPECT_EQ(odd.fps, 1);
    EXPECT_EQ(odd.activeStart, 9);
    EXPECT_EQ(odd.activeEnd, 9) << "the end is raised to the start";

    EXPECT_EQ(SeamlessClipTiming(10, 0.5, -4, 50, {}).fps, 1);
    EXPECT_EQ(SeamlessClipTiming(10, 0.5, -4, 50, {}).activeStart, 0);
    EXPECT_EQ(SeamlessClipTiming(10, 0.5, -4, 50, {}).activeEnd, 9);
}

TEST(MotionClipTiming, ActiveDurationAndSegment) {
    // Both ends belong to the active part: 39 - 10 + 1 = 30 frames, which last 1 s at 30 fps.
    const SeamlessClipTiming timing(60, 30, 10, 39, {});
    EXPECT_DOUBLE_EQ(timing.activeDuration(), 1.0);
    // Rates are held within 1.0 … 2.0 here, and NaN gives the upper bound.
    const std::pair<double, double> rates[] = {{0.5, 1.0}, {1.5, 1.5}, {3.0, 2.0}, {NAN, 2.0}};
    for (const auto& [given, used] : rates) {
        EXPECT_EQ(activeSegment(timing, given), (SeamlessClipTiming::ActiveSegment{10, 39, used})) << given;
    }
}
