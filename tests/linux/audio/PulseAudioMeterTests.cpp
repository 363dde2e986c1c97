// The system-audio meter on the PulseAudio backend against a private server whose only
// output is a null sink: what is played into the sink is what the meter hears.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "support/privatepulse/PrivatePulse.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "linux/PulseSystemAudioCapture.hpp"

namespace nappaw {
namespace {

using testing::PrivatePulse;
using Clock = std::chrono::steady_clock;

double steadySeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The real backend, with every peak it hands over also shown to the test, which waits on
// them instead of sleeping.
class WatchedCapture final : public SystemAudioCapture {
public:
    explicit WatchedCapture(std::string server) : real_(std::move(server)) {
        real_.setAvailabilityObserver([this] {
            std::function<void()> outer;
            {
                std::lock_guard lock(mutex_);
                ++availabilityChanges_;
                outer = outer_;
            }
            arrived_.notify_all();
            if (outer) outer();
        });
    }

    bool available() override { return real_.available(); }
    std::expected<void, SystemAudioCaptureError> start(PeakSink sink) override {
        return real_.start([this, sink = std::move(sink)](double peak) {
            sink(peak);
            {
                std::lock_guard lock(mutex_);
                peaks_.push_back(peak);
                arrivals_.push_back(steadySeconds());
            }
            arrived_.notify_all();
        });
    }
    void stop() override { real_.stop(); }
    void setAvailabilityObserver(std::function<void()> changed) override {
        std::lock_guard lock(mutex_);
        outer_ = std::move(changed);
    }

    // Waits until the backend's answer is `wanted`, woken by its word that it may have changed.
    bool waitForAvailability(bool wanted, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds));
        for (;;) {
            std::uint64_t seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = availabilityChanges_;
            }
            // Asked outside our lock: the backend calls the observer under its own.
            if (real_.available() == wanted) return true;
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_until(lock, deadline, [&] { return availabilityChanges_ != seen; })) return false;
        }
    }

    // Waits until `done` holds for the peaks heard so far, or the time is up.
    bool waitForPeaks(const std::function<bool(const std::vector<double>&)>& done, double seconds) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(peaks_); });
    }
    // The peaks heard so far, each with the steady-clock second it arrived at.
    std::vector<std::pair<double, double>> heard() {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i < peaks_.size(); ++i) out.emplace_back(arrivals_[i], peaks_[i]);
        return out;
    }

private:
    PulseSystemAudioCapture real_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<double> peaks_;
    std::vector<double> arrivals_;
    std::uint64_t availabilityChanges_ = 0;
    std::function<void()> outer_;
};

class PulseAudioMeter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivatePulse::installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        std::string why;
        pulse = PrivatePulse::start(&why);
        ASSERT_TRUE(pulse) << why;
        capture = std::make_unique<WatchedCapture>(pulse->server());
        meter = std::make_unique<MacSystemAudioMeter>(*capture, steadySeconds);
        // The first ask sets the backend looking; it says when it found the server.
        ASSERT_TRUE(capture->waitForAvailability(true, 10)) << "the backend never found the server";
    }
    void TearDown() override {
        PrivatePulse::stopPlayer(player);
        meter.reset();
    }

    bool startMeter() {
        auto held = meter->lockLifecycle();
        return meter->start(held);
    }

    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<WatchedCapture> capture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    pid_t player = -1;
};

TEST_F(PulseAudioMeter, SilenceReadsAboutZero) {
    ASSERT_TRUE(meter->isSupported());
    ASSERT_TRUE(startMeter());
    EXPECT_TRUE(meter->isRunning());
    // A second of the idle sink's monitor: every peak is (about) nothing.
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return peaks.size() >= 25; }, 10));
    capture->waitForPeaks([](const auto& peaks) {
        for (double p : peaks) EXPECT_LT(p, 0.01);
        return true;
    }, 0);
    const auto sample = meter->sample();
    EXPECT_LT(sample.peak01, 0.01);
    EXPECT_GT(sample.lastSampleUptime, 0);
    EXPECT_LT(steadySeconds() - sample.lastSampleUptime, 1.0);
}

