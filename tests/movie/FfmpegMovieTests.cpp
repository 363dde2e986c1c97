// The FFmpeg backend on real QuickTime files written by the test-support encoder: what a
// movie holds, the premultiplied pixels of chosen frames, scaled decoding, bad input, and
// our player clock over real decoded frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include <unistd.h>

#include "linux/FfmpegMovieService.hpp"
#include "movie/RunUntil.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "support/MovieEncoder.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;
using testsupport::MovieFixture;
using testsupport::MovieFixtureCodec;
using testsupport::premultiplied;
using testsupport::solidFrameColor;
using testsupport::StraightRgba;

constexpr StraightRgba kLeftColour{255, 0, 0, 255};
// Alpha is straight here: at 102 of 255 the premultiplied blue becomes 255 * 102 / 255 = 102.
constexpr StraightRgba kRightColour{0, 0, 255, 102};

// The movies are written once per test suite and only read by the tests, while the run loop and
// service are new for each test. The parameterised suites below inherit the set-up, and GoogleTest
// runs it again for each of them.
class MovieFfmpegTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running side by side out of each other's folder.
        folder_ = new fs::path(fs::temp_directory_path() / ("lumaro-movie-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        write("png.mov", fixture(8, 6, 6, 24));
        MovieFixture animation = fixture(8, 6, 6, 30);
        animation.codec = MovieFixtureCodec::qtrle;
        write("qtrle.mov", animation);
        MovieFixture halves = fixture(16, 8, 2, 30);
        halves.pixel = [](int, int x, int) { return x < 8 ? kLeftColour : kRightColour; };
        write("halves.mov", halves);
        MovieFixture streaming = fixture(8, 6, 6, 30);
        // Puts the index ahead of the frames, which the shortened copy below relies on: cutting
        // the tail then costs frames and leaves the index whole.
        streaming.indexFirst = true;
        write("streaming.mov", streaming);
        // The frames are 4 x 4 in all three, but the track declares another size: 0 x 0, 5000 x
        // 5000, or an 8 x 8 that opens and only fails when its frames are decoded.
        for (auto [name, w, h] : {std::tuple{"zero-size.mov", 0, 0}, {"huge.mov", 5000, 5000}, {"small-inside.mov", 8, 8}}) {
            MovieFixture lying = fixture(4, 4, 2, 30);
            lying.declaredSize = std::pair{w, h};
            write(name, lying);
        }
        // A movie whose index sits at its end, cut in half: the index is gone.
        cut("png.mov", "cut-index.mov", 0.5);
        // A movie whose index comes first, cut short: the index promises frames that are gone.
        cut("streaming.mov", "cut-frames.mov", 0.75);
        std::ofstream(*folder_ / "text.mov") << "this is not a movie\n";
        std::ofstream(*folder_ / "empty.mov");
        fs::create_directories(*folder_ / "folder.mov");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code form does not throw when a file can't be removed.
        fs::remove_all(*folder_, ec);
        delete folder_;
    }
    static MovieFixture fixture(int width, int height, int frames, int fps) {
        MovieFixture f;
        f.width = width;
        f.height = height;
        f.frameCount = frames;
        f.framesPerSecond = fps;
        return f;
    }
    static void write(const char* name, const MovieFixture& fixture) {
        auto written = testsupport::writeMovie(*folder_ / name, fixture);
        // ASSERT needs a function returning void, and it leaves only this one: set-up goes on with
        // the next file after the failure is recorded.
        ASSERT_TRUE(written) << name << ": " << written.error();
    }
    static void cut(const char* from, const char* to, double keep) {
        const auto size = fs::file_size(*folder_ / from);
        fs::copy_file(*folder_ / from, *folder_ / to, fs::copy_options::overwrite_existing);
        // keep is the share of bytes that stays: 1000 bytes at 0.75 leave 750, and a fraction of a
        // byte is dropped.
        fs::resize_file(*folder_ / to, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
    }
    static fs::path path(const char* name) { return *folder_ / name; }

    // Turns the callback into a plain return value by running the loop until the result arrives.
    // If it doesn't, the EXPECT fails and the caller gets cancelled, so it still has a result to
    // look at.
    MovieService::AssetResult open(const char* name) {
        std::optional<MovieService::AssetResult> result;
        service_.openAsset(path(name), [&](MovieService::AssetResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }
    // indices are the frames wanted and maxFrame the last one allowed, itself included. The
    // default size leaves the frames at the movie's own size.
    MovieService::FramesResult decode(const char* name, std::set<int> indices, int maxFrame, MoviePixelSize size = {}) {
        std::optional<MovieService::FramesResult> result;
        service_.decodeFrames(path(name), std::move(indices), maxFrame, size,
                              [&](MovieService::FramesResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }
    // Asks for frames 0 to count - 1 in order; a movie with fewer gives an error, not a shorter
    // list.
    MovieService::SequenceResult decodeAll(const char* name, int count) {
        std::optional<MovieService::SequenceResult> result;
        service_.decodeContiguous(path(name), count, {}, [&](MovieService::SequenceResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }

    static fs::path* folder_;
    // Declared before service_, which is built from it; members are destroyed in reverse order, so
    // the loop also outlives the service.
    ManualRunLoop loop_;
    FfmpegMovieService service_{loop_};
};

fs::path* MovieFfmpegTest::folder_ = nullptr;

// Compares channel by channel, since scaling may round a value by a step. where names the spot in
// the failure message.
void expectNear(BgraPixel actual, BgraPixel expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

struct CodecCase {
    const char* name;
    const char* file;
    MovieFrameRate rate;
};

class MovieFfmpegCodecTest : public MovieFfmpegTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(MovieFfmpegCodecTest, ReadsWhatTheMovieHoldsAndDecodesChosenFramesPremultiplied) {
    const auto asset = open(GetParam().file);
    ASSERT_TRUE(asset) << describe(asset.error());
    EXPECT_EQ((*asset)->info(), (MovieInfo{6, GetParam().rate, {8, 6}}));

    // Frames 1, 3 and 4 are left out, so the keys of the result must be movie frame numbers and
    // not positions: the third image is checked against the colour of frame 5.
    const auto frames = decode(GetParam().file, {0, 2, 5}, 5);
    ASSERT_TRUE(frames) << describe(frames.error());
    ASSERT_EQ(frames->size(), 3u);
    for (const auto& [index, image] : *frames) {
        ASSERT_EQ(image.width(), 8);
        ASSERT_EQ(image.height(), 6);
        // Solid frames: every pixel, corners included, is the frame's colour times its alpha.
        for (auto [x, y] : {std::pair{0, 0}, {7, 5}, {3, 2}})
            EXPECT_EQ(image.pixel(x, y), premultiplied(solidFrameColor(index))) << "frame " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieFfmpegCodecTest,
                         ::testing::Values(CodecCase{"png", "png.mov", {24, 1}},
                                           CodecCase{"animation", "qtrle.mov", {30, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieFfmpegTest, ScalesToTheRequestedSizeKeepingColoursAndLayout) {
    // 16 x 8 with a red left half and a faint blue right half, decoded at a quarter.
    const auto frames = decode("halves.mov", {0}, 0, {4, 2});
    ASSERT_TRUE(frames) << describe(frames.error());
    const LayerImage& image = frames->at(0);
    ASSERT_EQ(image.width(), 4);
    ASSERT_EQ(image.height(), 2);
    // Each output pixel stands for 4 x 4 source pixels. Column 1 covers x 4 to 7 and column 2
    // covers 8 to 11, so the colour edge falls between them and neither should be a blend.
    for (int y = 0; y < 2; ++y) {
        expectNear(image.pixel(0, y), premultiplied(kLeftColour), 1, "left");
        expectNear(image.pixel(1, y), premultiplied(kLeftColour), 1, "left");
        expectNear(image.pixel(2, y), premultiplied(kRightColour), 1, "right");
        expectNear(image.pixel(3, y), premultiplied(kRightColour), 1, "right");
    }
    // Uneven scaling of a solid frame stays that colour.
    const auto odd = decode("png.mov", {3}, 3, {3, 5});
    ASSERT_TRUE(odd);
    expectNear(odd->at(3).pixel(1, 2), premultiplied(solidFrameColor(3)), 1, "odd size");
}

TEST_F(MovieFfmpegTest, DecodesOnlyWantedFramesUpToMaxFrame) {
    const auto two = decode("png.mov", {0, 2, 4}, 2);
    ASSERT_TRUE(two);
    // Frame 4 was wanted but lies past the maxFrame of 2, which is itself still decoded.
    EXPECT_EQ(two->size(), 2u);
    EXPECT_TRUE(two->contains(0) && two->contains(2));

    const auto none = decode("png.mov", {0, 1}, -1);
    // No frame lies at or below -1, so this is a success with nothing in it, not an error.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // A count of 0 opens nothing: even a missing file gives an empty list.
    const auto empty = decodeAll("missing.mov", 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    const auto all = decodeAll("qtrle.mov", 6);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ((*all)[i].pixel(1, 1), premultiplied(solidFrameColor(i))) << i;
}

TEST_F(MovieFfmpegTest, RefusesRequestsOverTheDecodedFrameCap) {
    // Two frames at the largest allowed size already exceed the cap: refused before decoding.
    const auto big = decode("png.mov", {0, 1, 2}, 2, {kMaxMovieFrameWidthPx, kMaxMovieFrameHeightPx});
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), MovieError::overLimit);
    const auto oversize = decode("png.mov", {0}, 0, {kMaxMovieFrameWidthPx + 1, 10});
    ASSERT_FALSE(oversize);
    // One pixel too wide is a badRequest even for a single frame, while overLimit is about all the
    // wanted frames taken together.
    EXPECT_EQ(oversize.error(), MovieError::badRequest);
}

TEST_F(MovieFfmpegTest, CancelledDecodeReportsCancelledOnce) {
    int calls = 0;
    std::optional<MovieService::FramesResult> result;
    auto handle = service_.decodeFrames(path("png.mov"), {0, 1, 2, 3, 4, 5}, 5, {}, [&](MovieService::FramesResult r) {
        ++calls;
        result = std::move(r);
    });
    // Nothing has run the loop since the request, so the cancel comes ahead of any result
    // delivered through it.
    handle.cancel();
    ASSERT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
    // Cancelled before the movie was even open: whatever arrives later does nothing.
    loop_.runPending();
    // The callback must fire exactly once: a second report from the decode would raise the count
    // to 2.
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), MovieError::cancelled);
}

struct BadInput {
    const char* file;
    MovieError error;
};

class MovieFfmpegBadInputTest : public MovieFfmpegTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(MovieFfmpegBadInputTest, GivesAClearErrorForBothOpeningAndDecoding) {
    const auto asset = open(GetParam().file);
    ASSERT_FALSE(asset);
    EXPECT_EQ(asset.error(), GetParam().error) << describe(asset.error());
    const auto frames = decode(GetParam().file, {0}, 0);
    ASSERT_FALSE(frames);
    EXPECT_EQ(frames.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MovieFfmpegBadInputTest,
                         ::testing::Values(BadInput{"missing.mov", MovieError::notFound},
                                           BadInput{"folder.mov", MovieError::unreadable},
                                           BadInput{"text.mov", MovieError::notAMovie},
                                           BadInput{"empty.mov", MovieError::notAMovie},
                                           BadInput{"cut-index.mov", MovieError::notAMovie},
                                           BadInput{"zero-size.mov", MovieError::badFrameSize},
                                           BadInput{"huge.mov", MovieError::badFrameSize}),
                         [](const auto& info) {
                             // GoogleTest names may not hold dashes or dots: cut-index.mov first
                             // loses its dash, then everything from the dot on, and becomes
                             // cutindex.
                             std::string name = info.param.file;
                             std::erase(name, '-');
                             return name.substr(0, name.find('.'));
                         });

TEST_F(MovieFfmpegTest, MovieShorterThanExpectedIsRefusedNotPlayedShort) {
    // The index promises 6 frames but the file ends inside them: only whole frames count.
    const auto asset = open("cut-frames.mov");
    ASSERT_TRUE(asset) << describe(asset.error());
    // The exact count depends on where the cut falls, so only the range 1 to 5 is checked.
    const int frames = (*asset)->info().frameCount;
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 6);

    MovieItemOptions needsSix;
    // This minimum is what makes MovieItem refuse the asset, which by itself opened without error.
    needsSix.minimumFrameCount = 6;
    const auto item = MovieItem::make(*asset, needsSix);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error(), MovieError::tooFewFrames);
    const auto all = decodeAll("cut-frames.mov", 6);
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error(), MovieError::tooFewFrames);
    // The frames it does have still decode.
    const auto first = decode("cut-frames.mov", {0}, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(0).pixel(0, 0), premultiplied(solidFrameColor(0)));
}

TEST_F(MovieFfmpegTest, FrameOfAnotherSizeThanItsTrackFailsThatFrameOnly) {
    // The track claims 8 x 8 but its frames are 4 x 4: opening works, decoding refuses.
    const auto asset = open("small-inside.mov");
    ASSERT_TRUE(asset);
    const auto frames = decode("small-inside.mov", {0, 1}, 1);
    ASSERT_TRUE(frames);
    // The call succeeds with no frames in it, so a caller must look for an index before using its
    // image.
    EXPECT_TRUE(frames->empty());
}

TEST_F(MovieFfmpegTest, PlayerShowsRealFramesInVirtualTimeAndEnds) {
    const auto asset = open("png.mov");
    ASSERT_TRUE(asset);
    MovieItemOptions small;
    small.outputSize = {4, 3};
    auto item = MovieItem::make(*asset, small);
    ASSERT_TRUE(item);
    auto player = service_.makePlayer();
    auto layer = MoviePlayerLayer::make(player);
    int ends = 0;
    auto endSubscription = (*item)->observePlayedToEnd([&] { ++ends; });
    player->replaceCurrentItem(*item);

    std::optional<bool> sought;
    // 2/24 of a second is the start of frame 2 at this movie's 24 frames a second.
    player->seek(MovieTime::make(2, 24), [&](bool finished) { sought = finished; });
    ASSERT_TRUE(test::runUntil(loop_, [&] { return sought.has_value(); }));
    EXPECT_TRUE(*sought);
    EXPECT_TRUE(*layer->readyForDisplay());
    EXPECT_EQ(layer->contents().pixel(0, 0), premultiplied(solidFrameColor(2)));

    player->playImmediately(1);
    for (int frame = 3; frame < 6; ++frame) {
        // One step of 1/24 s moves playback on by one frame, from 2 to 3, 4 and 5. The images come
        // from the real decoder, so after the clock has moved the loop runs until the frame has
        // arrived.
        loop_.advance(1.0 / 24);
        ASSERT_TRUE(test::runUntil(loop_, [&] { return player->displayedFrame()->movieFrame == frame; })) << frame;
        expectNear(layer->contents().pixel(2, 1), premultiplied(solidFrameColor(frame)), 1, "frame");
    }
    // Frame 5 also gets its full 1/24 s on screen; only then does playback reach the end at 6/24
    // s.
    loop_.advance(1.0 / 24);
    ASSERT_TRUE(test::runUntil(loop_, [&] { return ends == 1; }));
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->currentTime(), MovieTime::make(6, 24));
    // The time rests at the end, 6/24, but there is no frame 6, so the last image stays up.
    EXPECT_EQ(player->displayedFrame()->movieFrame, 5);
}

}  // namespace
}  // namespace nappaw
