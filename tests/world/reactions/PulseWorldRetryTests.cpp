// The world's audio poll on the real backend: the backend's word that it found the server
// starts the poll, and its word that the server went stops it; a start tried while there is
// no server fails and blocks new attempts for 60 s of uptime. A server that never answers
// holds none of the pet's frames up.
#include <algorithm>
#include <chrono>
#include <functional>

#include "support/privatepulse/PrivatePulse.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "linux/PulseSystemAudioCapture.hpp"
#include "world/WorldFixture.hpp"
#include "world/reactions/Reactions.hpp"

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

    // Runs what the backend's thread posts until pred holds or the (real) time is up.
    bool settle(const std::function<bool()>& pred, double seconds = 10) {
        using Clock = std::chrono::steady_clock;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        for (;;) {
            loop.runPending();
            if (pred()) return true;
            const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
            if (left <= 0 || !loop.waitForPost(left)) return pred();
        }
    }

    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<PulseSystemAudioCapture> capture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    MacDirectCapabilities capabilities{&defaults};
};

TEST_F(PulseWorld, TheBackendsWordStartsThePollAndAServerThatGoesStopsIt) {
    capabilities.setAudioReactEnabled(true);
    w().start();
    // The backend looks in the background and tells the world once it found the server.
    ASSERT_TRUE(settle([&] { return w().reactionsFamily().isAudioPollRunning(); })) << "the poll never started";
    EXPECT_TRUE(meter->isRunning());
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);

    // Off: everything stops; on again: it starts at once, the server being known.
    capabilities.setAudioReactEnabled(false);
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
    capabilities.setAudioReactEnabled(true);
    EXPECT_TRUE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_TRUE(meter->isRunning());

    // The server goes: the poll stops and nothing is started while it is gone.
    ASSERT_TRUE(pulse->kill());
    ASSERT_TRUE(settle([&] { return !w().reactionsFamily().isAudioPollRunning(); })) << "the poll outlived the server";
    EXPECT_FALSE(meter->isRunning());
    loop.advance(1);
    w().refreshExecutionPowerState();
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
}

TEST_F(PulseWorld, WithoutAServerTheSwitchNeverStartsThePollAndADirectStartBlocks) {
    ASSERT_TRUE(pulse->kill());
    capabilities.setAudioReactEnabled(true);
    w().start();
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);

    w().reactionsFamily().startAudioPoll();
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), loop.uptimeSeconds() + 60);
    EXPECT_EQ(meter->sample(), MacSystemAudioMeter::Sample{});
}

// The longest a frame's work may take in real time here: a hitch a person would see is
// several frames of 1/60 s; the backend's wait for an answer was a whole second.
constexpr double kFrameWorkSeconds = 0.2;

template <class F>
double secondsTaken(F&& f) {
    const auto begin = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

class SilentPulseWorld : public WorldTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(silent.listening());
        capture = std::make_unique<PulseSystemAudioCapture>(silent.server());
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

    // Frames of the motion loop as the run loop gives them; the slowest one's real time.
    double slowestOfFrames(int frames) {
        double slowest = 0;
        for (int i = 0; i < frames; ++i) {
            slowest = std::max(slowest, secondsTaken([&] {
                loop.advance(1.0 / 60);
                w().stepMotion(std::nullopt, 1.0 / 60);
            }));
        }
        return slowest;
    }

    nappaw::testing::SilentSoundServer silent;
    std::unique_ptr<PulseSystemAudioCapture> capture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    MacDirectCapabilities capabilities{&defaults};
};

TEST_F(SilentPulseWorld, ThePetsFramesKeepTheirPaceWhileTheServerSaysNothing) {
    EXPECT_LT(secondsTaken([&] { w().start(); }), kFrameWorkSeconds);
    EXPECT_LT(secondsTaken([&] { capabilities.setAudioReactEnabled(true); }), kFrameWorkSeconds);
    EXPECT_LT(slowestOfFrames(120), kFrameWorkSeconds);
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_FALSE(meter->isRunning());
}

}  // namespace
}  // namespace nappaw::test
