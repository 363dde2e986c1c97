// The flow clip player on the real FFmpeg backend, in the manual run loop's virtual time:
// the ready latch waits for a frame really on display, a repeated request does nothing, a
// stale load never latches, a movie that never shows stays hidden and the checks stop at
// the deadline.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/MovieEncoder.hpp"
#include "windows/FlowLoopPlayer.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;
using testsupport::MovieFixture;
using testsupport::MovieFixtureCodec;
using testsupport::premultiplied;
using testsupport::solidFrameColor;

constexpr testsupport::StraightRgba kBColour{0, 255, 0, 255};
constexpr int kFrames = 6;
constexpr int kRate = 24;

class FlowLoopPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("lumaro-flowplayer-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        for (const char* name : {"a.mov", "b.mov"}) {
            MovieFixture movie;
            movie.width = 8;
            movie.height = 6;
            movie.frameCount = kFrames;
            movie.framesPerSecond = kRate;
            movie.codec = MovieFixtureCodec::pngPalette;  // as the generated clips are
            // b's frames are all one colour, so a test can tell its picture from a's.
            if (std::string(name) == "b.mov") movie.pixel = [](int, int, int) { return kBColour; };
            const auto written = testsupport::writeMovie(*folder_ / name, movie);
            ASSERT_TRUE(written) << written.error();
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    static fs::path movie(const char* name) { return *folder_ / name; }

    void SetUp() override {
        player.onReadyChange = [this](bool ready) { notices.push_back(ready); };
    }
    bool waitReady() { return test::runUntil(loop, [&] { return player.isReady(); }); }
    int shownFrame() const { return player.player()->displayedFrame()->movieFrame; }

    static fs::path* folder_;
    ManualRunLoop loop;
    FfmpegMovieService movies{loop};
    FlowLoopPlayer player{loop, movies};
    std::vector<bool> notices;
};
fs::path* FlowLoopPlayerTest::folder_ = nullptr;

TEST_F(FlowLoopPlayerTest, ShowsTheMovieOnceItsFirstFrameIsOnDisplay) {
    player.play(movie("a.mov"), true);
    // Hidden and silent inside the call; the load's "not ready" comes on the run loop.
    EXPECT_EQ(player.layer()->opacity(), 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(player.isReady());
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));
    EXPECT_EQ(player.layer()->opacity(), 1);
    EXPECT_EQ(player.currentPlayback(), movie("a.mov").string() + "#true#all");
    EXPECT_EQ(player.readyLatchedFor(), player.currentPlayback());
    ASSERT_FALSE(player.layer()->contents().empty());
    EXPECT_EQ(player.layer()->contents().pixel(0, 0), premultiplied(solidFrameColor(0)));
}

