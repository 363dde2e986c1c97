// Tests for the occupied-prop wiggle engine: generator, noise, rests, events, exit stop.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "props/OccupiedPropWiggleEngine.hpp"

namespace nappaw {
namespace {

using WiggleKind = OccupiedPropWiggleEventKind;
using WiggleValues = std::map<std::string, double, std::less<>>;

// The step length for nearly all runs here. Recorded times depend on it: an event can begin only
// on a frame, so a rest is in effect rounded up to a multiple of 1/60 s.
constexpr double kWiggleFrameSec = 1.0 / 60;

// The default width of 100 keeps the sums easy: a tilt lifts the far edge by 100 times its sine,
// so a lift of 6 points belongs to a sine of 0.06.
OccupiedPropWiggleEngine boxEngine(std::uint64_t seed, double width = 100) {
    return OccupiedPropWiggleEngine::make("box", width, -20, 20, seed);
}

// Seats the pet the way the owner does.
void seatPet(OccupiedPropWiggleEngine& e, const OccupiedPropWiggleTuning& t, bool quiet = false) {
    // The event, the stop timer and the rest history are cleared before the first gap is drawn.
    // The generator is left as it is, so the result depends on the seed and on the draws made
    // earlier.
    e.isOccupied = true;
    e.stopRemainingSec = 0;
    e.activeEvent.reset();
    e.consecutiveShortQuietCount = 0;
    e.consecutiveLongQuietCount = 0;
    e.quietElapsedSinceLongSec = 0;
    e.lastQuietIntervalSec.reset();
    const double gap = e.firstQuietGap(t, quiet);
    e.quietRemainingSec = gap;
    e.accumulatedQuietSec = gap;
}

// Steps whole frames with reduced motion off. Records are moved out of the engine after each step,
// so the engine's own list is empty when this returns; callers have to use the returned vector.
std::vector<OccupiedPropWiggleEventRecord> runWiggle(OccupiedPropWiggleEngine& e, const OccupiedPropWiggleTuning& t,
                                               double seconds, bool quiet = false) {
    std::vector<OccupiedPropWiggleEventRecord> records;
    for (int i = 0; i < static_cast<int>(seconds / kWiggleFrameSec); ++i) {
        e.step(t, false, quiet, kWiggleFrameSec);
        records.insert(records.end(), e.completedEvents.begin(), e.completedEvents.end());
        e.completedEvents.clear();
    }
    return records;
}

// Compares raw 64-bit outputs exactly. The rests, weights and directions rest on these numbers, so
// a fault in the mixing shows here before it shows as a changed wiggle.
TEST(WiggleRng, SplitMixReferenceSequence) {
    OccupiedPropWiggleRNG rng{1234567};
    EXPECT_EQ(rng.next(), 6457827717110365317ULL);
    EXPECT_EQ(rng.next(), 3203168211198807973ULL);
    EXPECT_EQ(rng.next(), 9817491932198370423ULL);
    EXPECT_EQ(rng.next(), 4593380528125082431ULL);
    EXPECT_EQ(rng.next(), 16408922859458223821ULL);
}

// The second generator starts from the same state and supplies the raw bits from which the first
// one's results are predicted. The two stay in step only if each helper takes exactly one draw,
// which the last comparison confirms.
TEST(WiggleRng, UnitRangeAndDirectionUseOneDrawEach) {
    OccupiedPropWiggleRNG a{99};
    OccupiedPropWiggleRNG b{99};
    const std::uint64_t bits = b.next();
    // Dropping 11 bits leaves 53, as many as a double holds exactly. The result lies in [0, 1): it
    // can be 0, and its largest value is 1 − 2^-53.
    EXPECT_DOUBLE_EQ(a.unit(), static_cast<double>(bits >> 11) * 0x1.0p-53);
    const std::uint64_t low = b.next();
    EXPECT_EQ(a.direction(), (low & 1U) != 0 ? -1.0 : 1.0);
    const double u = static_cast<double>(b.next() >> 11) * 0x1.0p-53;
    EXPECT_DOUBLE_EQ(a.range(2, 6), 2 + 4 * u);
    EXPECT_EQ(a.range(3, 3), 3);
    EXPECT_EQ(a, b);  // an equal range drew nothing
}

// The first events after seating with seed 42 and 60 Hz frames, recorded once (the first
// rest and first kind checked by hand against the generator); any change in the order of
// the draws changes this sequence.
TEST(WiggleEngine, SeededRunKeepsItsRecordedSequence) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto e = boxEngine(42);
    seatPet(e, t);
    EXPECT_NEAR(e.quietRemainingSec, 1.540782599586819, 1e-9);
    const auto records = runWiggle(e, t, 40);
    std::vector<std::string> kinds;
    for (const auto& r : records) kinds.emplace_back(rawValue(r.kind));
    EXPECT_EQ(kinds, (std::vector<std::string>{"kickLift", "kickLift", "scratchBurst", "scratchBurst", "gentleRock",
                                                 "scratchBurst", "kickLift"}));
    ASSERT_FALSE(records.empty());
    // The first rest of 1.5408 s is 92.4 frames long, so it runs out on frame 93, and 93 / 60 is
    // 1.55.
    EXPECT_NEAR(records.front().timestampSec, 1.55, 1e-9);
}

TEST(WiggleEngine, SameSeedAndStepsGiveIdenticalEngines) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto a = boxEngine(7);
    auto b = boxEngine(7);
    seatPet(a, t);
    seatPet(b, t);
    for (int i = 0; i < 3000; ++i) {
        // Uneven steps, and quiet mode from halfway on, make the two engines agree under changing
        // input too. The comparison after the loop covers the engines' whole state, not just the
        // transforms.
        const double dt = (i % 7 == 0) ? 0.033 : kWiggleFrameSec;
        EXPECT_EQ(a.step(t, false, i > 1500, dt), b.step(t, false, i > 1500, dt));
    }
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.completedEvents.empty());
    auto c = boxEngine(8);
    seatPet(c, t);
    runWiggle(c, t, 50);
    EXPECT_NE(a.completedEvents, c.completedEvents);
}

