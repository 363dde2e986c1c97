// The stage's movies through the frame cache: a clip played over and over, or looping, is
// decoded once; frames are kept packed and come back pixel for pixel; the cache holds no
// more bytes than its bound, one movie no more than its share, and lets the least recently
// used frames go; frames kept as their difference from the one before come back in any
// order, and go with it; a replaced file is decoded afresh.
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

TEST_F(StageFrameCacheTest, FramesMissingFromTheCacheAreAskedOfTheDecoderAheadAsThePlayerAsksForThem) {
    auto sit = addClip(makeClip("sit", 12));
    makeCachedStage();
    ASSERT_TRUE(stage_->startPlan(plan({step("sit")})));
    settle();
    advanceFrames(14);
    settle();
    ASSERT_EQ(ended_.size(), 1u);
    // The first frame is wanted at once; the player asks for the others ahead, and so the
    // decoder may take them in batches.
    ASSERT_EQ(sit->asks().size(), 12u);
    EXPECT_FALSE(sit->asks().front().ahead);
    for (std::size_t i = 1; i < sit->asks().size(); ++i) EXPECT_TRUE(sit->asks()[i].ahead) << "frame " << i;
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

// Pixels that do not pack: kept as they are, at their own size.
LayerImage noiseFrame(int width, int height, unsigned seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return LayerImage::fromPixels(width, height, static_cast<std::size_t>(width) * 4, std::move(bytes));
}

// A clip frame as the clips draw it: a flat figure on a clear margin, rows padded.
LayerImage figureFrame(int width, int height, int frame) {
    const std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4 + 16;
    std::vector<std::uint8_t> bytes(bytesPerRow * static_cast<std::size_t>(height), 0);
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        for (int x = width / 4 + frame % 5; x < width * 3 / 4; ++x) {
            std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * bytesPerRow + static_cast<std::size_t>(x) * 4;
            p[0] = 40;
            p[1] = static_cast<std::uint8_t>(90 + y % 3);
            p[2] = 200;
            p[3] = 255;
        }
    }
    return LayerImage::fromPixels(width, height, bytesPerRow, std::move(bytes));
}

bool samePixels(const LayerImage& a, const LayerImage& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (!std::equal(a.row(y), a.row(y) + a.width() * 4, b.row(y))) return false;
    return true;
}

TEST_F(StageFrameCacheTest, TheCacheStaysWithinItsBoundAndDropsTheLeastRecentlyUsed) {
    // Frames of 4 × 4 pixels that do not pack take 64 bytes each: a bound of 10 frames.
    MovieFrameCache cache(640);
    const auto key = [](int movie, int frame) { return MovieFrameCache::Key{"m" + std::to_string(movie), 4, 4, frame}; };
    for (int frame = 0; frame < 10; ++frame) cache.insert(key(0, frame), noiseFrame(4, 4, frame));
    EXPECT_EQ(cache.bytesHeld(), 640u);
    ASSERT_TRUE(cache.find(key(0, 0)));  // now the most recently used
    for (int frame = 0; frame < 25; ++frame) {
        cache.insert(key(1, frame), noiseFrame(4, 4, 100 + frame));
        EXPECT_LE(cache.bytesHeld(), cache.capacityBytes());
        EXPECT_LE(cache.frameCount(), 10u);
        if (frame == 8) {
            EXPECT_TRUE(cache.find(key(0, 0))) << "used most recently, still held";
            EXPECT_FALSE(cache.find(key(0, 1))) << "used least recently, gone first";
        }
    }
    // A frame bigger than the whole bound is not kept, and pushes nothing out.
    cache.insert(key(2, 0), noiseFrame(20, 20, 7));
    EXPECT_FALSE(cache.find(key(2, 0)));
    EXPECT_EQ(cache.frameCount(), 10u);
}

