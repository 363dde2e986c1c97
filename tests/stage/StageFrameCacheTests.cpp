// The stage's movies through the frame cache: a clip played over and over, or looping, is
// decoded once; the cache holds no more bytes than its bound and lets the least recently
// used frames go; a replaced file is decoded afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "StageTestSupport.hpp"
#include "stage/CachedMovieService.hpp"

namespace nappaw::stagetest {
namespace {

std::map<int, int> decodesPerFrame(const FakeMovieAsset& asset) {
    std::map<int, int> counts;
    for (int frame : asset.requestedFrames()) ++counts[frame];
    return counts;
}

int mostDecodesOfOneFrame(const FakeMovieAsset& asset) {
    int most = 0;
    for (const auto& [frame, count] : decodesPerFrame(asset)) most = std::max(most, count);
    return most;
}

class StageFrameCacheTest : public StageTest {
protected:
    void makeCachedStage() { makeCachedStage(cached_); }
    void makeCachedStage(CachedMovieService& movies) {
        catalog_ = std::make_shared<Diz77ClipCatalog>("test.skin", Diz77ClipRoster{}, manifest_, std::nullopt);
        stage_ = Diz77ClipStage::make({loop_, movies, params_, &images_}, catalog_);
        stage_->attachHostLayer(host_, Rect(0, 0, 400, 300), 104);
        stage_->onPlanEnded = [this](const Diz77ClipPlan& p) { ended_.push_back(p); };
    }

    CachedMovieService cached_{loop_, movies_};
};

TEST_F(StageFrameCacheTest, AClipPlayedAgainAndAgainIsDecodedOnce) {
    auto sit = addClip(makeClip("sit", 12));
    makeCachedStage();
    for (int pass = 0; pass < 4; ++pass) {
        ASSERT_TRUE(stage_->startPlan(plan({step("sit")})));
        settle();
        advanceFrames(14);
        settle();
        ASSERT_EQ(ended_.size(), static_cast<std::size_t>(pass + 1)) << "pass " << pass;
    }
    EXPECT_EQ(mostDecodesOfOneFrame(*sit), 1);
    EXPECT_EQ(decodesPerFrame(*sit).size(), 12u);
}

TEST_F(StageFrameCacheTest, ALoopingClipIsDecodedOnceOverManyPasses) {
    auto breath = makeClip("breath", 12);
    breath.isLoopClip = true;
    auto asset = addClip(breath);
    makeCachedStage();
    ASSERT_TRUE(stage_->startPlan(plan({step("breath", 0, {}, 1, false, true)})));
    settle();
    for (int frame = 0; frame < 12 * 6; ++frame) {
        advanceFrames(1);
        settle();
    }
    EXPECT_NE(shownFrame(), -1);
    EXPECT_EQ(mostDecodesOfOneFrame(*asset), 1);
}

TEST_F(StageFrameCacheTest, TheCacheStaysWithinItsBoundAndDropsTheLeastRecentlyUsed) {
    // Frames of 4 × 4 pixels take 64 bytes each: a bound of 10 frames.
    MovieFrameCache cache(640);
    const LayerImage image = LayerImage::filled(4, 4, {1, 2, 3, 255});
    const auto key = [](int movie, int frame) { return MovieFrameCache::Key{"m" + std::to_string(movie), 4, 4, frame}; };
    for (int frame = 0; frame < 10; ++frame) cache.insert(key(0, frame), image);
    EXPECT_EQ(cache.bytesHeld(), 640u);
    ASSERT_TRUE(cache.find(key(0, 0)));  // now the most recently used
    for (int frame = 0; frame < 25; ++frame) {
        cache.insert(key(1, frame), LayerImage::filled(4, 4, {0, 0, 0, 255}));
        EXPECT_LE(cache.bytesHeld(), cache.capacityBytes());
        EXPECT_LE(cache.frameCount(), 10u);
        if (frame == 8) {
            EXPECT_TRUE(cache.find(key(0, 0))) << "used most recently, still held";
            EXPECT_FALSE(cache.find(key(0, 1))) << "used least recently, gone first";
        }
    }
    // A frame bigger than the whole bound is not kept, and pushes nothing out.
    cache.insert(key(2, 0), LayerImage::filled(20, 20, {0, 0, 0, 255}));
    EXPECT_FALSE(cache.find(key(2, 0)));
    EXPECT_EQ(cache.frameCount(), 10u);
}

// A resting loop far longer than the cache could keep would push out the short clips and
// then its own frames before they came round again: it plays from the decoder, and the
// short clip's frames stay.
TEST_F(StageFrameCacheTest, AClipTooLongToKeepPushesOutNothing) {
    // Room for a few short clips at the stage's frame size here (some 2.5 kB a frame).
    CachedMovieService small{loop_, movies_, 256 * 1024};
    auto sit = addClip(makeClip("sit", 12));
    auto rest = addClip(makeClip("rest", 200));
    makeCachedStage(small);
    const auto play = [&](const std::string& clip, int frames) {
        ASSERT_TRUE(stage_->startPlan(plan({step(clip)})));
        settle();
        for (int frame = 0; frame < frames + 2; ++frame) {
            advanceFrames(1);
            settle();
            EXPECT_LE(small.frames().bytesHeld(), small.frames().capacityBytes());
        }
    };
    play("sit", 12);
    ASSERT_EQ(small.frames().frameCount(), 12u);
    // Frames of the test clips at the pet's size: 200 of them take more than half the bound.
    ASSERT_GT(200 * (small.frames().bytesHeld() / 12), small.frames().capacityBytes() / 2);
    play("rest", 200);
    play("rest", 200);
    EXPECT_EQ(ended_.size(), 3u);
    EXPECT_EQ(small.frames().frameCount(), 12u) << "the long clip kept nothing";
    play("sit", 12);
    EXPECT_EQ(mostDecodesOfOneFrame(*sit), 1) << "the short clip's frames stayed";
    EXPECT_EQ(mostDecodesOfOneFrame(*rest), 2);
}

TEST(CachedMovieServiceFiles, AFileReplacedOnDiskIsOpenedAndDecodedAfresh) {
    namespace fs = std::filesystem;
    ManualRunLoop loop;
    FakeMovieService source(loop);
    CachedMovieService cached(loop, source);
    const fs::path file = fs::temp_directory_path() / ("lumaro-cache-" + std::to_string(::getpid()) + ".mov");
    std::ofstream(file) << "first";
    auto asset = source.addMovie(file, 3, 10);

    const auto decodeFrameZero = [&] {
        std::optional<MovieService::FramesResult> got;
        cached.decodeFrames(file, {0}, 0, {}, [&](MovieService::FramesResult r) { got = std::move(r); });
        loop.runPending();
        ASSERT_TRUE(got && *got && (*got)->contains(0));
    };
    decodeFrameZero();
    decodeFrameZero();
    EXPECT_EQ(source.openCount(file), 1) << "an unchanged file is opened once";
    EXPECT_EQ(asset->requestedFrames().size(), 1u);

    std::ofstream(file) << "second, longer";
    decodeFrameZero();
    EXPECT_EQ(source.openCount(file), 2);
    EXPECT_EQ(asset->requestedFrames().size(), 2u);
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace
}  // namespace nappaw::stagetest