TEST(WiggleNoise, SegmentsAndValuesStayInTheirBounds) {
    OccupiedPropWiggleRNG rng{5};
    for (int seed = 1; seed < 40; ++seed) {
        rng.state = static_cast<std::uint64_t>(seed);
        SmoothValueNoise1D noise;
        // The first segment starts from time 0 and value 0, so the noise sets in without a jump.
        // Its length range, 0.13 to 0.31, differs from the 0.11 to 0.29 of the later ones.
        noise.nextSegment(rng);
        EXPECT_GE(noise.t1, 0.13);
        EXPECT_LE(noise.t1, 0.31);
        EXPECT_EQ(noise.t0, 0);
        EXPECT_EQ(noise.v0, 0);
        double lastEnd = noise.t1;
        // The step of 0.013 is far shorter than the shortest segment, so none is passed over
        // between two samples. A changed end time marks a new segment, and only then is its length
        // checked.
        for (double x = 0; x < 20; x += 0.013) {
            const double v = noise.value(x, rng);
            EXPECT_GE(v, -1);
            EXPECT_LE(v, 1);
            if (noise.t1 != lastEnd) {
                // The length is a difference of two growing sums, so it may miss the bound by a
                // rounding error.
                EXPECT_GE(noise.t1 - noise.t0, 0.11 - 1e-12);
                EXPECT_LE(noise.t1 - noise.t0, 0.29 + 1e-12);
                lastEnd = noise.t1;
            }
        }
    }
}

TEST(WiggleEngine, FirstRestLiesInItsRangeAndQuietStretchesIt) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        auto loud = boxEngine(seed);
        auto quiet = boxEngine(seed);
        const double gap = loud.firstQuietGap(t, false);
        EXPECT_GE(gap, 0.9);
        EXPECT_LE(gap, 3.2);
        // Both engines share a seed and so draw the same number; quiet mode multiplies the
        // finished rest by 2.4. A rest of 1 s becomes 2.4 s, and the longest, 3.2 s, becomes 7.68
        // s.
        EXPECT_NEAR(quiet.firstQuietGap(t, true), 2.4 * gap, 1e-12);
    }
}

// The issue's mend: a derived range whose upper end fell below its lower end gives the
// lower end and draws nothing.
struct InvertedRangeCase {
    const char* name;
    WiggleValues values;
    WiggleKind kind;
};

void PrintTo(const InvertedRangeCase& c, std::ostream* os) { *os << c.name; }

class WiggleInvertedRange : public ::testing::TestWithParam<InvertedRangeCase> {};