TEST_F(PulseAudioMeter, AFullScaleToneReadsNearOneAndStoppingEndsThePeaks) {
    ASSERT_TRUE(startMeter());
    player = pulse->playTone(1.0, 5.0);
    ASSERT_GT(player, 0);
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return !peaks.empty() && peaks.back() > 0.9; }, 10))
        << "the meter never heard the tone";
    const auto loud = meter->sample();
    EXPECT_GT(loud.peak01, 0.9);
    EXPECT_LE(loud.peak01, 1.0);

    // A quieter tone reads as quieter: the meter measures, it does not just switch.
    PrivatePulse::stopPlayer(player);
    player = pulse->playTone(0.25, 5.0);
    ASSERT_TRUE(capture->waitForPeaks(
        [](const auto& peaks) { return !peaks.empty() && peaks.back() > 0.2 && peaks.back() < 0.3; }, 10));

    {
        auto held = meter->lockLifecycle();
        meter->stop(held);
    }
    EXPECT_FALSE(meter->isRunning());
    // After stop no peak arrives any more, though the tone plays on.
    std::size_t heard = 0;
    capture->waitForPeaks([&](const auto& peaks) {
        heard = peaks.size();
        return true;
    }, 0);
    EXPECT_FALSE(capture->waitForPeaks([&](const auto& peaks) { return peaks.size() > heard; }, 0.5));
}

// What the world's poll relies on: it reads the meter every 0.1 s and takes a sample older
// than 0.25 s for silence. Once the tone reaches the sink the meter must show it within
// that time, its sample must stay that fresh while the tone plays, and once the tone ends
// the level must drop to 0 within that time too. (Measured on the peaks' arrival, so the
// player's own start-up does not count.)
TEST_F(PulseAudioMeter, AToneLiftsThePeakWithinAQuarterSecondAndSilenceBringsItToZero) {
    constexpr double kFresh = 0.25;
    ASSERT_TRUE(startMeter());
    // The stream runs: quiet peaks arrive.
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return peaks.size() >= 6; }, 10));

    const double toneStart = steadySeconds();
    player = pulse->playTone(0.8, 1.5, 20);
    ASSERT_GT(player, 0);
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return !peaks.empty() && peaks.back() > 0.5; }, 10))
        << "the meter never heard the tone";
    EXPECT_GT(meter->sample().peak01, 0.5);

    ASSERT_EQ(PrivatePulse::waitForPlayer(player, 10), 0);
    player = -1;
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return !peaks.empty() && peaks.back() < 1e-3; }, 10))
        << "the meter never fell silent";
    const auto quiet = meter->sample();
    EXPECT_LT(quiet.peak01, 1e-3);
    EXPECT_GE(quiet.peak01, 0);

    // Quiet, then loud, then quiet again; no gap between two deliveries as long as the
    // poll's freshness.
    const auto heard = capture->heard();
    std::optional<double> lastQuietBefore, firstLoud, lastLoud, firstQuietAfter;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const auto [at, peak] = heard[i];
        if (!firstLoud && peak < 1e-3) lastQuietBefore = at;
        if (at < toneStart) continue;
        if (i > 0 && heard[i - 1].first >= toneStart) {
            EXPECT_LT(at - heard[i - 1].first, kFresh) << "a peak came late, at " << at - toneStart << " s";
        }
        if (peak > 0.5) {
            if (!firstLoud) firstLoud = at;
            lastLoud = at;
        }
        if (lastLoud && !firstQuietAfter && peak < 1e-3) firstQuietAfter = at;
    }
    ASSERT_TRUE(lastQuietBefore && firstLoud && lastLoud && firstQuietAfter);
    EXPECT_LT(*firstLoud - *lastQuietBefore, kFresh) << "the tone showed late";
    EXPECT_LT(*firstQuietAfter - *lastLoud, kFresh) << "the silence showed late";
}