TEST_F(StageFrameCacheTest, FramesAreKeptPackedAndComeBackPixelForPixel) {
    MovieFrameCache cache(1024 * 1024);
    const auto key = [](int frame) { return MovieFrameCache::Key{"walk", 200, 150, frame}; };
    std::vector<LayerImage> frames;
    for (int frame = 0; frame < 10; ++frame) {
        frames.push_back(figureFrame(200, 150, frame).measured());
        cache.insert(key(frame), frames.back());
    }
    ASSERT_EQ(cache.frameCount(), 10u);
    EXPECT_EQ(cache.unpackedBytesHeld(), 10u * 200u * 150u * 4u);
    EXPECT_LT(cache.bytesHeld() * 4, cache.unpackedBytesHeld()) << "a figure on a clear margin packs";
    for (int frame = 0; frame < 10; ++frame) {
        auto got = cache.find(key(frame));
        ASSERT_TRUE(got) << frame;
        EXPECT_TRUE(samePixels(*got, frames[static_cast<std::size_t>(frame)])) << frame;
        EXPECT_EQ(got->bytesPerRow(), 200u * 4u);
        // What the frame draws, as its decoder measured it.
        EXPECT_TRUE(got->knowsDrawnPixels()) << frame;
        EXPECT_EQ(got->drawnPixels(), frames[static_cast<std::size_t>(frame)].drawnPixels()) << frame;
    }
    // A frame that does not pack is kept as it is, its pixels shared.
    const LayerImage noise = noiseFrame(32, 32, 3);
    cache.insert(key(99), noise);
    auto got = cache.find(key(99));
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == noise);
}

// A sitting cat's frame: fur that packs badly, and a small part that moves (an eye, the
// tail's tip) at a place that depends on the frame. `look` changes the fur.
LayerImage sittingFrame(int frame, unsigned look = 0) {
    const LayerImage fur = noiseFrame(64, 64, 11 + look);
    std::vector<std::uint8_t> bytes(fur.bytes().begin(), fur.bytes().end());
    const int at = (frame * 7) % 48;
    for (int y = at; y < at + 8; ++y)
        for (int x = 20; x < 28; ++x)
            bytes[(static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4 + 2] ^= 0x5a;
    return LayerImage::fromPixels(64, 64, 64 * 4, std::move(bytes));
}

TEST_F(StageFrameCacheTest, FramesLikeTheOneBeforeAreKeptAsTheirDifferenceAndComeBackInAnyOrder) {
    MovieFrameCache cache(8 * 1024 * 1024);
    const auto key = [](int frame) { return MovieFrameCache::Key{"sit", 64, 64, frame}; };
    constexpr int kFrames = 40;
    for (int frame = 0; frame < kFrames; ++frame) cache.insert(key(frame), sittingFrame(frame));
    ASSERT_EQ(cache.frameCount(), static_cast<std::size_t>(kFrames));
    EXPECT_GT(cache.deltaFrameCount(), static_cast<std::size_t>(kFrames) / 2);
    // Whole, the fur does not pack: only the runs' first frames take their pixels' room.
    const std::size_t frameBytes = 64u * 64u * 4u;
    const std::size_t runs = (kFrames + MovieFrameCache::kMaxDeltaRun) / (MovieFrameCache::kMaxDeltaRun + 1);
    EXPECT_LT(cache.bytesHeld(), (runs + 1) * frameBytes);

    // In order, backwards (nothing recent to start from), and jumping about; then the
    // frames others asked for in between pushed out what was recent.
    std::vector<int> order;
    for (int frame = 0; frame < kFrames; ++frame) order.push_back(frame);
    for (int frame = kFrames - 1; frame >= 0; --frame) order.push_back(frame);
    for (int frame = 0; frame < kFrames; ++frame) order.push_back((frame * 17) % kFrames);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i % 5 == 0)
            for (int other = 0; other < 6; ++other) cache.insert({"other", 4, 4, other}, noiseFrame(4, 4, other));
        auto got = cache.find(key(order[i]));
        ASSERT_TRUE(got) << order[i];
        EXPECT_TRUE(samePixels(*got, sittingFrame(order[i]))) << "frame " << order[i] << ", step " << i;
    }
}

TEST_F(StageFrameCacheTest, AFrameDroppedOrReplacedTakesTheDifferencesFromItWithIt) {
    const auto key = [](int frame) { return MovieFrameCache::Key{"sit", 64, 64, frame}; };
    // Replaced: the frames after it were differences from its old pixels.
    {
        MovieFrameCache cache(8 * 1024 * 1024);
        for (int frame = 0; frame < 10; ++frame) cache.insert(key(frame), sittingFrame(frame));
        ASSERT_GT(cache.deltaFrameCount(), 0u);
        cache.insert(key(3), sittingFrame(3, 1));
        for (int frame = 0; frame < 10; ++frame) {
            auto got = cache.find(key(frame));
            if (!got) continue;  // decoded again when asked for
            EXPECT_TRUE(samePixels(*got, sittingFrame(frame, frame == 3 ? 1 : 0))) << frame;
        }
        EXPECT_TRUE(cache.find(key(3)));
    }
    // Pushed out: the least recently used first frame takes its run with it, and what is
    // left fits the bound and unpacks as it was.
    {
        MovieFrameCache cache(64u * 64u * 4u * 3u);
        for (int frame = 0; frame < 10; ++frame) cache.insert(key(frame), sittingFrame(frame));
        ASSERT_EQ(cache.frameCount(), 10u);
        cache.insert({"other", 64, 64, 0}, noiseFrame(64, 64, 5));
        cache.insert({"other", 64, 64, 1}, noiseFrame(64, 64, 6));
        EXPECT_LE(cache.bytesHeld(), cache.capacityBytes());
        EXPECT_FALSE(cache.find(key(0)));
        for (int frame = 1; frame < 10; ++frame) {
            auto got = cache.find(key(frame));
            if (got) EXPECT_TRUE(samePixels(*got, sittingFrame(frame))) << frame;
        }
        EXPECT_TRUE(cache.find({"other", 64, 64, 1}));
    }
}

