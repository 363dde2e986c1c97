// The meter over a fake capture, and the audio switch in the standard defaults.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"

namespace nappaw {
namespace {

// A meter listens to a fake capture, and tests push peaks by hand and read back the latest sample
// with the time at which it arrived. Starting and stopping need the lifecycle lock, which the two
// helpers take for one call and release on return. The fixture's clock is a plain field that the
// meter reads through a callback, so a test sets the time before it delivers a peak. The last test
// covers the on/off switch, which keeps its value in a defaults store and not in the object.
class AudioMeter : public ::testing::Test {
protected:
    // A test's sink may capture its local variables by reference. It is removed before the
    // fixture's members are destroyed, so a line logged while the meter goes away cannot reach
    // them.
    void TearDown() override { setLogSink({}); }
    bool start() {
        auto held = meter.lockLifecycle();
        return meter.start(held);
    }
    void stop() {
        auto held = meter.lockLifecycle();
        meter.stop(held);
    }

    FakeSystemAudioCapture capture;
    double clock = 50;
    // Declared last because it refers to capture and reads clock: members are destroyed in reverse
    // order, so the meter goes first, while both still exist.
    MacSystemAudioMeter meter{capture, [this] { return clock; }};
};

TEST_F(AudioMeter, PeaksArriveWithTheirUptimeUntilStopped) {
    EXPECT_EQ(meter.sample(), MacSystemAudioMeter::Sample{});
    ASSERT_TRUE(start());
    EXPECT_TRUE(meter.isRunning());
    clock = 51.5;
    capture.deliver(0.4);
    EXPECT_EQ(meter.sample(), (MacSystemAudioMeter::Sample{0.4, 51.5}));
    // A second start keeps the running capture.
    EXPECT_TRUE(start());
    EXPECT_EQ(capture.starts, 1);
    stop();
    EXPECT_FALSE(meter.isRunning());
    EXPECT_FALSE(capture.isCapturing());
    // After the stop the fake has nobody to deliver to and answers false, and the last sample
    // stays readable instead of falling back to zero.
    EXPECT_FALSE(capture.deliver(0.9));
    EXPECT_EQ(meter.sample().peak01, 0.4);
    stop();  // stopping a stopped meter changes nothing
    EXPECT_EQ(capture.stops, 1);
}

struct PeakCase {
    double peak;
    double stored;
};

class AudioMeterPeaks : public AudioMeter, public ::testing::WithParamInterface<PeakCase> {};

// Finite peaks are clamped, so 1.7 becomes 1 and −0.3 becomes 0. NaN and infinity become 0, so a
// broken reading counts as silence and not as full loudness.
TEST_P(AudioMeterPeaks, AreKeptWithinZeroToOne) {
    ASSERT_TRUE(start());
    capture.deliver(GetParam().peak);
    EXPECT_EQ(meter.sample().peak01, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Peaks, AudioMeterPeaks,
                         ::testing::Values(PeakCase{0.25, 0.25}, PeakCase{1.0, 1.0}, PeakCase{1.7, 1.0},
                                           PeakCase{-0.3, 0.0}, PeakCase{std::numeric_limits<double>::quiet_NaN(), 0.0},
                                           PeakCase{std::numeric_limits<double>::infinity(), 0.0}));

TEST_F(AudioMeter, ARefusedStartIsLoggedAndLeavesItStopped) {
    std::vector<std::string> lines;
    setLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });
    capture.startError = SystemAudioCaptureError::refused;
    EXPECT_FALSE(start());
    EXPECT_FALSE(meter.isRunning());
    // Comparing the whole vector also demands that the refusal is logged exactly once.
    EXPECT_EQ(lines, std::vector<std::string>{"audio meter: cannot listen to the system audio (refused)"});
}

TEST_F(AudioMeter, SupportIsTheServersAnswer) {
    EXPECT_TRUE(meter.isSupported());
    // The answer changes on the same meter, so it is asked for again on each call and not
    // remembered; no start is needed.
    capture.isAvailable = false;
    EXPECT_FALSE(meter.isSupported());
}

TEST(AudioMeterLifetime, GoingAwayStopsTheCapture) {
    FakeSystemAudioCapture capture;
    {
        MacSystemAudioMeter meter{capture, [] { return 1.0; }};
        // The lock is declared after the meter, so it is released first and the meter is destroyed
        // while started but unlocked.
        auto held = meter.lockLifecycle();
        ASSERT_TRUE(meter.start(held));
    }
    EXPECT_FALSE(capture.isCapturing());
}

TEST(AudioSwitch, IsOffUntilTurnedOnAndStoredInTheStandardDefaults) {
    MemoryDefaults defaults;
    {
        MacDirectCapabilities capabilities(&defaults);
        EXPECT_FALSE(capabilities.audioReactEnabled().value());
        int changes = 0;
        auto seen = capabilities.audioReactEnabled().subscribe([&](const bool&) { ++changes; });
        capabilities.setAudioReactEnabled(true);
        // Subscribing and the one change together make a single call, so the current value is not
        // reported in addition to the change.
        EXPECT_EQ(changes, 1);
    }
    // The first object is gone by now, so the value read here, and by the new object below, comes
    // from the store.
    EXPECT_EQ(defaults.boolValue("mac.direct.play.audioReact.enabled.v1"), std::optional<bool>(true));
    MacDirectCapabilities again(&defaults);
    EXPECT_TRUE(again.audioReactEnabled().value());
    // A value of another kind reads as its Bool conversion.
    defaults.setString("mac.direct.play.audioReact.enabled.v1", "no");
    EXPECT_FALSE(MacDirectCapabilities(&defaults).audioReactEnabled().value());
    // Without a store the switch reads as off.
    EXPECT_FALSE(MacDirectCapabilities(nullptr).audioReactEnabled().value());
}

}  // namespace
}  // namespace nappaw
