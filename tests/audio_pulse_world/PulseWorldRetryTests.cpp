// The world's audio poll on the real backend: a server that is there starts the poll; one
// that went away between the look and the start gives a failed start and no new attempt
// for 60 s of uptime.
#include "audio_pulse/PrivatePulse.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "linux/PulseSystemAudioCapture.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw::test {
namespace {

using nappaw::testing::PrivatePulse;

class PulseWorld : public WorldTest {
protected:
    void SetUp() override {
        if (!PrivatePulse::installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        std::string why;
        pulse = PrivatePulse::start(&why);
        ASSERT_TRUE(pulse) << why;
        capture = std::make_unique<PulseSystemAudioCapture>(pulse->server());
        // The backend's thread stamps peaks; the virtual clock is the test's alone.
        meter = std::make_unique<MacSystemAudioMeter>(*capture, [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        });
        build();
        w().attachAudioReactions(*meter, capabilities);
    }
    void TearDown() override {
        WorldTest::TearDown();
        meter.reset();
    }

    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<PulseSystemAudioCapture> capture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    MacDirectCapabilities capabilities{&defaults};
};

TEST_F(PulseWorld, AServerGoneBeforeTheStartBlocksNewAttemptsForAMinute) {
    capabilities.setAudioReactEnabled(true);
    w().start();
    ASSERT_TRUE(w().isAudioPollRunning());
    ASSERT_TRUE(meter->isRunning());

    // Off: everything stops. The server is looked at once more, then it goes away.
    capabilities.setAudioReactEnabled(false);
    EXPECT_FALSE(w().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
    ASSERT_TRUE(meter->isSupported());
    ASSERT_TRUE(pulse->kill());

    capabilities.setAudioReactEnabled(true);  // the last look said yes: the start is tried
    EXPECT_FALSE(w().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
    const double blockedAt = loop.uptimeSeconds();
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), blockedAt + 60);

    loop.advance(59);
    w().refreshExecutionPowerState();
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), blockedAt + 60) << "a new attempt inside the minute";
    loop.advance(1.5);
    w().refreshExecutionPowerState();
    EXPECT_FALSE(w().isAudioPollRunning());
    EXPECT_GT(w().audioTapRetryBlockedUntil(), blockedAt + 60) << "no new attempt after the minute";
}

TEST_F(PulseWorld, WithoutAServerTheSwitchNeverStartsThePollAndADirectStartBlocks) {
    ASSERT_TRUE(pulse->kill());
    capabilities.setAudioReactEnabled(true);
    w().start();
    EXPECT_FALSE(w().isAudioPollRunning());
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);

    w().startAudioPoll();
    EXPECT_FALSE(w().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), loop.uptimeSeconds() + 60);
    EXPECT_EQ(meter->sample(), MacSystemAudioMeter::Sample{});
}

}  // namespace
}  // namespace nappaw::test