// Starts an event directly, with no rest before it, and repeats this for 29 seeds. Getting the
// same size from every seed shows that it doesn't depend on the generator.
TEST_P(WiggleInvertedRange, GivesTheLowerEndWithoutADraw) {
    const auto& c = GetParam();
    WiggleValues values = c.values;
    for (const char* key : {"boxWiggleWeightGentleRock", "boxWiggleWeightKickLift", "boxWiggleWeightScoot",
                            "boxWiggleWeightScratchBurst", "boxWiggleWeightBigShift", "boxWiggleWeightLongQuiet"}) {
        // emplace leaves a key that is already present alone, so a case's own values survive. With
        // the other weights at 0 and one at 1, the kind of event is certain.
        values.emplace(key, 0.0);
    }
    const char* weightKey = c.kind == WiggleKind::scratchBurst ? "boxWiggleWeightScratchBurst" : "boxWiggleWeightBigShift";
    values[weightKey] = 1;
    const auto t = OccupiedPropWiggleEngine::loadTuning(values);
    for (std::uint64_t seed = 1; seed < 30; ++seed) {
        auto e = boxEngine(seed);
        e.startEvent(t, false);
        ASSERT_TRUE(e.activeEvent);
        ASSERT_EQ(e.activeEvent->kind, c.kind);
        if (c.kind == WiggleKind::scratchBurst) {
            // gentleMin 5, gentleMax 5: tilt range from 3.25 down to 2.6.
            for (double tilt : e.activeEvent->burstTilts) EXPECT_DOUBLE_EQ(std::abs(tilt), 3.25);
        } else {
            // scootMax 2: reach 0.7 below the 0.8 floor, so the slide is exactly 0.8.
            EXPECT_DOUBLE_EQ(e.activeEvent->targetScootPt, 0.8);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WiggleInvertedRange,
    ::testing::Values(
        InvertedRangeCase{"scratchTilt", {{"boxWiggleGentleTiltMinDeg", 5}, {"boxWiggleGentleTiltMaxDeg", 5}},
                          WiggleKind::scratchBurst},
        InvertedRangeCase{"bigShiftReach", {{"boxWiggleScootMinPt", 0}, {"boxWiggleScootMaxPt", 2}}, WiggleKind::bigShift}),
    [](const auto& info) { return std::string(info.param.name); });

// The lower end follows the shortest rest: a minimum of 10 s gives 4.5 s, while the default of 2 s
// gives 0.9 s. Here the lower end has passed the upper one, so it is returned as it is.
TEST(WiggleEngine, FirstRestOfALongMinimumIsItsLowerEndWithoutADraw) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({{"boxWiggleQuietMinSeconds", 10}, {"boxWiggleQuietMaxSeconds", 20}});
    auto e = boxEngine(11);
    // A copy of the generator from before the call; equality afterwards proves that no number was
    // drawn.
    const auto before = e.rng;
    EXPECT_DOUBLE_EQ(e.firstQuietGap(t, false), 4.5);
    EXPECT_EQ(e.rng, before);
    // The quiet factor still applies to a rest that was not drawn: 4.5 × 2.4 = 10.8 s.
    EXPECT_DOUBLE_EQ(e.firstQuietGap(t, true), 4.5 * 2.4);
}

TEST(WiggleEngine, ThreeShortRestsInARowAreFollowedByALongOne) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    for (std::uint64_t seed = 1; seed < 50; ++seed) {
        auto e = boxEngine(seed);
        // Sets up the state after three short rests by hand, which saves playing them through.
        e.consecutiveShortQuietCount = 3;
        e.lastQuietIntervalSec = 2.5;
        const double rest = e.nextQuietInterval(t, false);
        // Default rests run from 2 to 12 s, a span of 10. A long one begins at 74 % of that span,
        // 2 + 7.4 = 9.4 s. Choosing it clears the short count and the time since the last long
        // rest.
        EXPECT_GE(rest, 2.0 + 0.74 * 10 - 1e-9);
        EXPECT_LE(rest, 12.0);
        EXPECT_EQ(e.consecutiveLongQuietCount, 1);
        EXPECT_EQ(e.consecutiveShortQuietCount, 0);
        EXPECT_EQ(e.quietElapsedSinceLongSec, 0);
    }
}

