// Our player clock over made-up frames, in virtual time: forward, backward, paused, end
// times and end notices, exact seeks, the periodic observer, looping items, streaming and
// failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/MovieFramePlayer.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

class MoviePlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<MovieItem> item(std::shared_ptr<FakeMovieAsset> asset, MovieItemOptions options = {}) {
        auto made = MovieItem::make(std::move(asset), options);
        EXPECT_TRUE(made) << describe(made.error());
        return made.value_or(nullptr);
    }
    // Puts the item in and waits for `frame` to be on display.
    void load(const std::shared_ptr<MovieItem>& it, int frame, int fps = 30) {
        player_->replaceCurrentItem(it);
        std::optional<bool> done;
        player_->seek(MovieTime::make(frame, fps), [&](bool finished) { done = finished; });
        loop_.runPending();
        ASSERT_EQ(done, std::optional<bool>(true));
    }
    int shown() const { return FakeMovieAsset::frameIndexOf(player_->displayedFrame()->image); }
    // Every frame put on display from now on.
    Subscription recordShown(std::vector<int>& into) {
        return player_->displayedFrame().subscribe([&into](const MovieDisplayFrame& f) {
            if (f.movieFrame >= 0) into.push_back(f.movieFrame);
        });
    }

    ManualRunLoop loop_;
    FakeMovieService movies_{loop_};
    std::shared_ptr<FakeMovieAsset> clip_ = movies_.addMovie("/clips/sit.mov", 80, 30);
    std::shared_ptr<MoviePlayer> player_ = movies_.makePlayer();
};

struct ClockCase {
    const char* name;
    int seekFrame;
    float rate;
    std::optional<int> forwardEnd;
    std::optional<int> reverseEnd;
    double seconds;
    int shownFrame;
    double timeFrames;
    bool ended;
};

class MoviePlayerClockTest : public MoviePlayerTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(MoviePlayerClockTest, ClockAndPictureAfterPlaying) {
    const ClockCase& c = GetParam();
    auto it = item(clip_);
    if (c.forwardEnd) it->setForwardPlaybackEndTime(MovieTime::make(*c.forwardEnd, 30));
    if (c.reverseEnd) it->setReversePlaybackEndTime(MovieTime::make(*c.reverseEnd, 30));
    int ends = 0;
    auto endSubscription = it->observePlayedToEnd([&] { ++ends; });
    load(it, c.seekFrame);

    player_->playImmediately(c.rate);
    loop_.advance(c.seconds);

