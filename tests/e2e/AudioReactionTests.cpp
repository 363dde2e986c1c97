// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr) with a private sound
// server whose only output is a null sink. With the audio switch on in the user's
// defaults, a loud burst played into the sink startles the cat: its picture leaves the
// sitting pose for the startle act and comes back to it; music with a steady beat played
// for some seconds makes the sitting cat sway from side to side. Every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "support/privatepulse/PrivatePulse.hpp"
#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"

namespace nappaw::e2e::audioreaction {
namespace {

using nappaw::testing::PrivateDesktop;
using nappaw::testing::PrivatePulse;
using Clock = std::chrono::steady_clock;

// The burst: full scale, long enough for several of the meter's peaks and polls.
constexpr double kBurstSeconds = 0.6;
// The act follows the burst at once (peaks 25 a second, a poll every 0.1 s); other idle acts
// come at random many seconds apart, so a change this soon is the startle.
constexpr double kStartleSeconds = 5;
// Fur pixels looked at: the sitting cat's box and this much around it.
constexpr int kAroundPixels = 60;
// Two pictures this alike show the same pose; a breath takes the picture this far from
// where it began; the startle act is less like any sitting pose than this.
constexpr double kSameSitting = 0.95;
constexpr double kBreathAway = 0.9;
constexpr double kUnlikeSitting = 0.65;

// The music: a beat twice a second whose loudness stays within what the cat takes for
// music (neither silence nor a startling spike), played longer than the cat listens before
// it sways.
constexpr double kMusicQuiet = 0.15;
constexpr double kMusicLoud = 0.45;
constexpr double kMusicBeatsPerSecond = 2;
constexpr double kMusicSeconds = 16;
// The cat sways after about 3.5 s of music; the player's start-up comes on top.
constexpr double kSwayStartSeconds = 10;
// Screenshots of the sitting cat taken to learn where its head rests, and the time a sway
// (the head goes out and back over a few seconds) has to show.
constexpr int kRestShots = 20;
constexpr double kSwingSeconds = 8;
// The log line of a sway's start.
constexpr const char* kSwayLine = "audio: sway start";
// How far beyond its resting place the head must go each way (pixels).
constexpr double kSwingPixels = 0.5;

// The cat's fur pixels in a fixed part of the screen.
struct Fur {
    QRect area;
    std::vector<bool> bits;
};

Fur furIn(const QImage& shot, const QRect& area) {
    Fur fur{area, std::vector<bool>(static_cast<std::size_t>(area.width() * area.height()))};
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            fur.bits[static_cast<std::size_t>(y * area.width() + x)] =
                isCatOrange(shot.pixel(area.left() + x, area.top() + y));
    return fur;
}

// Intersection over union of two pictures of the same area.
double likeness(const Fur& a, const Fur& b) {
    int both = 0, either = 0;
    for (std::size_t i = 0; i < a.bits.size(); ++i) {
        both += a.bits[i] && b.bits[i];
        either += a.bits[i] || b.bits[i];
    }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

// Ends a player's sound now; true when it was still playing, or had played to its end and
// left with 0.
bool stopPlaying(pid_t player) {
    int status = 0;
    const pid_t reaped = ::waitpid(player, &status, WNOHANG);
    if (reaped == 0) {
        PrivatePulse::stopPlayer(player);
        return true;
    }
    return reaped == player && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How alike a picture is to the closest of some poses.
double bestLikeness(const Fur& picture, const std::vector<Fur>& poses) {
    double best = 0;
    for (const auto& pose : poses) best = std::max(best, likeness(picture, pose));
    return best;
}

// Where the upper part of the cat stands across: the mean column of the fur pixels in
// `band` (rows of the screen); none without fur there. The sway tilts the cat about its
// feet, so its head goes from side to side while its feet stay put.
std::optional<double> furColumn(const QImage& shot, const QRect& band) {
    const QRect area = band & shot.rect();
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isCatOrange(shot.pixel(x, y))) {
                sum += x;
                ++count;
            }
    if (count < 20) return std::nullopt;
    return sum / count;
}

class LumaroAudioReaction : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivatePulse::installed()) GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) GTEST_SKIP() << "xcompmgr is not installed";
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!desktop) GTEST_SKIP() << why;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        desktop->spawn({"xcompmgr"});
        ASSERT_TRUE(until([&] { return compositorRunning(); }, kActSeconds)) << "xcompmgr did not start";
        pulse = PrivatePulse::start(&why);
        ASSERT_TRUE(pulse) << why;
        // lumaro finds the private server here; nothing else of this process uses it.
        ::setenv("PULSE_SERVER", pulse->server().c_str(), 1);
        lumaro = std::make_unique<LumaroProcess>(desktop->display());
        std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json", std::ios::trunc)
            << R"({"mac.wand.tutorialCompleted.v1": true, "mac.direct.play.audioReact.enabled.v1": true})";
        ASSERT_TRUE(lumaro->start());
        ASSERT_TRUE(until([&] { return pet().has_value(); }, kStartSeconds)) << "no cat on screen\n" << lumaro->log();
    }

    void TearDown() override {
        PrivatePulse::stopPlayer(player);
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
        ::unsetenv("PULSE_SERVER");
    }

    // Polls pred with the desktop's events handled in between, until it holds or the time is up.
    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    bool compositorRunning() { return nappaw::e2e::compositorRunning(*desktop); }

    std::optional<QImage> shot() { return camera->shot(); }

    std::optional<ColourBlob> pet() {
        auto s = shot();
        return s ? findPet(*s) : std::nullopt;
    }

    // The fur in `area`, read alone: the waits below sample the cat's breath, and a small
    // read keeps each look cheap however busy the machine.
    std::optional<Fur> fur(const QRect& area) {
        auto s = camera->shot(area);
        if (!s) return std::nullopt;
        lastShot = *s;
        return furIn(*s, s->rect());
    }

    std::string saved(const QImage& image, const std::string& suffix) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                           suffix + ".png");
        image.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<LumaroProcess> lumaro;
    pid_t player = -1;
    QImage lastShot;
};