TEST(WiggleEngine, NoKindThreeTimesAndNoLongQuietAfterALongRest) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    for (std::uint64_t seed = 1; seed < 6; ++seed) {
        auto e = boxEngine(seed);
        seatPet(e, t);
        std::vector<WiggleKind> kinds;
        bool lastRestWasLong = false;
        // Ten minutes of frames per seed, enough for the more than fifty events that the checks
        // below ask for.
        for (int i = 0; i < 60 * 600; ++i) {
            // Both values are taken before the step, because starts, ends and new long rests are
            // recognised only by comparing the state on either side of it.
            const bool hadEvent = e.activeEvent.has_value();
            const int longBefore = e.consecutiveLongQuietCount;
            e.step(t, false, false, kWiggleFrameSec);
            for (const auto& r : e.completedEvents) {
                // A long quiet never becomes the active event, so it is collected from the
                // finished records. The moving kinds are collected when they start, which keeps
                // one list in order of occurrence.
                if (r.kind == WiggleKind::longQuiet) {
                    EXPECT_FALSE(lastRestWasLong) << "seed " << seed;
                    EXPECT_EQ(r.peakTiltDeg, 0);
                    EXPECT_EQ(r.peakLiftPt, 0);
                    EXPECT_EQ(r.scootDeltaPt, 0);
                    EXPECT_FALSE(r.exceededLimit);
                    kinds.push_back(r.kind);
                }
            }
            if (!hadEvent && e.activeEvent) kinds.push_back(e.activeEvent->kind);
            // The next rest is chosen when an event ends. If the count of long rests rose in that
            // step, the rest now running is long, and a long quiet may not follow it.
            if (hadEvent && !e.activeEvent) lastRestWasLong = e.consecutiveLongQuietCount > longBefore;
            if (!hadEvent && e.activeEvent) lastRestWasLong = false;
            e.completedEvents.clear();
        }
        ASSERT_GT(kinds.size(), 50U);
        // Looks at each run of three neighbours: two of a kind in a row are allowed, a third is
        // not. For long quiets the next loop is stricter and allows no two in a row.
        for (std::size_t i = 2; i < kinds.size(); ++i) {
            EXPECT_FALSE(kinds[i] == kinds[i - 1] && kinds[i] == kinds[i - 2]) << "seed " << seed << " at " << i;
        }
        for (std::size_t i = 1; i < kinds.size(); ++i) {
            EXPECT_FALSE(kinds[i] == WiggleKind::longQuiet && kinds[i - 1] == WiggleKind::longQuiet);
        }
    }
}

// With the five moving kinds at weight 0, only the long quiet can be chosen. It is logged at once
// as a finished record, stamped with the elapsed 4 s, and the engine goes straight into the rest
// that the record names.
TEST(WiggleEngine, LongQuietAppendsARecordAndStartsNoMotion) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({{"boxWiggleWeightGentleRock", 0},
                                                         {"boxWiggleWeightKickLift", 0},
                                                         {"boxWiggleWeightScoot", 0},
                                                         {"boxWiggleWeightScratchBurst", 0},
                                                         {"boxWiggleWeightBigShift", 0}});
    auto e = boxEngine(3);
    e.elapsedTotalSec = 4;
    e.startEvent(t, false);
    EXPECT_FALSE(e.activeEvent);
    ASSERT_EQ(e.completedEvents.size(), 1U);
    const auto& r = e.completedEvents.front();
    EXPECT_EQ(r.kind, WiggleKind::longQuiet);
    EXPECT_EQ(r.timestampSec, 4);
    EXPECT_GT(r.quietGapSec, 0);
    EXPECT_EQ(r.quietGapSec, e.quietRemainingSec);
    EXPECT_EQ(r.maxGroundGapPt, 0);
    EXPECT_EQ(e.consecutiveLongQuietCount, 1);
    // The last interval reads 12 s, the upper end of the default rests, so the choice of the next
    // rest sees a long one behind it.
    EXPECT_EQ(e.lastQuietIntervalSec, 12.0);
}

TEST(WiggleEngine, KickOnAHundredPointPropTiltsByAsinOfItsShare) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({{"boxWiggleWeightGentleRock", 0},
                                                         {"boxWiggleWeightScoot", 0},
                                                         {"boxWiggleWeightScratchBurst", 0},
                                                         {"boxWiggleWeightBigShift", 0},
                                                         {"boxWiggleWeightLongQuiet", 0},
                                                         {"boxWiggleKickLiftMinPt", 6}});
    auto e = boxEngine(9);
    e.startEvent(t, false);
    ASSERT_TRUE(e.activeEvent);
    EXPECT_EQ(e.activeEvent->kind, WiggleKind::kickLift);
    // The share is 6 points of a width of 100, and asin(0.06) is about 3.44°. Working back from
    // lift to angle makes the far edge rise by the wanted number of points whatever the width.
    EXPECT_NEAR(e.activeEvent->targetTiltDeg, std::asin(0.06) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(e.activeEvent->targetTiltDeg, 3.44, 0.01);
    EXPECT_EQ(e.activeEvent->targetLiftPt, 6);
}

