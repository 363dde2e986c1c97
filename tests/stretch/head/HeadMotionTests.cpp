// The headphone head-motion reader over a scripted attitude source and virtual time.
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "platform/fake/FakeAttitudeSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/MacHeadMotion.hpp"

namespace nappaw {
namespace {

// With this calibration the rotation vector maps straight to (yaw, pitch, roll) =
// (z, x, y), so turns about one axis read as one clean angle.
nlohmann::json plainCalibration(bool mirrored, bool pitchFlipped) {
    AirPodsCalibrationProfile p;
    p.inverseAxisMatrix = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    p.mirroredFollow = mirrored;
    p.pitchFlippedFollow = pitchFlipped;
    return p.toJson();
}

AttitudeQuaternion yawTurn(double deg) { return FakeAttitudeSource::aboutAxis(0, 0, 1, deg); }

class HeadMotionTest : public testing::Test {
protected:
    void SetUp() override { defaults.set(AirPodsCalibrationProfile::kDefaultsKey, plainCalibration(true, false)); }

    // One reader per source: the old one gives the source back before the new one takes it.
    MacHeadMotion& make() {
        motion.reset();
        motion = std::make_unique<MacHeadMotion>(loop, source, defaults);
        return *motion;
    }

    ManualRunLoop loop;
    FakeAttitudeSource source;
    MemoryDefaults defaults;
    std::unique_ptr<MacHeadMotion> motion;
};

TEST_F(HeadMotionTest, FirstSampleIsNeutral) {
    auto& m = make();
    m.start();
    EXPECT_EQ(source.startCalls, 1);
    EXPECT_FALSE(m.currentAngles());
    source.deliver(yawTurn(15));
    ASSERT_TRUE(m.currentAngles());
    EXPECT_EQ(*m.currentAngles(), (MacHeadMotion::Angles{0, 0, 0}));
    loop.advance(0.02);
    source.deliver(yawTurn(35));
    const auto angles = m.currentAngles();
    ASSERT_TRUE(angles);
    EXPECT_NEAR(-angles->yawDeg, 20, 0.05);  // mirrored; a hair of drift after 0.02 s
    EXPECT_NEAR(angles->pitchDeg, 0, 1e-9);
}

TEST_F(HeadMotionTest, StopForgetsSampleAndReference) {
    auto& m = make();
    m.start();
    source.deliver(yawTurn(10));
    loop.advance(0.1);
    source.deliver(yawTurn(30));
    m.stop();
    EXPECT_FALSE(source.isActive());
    EXPECT_FALSE(m.currentAngles());
    EXPECT_FALSE(m.lastSampleAt());
    EXPECT_FALSE(m.reference());
    EXPECT_NE(m.rawYawDeg(), 0);  // kept
    source.deliver(yawTurn(30));
    ASSERT_TRUE(m.currentAngles());
    EXPECT_NEAR(m.currentAngles()->yawDeg, 0, 1e-9);  // the new sample is the new neutral
    EXPECT_EQ(loop.pendingTimers(), 0u);              // no keep-alive after stop
}

struct GapCase {
    double gapSeconds;
    bool keepsReference;
};

class HeadMotionGap : public HeadMotionTest, public testing::WithParamInterface<GapCase> {};

TEST_P(HeadMotionGap, LongSilenceResetsNeutral) {
    auto& m = make();
    source.deliver(yawTurn(0));
    loop.advance(GetParam().gapSeconds);
    source.deliver(yawTurn(20));
    const auto angles = m.currentAngles();
    ASSERT_TRUE(angles);
    if (GetParam().keepsReference) EXPECT_GT(std::fabs(angles->yawDeg), 19);
    else EXPECT_EQ(angles->yawDeg, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadMotionGap, testing::Values(GapCase{7.9, true}, GapCase{8.0, false}));

// Samples at 50 Hz for `seconds` holding one attitude.
void hold(ManualRunLoop& loop, FakeAttitudeSource& source, const AttitudeQuaternion& q, double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 50)); ++i) {
        loop.advance(0.02);
        source.deliver(q);
    }
}

TEST_F(HeadMotionTest, SmallOffsetDriftsAwayLargeTurnStays) {
    auto& m = make();
    source.deliver(yawTurn(0));
    hold(loop, source, yawTurn(5), 20);
    // After one time constant about e^−1 of the offset remains.
    EXPECT_NEAR(m.rawYawDeg(), 5 * std::exp(-1.0), 0.05);
    hold(loop, source, yawTurn(5), 40);
    EXPECT_LT(m.rawYawDeg(), 0.3);

    auto& fresh = make();
    source.deliver(yawTurn(0));
    hold(loop, source, yawTurn(10), 20);
    EXPECT_NEAR(fresh.rawYawDeg(), 10, 1e-6);
    EXPECT_EQ(fresh.yawDrift(), 0);
}