TEST_F(StageFrameCacheTest, AMovieKeepsNoMoreThanItsShareAndPushesNothingOut) {
    // 64-byte frames; a bound of 20 frames, of which one movie may keep 8.
    MovieFrameCache cache(1280, 512);
    const auto key = [](const std::string& movie, int frame) { return MovieFrameCache::Key{movie, 4, 4, frame}; };
    for (int frame = 0; frame < 10; ++frame) cache.insert(key("sit", frame), noiseFrame(4, 4, frame));
    EXPECT_EQ(cache.frameCount(), 8u);
    for (int frame = 0; frame < 200; ++frame) {
        cache.insert(key("rest", frame), noiseFrame(4, 4, 50 + frame));
        EXPECT_LE(cache.bytesHeld(), cache.capacityBytes());
    }
    EXPECT_EQ(cache.frameCount(), 16u);
    for (int frame = 0; frame < 8; ++frame) {
        EXPECT_TRUE(cache.find(key("sit", frame))) << "sit " << frame;
        EXPECT_TRUE(cache.find(key("rest", frame))) << "the long movie keeps its first frames: " << frame;
    }
    EXPECT_FALSE(cache.find(key("rest", 8)));
}

// The walk's loop at the pet's size takes more than half the bound as pixels but little of
// it packed: played again and again, it is decoded once.
TEST_F(StageFrameCacheTest, AClipLargerThanItsShareAsPixelsButNotPackedIsDecodedOnce) {
    CachedMovieService small{loop_, movies_, 64 * 1024};
    auto walk = addClip(makeClip("walk", 69));
    makeCachedStage(small);
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(stage_->startPlan(plan({step("walk")})));
        settle();
        for (int frame = 0; frame < 71; ++frame) {
            advanceFrames(1);
            settle();
        }
        ASSERT_EQ(ended_.size(), static_cast<std::size_t>(pass + 1)) << "pass " << pass;
    }
    ASSERT_GT(small.frames().unpackedBytesHeld(), small.frames().capacityBytes() / 2);
    EXPECT_EQ(small.frames().frameCount(), 69u);
    EXPECT_EQ(mostDecodesOfOneFrame(*walk), 1);
}

// A resting loop far longer than its share of the cache would push out the short clips and
// then its own frames before they came round again: it keeps its first frames, plays the
// rest from the decoder, and the short clip's frames stay.
TEST_F(StageFrameCacheTest, AClipTooLongToKeepPushesOutNothing) {
    // Learn what a test frame at the stage's size takes packed.
    std::size_t frameBytes = 0;
    {
        CachedMovieService probe{loop_, movies_};
        auto once = addClip(makeClip("once", 4));
        makeCachedStage(probe);
        ASSERT_TRUE(stage_->startPlan(plan({step("once")})));
        settle();
        advanceFrames(6);
        settle();
        ASSERT_EQ(probe.frames().frameCount(), 4u);
        frameBytes = probe.frames().bytesHeld() / 4;
        stage_.reset();
        ended_.clear();
    }
    ASSERT_GT(frameBytes, 0u);
    // Room for 60 frames, of which one movie may keep 30.
    CachedMovieService small{loop_, movies_, frameBytes * 60};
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
    play("rest", 200);
    play("rest", 200);
    EXPECT_EQ(ended_.size(), 3u);
    EXPECT_LE(small.frames().frameCount(), 12u + 30u) << "the long clip kept no more than its share";
    play("sit", 12);
    EXPECT_EQ(mostDecodesOfOneFrame(*sit), 1) << "the short clip's frames stayed";
    const auto restDecodes = decodesPerFrame(*rest);
    EXPECT_EQ(restDecodes.at(0), 1) << "its first frames were kept";
    EXPECT_EQ(restDecodes.at(199), 2) << "its last ones played from the decoder";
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