    EXPECT_EQ(shown(), c.shownFrame);
    EXPECT_NEAR(player_->currentTime().seconds() * 30, c.timeFrames, 1e-6);
    EXPECT_EQ(ends, c.ended ? 1 : 0);
    EXPECT_EQ(player_->rate(), c.ended ? 0.0f : c.rate);
    const bool runs = !c.ended && c.rate != 0;
    EXPECT_EQ(player_->timeControlStatus(), runs ? MoviePlayer::TimeControl::playing : MoviePlayer::TimeControl::paused);
    // A player that does not move keeps no timer: the run loop may go idle.
    if (!runs) {
        EXPECT_EQ(loop_.pendingTimers(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoviePlayerClockTest,
    ::testing::Values(
        ClockCase{"forward", 10, 1, {}, {}, 0.51, 25, 25.3, false},
        ClockCase{"forwardFast", 10, 2, {}, {}, 0.51, 40, 40.6, false},
        ClockCase{"forwardEndTime", 10, 1, 40, {}, 2.0, 39, 40, true},
        ClockCase{"clipEnd", 70, 1, {}, {}, 1.0, 79, 80, true},
        ClockCase{"backward", 50, -1, {}, {}, 0.51, 34, 34.7, false},
        ClockCase{"backwardFast", 60, -2.5f, {}, {}, 0.21, 44, 44.25, false},
        ClockCase{"reverseEndTime", 50, -1, {}, 10, 2.0, 10, 10, true},
        ClockCase{"backwardToStart", 5, -1, {}, {}, 1.0, 0, 0, true},
        ClockCase{"paused", 20, 0, {}, {}, 1.0, 20, 20, false},
        ClockCase{"startedAtItsEnd", 40, 1, 40, {}, 0.1, 39, 40, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerTest, ShowsEveryFrameInOrderBothWays) {
    load(item(clip_), 10);
    std::vector<int> frames;
    auto recording = recordShown(frames);
    player_->setRate(1);
    loop_.advance(1.0);
    std::vector<int> forward;
    for (int f = 11; f <= 40; ++f) forward.push_back(f);
    EXPECT_EQ(frames, forward);

    frames.clear();
    player_->setRate(-1);
    loop_.advance(0.5);
    std::vector<int> backward;
    for (int f = 39; f >= 24; --f) backward.push_back(f);  // at 25.0 going down, 24 is next
    EXPECT_EQ(frames, backward);
}

TEST_F(MoviePlayerTest, SeekIsExactAndCompletesWhenTheFrameIsShown) {
    auto it = item(clip_);
    load(it, 0);
    clip_->setHoldsFrames(true);
    player_->setRate(1);  // the clock must wait for the sought frame, not run off

    std::vector<bool> first, second;
    player_->seek(MovieTime::make(30, 30), [&](bool f) { first.push_back(f); });
    player_->seek(MovieTime::make(40, 30), [&](bool f) { second.push_back(f); });
    loop_.advance(0.5);
    EXPECT_EQ(first, std::vector<bool>{false});  // superseded
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(player_->currentTime(), MovieTime::make(40, 30));
    EXPECT_EQ(player_->timeControlStatus(), MoviePlayer::TimeControl::waiting);
    EXPECT_NE(shown(), 40);

    clip_->releaseHeldFrames();
    loop_.runPending();
    EXPECT_EQ(second, std::vector<bool>{true});
    EXPECT_EQ(shown(), 40);
    EXPECT_EQ(player_->currentTime(), MovieTime::make(40, 30));
    EXPECT_EQ(player_->timeControlStatus(), MoviePlayer::TimeControl::playing);

    // A seek that a new item overtakes, or one with nothing to seek in, reports false.
    std::vector<bool> dropped;
    player_->seek(MovieTime::make(5, 30), [&](bool f) { dropped.push_back(f); });
    player_->replaceCurrentItem(item(clip_));
    player_->replaceCurrentItem(nullptr);
    player_->seek(MovieTime::make(5, 30), [&](bool f) { dropped.push_back(f); });
    loop_.runPending();
    EXPECT_EQ(dropped, (std::vector<bool>{false, false}));
}

TEST_F(MoviePlayerTest, LayerIsReadyOnlyOnceAFrameOfTheCurrentItemIsShown) {
    auto layer = MoviePlayerLayer::make(player_);
    clip_->setHoldsFrames(true);
    player_->replaceCurrentItem(item(clip_));
    loop_.runPending();
    EXPECT_FALSE(*layer->readyForDisplay());
    EXPECT_TRUE(layer->contents().empty());
    EXPECT_EQ(player_->currentItem()->status(), MovieItem::Status::unknown);

    clip_->releaseHeldFrames();
    loop_.runPending();
    EXPECT_TRUE(*layer->readyForDisplay());
    EXPECT_EQ(FakeMovieAsset::frameIndexOf(layer->contents()), 0);
    EXPECT_EQ(player_->currentItem()->status(), MovieItem::Status::readyToPlay);

    player_->replaceCurrentItem(item(clip_));
    EXPECT_FALSE(*layer->readyForDisplay());
}

TEST_F(MoviePlayerTest, PeriodicObserverReportsTimeOnlyWhilePlaying) {
    load(item(clip_), 0);
    std::vector<double> times;
    auto observer = player_->addPeriodicTimeObserver(0.1, [&](MovieTime t) { times.push_back(t.seconds()); });
    loop_.advance(1.0);
    EXPECT_TRUE(times.empty());  // paused

    player_->setRate(1);
    loop_.advance(1.0);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_NEAR(times.front(), 0.1, 1e-6);
    EXPECT_NEAR(times.back(), 1.0, 1e-6);

    times.clear();
    observer.reset();
    loop_.advance(0.5);
    EXPECT_TRUE(times.empty());
}

// The reports keep their rate, each waiting at most a frame for another timer's wake-up:
// beside a clock of 60 frames a second out of step with them (a walking cat's), they and the
// clip's frames cost the loop no wake-up of their own.
TEST(MoviePlayerSharing, PeriodicReportsComeInTheWakeUpsOfAFrameClock) {
    ManualRunLoop loop;
    loop.setSharesWakeUps(true);
    FakeMovieService movies{loop};
    auto clip = movies.addMovie("/clips/walk.mov", 300, 30);
    auto player = movies.makePlayer();
    auto made = MovieItem::make(clip, {});
    ASSERT_TRUE(made);
    player->replaceCurrentItem(*made);
    std::optional<bool> sought;
    player->seek(MovieTime::zero(), [&](bool finished) { sought = finished; });
    loop.runPending();
    ASSERT_EQ(sought, std::optional<bool>(true));
    std::vector<double> reportedAt;
    auto observer = player->addPeriodicTimeObserver(0.1, [&](MovieTime) { reportedAt.push_back(loop.uptimeSeconds()); });
    const double start = loop.uptimeSeconds();
    player->playImmediately(1);
    loop.advance(0.007);
    int frames = 0;
    TimerHandle clock = loop.scheduleRepeating(1.0 / 60, [&] { ++frames; });
    loop.advance(0.493);
    const std::size_t wakeUps = loop.wakeUps();
    reportedAt.clear();
    frames = 0;
    loop.advance(2.0);
    EXPECT_EQ(frames, 120);
    // Frame 75 is due 2.5 s in; its boundary may wait for the clock's next frame.
    EXPECT_NEAR(FakeMovieAsset::frameIndexOf(player->displayedFrame()->image), 75, 1);
    EXPECT_EQ(loop.wakeUps() - wakeUps, 120u) << "the clock's frames alone";
    ASSERT_EQ(reportedAt.size(), 20u);
    for (std::size_t i = 0; i < reportedAt.size(); ++i) {
        const double due = start + 0.1 * static_cast<double>(i + 5);
        EXPECT_GE(reportedAt[i], due - 1e-9) << i;
        EXPECT_LE(reportedAt[i], due + MovieFramePlayer::kFrameShareSeconds + 1e-9) << i;
    }
}

TEST_F(MoviePlayerTest, LoopingItemRunsItsLeadInThenRepeatsTheRangeWithoutEnd) {
    auto clip = movies_.addMovie("/clips/walk.mov", 80, 24);
    MovieItemOptions looping;
    looping.loop = MovieLoop{5, 10, 30};
    auto it = item(clip, looping);
    EXPECT_FALSE(it->duration().isValid());
    int ends = 0;
    auto endSubscription = it->observePlayedToEnd([&] { ++ends; });
    load(it, 0, 24);
    std::vector<int> frames{shown()};
    auto recording = recordShown(frames);
    player_->setRate(1);
    loop_.advance(59.5 / 24);

    std::vector<int> expected;
    for (int f = 5; f < 30; ++f) expected.push_back(f);   // lead-in
    for (int f = 10; f < 30; ++f) expected.push_back(f);  // first pass
    for (int f = 10; f < 25; ++f) expected.push_back(f);  // second pass, under way
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(ends, 0);

    // An exit on the second pass: forward end at lead-in + one pass + 7 frames.
    it->setForwardPlaybackEndTime(MovieTime::make(25 + 20 + 7, 24));
    EXPECT_EQ(ends, 0);
    loop_.runPending();
    EXPECT_EQ(ends, 0);  // already past it: ends on the next turn
    loop_.advance(0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player_->rate(), 0);
}

struct LoopCacheCase {
    const char* name;
    MoviePixelSize size;
    bool keepsRange;  // the repeated range stays decoded
};

class MoviePlayerLoopCacheTest : public MoviePlayerTest, public ::testing::WithParamInterface<LoopCacheCase> {};

TEST_P(MoviePlayerLoopCacheTest, SmallLoopIsDecodedOnceLargeLoopStreams) {
    const LoopCacheCase& c = GetParam();
    auto clip = movies_.addMovie("/clips/breathe.mov", 40, 24, c.size);
    MovieItemOptions looping;
    looping.loop = MovieLoop{0, 10, 30};
    load(item(clip, looping), 0, 24);
    std::vector<int> frames{shown()};
    auto recording = recordShown(frames);
    player_->setRate(1);
    // The lead-in (through the range once) and two more passes of the range.
    const auto& player = dynamic_cast<MovieFramePlayer&>(*player_);
    for (int step = 0; step < 30 + 2 * 20; ++step) {
        loop_.advance(1.0 / 24);
        const int held = static_cast<int>(player.heldFrameCount());
        ASSERT_LE(held, c.keepsRange ? 20 + 1 + MovieFramePlayer::kLookAheadFrames
                                     : 1 + MovieFramePlayer::kLookAheadFrames);
    }
    // Every frame of every pass was shown, cached or not.
    std::vector<int> expected;
    for (int f = 0; f < 30; ++f) expected.push_back(f);
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 10; f < 30; ++f) expected.push_back(f);
    expected.push_back(10);
    EXPECT_EQ(frames, expected);

    int rangeRequests = 0;
    for (int f : clip->requestedFrames()) rangeRequests += f >= 10 && f < 30 ? 1 : 0;
    if (c.keepsRange) {
        EXPECT_EQ(rangeRequests, 20) << "each frame of the range decoded once";
    } else {
        EXPECT_GE(rangeRequests, 3 * 20) << "a range too large to keep is decoded on every pass";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MoviePlayerLoopCacheTest,
    ::testing::Values(LoopCacheCase{"small", {64, 64}, true},
                      // 20 frames of 1 MiB: more than the player keeps.
                      LoopCacheCase{"large", {512, 512}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoviePlayerTest, StreamsJustInTimeHoldingOnlyAFewFrames) {
    auto long_ = movies_.addMovie("/clips/long.mov", 300, 30);
    load(item(long_), 0);
    player_->setRate(1);
    for (int step = 0; step < 240; ++step) {
        loop_.advance(1.0 / 30);
        ASSERT_LE(static_cast<int>(dynamic_cast<MovieFramePlayer&>(*player_).heldFrameCount()),
                  1 + MovieFramePlayer::kLookAheadFrames);
    }
    EXPECT_EQ(shown(), 240);
    int furthest = 0;
    for (int f : long_->requestedFrames()) furthest = std::max(furthest, f);
    EXPECT_LE(furthest, 240 + MovieFramePlayer::kLookAheadFrames);
    // Each frame asked for once: nothing is decoded twice while playing straight through.
    EXPECT_LE(long_->requestedFrames().size(), 241u + MovieFramePlayer::kLookAheadFrames);
}

TEST_F(MoviePlayerTest, AsksForTheFramesAheadABatchAtATime) {
    auto long_ = movies_.addMovie("/clips/long.mov", 300, 30);
    load(item(long_), 0);
    const std::size_t loaded = long_->asks().size();
    player_->setRate(1);
    loop_.advance(8.0);
    EXPECT_EQ(shown(), 240);
    // Playing straight through, the frame on display is always there: only frames ahead are
    // asked for, and each turn that asks asks for a whole batch.
    std::map<double, int> asksPerMoment;
    for (std::size_t i = loaded; i < long_->asks().size(); ++i) {
        const auto& ask = long_->asks()[i];
        EXPECT_TRUE(ask.ahead) << "frame " << ask.frame;
        ++asksPerMoment[ask.uptime];
    }
    for (const auto& [uptime, count] : asksPerMoment) EXPECT_EQ(count, MovieFramePlayer::kAheadBatch) << uptime;
    EXPECT_LE(asksPerMoment.size(), 240u / MovieFramePlayer::kAheadBatch + 1);
}

TEST_F(MoviePlayerTest, AFrameThatCannotBeDecodedFailsTheItemAndStopsTheClock) {
    auto it = item(clip_);
    int ends = 0;
    auto endSubscription = it->observePlayedToEnd([&] { ++ends; });
    clip_->failFrame(12);
    load(it, 10);
    player_->setRate(1);
    loop_.advance(1.0);
    EXPECT_EQ(it->status(), MovieItem::Status::failed);
    EXPECT_EQ(player_->rate(), 0);
    EXPECT_EQ(player_->timeControlStatus(), MoviePlayer::TimeControl::paused);
    EXPECT_EQ(shown(), 11);
    EXPECT_EQ(ends, 0);
    std::optional<bool> sought;
    player_->seek(MovieTime::make(0, 30), [&](bool f) { sought = f; });
    loop_.runPending();
    EXPECT_EQ(sought, std::optional<bool>(false));
}

TEST_F(MoviePlayerTest, ZeroSizeFramesNeverBecomeReady) {
    auto flat = movies_.addMovie("/clips/flat.mov", 10, 30, {0, 0});
    auto it = item(flat);
    auto layer = MoviePlayerLayer::make(player_);
    std::optional<bool> sought;
    player_->replaceCurrentItem(it);
    player_->seek(MovieTime::zero(), [&](bool f) { sought = f; });
    loop_.runPending();
    EXPECT_EQ(sought, std::optional<bool>(false));
    EXPECT_EQ(it->status(), MovieItem::Status::failed);
    EXPECT_FALSE(*layer->readyForDisplay());
}

TEST_F(MoviePlayerTest, ServiceDecodesFakeFramesAndReportsMissingMovies) {
    std::optional<MovieService::SequenceResult> sequence;
    movies_.decodeContiguous("/clips/sit.mov", 3, {2, 2}, [&](MovieService::SequenceResult r) { sequence = r; });
    std::optional<MovieService::FramesResult> missing;
    movies_.decodeFrames("/clips/none.mov", {0}, 0, {}, [&](MovieService::FramesResult r) { missing = r; });
    EXPECT_FALSE(sequence || missing);  // never inside the call
    loop_.runPending();
    ASSERT_TRUE(sequence && *sequence);
    ASSERT_EQ((*sequence)->size(), 3u);
    EXPECT_EQ(FakeMovieAsset::frameIndexOf((**sequence)[2]), 2);
    ASSERT_TRUE(missing && !*missing);
    EXPECT_EQ(missing->error(), MovieError::notFound);
}


// A run loop that notes how each one-shot timer was asked for, and runs it in virtual time.
class AskingRunLoop final : public RunLoop {
public:
    struct Ask {
        double dueAt;
        double lateSeconds;  // 0: asked to run at its time
    };
    void post(std::function<void()> fn) override { loop.post(std::move(fn)); }
    TimerHandle schedule(double delay, std::function<void()> fn, double tolerance = 0) override {
        asks.push_back({loop.uptimeSeconds() + delay, 0});
        return loop.schedule(delay, std::move(fn), tolerance);
    }
    TimerHandle scheduleSharingWakeUp(double delay, std::function<void()> fn, double late) override {
        asks.push_back({loop.uptimeSeconds() + delay, late});
        return loop.schedule(delay, std::move(fn));
    }
    TimerHandle scheduleRepeating(double interval, std::function<void()> fn, double tolerance = 0) override {
        return loop.scheduleRepeating(interval, std::move(fn), tolerance);
    }
    double uptimeSeconds() const override { return loop.uptimeSeconds(); }
    std::int64_t epochMillis() const override { return loop.epochMillis(); }

    ManualRunLoop loop;
    std::vector<Ask> asks;
};

// The frame boundaries within a playing item may wait up to a screen frame to share another
// timer's wake-up; the end is asked for at its time, so the next clip starts from it.
TEST(MoviePlayerSharing, FramesWithinTheItemMayWaitAFrameAndTheEndIsOnTime) {
    AskingRunLoop asking;
    FakeMovieService movies{asking};
    auto clip = movies.addMovie("/clips/short.mov", 6, 30);
    auto player = movies.makePlayer();
    auto made = MovieItem::make(clip, {});
    ASSERT_TRUE(made);
    auto item = *made;
    int ends = 0;
    auto endSubscription = item->observePlayedToEnd([&] { ++ends; });
    player->replaceCurrentItem(item);
    std::optional<bool> sought;
    player->seek(MovieTime::zero(), [&](bool finished) { sought = finished; });
    asking.loop.runPending();
    ASSERT_EQ(sought, std::optional<bool>(true));
    const double start = asking.uptimeSeconds();
    asking.asks.clear();
    player->playImmediately(1);
    asking.loop.advance(0.3);
    ASSERT_EQ(ends, 1);
    // Frames 1 to 5 begin within the item; the sixth boundary is its end.
    ASSERT_EQ(asking.asks.size(), 6u);
    for (std::size_t k = 0; k < asking.asks.size(); ++k) {
        EXPECT_NEAR(asking.asks[k].dueAt - start, static_cast<double>(k + 1) / 30, 1e-9) << k;
        const double late = k + 1 < asking.asks.size() ? MovieFramePlayer::kFrameShareSeconds : 0.0;
        EXPECT_EQ(asking.asks[k].lateSeconds, late) << k;
    }
}

}  // namespace
}  // namespace nappaw