struct EdgeLiftCase {
    double tilt;
    double lifted;
};

class WiggleEdgeLift : public ::testing::TestWithParam<EdgeLiftCase> {};

// The lift is the width times the sine of the tilt's size: 100 × sin 3° = 5.234. The tolerance of
// 0.005 allows for table values rounded to two places.
TEST_P(WiggleEdgeLift, LiftIsTheSameEitherWayAndGroundGapIsZero) {
    const auto lift = OccupiedPropWiggleEngine::edgeLift(GetParam().tilt, 100);
    EXPECT_NEAR(lift.liftedEdgePt, GetParam().lifted, 0.005);
    EXPECT_EQ(lift.groundGapPt, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WiggleEdgeLift,
                         ::testing::Values(EdgeLiftCase{3, 5.23}, EdgeLiftCase{-3, 5.23}, EdgeLiftCase{0, 0}, EdgeLiftCase{90, 100}));

TEST(WiggleEngine, TransformPivotsOnTheLoweredCorner) {
    auto e = boxEngine(1);
    e.tiltDegrees = 0;
    // With the last argument true the nudge has no effect, and the transform stays the identity.
    e.nudge(true, OccupiedPropWiggleEngine::loadTuning({}), true);
    EXPECT_EQ(e.transform, OccupiedPropWiggleTransform::identity);
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    e.step(t, false, false, kWiggleFrameSec);
    EXPECT_EQ(e.transform.pivotAnchorX, 1);  // a tilt of exactly 0
    e.nudge(false, t, false);
    EXPECT_LT(e.transform.tiltDegrees, 0);
    // A negative tilt lowers the left corner, so the pivot moves to the left end, 0. A positive
    // tilt or exactly 0 keeps it at 1, on the right.
    EXPECT_EQ(e.transform.pivotAnchorX, 0);
    EXPECT_EQ(e.transform.pivotAnchorY, 1);
    EXPECT_EQ(e.transform.groundGapPt, 0);
    // magnitude clamp(0.78 × 3, 1.2, 2.4) = 2.34
    EXPECT_NEAR(e.tiltDegrees, -0.45 * 2.34, 1e-12);
    // The nudge sets both a starting tilt, −1.053°, and a rate, −19.89° per second, so the box
    // jumps a little and keeps moving the same way.
    EXPECT_NEAR(e.tiltVelocity, -8.5 * 2.34, 1e-12);
}

TEST(WiggleEngine, TiltPastTheEventLimitIsHeldThereAndBouncesBackAFifth) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto e = boxEngine(4);
    // Built by hand with a target of 3° above its limit of 1°. Together with a tilt of 0.99 and a
    // rate of 60, this makes the box run past the limit in the first frame.
    OccupiedPropWiggleEngine::ActiveEvent ev;
    ev.kind = WiggleKind::gentleRock;
    ev.duration = 0.8;
    ev.direction = 1;
    ev.targetTiltDeg = 3;
    ev.tiltLimitDeg = 1;
    e.activeEvent = ev;
    e.tiltDegrees = 0.99;
    e.tiltVelocity = 60;
    // Where the two half steps would take the rate, to check the reversal's size.
    auto probe = e;
    // Asked on a copy, so that e itself is untouched before the real step. The elapsed time is set
    // one frame ahead because the step advances the event before it reads the profile.
    const auto profile = probe.eventProfile([&] {
        auto next = ev;
        next.elapsed = kWiggleFrameSec;
        return next;
    }(), kWiggleFrameSec);
    double tilt = e.tiltDegrees;
    double rate = e.tiltVelocity;
    // Repeats the engine's own sums: two half frames, each updating the rate first and then moving
    // the tilt with the new rate. Another order gives slightly different numbers and would miss
    // the 1e-9 tolerance.
    for (int i = 0; i < 2; ++i) {
        rate += ((profile.targetTilt - tilt) * profile.stiffness - profile.damping * rate) * kWiggleFrameSec / 2;
        tilt += kWiggleFrameSec / 2 * rate;
    }
    // If the tilt didn't pass 1 here, the limit would not come into play and the checks below
    // would mean nothing.
    ASSERT_GT(tilt, 1);
    e.step(t, false, false, kWiggleFrameSec);
    EXPECT_EQ(e.tiltDegrees, 1);
    // The reversal works on the rate after both half steps: a rate of 50 would come back as −10.
    EXPECT_NEAR(e.tiltVelocity, -0.2 * rate, 1e-9);
}