TEST_F(FlowLoopPlayerTest, AskingForWhatPlaysDoesNothing) {
    player.play(movie("a.mov"), true);
    ASSERT_TRUE(waitReady());
    const auto token = player.playbackToken();
    const auto item = player.player()->currentItem();
    player.play(movie("a.mov"), true);
    loop.runPending();
    EXPECT_EQ(player.playbackToken(), token);
    EXPECT_EQ(player.player()->currentItem(), item);
    EXPECT_TRUE(player.isReady());
    EXPECT_EQ(notices.size(), 2u);
    // The same movie played once is another load.
    player.play(movie("a.mov"), false);
    EXPECT_EQ(player.playbackToken(), token + 1);
    EXPECT_EQ(player.layer()->opacity(), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(notices, (std::vector<bool>{false, true, false, true}));
}

TEST_F(FlowLoopPlayerTest, TheHangLoopsEndlesslyAndTheClimbRestsOnItsLastFrame) {
    player.play(movie("a.mov"), true);
    ASSERT_TRUE(waitReady());
    // Eight frames on: the loop is back at frame 2 and still playing.
    for (int k = 1; k <= kFrames + 2; ++k) {
        loop.advance(1.0 / kRate);
        ASSERT_TRUE(test::runUntil(loop, [&] { return shownFrame() == k % kFrames; })) << k;
    }
    EXPECT_EQ(player.player()->timeControlStatus(), MoviePlayer::TimeControl::playing);

    player.play(movie("b.mov"), false);
    ASSERT_TRUE(waitReady());
    for (int k = 1; k < kFrames + 3; ++k) loop.advance(1.0 / kRate);
    ASSERT_TRUE(test::runUntil(loop, [&] {
        return player.player()->timeControlStatus() == MoviePlayer::TimeControl::paused && shownFrame() == kFrames - 1;
    }));
    EXPECT_EQ(player.layer()->opacity(), 1);
}

TEST_F(FlowLoopPlayerTest, AMovieThatNeverShowsStaysHiddenAndTheChecksStopAtTheDeadline) {
    player.play(*folder_ / "missing.mov", true);
    // The player's own posted work, and the opener's answer (not found) from its thread
    // whenever it comes (running the first alone could swallow a quick answer and leave
    // nothing to wait for); nothing shows either way and the checks go on.
    ASSERT_TRUE(loop.waitForPost(20));
    loop.runPending();
    loop.advance(FlowLoopPlayer::kLoadDeadlineSeconds - 0.1);
    EXPECT_GT(loop.pendingTimers(), 0u);  // still checking
    loop.advance(0.2);
    EXPECT_EQ(loop.pendingTimers(), 0u);  // given up
    EXPECT_FALSE(player.isReady());
    EXPECT_EQ(player.layer()->opacity(), 0);
    EXPECT_EQ(notices, (std::vector<bool>{false}));
}

TEST_F(FlowLoopPlayerTest, AReplacedLoadNeverLatches) {
    player.play(movie("a.mov"), true);
    player.play(movie("b.mov"), true);
    ASSERT_TRUE(waitReady());
    // What shows when it latches is b's picture, never a's.
    EXPECT_EQ(player.layer()->contents().pixel(0, 0), premultiplied(kBColour));
    // One opener answers in order, so a's answer came (and was dropped) before b's.
    loop.advance(FlowLoopPlayer::kLoadDeadlineSeconds);
    EXPECT_EQ(player.readyLatchedFor(), movie("b.mov").string() + "#true#all");
    EXPECT_EQ(notices, (std::vector<bool>{false, false, true}));
}

TEST_F(FlowLoopPlayerTest, AStopBeforeTheMovieOpensKeepsItStopped) {
    player.play(movie("a.mov"), true);
    player.stop();
    // One opener answers in order: once a later open is answered, a's was too.
    bool answered = false;
    movies.openAsset(movie("b.mov"), [&](MovieService::AssetResult) { answered = true; });
    ASSERT_TRUE(test::runUntil(loop, [&] { return answered; }));
    loop.advance(FlowLoopPlayer::kLoadDeadlineSeconds);
    EXPECT_FALSE(player.player()->currentItem());
    EXPECT_FALSE(player.isReady());
    EXPECT_EQ(player.layer()->opacity(), 0);
    EXPECT_EQ(notices, (std::vector<bool>{false}));
}

TEST_F(FlowLoopPlayerTest, StopHidesAtOnceAndDismantleSaysNotReadyAfterwards) {
    player.play(movie("a.mov"), true);
    ASSERT_TRUE(waitReady());
    const auto token = player.playbackToken();
    player.stop();
    EXPECT_EQ(player.layer()->opacity(), 0);
    EXPECT_EQ(player.playbackToken(), token + 1);
    EXPECT_FALSE(player.currentPlayback());
    EXPECT_FALSE(player.player()->currentItem());
    loop.runPending();
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));

    player.play(movie("a.mov"), true);
    ASSERT_TRUE(waitReady());
    notices.clear();
    player.dismantle();
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(player.onReadyChange);
    loop.runPending();
    EXPECT_EQ(notices, (std::vector<bool>{false}));
}

TEST_F(FlowLoopPlayerTest, NoNoticeReachesAPlayerThatIsGone) {
    std::vector<bool> seen;
    {
        FlowLoopPlayer shortLived{loop, movies};
        shortLived.onReadyChange = [&](bool ready) { seen.push_back(ready); };
        shortLived.play(movie("a.mov"), true);
    }
    // One opener answers in order: once a later open is answered, the gone player's was too.
    bool answered = false;
    movies.openAsset(movie("b.mov"), [&](MovieService::AssetResult) { answered = true; });
    ASSERT_TRUE(test::runUntil(loop, [&] { return answered; }));
    loop.advance(FlowLoopPlayer::kLoadDeadlineSeconds);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace nappaw
