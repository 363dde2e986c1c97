/*
 * Drives whole stretch sessions on a loop whose time the tests advance, with fake headphones, a
 * decoder run by hand and recorders that append to vectors. A session is opened, started and fed
 * with taps or head samples; its timers then update the line, the follow mode and the picture, and
 * the last repetition hands the set to the recorders. Elapsed times come from the loop's uptime,
 * while its wall clock supplies the recorded time stamps. Two tables at the end check the
 * demonstration angle and the clip limits as plain functions of their inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StretchSessionSupport.hpp"
#include "base/Defaults.hpp"
#include "platform/fake/FakeAttitudeSource.hpp"
#include "platform/fake/FakeScreenReaderSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/MacStretchSession.hpp"

namespace nappaw {
namespace {

using Phase = MacStretchSession::Phase;
using Follow = MacStretchSession::Follow;
using Axis = HeadFollowClipSpec::Axis;
using test::ManualFrameDecoder;

// One call of the set recorder, with the wall-clock time in milliseconds. The vectors of these
// records let a test check both the values and that a set was recorded just once.
struct RecordedSet {
    int reps;
    std::int64_t at;
};
struct RecordedTogether {
    FishFactSource source;
    int reps;
    std::int64_t at;
    double durationSeconds;
};

class StretchSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { root_ = new std::filesystem::path(test::makeFrameBundle("session", test::allFollowClips())); }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*root_);
        delete root_;
    }

    StretchSessionTest() {
        // The session takes ownership of the head motion, so tests reach it later through
        // session->head().
        auto head = std::make_unique<MacHeadMotion>(loop, attitude, standard);
        MacStretchSession::Recorders recorders;
        // The recorders capture the fixture and write into its vectors, which therefore have to
        // outlive the session.
        recorders.recordStretchSet = [this](int reps, std::int64_t at) { sets.push_back({reps, at}); };
        recorders.recordStretchTogether = [this](FishFactSource source, int reps, std::int64_t at, double duration) {
            together.push_back({source, reps, at, duration});
        };
        session = std::make_unique<MacStretchSession>(loop, std::move(head), bundle, decoder, screenReader,
                                                      std::move(recorders));
    }

    // What the window does when it opens.
    void open() {
        // The order matters to the tests that call begin() alone: a session that was never set
        // open shows the ready phase but ignores start().
        session->setOpen(true);
        session->begin();
        session->head().start();
        session->startHeadPoll();
    }
    void openAndStart() {
        open();
        session->start();
    }
    // Keeps the headphones delivering a still pose every 1/50 s for the given time.
    void headStill(double seconds) {
        const double end = loop.uptimeSeconds() + seconds;
        // The small tolerance keeps rounding in the summed 0.02 steps from adding one more sample
        // at the end.
        while (loop.uptimeSeconds() < end - 1e-9) {
            // The identity quaternion, which stands for no rotation. Sending it again and again
            // keeps the sample fresh, so the head counts as present and still rather than lost.
            attitude.deliver({0, 0, 0, 1});
            loop.advance(0.02);
        }
    }
    // Moves time on before counting, so the gap is measured from the previous tap. The default of
    // 0.4 s is long enough for the tap to count; 0.3 s is not.
    void tap(double gapSeconds = 0.4) {
        loop.advance(gapSeconds);
        session->countRep();
    }

    static std::filesystem::path* root_;
    ManualRunLoop loop;
    FakeAttitudeSource attitude;
    MemoryDefaults standard;
    DirectoryResourceFolder bundle{*root_};
    ManualFrameDecoder decoder;
    FakeScreenReaderSetting screenReader;
    std::vector<RecordedSet> sets;
    std::vector<RecordedTogether> together;
    // Declared last and so destroyed first, while the loop, the decoder and the vectors its
    // recorders write to still exist.
    std::unique_ptr<MacStretchSession> session;
};
std::filesystem::path* StretchSessionTest::root_ = nullptr;

TEST_F(StretchSessionTest, BeginShowsTheReadyPictureAndOpeningLine) {
    open();
    EXPECT_EQ(*session->phase(), Phase::ready);
    EXPECT_EQ(*session->follow(), Follow::lead);
    EXPECT_EQ(session->line()->value_or(""), "垫子铺好了。我做一个，你做一个。");
    EXPECT_EQ(session->hintText().value_or(""), "没戴耳机就看着 ta 做");
    // The ready picture is the phone set's neutral yaw frame, decoded on the spot.
    EXPECT_EQ(session->currentPrefix(), "f77phone_yaw");
    // Frame 45 is the middle of the 91 frames 0 to 90, where the head looks straight ahead.
    EXPECT_EQ(session->currentIndex(), 45);
    // No decoder run has happened yet, so an exact frame here proves that the ready picture does
    // not wait for the queue.
    EXPECT_TRUE(session->currentIsExact());
    EXPECT_FALSE(session->frame()->empty());
    EXPECT_FALSE(session->currentMove().has_value());
}

TEST_F(StretchSessionTest, StartIsIgnoredWhileClosedOrOutsideReady) {
    // begin() without setOpen(true) reaches the ready phase, yet neither start() nor countRep()
    // may have an effect.
    session->begin();
    session->start();
    EXPECT_EQ(*session->phase(), Phase::ready);
    session->countRep();
    EXPECT_EQ(*session->reps(), 0);
    open();
    session->start();
    ASSERT_EQ(*session->phase(), Phase::active);
    loop.advance(1);
    session->start();  // not in ready: nothing restarts
    EXPECT_EQ(*session->reps(), 0);
    EXPECT_EQ(session->hintText().value_or(""), "做完一个点一下");
}

TEST_F(StretchSessionTest, FirstMoveSaysTheShortLineAndLaterMovesTheirOwn) {
    openAndStart();
    // The opening line is a shorter one than the routine's own text for the first move, which is
    // why the loop below starts comparing at index 1.
    EXPECT_EQ(session->line()->value_or(""), "先低头看爪子，手腕往下压一下。");
    EXPECT_EQ(session->currentPrefix(), "f77phone_pitch");
    const auto& routine = session->routine();
    // Stops one short of the goal, because the last tap completes the set and replaces the line.
    // After rep counted taps the move with id rep is shown, as ids start at 0.
    for (int rep = 1; rep < MacStretchSession::goalReps; ++rep) {
        tap();
        ASSERT_EQ(*session->reps(), rep);
        EXPECT_EQ(session->line()->value_or(""), routine[static_cast<std::size_t>(rep)].catLine) << rep;
        EXPECT_EQ(session->currentMove()->id, rep);
    }
}

TEST_F(StretchSessionTest, FastTapsAreDroppedAndTheEighthCompletesTheSetOnce) {
    openAndStart();
    loop.advance(25);
    // Nine taps: the second comes 0.3 s after the first and is dropped.
    const std::vector<double> gaps{0.4, 0.3, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
    for (double gap : gaps) tap(gap);
    EXPECT_EQ(*session->reps(), 8);
    EXPECT_EQ(*session->phase(), Phase::completed);
    EXPECT_EQ(session->line()->value_or(""), "8 个，做完了。肩膀松了没？");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].reps, 8);
    EXPECT_EQ(sets[0].at, loop.epochMillis());
    ASSERT_EQ(together.size(), 1u);
    EXPECT_EQ(together[0].source, FishFactSource::together);
    // The duration runs from start() to the completing tap, so the 25 s wait and the gap before
    // the dropped tap are included: 28.5 s in all.
    EXPECT_NEAR(together[0].durationSeconds, 25 + 0.4 + 0.3 + 7 * 0.4, 1e-6);
    EXPECT_FALSE(session->isTicking());
    EXPECT_FALSE(session->isPollingHead());
    EXPECT_EQ(session->currentPrefix(), "f77phone_yaw");
    // A tap after completion must neither raise the count nor record the set again.
    tap();
    EXPECT_EQ(*session->reps(), 8);
    EXPECT_EQ(sets.size(), 1u);
}

TEST_F(StretchSessionTest, TapWithinTheGuardLeavesTheLastCountedTimeAlone) {
    openAndStart();
    tap(0.4);
    tap(0.2);   // dropped
    // If the dropped tap had restarted the guard, only 0.2 s would have passed here and this tap
    // would be lost too. Someone tapping fast would then never get a repetition counted.
    tap(0.2);   // 0.4 s after the counted tap: counts
    EXPECT_EQ(*session->reps(), 2);
}

TEST_F(StretchSessionTest, DurationAndGuardsFollowUptimeWhenTheWallClockJumps) {
    openAndStart();
    loop.advance(30);
    // The wall clock is set back an hour mid-set: the set still lasted 30 s and more.
    loop.setEpochMillis(loop.epochMillis() - 3'600'000);
    for (int i = 0; i < 8; ++i) tap();
    ASSERT_EQ(together.size(), 1u);
    // 30 s plus eight gaps of 0.4 s gives 33.2 s. Taken from the wall clock, the result would be
    // almost an hour below zero, and the tap guard would see negative gaps.
    EXPECT_NEAR(together[0].durationSeconds, 30 + 8 * 0.4, 1e-6);
    // The time stamp does follow the wall clock, including the jump back.
    EXPECT_EQ(together[0].at, loop.epochMillis());
}

TEST_F(StretchSessionTest, GoalFlashLastsSixTenthsOfASecondAndBeginClearsIt) {
    openAndStart();
    for (int i = 0; i < 8; ++i) tap();
    EXPECT_TRUE(*session->goalFlash());
    // The two checks at 0.59 s and 0.61 s enclose the 0.6 s limit.
    loop.advance(0.59);
    EXPECT_TRUE(*session->goalFlash());
    loop.advance(0.02);
    EXPECT_FALSE(*session->goalFlash());

    session->begin();
    session->start();
    for (int i = 0; i < 8; ++i) tap();
    EXPECT_TRUE(*session->goalFlash());
    // Called while the second flash is still showing, so it is begin() and not the timer that
    // turns it off.
    session->begin();
    EXPECT_FALSE(*session->goalFlash());
    EXPECT_EQ(sets.size(), 2u);  // one per begin()
}

TEST_F(StretchSessionTest, LineClearsAfterFourSecondsUnlessReplacedOrAScreenReaderRuns) {
    open();
    loop.advance(3.99);
    EXPECT_TRUE(session->line()->has_value());
    loop.advance(0.02);
    EXPECT_FALSE(session->line()->has_value());

    session->start();  // says the first move's line
    loop.advance(3);
    tap(0.5);          // a newer line 3.5 s later
    // The first line is now 4.1 s old and its successor 0.6 s. A clearing task left over from the
    // first line would wipe the newer text at this point.
    loop.advance(0.6);  // the first line's 4 s are up; the newer one stays
    EXPECT_EQ(session->line()->value_or(""), session->routine()[1].catLine);

    // Switched on while the line's clearing is still due. The 10 s that follow pass that moment,
    // so the setting has to count when the time is up and not just when the line is said.
    screenReader.set(true);
    loop.advance(10);
    EXPECT_EQ(session->line()->value_or(""), session->routine()[1].catLine);
}

TEST_F(StretchSessionTest, CloseStopsEverythingAndTheNextOpeningStartsFresh) {
    openAndStart();
    tap();
    tap();
    session->close();
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(session->isTicking());
    EXPECT_FALSE(session->isPollingHead());
    EXPECT_FALSE(session->head().wanted());
    // Closing drops the decoded frames and the outstanding loads, so a closed window holds no
    // pictures in the frame cache.
    EXPECT_TRUE(session->frames().cache().empty());
    EXPECT_TRUE(session->frames().activePrefix().empty());
    EXPECT_EQ(session->frames().pendingCount(), 0u);
    EXPECT_EQ(*session->reps(), 2);  // kept until the next begin()
    const auto lineAtClose = *session->line();
    // Longer than the 4 s life of a line. The text stays because nothing is scheduled to clear it
    // any more.
    loop.advance(5);
    EXPECT_EQ(*session->line(), lineAtClose);  // the line task went with the window

    open();
    EXPECT_EQ(*session->phase(), Phase::ready);
    EXPECT_EQ(*session->reps(), 0);
    EXPECT_EQ(session->frames().activePrefix(), "f77phone_yaw");
}

TEST_F(StretchSessionTest, HeadphonesLiveFollowsTheSampleAgeAndStartPicksTheFollowMode) {
    open();
    attitude.deliver({0, 0, 0, 1});
    loop.advance(0.25);
    // Reads the state kept by the head poll, which runs from opening on, before any set has
    // started.
    EXPECT_TRUE(*session->headphonesLive());
    EXPECT_FALSE(session->hintText().has_value());
    loop.advance(0.35);  // the sample is 0.6 s old
    EXPECT_FALSE(*session->headphonesLive());
    session->start();
    // The last sample is too old when the set starts, so the session leads instead of following
    // the head.
    EXPECT_EQ(*session->follow(), Follow::lead);

    // The first tick that gets angles switches to buds, without a line.
    const auto lineBefore = *session->line();
    attitude.deliver({0, 0, 0, 1});
    // One tick is enough to go from lead to buds. The way back needs a longer loss, so short gaps
    // do not make the mode flicker.
    loop.advance(1.0 / 60);
    EXPECT_EQ(*session->follow(), Follow::buds);
    EXPECT_EQ(*session->line(), lineBefore);
    EXPECT_EQ(session->currentPrefix(), "f77buds_pitch");
}

TEST_F(StretchSessionTest, StartWithFreshHeadphonesFollowsTheHeadAndIsRecordedAsHeadFollow) {
    open();
    headStill(0.1);
    session->start();
    EXPECT_EQ(*session->follow(), Follow::buds);
    headStill(0.4);
    // One repetition counted in buds marks the whole set as head-followed, although the other
    // seven are counted in lead.
    session->countRep();  // counted in buds
    EXPECT_TRUE(session->headFollowUsed());
    loop.advance(2);  // headphones gone: lead
    ASSERT_EQ(*session->follow(), Follow::lead);
    for (int i = 0; i < 7; ++i) tap();
    ASSERT_EQ(together.size(), 1u);
    EXPECT_EQ(together[0].source, FishFactSource::airpods);
}

TEST_F(StretchSessionTest, HeadLostBrieflyStaysInBudsButLostForOnePointFiveSecondsHandsOverToLead) {
    open();
    headStill(0.1);
    session->start();
    headStill(0.5);
    ASSERT_EQ(*session->follow(), Follow::buds);
    // Angles stop 0.5 s after the last sample; missing for about 1.4 s, then back.
    loop.advance(0.5 + 1.4);
    EXPECT_EQ(*session->follow(), Follow::buds);
    // The loss is being timed but has not yet reached 1.5 s, so the mode holds.
    EXPECT_TRUE(session->headLostSince().has_value());
    headStill(0.05);
    EXPECT_EQ(*session->follow(), Follow::buds);
    // Returning angles clear the start of the loss. Without that, the second gap below would be
    // added to the first and hand over too early.
    EXPECT_FALSE(session->headLostSince().has_value());

    // 0.5 s until the angles stop and then just over the 1.5 s limit.
    loop.advance(0.5 + 1.52);
    EXPECT_EQ(*session->follow(), Follow::lead);
    EXPECT_FALSE(session->headLostSince().has_value());
    EXPECT_EQ(session->line()->value_or(""), "耳机摘了？那你看着我，跟我做。");
    EXPECT_EQ(session->currentPrefix(), "f77phone_pitch");
}

TEST_F(StretchSessionTest, BudsMoveOpensWithOneSwingEvenWithTheHeadStill) {
    open();
    headStill(0.1);
    session->start();  // first move: pitch, demo angle -20
    decoder.runAll();
    // Mid-swing (0.675 s) the mapper heads for the full -20 degrees though the head is still.
    headStill(0.66);
    const double midSwing = session->mapper().smoothedFrame;
    // Neutral is frame 45 and negative pitch angles lie below it, so a value under 30 can only
    // come from the demonstration, as the head itself reports 0 degrees.
    EXPECT_LT(midSwing, 30.0);
    // After 1.35 s it follows the (still) head back to neutral.
    headStill(1.5);
    EXPECT_NEAR(session->mapper().smoothedFrame, 45.0, 0.5);
    EXPECT_EQ(session->currentIndex(), 45);
}

TEST_F(StretchSessionTest, AScriptedHeadTurnInBudsMovesTheYawFramesBothWays) {
    open();
    headStill(0.1);
    session->start();
    decoder.runAll();
    ASSERT_EQ(*session->follow(), Follow::buds);
    // Counted moves lead on to the first turning move.
    for (int i = 0; i < 7 && session->currentPrefix().find("_yaw") == std::string::npos; ++i) {
        headStill(0.4);
        session->countRep();
        decoder.runAll();
    }
    ASSERT_NE(session->currentPrefix().find("_yaw"), std::string::npos);
    // The headphones report the head turned one way, then the other (past the move's
    // opening swing).
    auto turnFor = [&](double degrees, double seconds) {
        const double end = loop.uptimeSeconds() + seconds;
        while (loop.uptimeSeconds() < end - 1e-9) {
            // A rotation about the z axis is what the session reads as yaw.
            attitude.deliver(FakeAttitudeSource::aboutAxis(0, 0, 1, degrees));
            loop.advance(0.02);
            // Decoding after each step keeps the wanted frames available, so the picture can
            // follow the index.
            decoder.runAll();
        }
    };
    // Two seconds outlast the 1.35 s opening swing, so the index read afterwards comes from the
    // head and not from the demonstration.
    turnFor(30, 2.0);
    const int oneWay = session->currentIndex();
    const LayerImage oneWayFrame = *session->frame();
    turnFor(-30, 2.0);
    const int otherWay = session->currentIndex();
    EXPECT_EQ(*session->follow(), Follow::buds);
    EXPECT_GT(std::abs(oneWay - 45), 10);
    EXPECT_GT(std::abs(otherWay - 45), 10);
    // The product is negative only when the two indices lie on opposite sides of 45. Which side
    // belongs to which direction is left open.
    EXPECT_LT((oneWay - 45) * (otherWay - 45), 0) << "the frames lean with the head";
    EXPECT_FALSE(oneWayFrame.empty());
    EXPECT_FALSE(*session->frame() == oneWayFrame);
}

TEST_F(StretchSessionTest, ClipWithoutUsableImagesLeavesThePictureAndQueuesNoMoreLoads) {
    // Marks the whole pitch clip as undecodable before the session opens. The files exist, so the
    // loads are queued and fail in the decoder, not in the file search.
    for (int i = 0; i < FollowClipMeta::kAxisFrameCount; ++i)
        decoder.undecodable.insert(FollowClipMeta::frameResourceName("f77phone_pitch", i) + ".png");
    open();
    const LayerImage readyPicture = *session->frame();
    ASSERT_FALSE(readyPicture.empty());
    session->start();  // the first move's pitch clip: nothing of it decodes
    decoder.runAll();
    loop.advance(1);
    decoder.runAll();
    EXPECT_EQ(*session->frame(), readyPicture);
    // The current prefix names the clip of the picture on show, not the one asked for, so it stays
    // on yaw while the pitch clip fails.
    EXPECT_EQ(session->currentPrefix(), "f77phone_yaw");
    EXPECT_EQ(session->frames().failedIndices().size(), 91u);
    const int decodes = decoder.decodeCalls;
    // Another second of ticks keeps asking for the failed clip; remembered failures must keep that
    // from costing a decode each time.
    loop.advance(1);
    EXPECT_TRUE(decoder.jobs.empty());
    EXPECT_EQ(decoder.decodeCalls, decodes);
}

TEST_F(StretchSessionTest, TickAfterAStallStepsTheMapperByATenthOfASecondOnly) {
    open();
    const double moveStart = loop.uptimeSeconds();
    session->start();  // lead: the pitch move demonstrated at -20 degrees
    loop.advance(0.5);
    // The timer stops (the loop stalls); the set itself stays active.
    session->close();
    ASSERT_EQ(*session->phase(), Phase::active);
    // Copied before the gap, so that it carries the same smoothing state the session's own mapper
    // has when tick() runs.
    HeadFollowMapper expected = session->mapper();
    loop.advance(3.0);
    session->tick();
    const auto spec = MacStretchSession::followClipSpec(Axis::pitch, session->head().calibration(),
                                                        FollowClipMeta::ClipSet::phone);
    expected.setClip(spec);
    // The demonstration uses the real 3.5 s since the move began, which falls in its rest at 0
    // degrees, while the smoothing step is capped at 0.1 s. An uncapped 3 s step would make the
    // picture jump to its target.
    expected.update(0, MacStretchSession::demoAngle(loop.uptimeSeconds() - moveStart, -20), 0, 0.1);
    EXPECT_DOUBLE_EQ(session->mapper().smoothedFrame, expected.smoothedFrame);
}

struct DemoCase {
    double elapsed;
    double expected;
};
class DemoAngleTest : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoAngleTest, FollowsTheCycle) {
    EXPECT_NEAR(MacStretchSession::demoAngle(GetParam().elapsed, -26), GetParam().expected, 1e-9);
}
// With a peak of -26 the cycle lasts 3.6 s: out by 0.9 s with the half at 0.45 s, held until about
// 1.8 s, back to 0 at 2.6 s, then rest. Negative times give 0. The last two cases repeat points
// one and two cycles later: 4.05 s equals 0.45 s, and 8.2 s equals 1.0 s.
INSTANTIATE_TEST_SUITE_P(Cycle, DemoAngleTest,
                         ::testing::Values(DemoCase{-1, 0}, DemoCase{0, 0}, DemoCase{0.45, -13}, DemoCase{0.9, -26},
                                           DemoCase{1.5, -26}, DemoCase{1.79, -26}, DemoCase{2.2, -13},
                                           DemoCase{2.6, 0}, DemoCase{3.5, 0}, DemoCase{3.6, 0},
                                           DemoCase{3.6 + 0.45, -13}, DemoCase{7.2 + 1.0, -26}));

// Peaks are in degrees and positive for both pitch directions; the expected minimum carries the
// sign.
struct SpecCase {
    Axis axis;
    double yawPeak, pitchDown, pitchUp, rollPeak;
    double min, max;
};
class FollowClipSpecTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(FollowClipSpecTest, ScalesTheClipLimitsFromTheCalibration) {
    const auto& c = GetParam();
    AirPodsCalibrationProfile calibration;
    calibration.yawPeakDeg = c.yawPeak;
    calibration.pitchDownPeakDeg = c.pitchDown;
    calibration.pitchUpPeakDeg = c.pitchUp;
    calibration.rollPeakDeg = c.rollPeak;
    const auto spec = MacStretchSession::followClipSpec(c.axis, calibration, FollowClipMeta::ClipSet::buds);
    EXPECT_NEAR(spec.minAngleDeg, c.min, 1e-9);
    EXPECT_NEAR(spec.maxAngleDeg, c.max, 1e-9);
    EXPECT_EQ(spec.axis, c.axis);
    // rfind with start position 0 can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(spec.resourcePrefix.rfind("f77buds_", 0), 0u);
}
// Yaw and roll use 95 percent of the peak and pitch uses 90: 30 gives 28.5, 26 down gives 23.4, 24
// up gives 21.6. The result is then clamped, yaw to 18 to 40, roll to 15 to 35, pitch down to 14
// to 30 and pitch up to 14 to 32. A yaw peak of 5 would give 4.75 and becomes 18. The circle
// ignores the calibration and spans 0 to 360.
INSTANTIATE_TEST_SUITE_P(
    Limits, FollowClipSpecTest,
    ::testing::Values(SpecCase{Axis::yaw, 30, 26, 24, 25, -28.5, 28.5},  // the default profile
                      SpecCase{Axis::yaw, 5, 26, 24, 25, -18, 18}, SpecCase{Axis::yaw, 90, 26, 24, 25, -40, 40},
                      SpecCase{Axis::pitch, 30, 26, 24, 25, -23.4, 21.6},
                      SpecCase{Axis::pitch, 30, 5, 90, 25, -14, 32}, SpecCase{Axis::pitch, 30, 90, 5, 25, -30, 14},
                      SpecCase{Axis::roll, 30, 26, 24, 25, -23.75, 23.75},
                      SpecCase{Axis::roll, 30, 26, 24, 2, -15, 15}, SpecCase{Axis::roll, 30, 26, 24, 80, -35, 35},
                      SpecCase{Axis::circle, 30, 26, 24, 25, 0, 360}));

}  // namespace
}  // namespace nappaw