TEST(WiggleEngine, ExitStopEndsAtRestAndKeepsTheSlide) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto e = boxEngine(21);
    seatPet(e, t);
    e.nudge(true, t, false);
    e.scootOffsetX = 7;
    // Shorter than the shortest first rest of 0.9 s, so no event starts and the tilt comes from
    // the nudge alone.
    runWiggle(e, t, 0.2);
    ASSERT_NE(e.tiltDegrees, 0);
    // Begins the stop by hand. The remaining and total times must start equal, since their
    // quotient tells how far the stop has come; a stop is given at least 0.15 s.
    e.isOccupied = false;
    e.activeEvent.reset();
    e.isStopping = true;
    e.stopRemainingSec = e.stopTotalSec = std::max(t.exitStop, 0.15);
    e.scootVelocityX = 0;
    double elapsed = 0;
    while (e.isStopping) {
        const double before = e.stopRemainingSec;
        e.step(t, false, false, kWiggleFrameSec);
        elapsed += kWiggleFrameSec;
        // In the last quarter of the stop the tilt must already be under 1°, so the final setting
        // to exactly 0 isn't seen as a jump.
        if (e.isStopping && e.stopRemainingSec / e.stopTotalSec < 0.25) {
            EXPECT_LT(std::abs(e.tiltDegrees), 1.0) << "fading at " << before;
        }
        // Ends the test if the stop never finishes, which would otherwise loop forever.
        ASSERT_LT(elapsed, 1.0);
    }
    EXPECT_NEAR(elapsed, 0.35, kWiggleFrameSec);
    EXPECT_EQ(e.tiltDegrees, 0);
    EXPECT_EQ(e.tiltVelocity, 0);
    EXPECT_EQ(e.transform.offsetX, 7);
    EXPECT_FALSE(e.isAnimating());
}

TEST(WiggleEngine, ReduceMotionNeverStartsAnEventAndDropsTheCurrentOne) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto e = boxEngine(30);
    seatPet(e, t);
    // Less than one frame, so the next step is sure to choose something: a moving event, or a long
    // quiet that leaves only a record.
    e.quietRemainingSec = 0.01;
    e.step(t, false, false, kWiggleFrameSec);
    ASSERT_TRUE(e.activeEvent || !e.completedEvents.empty());
    // Emptied so that the check at the end speaks only of the time with reduced motion. The event
    // dropped by the first such step must leave no record either.
    e.completedEvents.clear();
    for (int i = 0; i < 60 * 30; ++i) {
        e.step(t, true, false, kWiggleFrameSec);
        EXPECT_FALSE(e.activeEvent);
    }
    EXPECT_TRUE(e.completedEvents.empty());
    EXPECT_EQ(e.tiltDegrees, 0);
}

TEST(WiggleEngine, BadTimeStepsChangeNothingAndLongOnesAreCapped) {
    const auto t = OccupiedPropWiggleEngine::loadTuning({});
    auto e = boxEngine(12);
    seatPet(e, t);
    const auto before = e;
    // NaN is the case to mind: comparisons with it are false, so a plain check for dt <= 0 would
    // let it through. Comparing the whole engine also shows that no random number was used up.
    for (double dt : {0.0, -0.1, std::nan("")}) {
        EXPECT_EQ(e.step(t, false, false, dt), before.transform);
        EXPECT_EQ(e, before);
    }
    e.step(t, false, false, 2.0);
    // After a stall of 2 s the engine moves on by 0.05 s only, so the motion resumes where it was
    // and takes no huge step.
    EXPECT_DOUBLE_EQ(e.elapsedTotalSec, 0.05);
}