TEST_F(HeadMotionTest, FilterStepFirstAndCapped) {
    auto& m = make();
    source.deliver(yawTurn(0));
    source.deliver(yawTurn(4));  // no time passed: no drift step
    EXPECT_NEAR(m.yawDrift(), 0, 1e-12);
    loop.advance(3);
    source.deliver(yawTurn(4));
    // A 3 s gap counts as 0.25 s.
    EXPECT_NEAR(m.yawDrift(), 4 * (1 - std::exp(-0.25 / 20)), 1e-9);

    auto& other = make();
    loop.advance(1);
    source.deliver(yawTurn(4));  // becomes neutral; raw 0
    loop.advance(0.01);
    source.deliver(yawTurn(8));
    EXPECT_NEAR(other.yawDrift(), 4 * (1 - std::exp(-0.01 / 20)), 1e-9);
}

TEST_F(HeadMotionTest, RecenterFromFreshOrNextSample) {
    auto& m = make();
    source.deliver(yawTurn(0));
    loop.advance(0.1);
    source.deliver(yawTurn(20));
    m.recenter();
    EXPECT_EQ(m.reference(), m.latest());
    EXPECT_EQ(m.yawDrift(), 0);
    source.deliver(yawTurn(20));  // angles follow from the next sample
    EXPECT_NEAR(m.currentAngles()->yawDeg, 0, 1e-9);

    loop.advance(0.6);
    m.recenter();
    EXPECT_FALSE(m.reference());
    EXPECT_EQ(m.yawDrift(), 0);
    source.deliver(yawTurn(40));
    EXPECT_EQ(m.reference(), m.latest());
    EXPECT_NEAR(m.currentAngles()->yawDeg, 0, 1e-9);
}

struct SignCase {
    bool mirrored;
    bool pitchFlipped;
    MacHeadMotion::Angles want;
};

class HeadMotionSigns : public HeadMotionTest, public testing::WithParamInterface<SignCase> {};

TEST_P(HeadMotionSigns, CalibrationFlipsSigns) {
    defaults.set(AirPodsCalibrationProfile::kDefaultsKey, plainCalibration(GetParam().mirrored, GetParam().pitchFlipped));
    auto& m = make();
    source.deliver({0, 0, 0, 1});
    // One rotation whose rotation vector is (pitch 6, roll 10, yaw 20) in the headphone frame.
    source.deliver(FakeAttitudeSource::aboutAxis(6, 10, 20, std::sqrt(6.0 * 6 + 10 * 10 + 20 * 20)));
    const auto angles = m.currentAngles();
    ASSERT_TRUE(angles);
    EXPECT_NEAR(angles->yawDeg, GetParam().want.yawDeg, 1e-9);
    EXPECT_NEAR(angles->pitchDeg, GetParam().want.pitchDeg, 1e-9);
    EXPECT_NEAR(angles->rollDeg, GetParam().want.rollDeg, 1e-9);
    EXPECT_EQ(angles->yawDeg, GetParam().mirrored ? -m.rawYawDeg() : m.rawYawDeg());
    EXPECT_EQ(angles->rollDeg, GetParam().mirrored ? m.rawRollDeg() : -m.rawRollDeg());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadMotionSigns,
                         testing::Values(SignCase{true, false, {-20, 6, 10}}, SignCase{false, false, {20, 6, -10}},
                                         SignCase{true, true, {-20, -6, 10}}));

TEST_F(HeadMotionTest, DisconnectMakesDataStaleAtOnce) {
    auto& m = make();
    m.start();
    source.deliver(yawTurn(0));
    ASSERT_TRUE(m.currentAngles());
    source.disconnect();
    loop.runPending();
    EXPECT_FALSE(m.currentAngles());
    EXPECT_FALSE(m.lastSampleAt());
}

TEST_F(HeadMotionTest, AnglesOnlyWhileFresh) {
    auto& m = make();
    source.deliver(yawTurn(0));
    loop.advance(0.49);
    EXPECT_TRUE(m.isLive());
    EXPECT_TRUE(m.currentAngles());
    loop.advance(0.01);
    EXPECT_FALSE(m.isLive());
    EXPECT_FALSE(m.currentAngles());
}

TEST_F(HeadMotionTest, ConnectRestartsWantedUpdates) {
    auto& m = make();
    source.connect();
    loop.runPending();
    EXPECT_EQ(source.startCalls, 0);  // not wanted
    m.start();
    source.connect();
    loop.runPending();
    EXPECT_EQ(source.stopCalls, 1);
    EXPECT_EQ(source.startCalls, 2);
    EXPECT_TRUE(source.isActive());
}

