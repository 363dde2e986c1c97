// The value types under the movie layer: exact movie times, an item's timeline (plain and
// looping), and the retained layer tree views draw.
#include <gtest/gtest.h>

#include <string>

#include "platform/Layer.hpp"
#include "platform/MovieItem.hpp"
#include "platform/fake/FakeMovieAsset.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

MovieItemOptions withLoop(MovieLoop loop) {
    MovieItemOptions options;
    options.loop = loop;
    return options;
}
MovieItemOptions withMinimum(int frames) {
    MovieItemOptions options;
    options.minimumFrameCount = frames;
    return options;
}
MovieItemOptions withSize(MoviePixelSize size) {
    MovieItemOptions options;
    options.outputSize = size;
    return options;
}

TEST(MovieTimeTest, ComparesExactlyAcrossTimescalesAndKeepsInvalidApart) {
    EXPECT_EQ(MovieTime::make(40, 30), MovieTime::make(4000, 3000));
    EXPECT_EQ(MovieTime::make(39, 30), MovieTime::make(13, 10));
    EXPECT_LT(MovieTime::make(38, 30), MovieTime::make(13, 10));
    EXPECT_GT(MovieTime::make(40, 30), MovieTime::make(13, 10));
    EXPECT_EQ(MovieTime::invalid(), MovieTime::make(5, 0));
    EXPECT_FALSE(MovieTime::invalid() < MovieTime::zero() || MovieTime::invalid() > MovieTime::zero());
    EXPECT_NE(MovieTime::invalid(), MovieTime::zero());
    EXPECT_TRUE(std::isnan(MovieTime::invalid().seconds()));
}

class MovieItemTest : public ::testing::Test {
protected:
    ManualRunLoop loop_;
    std::shared_ptr<FakeMovieAsset> clip_ =
        std::make_shared<FakeMovieAsset>(loop_, MovieInfo{80, MovieFrameRate{24, 1}, {400, 423}});
};

TEST_F(MovieItemTest, PlainItemIsTheMovieWithExactFrameTimes) {
    auto item = MovieItem::make(clip_);
    ASSERT_TRUE(item);
    EXPECT_EQ((*item)->frameCount(), 80);
    EXPECT_EQ((*item)->duration(), MovieTime::make(80, 24));
    EXPECT_EQ((*item)->framesAt(MovieTime::make(40, 24)), 40.0);
    EXPECT_EQ((*item)->framesAt(MovieTime::make(1, 3)), 8.0);
    EXPECT_EQ((*item)->movieFrame(-3), 0);
    EXPECT_EQ((*item)->movieFrame(500), 79);
    EXPECT_EQ((*item)->outputSize(), (MoviePixelSize{400, 423}));
}

struct LoopCase {
    const char* name;
    MovieLoop loop;
    std::vector<std::pair<int, int>> itemToMovie;  // item frame -> movie frame
};

class MovieItemLoopTest : public MovieItemTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(MovieItemLoopTest, MapsItemFramesThroughLeadInAndPasses) {
    auto item = MovieItem::make(clip_, withLoop(GetParam().loop));
    ASSERT_TRUE(item);
    EXPECT_EQ((*item)->frameCount(), std::nullopt);
    for (auto [k, expected] : GetParam().itemToMovie) EXPECT_EQ((*item)->movieFrame(k), expected) << "item frame " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieItemLoopTest,
    ::testing::Values(
        // Lead-in 5..29, then passes of 10..29.
        LoopCase{"leadInBeforeRange", {5, 10, 30}, {{0, 5}, {24, 29}, {25, 10}, {44, 29}, {45, 10}, {25 + 20 * 288, 10}}},
        // Starting inside the range: lead-in from there to its end.
        LoopCase{"startInsideRange", {20, 10, 30}, {{0, 20}, {9, 29}, {10, 10}}},
        // At or past the range's end: no lead-in.
        LoopCase{"startPastRange", {40, 10, 30}, {{0, 10}, {19, 29}, {20, 10}}},
        // A range reaching past the movie ends with the movie.
        LoopCase{"rangePastMovie", {0, 70, 200}, {{69, 69}, {79, 79}, {80, 70}}},
        // A one-frame loop holds its frame.
        LoopCase{"oneFrame", {3, 3, 4}, {{0, 3}, {1, 3}, {1000, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieItemTest, RefusesWhatCannotPlay) {
    EXPECT_EQ(MovieItem::make(clip_, withLoop({0, 30, 30})).error(), MovieError::badLoopRange);
    EXPECT_EQ(MovieItem::make(clip_, withLoop({0, 90, 120})).error(), MovieError::badLoopRange);
    EXPECT_EQ(MovieItem::make(clip_, withMinimum(81)).error(), MovieError::tooFewFrames);
    EXPECT_EQ(MovieItem::make(clip_, withSize({0, 10})).error(), MovieError::badRequest);
    EXPECT_EQ(MovieItem::make(clip_, withSize({kMaxMovieFrameWidthPx + 1, 10})).error(), MovieError::badRequest);
    EXPECT_EQ(MovieItem::make(nullptr).error(), MovieError::badRequest);
    EXPECT_TRUE(MovieItem::make(clip_, withMinimum(80)));
}

TEST(MovieLayerTest, FlippedLayerStaysInPlaceAndMapsIntoItsSuperlayer) {
    auto host = Layer::make();
    auto slot = Layer::make();
    host->addSublayer(slot);
    slot->setFrame({10, 20, 40, 30});
    slot->setTransform(LayerTransform::scale(-1, 1));
    EXPECT_EQ(slot->frame(), Rect(10, 20, 40, 30));
    // The slot's own top-left corner lands on the frame's top-right once flipped.
    EXPECT_EQ(slot->toSuperlayer().apply({0, 0}), Point(50, 20));
    EXPECT_EQ(slot->toSuperlayer().apply({40, 30}), Point(10, 50));
}

TEST(MovieLayerTest, TreeMovesLayersRefusesCyclesAndTellsTheRootOfChanges) {
    auto root = Layer::make();
    auto a = Layer::make();
    auto b = Layer::make();
    auto mask = ShapeLayer::make();
    int changes = 0;
    auto watching = root->observeChanges([&] { ++changes; });

    EXPECT_TRUE(root->addSublayer(a));
    EXPECT_TRUE(root->addSublayer(b));
    EXPECT_TRUE(b->addSublayer(a));  // moved, not copied
    EXPECT_EQ(root->sublayers().size(), 1u);
    EXPECT_EQ(a->superlayer(), b.get());
    EXPECT_FALSE(a->addSublayer(root));  // would be a cycle
    EXPECT_FALSE(a->addSublayer(a));

    changes = 0;
    a->setOpacity(0.5);
    a->setOpacity(0.5);  // unchanged: nobody is told
    EXPECT_EQ(changes, 1);
    a->setMask(mask);
    mask->setPath({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(changes, 3);  // a mask's change reaches the root through its owner
    b->addSublayer(mask);   // a mask taken as a sublayer stops masking
    EXPECT_EQ(a->mask(), nullptr);
    EXPECT_EQ(mask->superlayer(), b.get());

    a->setOpacity(7);
    EXPECT_EQ(a->opacity(), 1.0);
    a->removeFromSuperlayer();
    EXPECT_EQ(a->superlayer(), nullptr);
    const int before = changes;
    a->setOpacity(0);  // detached: the root no longer hears of it
    EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace nappaw