TEST_F(LumaroAudioReaction, ALoudBurstStartlesTheCatAndItSitsAgain) {
    // The sitting cat breathes: its pictures over one breath, from one of them away from it
    // and back again, are the sitting poses. Any picture will do as the start: the first may
    // be a frame of an idle clip that does not come back, and a busy machine looks only a
    // few times a second.
    const auto cat = pet();
    ASSERT_TRUE(cat);
    const QRect area = cat->bounds.adjusted(-kAroundPixels, -kAroundPixels, kAroundPixels, kAroundPixels);
    std::vector<Fur> sitting;
    std::vector<bool> leftPose;  // each pose: a picture away from it came since
    ASSERT_TRUE(until([&] {
        const auto now = fur(area);
        if (!now) return false;
        bool known = false;
        for (std::size_t i = 0; i < sitting.size(); ++i) {
            const double to = likeness(*now, sitting[i]);
            if (to > kSameSitting && leftPose[i]) return true;
            known |= to > kSameSitting;
            if (to < kBreathAway) leftPose[i] = true;
        }
        if (!known) {
            sitting.push_back(*now);
            leftPose.push_back(false);
        }
        return false;
    }, kActSeconds)) << "the cat never breathed a whole breath";
    const QImage sittingShot = lastShot;

    player = pulse->playTone(1.0, kBurstSeconds);
    ASSERT_GT(player, 0);

    // The act: soon after, the cat's picture is none of its sitting poses.
    double least = 1;
    const bool startled = until([&] {
        const auto now = fur(area);
        if (!now) return false;
        const double best = bestLikeness(*now, sitting);
        least = std::min(least, best);
        return best < kUnlikeSitting;
    }, kStartleSeconds);
    ASSERT_TRUE(startled) << "the cat did not startle within " << kStartleSeconds << " s (closest to sitting "
                          << least << "); " << saved(lastShot, "act") << "; " << saved(sittingShot, "sitting") << "\n"
                          << lumaro->log();
    EXPECT_EQ(PrivatePulse::waitForPlayer(player, kActSeconds), 0) << "the burst did not play";
    player = -1;

    // Afterwards it sits again as before.
    const bool sitsAgain = until([&] {
        const auto now = fur(area);
        if (!now) return false;
        return bestLikeness(*now, sitting) > kSameSitting;
    }, kActSeconds);
    EXPECT_TRUE(sitsAgain) << saved(lastShot, "after");

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

TEST_F(LumaroAudioReaction, MusicForSomeSecondsMakesTheCatSway) {
    const auto cat = pet();
    ASSERT_TRUE(cat);
    // The head: the top third of the sitting cat, across its whole width and some more.
    const QRect band(cat->bounds.left() - kAroundPixels, cat->bounds.top() - kAroundPixels / 4,
                     cat->bounds.width() + 2 * kAroundPixels, cat->bounds.height() / 3 + kAroundPixels / 4);
    // Where the head rests while no music plays.
    std::vector<double> rest;
    ASSERT_TRUE(until([&] {
        auto s = shot();
        if (!s) return false;
        lastShot = *s;
        if (auto column = furColumn(*s, band)) rest.push_back(*column);
        return rest.size() >= static_cast<std::size_t>(kRestShots);
    }, kActSeconds)) << "no head in " << saved(lastShot, "rest");
    const double restLeft = *std::min_element(rest.begin(), rest.end());
    const double restRight = *std::max_element(rest.begin(), rest.end());
    ASSERT_EQ(lumaro->log().find(kSwayLine), std::string::npos) << "swaying without music\n" << lumaro->log();

    player = pulse->playBeat(kMusicQuiet, kMusicLoud, kMusicBeatsPerSecond, kMusicSeconds, 50);
    ASSERT_GT(player, 0);
    ASSERT_TRUE(until([&] { return lumaro->log().find(kSwayLine) != std::string::npos; }, kSwayStartSeconds))
        << "the cat never began to sway\n" << lumaro->log();

    // The head swings out beyond where it rested, to the one side and to the other.
    double left = restLeft, right = restRight;
    std::vector<double> swaying;
    const bool swung = until([&] {
        auto s = shot();
        if (!s) return false;
        lastShot = *s;
        const auto column = furColumn(*s, band);
        if (!column) return false;
        swaying.push_back(*column);
        left = std::min(left, *column);
        right = std::max(right, *column);
        return left < restLeft - kSwingPixels && right > restRight + kSwingPixels;
    }, kSwingSeconds);
    std::string seen;
    for (double c : rest) seen += " " + std::to_string(c);
    seen += " |";
    for (double c : swaying) seen += " " + std::to_string(c);
    EXPECT_TRUE(swung) << "the head did not swing both ways: at rest " << restLeft << " .. " << restRight
                       << ", swaying " << left << " .. " << right << "; columns" << seen << "; "
                       << saved(lastShot, "sway");

    // The music ends once the swing has shown (it played until then: the player had not
    // left with a failure): the cat comes to rest upright again.
    EXPECT_TRUE(stopPlaying(player)) << "the music did not play";
    player = -1;
    EXPECT_TRUE(until([&] {
        auto s = shot();
        if (!s) return false;
        lastShot = *s;
        const auto column = furColumn(*s, band);
        return column && *column >= restLeft - kSwingPixels && *column <= restRight + kSwingPixels;
    }, kActSeconds)) << "the cat did not come to rest; " << saved(lastShot, "after");

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

}  // namespace
}  // namespace nappaw::e2e::audioreaction