TEST_F(HeadMotionTest, KeepAliveRestartsStalledUpdatesAtMostEveryFiveSeconds) {
    source.deliversSamples = false;
    auto& m = make();
    m.start();
    EXPECT_EQ(source.startCalls, 1);
    loop.advance(4.0);  // active but silent: no restart before 5 s
    EXPECT_EQ(source.startCalls, 1);
    loop.advance(1.0);
    EXPECT_EQ(source.startCalls, 2);
    EXPECT_EQ(source.stopCalls, 1);
    source.dropUpdates();  // stopped by the system: started again at the next tick
    loop.advance(1.0);
    EXPECT_EQ(source.startCalls, 3);
    EXPECT_EQ(source.stopCalls, 1);
}

// Freshness and gaps are measured on the uptime clock: setting the wall clock back or
// forward neither keeps a silent stream live nor drops a live one.
TEST_F(HeadMotionTest, WallClockChangesDoNotAffectFreshness) {
    auto& m = make();
    source.deliver(yawTurn(0));
    loop.setEpochMillis(loop.epochMillis() - 3'600'000);
    loop.advance(0.1);
    source.deliver(yawTurn(20));
    EXPECT_TRUE(m.isLive());
    EXPECT_GT(std::fabs(m.currentAngles()->yawDeg), 19);  // no reset of the neutral pose
    loop.setEpochMillis(loop.epochMillis() + 7'200'000);
    EXPECT_TRUE(m.currentAngles());
    loop.setEpochMillis(loop.epochMillis() - 7'200'000);
    loop.advance(0.6);
    EXPECT_FALSE(m.currentAngles());
}

TEST_F(HeadMotionTest, KeepAliveIdleWhileSamplesFlow) {
    auto& m = make();
    m.start();
    source.play(loop, FakeAttitudeSource::stream(0.02, 6, [](double t) { return yawTurn(3 * t); }));
    loop.advance(6);
    EXPECT_EQ(source.startCalls, 1);
    EXPECT_TRUE(m.isLive());
    EXPECT_GT(-m.currentAngles()->yawDeg, 10);  // the stream turned the head 18 degrees
    loop.advance(1);  // the script ended: stale, and the keep-alive starts over
    EXPECT_FALSE(m.isLive());
}

struct RefusalCase {
    const char* name;
    bool available;
    AttitudeAuthorization auth;
    bool starts;
};

class HeadMotionRefusal : public HeadMotionTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(HeadMotionRefusal, StartsOnlyWhereAllowed) {
    source.isAvailable = GetParam().available;
    source.auth = GetParam().auth;
    auto& m = make();
    m.start();
    loop.advance(3);
    EXPECT_EQ(source.startCalls > 0, GetParam().starts);
    EXPECT_FALSE(m.currentAngles());
    // A later grant takes effect with the next keep-alive tick.
    source.isAvailable = true;
    source.auth = AttitudeAuthorization::authorized;
    loop.advance(1);
    EXPECT_TRUE(source.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadMotionRefusal,
    testing::Values(RefusalCase{"unavailable", false, AttitudeAuthorization::authorized, false},
                    RefusalCase{"denied", true, AttitudeAuthorization::deniedOrRestricted, false},
                    RefusalCase{"notAskedYet", true, AttitudeAuthorization::notDetermined, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadMotionTest, DegenerateAndNonFiniteSamplesReadAsIdentity) {
    auto& m = make();
    source.deliver({0, 0, 0, 0});
    EXPECT_EQ(m.latest(), HeadQuaternion::identity());
    source.deliver({std::nan(""), 0, 0, 1});
    EXPECT_EQ(m.latest(), HeadQuaternion::identity());
    EXPECT_EQ(m.currentAngles(), (MacHeadMotion::Angles{-0.0, 0, 0}));
}

TEST_F(HeadMotionTest, DestroyedReaderIgnoresQueuedConnectionChanges) {
    make().start();
    source.connect();
    motion.reset();
    loop.runPending();  // the queued task finds the reader gone
    source.deliver(yawTurn(3));  // and its handlers were taken back
    EXPECT_EQ(source.startCalls, 1);
}

TEST_F(HeadMotionTest, CalibrationLoadedOnceAtConstruction) {
    auto& m = make();
    EXPECT_FALSE(m.calibration().pitchFlippedFollow);
    defaults.set(AirPodsCalibrationProfile::kDefaultsKey, plainCalibration(true, true));
    EXPECT_FALSE(m.calibration().pitchFlippedFollow);
    EXPECT_TRUE(make().calibration().pitchFlippedFollow);
}

}  // namespace
}  // namespace nappaw