TEST(WiggleEngine, RiderMovesWithTheTilt) {
    OccupiedPropWiggleTransform flat;
    flat.offsetX = 3;
    const auto still = flat.riderOffset(100, 40);
    EXPECT_EQ(still.dx, 3);
    EXPECT_EQ(still.dy, 0);
    EXPECT_EQ(still.riderTiltDegrees, 0);
    OccupiedPropWiggleTransform tilted;
    tilted.tiltDegrees = 90;  // pivot on the right corner: the rider swings up and right
    const auto swung = tilted.riderOffset(100, 0);
    // The rider sits at the middle of the box, 50 from the pivot on the right corner. A quarter
    // turn carries it from beside the pivot to straight above it: 50 to the right and 50 up, which
    // is negative y.
    EXPECT_NEAR(swung.dx, 50, 1e-9);
    EXPECT_NEAR(swung.dy, -50, 1e-9);
    // The rider leans with 0.85 of the box's tilt: 0.85 × 90 = 76.5.
    EXPECT_NEAR(swung.riderTiltDegrees, 76.5, 1e-12);
}

struct TuningCase {
    const char* name;
    WiggleValues values;
    // A complete tuning, so the comparison also shows that no field besides the named ones has
    // changed.
    OccupiedPropWiggleTuning expected;
};

// Begins with the defaults and applies the change. The parameter is a plain function pointer, so
// only lambdas without captures fit.
OccupiedPropWiggleTuning tuned(void (*change)(OccupiedPropWiggleTuning&)) {
    OccupiedPropWiggleTuning t;
    change(t);
    return t;
}

void PrintTo(const TuningCase& c, std::ostream* os) { *os << c.name; }

class WiggleTuning : public ::testing::TestWithParam<TuningCase> {};

TEST_P(WiggleTuning, ReadsDefaultsNegativesAndClamps) {
    EXPECT_EQ(OccupiedPropWiggleEngine::loadTuning(GetParam().values), GetParam().expected);
}

// Values that aren't finite fall back to the default, while finite ones out of range are moved to
// the nearest bound: a shortest rest of −3 becomes 0.2, a negative weight 0. A maximum below its
// minimum is raised to it, so 9 and 4 both end as 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, WiggleTuning,
    ::testing::Values(
        TuningCase{"empty", {}, OccupiedPropWiggleTuning{}},
        TuningCase{"nanAndInfinity", {{"boxWiggleGentleTiltMaxDeg", std::nan("")}, {"boxWiggleBigTiltMaxDeg", INFINITY}},
                   OccupiedPropWiggleTuning{}},
        TuningCase{"negativeQuietMin", {{"boxWiggleQuietMinSeconds", -3}},
                   tuned([](OccupiedPropWiggleTuning& t) { t.quietMin = 0.2; })},
        TuningCase{"negativeWeight", {{"boxWiggleWeightScoot", -1}},
                   tuned([](OccupiedPropWiggleTuning& t) { t.wScoot = 0; })},
        TuningCase{"maxBelowMin", {{"boxWiggleKickLiftMinPt", 9}, {"boxWiggleKickLiftMaxPt", 4}},
                   tuned([](OccupiedPropWiggleTuning& t) { t.kickMin = t.kickMax = 9; })},
        TuningCase{"exitStopAndScale", {{"boxWiggleExitStopSeconds", 5}, {"boxWiggleQuietModeIntervalScale", 0.5},
                                        {"boxWiggleScratchDurationMinSeconds", 0.01}},
                   tuned([](OccupiedPropWiggleTuning& t) {
                       t.exitStop = 1;
                       t.quietScale = 1;
                       t.scratchMin = 0.15;
                   })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WiggleRecord, JsonRoundTripsAndRejectsAMissingKey) {
    // The numbers are exact binary fractions, so the round trip can be compared for equality
    // without rounding getting in the way.
    const OccupiedPropWiggleEventRecord r{.propID = "box", .kind = WiggleKind::scratchBurst, .timestampSec = 3.5,
                                          .quietGapSec = 2.25, .peakTiltDeg = 1.5, .peakLiftPt = 2.5,
                                          .scootDeltaPt = 0.75, .maxGroundGapPt = 0, .exceededLimit = true};
    const std::string json = encodeOccupiedPropWiggleEventRecord(r);
    // The round trip alone would pass if both directions used the same wrong name, so the text
    // itself is checked as well.
    EXPECT_NE(json.find("\"kind\":\"scratchBurst\""), std::string::npos);
    EXPECT_EQ(decodeOccupiedPropWiggleEventRecord(json), r);
    // In order: a missing key, an unknown kind, a number where text belongs, text where a number
    // belongs, then an array, a cut-off object and empty input. All must give no record, not a
    // partly filled one.
    for (const char* bad :
         {R"({"propID":"box","kind":"scoot","timestampSec":1,"quietGapSec":1,"peakTiltDeg":1,"peakLiftPt":1,"scootDeltaPt":1,"maxGroundGapPt":0})",
          R"({"propID":"box","kind":"wobble","timestampSec":1,"quietGapSec":1,"peakTiltDeg":1,"peakLiftPt":1,"scootDeltaPt":1,"maxGroundGapPt":0,"exceededLimit":false})",
          R"({"propID":1,"kind":"scoot","timestampSec":1,"quietGapSec":1,"peakTiltDeg":1,"peakLiftPt":1,"scootDeltaPt":1,"maxGroundGapPt":0,"exceededLimit":false})",
          R"({"propID":"box","kind":"scoot","timestampSec":"1","quietGapSec":1,"peakTiltDeg":1,"peakLiftPt":1,"scootDeltaPt":1,"maxGroundGapPt":0,"exceededLimit":false})",
          "[1,2]", "{", ""}) {
        EXPECT_FALSE(decodeOccupiedPropWiggleEventRecord(bad)) << bad;
    }
}

}  // namespace
}  // namespace nappaw