// Headphones plugged in: the desktop's output becomes another sink. What plays there is what
// the meter hears from then on, and back again when the first output is the default once more.
TEST_F(PulseAudioMeter, TheMeterFollowsTheDefaultOutputWhenItChanges) {
    constexpr const char* kHeadphones = "lumaro_headphones";
    ASSERT_TRUE(pulse->addSink(kHeadphones));
    ASSERT_TRUE(startMeter());
    ASSERT_TRUE(capture->waitForPeaks([](const auto& peaks) { return peaks.size() >= 3; }, 10));

    for (const std::string sink : {kHeadphones, PrivatePulse::kSinkName}) {
        ASSERT_TRUE(pulse->setDefaultSink(sink));
        PrivatePulse::stopPlayer(player);
        player = pulse->playTone(1.0, 10.0, 20, sink);
        ASSERT_GT(player, 0);
        EXPECT_TRUE(capture->waitForPeaks([](const auto& peaks) { return !peaks.empty() && peaks.back() > 0.9; }, 10))
            << "the meter did not hear the new default output " << sink;
        EXPECT_TRUE(capture->available());
    }
}

// The last output unplugged: nothing is left to listen to, and the capture says so rather
// than staying "healthy" on a stream that hears nothing.
TEST_F(PulseAudioMeter, WithTheLastOutputGoneTheCaptureIsUnavailable) {
    ASSERT_TRUE(startMeter());
    ASSERT_TRUE(pulse->removeSinks());
    EXPECT_TRUE(capture->waitForAvailability(false, 10)) << "still available without any output";
}

TEST_F(PulseAudioMeter, WithoutAServerNothingIsSupportedAndAStartFails) {
    ASSERT_TRUE(pulse->kill());
    ASSERT_TRUE(capture->waitForAvailability(false, 10)) << "the backend never noticed the server go";
    EXPECT_FALSE(meter->isSupported());
    EXPECT_FALSE(startMeter());
    EXPECT_FALSE(meter->isRunning());
    EXPECT_EQ(meter->sample(), MacSystemAudioMeter::Sample{});
}

TEST_F(PulseAudioMeter, AServerThatGoesWhileListeningIsNoLongerAvailable) {
    ASSERT_TRUE(startMeter());
    ASSERT_TRUE(capture->available());
    ASSERT_TRUE(pulse->kill());
    // The broken connection is noticed on the backend's thread, which says so.
    EXPECT_TRUE(capture->waitForAvailability(false, 10));
}

// How long a call of the main thread may take: far less than a frame's hitch a person sees,
// far more than a look at local state.
constexpr double kMainThreadCallSeconds = 0.05;

template <class F>
double secondsTaken(F&& f) {
    const auto begin = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// A server that takes the connection and never answers holds none of the calls up: the main
// thread asks from its per-frame step and must never wait for the server.
TEST(PulseSilentServer, NoCallWaitsForAServerThatNeverAnswers) {
    testing::SilentSoundServer silent;
    ASSERT_TRUE(silent.listening());
    PulseSystemAudioCapture capture(silent.server());

    bool available = true;
    EXPECT_LT(secondsTaken([&] { available = capture.available(); }), kMainThreadCallSeconds);
    EXPECT_FALSE(available);
    std::expected<void, SystemAudioCaptureError> started;
    EXPECT_LT(secondsTaken([&] { started = capture.start([](double) {}); }), kMainThreadCallSeconds);
    EXPECT_FALSE(started.has_value());
    EXPECT_LT(secondsTaken([&] { available = capture.available(); }), kMainThreadCallSeconds);
    EXPECT_FALSE(available);
    EXPECT_LT(secondsTaken([&] { capture.stop(); }), kMainThreadCallSeconds);
}

}  // namespace
}  // namespace nappaw