namespace nappaw {
namespace {

// Tuning values far beyond any sensible box: each is held to its limit, so the tilt stays a
// number and the box keeps wiggling, quiet mode included.
struct HugeTuningCase {
    const char* name;
    WiggleValues values;
    // Goes both to seatPet and to each step, so the first rest and the later ones are stretched
    // alike.
    bool quiet;
};

void PrintTo(const HugeTuningCase& c, std::ostream* os) { *os << c.name; }

class WiggleHugeTuning : public ::testing::TestWithParam<HugeTuningCase> {};

TEST_P(WiggleHugeTuning, IsHeldToItsLimitsAndTheBoxKeepsWiggling) {
    const auto& c = GetParam();
    const auto t = OccupiedPropWiggleEngine::loadTuning(c.values);
    auto e = boxEngine(11);
    seatPet(e, t, c.quiet);
    std::vector<OccupiedPropWiggleEventRecord> records;
    // The bound is the longest rest at the largest quiet scale, counted in frames; the loop leaves
    // early once three records are in.
    for (int i = 0; i < static_cast<int>(kWiggleLongestQuietSeconds * kWiggleQuietScaleLimit / kWiggleFrameSec) &&
                    records.size() < 3;
         ++i) {
        const auto transform = e.step(t, false, c.quiet, kWiggleFrameSec);
        // Checked on every frame, because a single overflow to infinity or NaN would carry into
        // all later frames and hide where it began.
        ASSERT_TRUE(std::isfinite(transform.tiltDegrees)) << "frame " << i;
        ASSERT_LE(std::abs(transform.tiltDegrees), kWiggleTiltLimitDeg) << "frame " << i;
        ASSERT_TRUE(std::isfinite(transform.offsetX) && std::isfinite(transform.liftedEdgePt)) << "frame " << i;
        records.insert(records.end(), e.completedEvents.begin(), e.completedEvents.end());
        e.completedEvents.clear();
    }
    EXPECT_GE(records.size(), 3u);
}

// Still finite, so it isn't replaced by a default as infinity is, yet doubling it overflows. Only
// the upper limits can keep it out of the sums.
constexpr double kHuge = 1e308;

// Where a limit matters to one kind only, the case also gives that kind a huge weight, so that it
// is the one chosen. The quiet scale takes effect in quiet mode alone, so that case turns it on.
INSTANTIATE_TEST_SUITE_P(
    Cases, WiggleHugeTuning,
    ::testing::Values(
        HugeTuningCase{"GentleTilt", {{"boxWiggleGentleTiltMinDeg", kHuge}, {"boxWiggleGentleTiltMaxDeg", kHuge}}, false},
        HugeTuningCase{"BigTilt", {{"boxWiggleBigTiltMaxDeg", kHuge}, {"boxWiggleWeightBigShift", kHuge}}, false},
        HugeTuningCase{"QuietScale", {{"boxWiggleQuietModeIntervalScale", kHuge}}, true},
        HugeTuningCase{"QuietRests", {{"boxWiggleQuietMinSeconds", kHuge}, {"boxWiggleQuietMaxSeconds", kHuge}}, false},
        HugeTuningCase{"Moves",
                       {{"boxWiggleKickLiftMaxPt", kHuge}, {"boxWiggleScootMaxPt", kHuge},
                        {"boxWiggleScratchDurationMaxSeconds", kHuge}, {"boxWiggleWeightKickLift", kHuge}},
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
