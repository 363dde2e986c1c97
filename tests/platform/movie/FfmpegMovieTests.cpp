// The FFmpeg backend on real QuickTime files written by the test-support encoder: what a
// movie holds, the premultiplied pixels of chosen frames, scaled decoding, bad input, and
// our player clock over real decoded frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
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

// Colours are given with straight alpha. The right one premultiplies to blue 255 * 102 / 255 = 102
// at alpha 102, while the opaque left one stays as it is.
constexpr StraightRgba kLeftColour{255, 0, 0, 255};
constexpr StraightRgba kRightColour{0, 0, 255, 102};

// Shared base of the FFmpeg tests. The movies are written once per test suite, and each suite
// derived from this class runs the set-up and tear-down again, so the folder is built anew between
// suites. The loop and service, by contrast, are fresh for each test. Tests must leave the files
// unchanged, since later tests of the suite read them too.
class MovieFfmpegTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder_ = new fs::path(fs::temp_directory_path() / ("lumaro-movie-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        write("png.mov", fixture(8, 6, 6, 24));
        MovieFixture animation = fixture(8, 6, 6, 30);
        animation.codec = MovieFixtureCodec::qtrle;
        write("qtrle.mov", animation);
        MovieFixture indexed = fixture(8, 6, 6, 24);
        indexed.codec = MovieFixtureCodec::pngPalette;
        write("palette.mov", indexed);
        // Writes two movies per codec, named by kind and codec. MovieFfmpegPixelTest::file()
        // builds the same names from its parameter, so both sides must change together.
        for (const auto& [codec, name] : codecNames()) {
            MovieFixture alphas = fixture(24, 8, 1, 30);
            alphas.codec = codec;
            alphas.pixel = alphaRampPixel;
            write(("alphas-" + name + ".mov").c_str(), alphas);
            // 61 and 47 are primes, so a shrink to any smaller size above one pixel leaves output
            // pixels that cover fractions of source pixels.
            MovieFixture shapes = fixture(61, 47, 2, 30);
            shapes.codec = codec;
            shapes.pixel = shapesPixel;
            write(("shapes-" + name + ".mov").c_str(), shapes);
        }
        MovieFixture halves = fixture(16, 8, 2, 30);
        halves.pixel = [](int, int x, int) { return x < 8 ? kLeftColour : kRightColour; };
        write("halves.mov", halves);
        MovieFixture streaming = fixture(8, 6, 6, 30);
        streaming.indexFirst = true;
        write("streaming.mov", streaming);
        // The frames are really 4 x 4; just the size declared for the track differs. Whatever
        // these movies are refused for comes from that claim, not from damaged frame data.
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
        // A directory with a movie's name: the path exists, so opening it has to give another
        // error than a missing file does.
        fs::create_directories(*folder_ / "folder.mov");
    }
    static void TearDownTestSuite() {
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(*folder_, ec);
        delete folder_;
    }
    // Sets just size, length and rate. The pixel function keeps its default, which the tests
    // expect to paint frame i wholly in solidFrameColor(i); that is how they tell which frame they
    // were given.
    static MovieFixture fixture(int width, int height, int frames, int fps) {
        MovieFixture f;
        f.width = width;
        f.height = height;
        f.frameCount = frames;
        f.framesPerSecond = fps;
        return f;
    }
    // The assertion returns from this helper alone, so after a failed write the set-up still goes
    // on to the next movie, with the failure recorded under the file's name.
    static void write(const char* name, const MovieFixture& fixture) {
        auto written = testsupport::writeMovie(*folder_ / name, fixture);
        ASSERT_TRUE(written) << name << ": " << written.error();
    }
    // Keeps the leading part of a movie, rounded down to whole bytes: 1001 bytes at 0.5 leave 500.
    // The source must already be written, so the calls come after the write() of the movie they
    // cut.
    static void cut(const char* from, const char* to, double keep) {
        const auto size = fs::file_size(*folder_ / from);
        fs::copy_file(*folder_ / from, *folder_ / to, fs::copy_options::overwrite_existing);
        fs::resize_file(*folder_ / to, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
    }
    static fs::path path(const char* name) { return *folder_ / name; }

    // The strings are part of the file names and also the parameters of MovieFfmpegPixelTest; a
    // codec added here is tested there once its name joins that list.
    static std::vector<std::pair<MovieFixtureCodec, std::string>> codecNames() {
        return {{MovieFixtureCodec::png, "png"}, {MovieFixtureCodec::pngPalette, "palette"},
                {MovieFixtureCodec::qtrle, "qtrle"}};
    }
    // Every pixel another pairing of colour and alpha, alpha 0 and 255 among them: 192
    // colours, so a palette holds them all.
    static StraightRgba alphaRampPixel(int, int x, int y) {
        static constexpr std::uint8_t values[] = {0, 1, 127, 128, 254, 255};
        static constexpr std::uint8_t alphas[] = {0, 1, 2, 127, 128, 129, 254, 255};
        // The channels step at different paces so that pairings do not repeat. Pixel 13,2 takes
        // values[1], values[3], values[2] and alphas[(2 + 2) % 8], which is red 1, green 128, blue
        // 127, alpha 128.
        return {values[x % 6], values[(x + y) % 6], values[y % 6], alphas[(x / 6 + y) % 8]};
    }
    // Clip-like art: a clear background, an opaque block, a half-clear block and a stripe
    // of varying alpha, placed off any grid a shrink would fall on.
    static StraightRgba shapesPixel(int frame, int x, int y) {
        // Tested first, so the opaque block wins where the two blocks overlap, at x 29 to 32 and y
        // 21 to 28. Its green depends on the frame, 40 in frame 0 and 90 in frame 1, so a decode
        // that returns the wrong frame shows up.
        if (x >= 7 && x < 33 && y >= 5 && y < 29) return {200, static_cast<std::uint8_t>(40 + frame * 50), 10, 255};
        if (x >= 29 && x < 52 && y >= 21 && y < 40) return {30, 90, 250, 128};
        // The alpha runs unevenly, 111 at x 3 and 259 % 256 = 3 at x 7, but is not 0 anywhere on
        // the stripe, because 37 is odd and x stays below 256. The drawn area therefore reaches
        // from x 3 to the last column.
        if (y == 43 && x > 2) return {255, 255, 255, static_cast<std::uint8_t>((x * 37) % 256)};
        // Clear but grey: premultiplied it is all zero, so grey leaking into a shrunken edge would
        // mean colours were averaged before being multiplied by alpha.
        return {90, 90, 90, 0};
    }

    // Turns the callback into a return value by driving loop_ until the answer is there. If the
    // wait gives up, the test is marked failed and the caller gets cancelled instead of an empty
    // optional.
    MovieService::AssetResult open(const char* name) {
        std::optional<MovieService::AssetResult> result;
        service_.openAsset(path(name), [&](MovieService::AssetResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }
    // Waits like open(). An empty size asks for the movie's own size, and indices above maxFrame
    // are left out of the answer.
    MovieService::FramesResult decode(const char* name, std::set<int> indices, int maxFrame, MoviePixelSize size = {}) {
        std::optional<MovieService::FramesResult> result;
        service_.decodeFrames(path(name), std::move(indices), maxFrame, size,
                              [&](MovieService::FramesResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }
    // Asks for the first count frames at the movie's own size. The answer is a list whose position
    // is the frame number, not a map as in decode().
    MovieService::SequenceResult decodeAll(const char* name, int count) {
        std::optional<MovieService::SequenceResult> result;
        service_.decodeContiguous(path(name), count, {}, [&](MovieService::SequenceResult r) { result = std::move(r); });
        EXPECT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
        return result.value_or(std::unexpected(MovieError::cancelled));
    }

    static fs::path* folder_;
    ManualRunLoop loop_;
    // Declared after loop_ because it is built on it: members are constructed in order and
    // destroyed in reverse, so the loop outlives the service.
    FfmpegMovieService service_{loop_};
};

fs::path* MovieFfmpegTest::folder_ = nullptr;

// Compares channel by channel for scaled pictures, where rounding may move a value by a step;
// unscaled frames are compared for equality instead.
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

// The parameter interface is added separately because the base is already a gtest Test; deriving
// from TestWithParam as well would bring in a second one.
class MovieFfmpegCodecTest : public MovieFfmpegTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(MovieFfmpegCodecTest, ReadsWhatTheMovieHoldsAndDecodesChosenFramesPremultiplied) {
    const auto asset = open(GetParam().file);
    ASSERT_TRUE(asset) << describe(asset.error());
    EXPECT_EQ((*asset)->info(), (MovieInfo{6, GetParam().rate, {8, 6}}));

    // The gaps between the indices matter: the images are checked against the colour of their own
    // key, so a skipped frame that shifted the numbering would be caught. Frame 5 is also the last
    // one.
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
                                           CodecCase{"palette", "palette.mov", {24, 1}},
                                           CodecCase{"animation", "qtrle.mov", {30, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

class MovieFfmpegPixelTest : public MovieFfmpegTest, public ::testing::WithParamInterface<const char*> {
protected:
    // For the parameter "png", file("alphas") gives "alphas-png.mov", one of the names written in
    // the set-up.
    std::string file(const char* kind) const { return std::string(kind) + "-" + GetParam() + ".mov"; }
};

TEST_P(MovieFfmpegPixelTest, PremultipliesEveryAlphaExactly) {
    const auto frames = decode(file("alphas").c_str(), {0}, 0);
    ASSERT_TRUE(frames) << describe(frames.error());
    // at() throws on a missing key, which fails the test, so a result without frame 0 cannot pass
    // unnoticed.
    const LayerImage& image = frames->at(0);
    ASSERT_EQ(image.width(), 24);
    ASSERT_EQ(image.height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(image.pixel(x, y), premultiplied(alphaRampPixel(0, x, y))) << x << "," << y;
}

// A decoded frame knows which of its pixels are drawn: the views repaint those alone.
TEST_P(MovieFfmpegPixelTest, AFrameKnowsWhichOfItsPixelsAreDrawn) {
    // The empty size gives the frame as stored, 61 x 47; the others shrink and grow it, so the
    // drawn area must also be right after scaling in either direction.
    for (const MoviePixelSize size : {MoviePixelSize{}, MoviePixelSize{20, 23}, MoviePixelSize{90, 70}}) {
        const auto frames = decode(file("shapes").c_str(), {1}, 1, size);
        ASSERT_TRUE(frames) << describe(frames.error());
        const LayerImage& image = frames->at(1);
        ASSERT_TRUE(image.knowsDrawnPixels());
        // Starts inside out, so the first drawn pixel sets all four edges. With no drawn pixel the
        // rectangle below would get a negative width and height and match no real area.
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y).a > 0)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        const std::string shown = std::to_string(image.width()) + "x" + std::to_string(image.height());
        // The edges found are inclusive, hence the + 1. Unscaled, columns 3 to 60 give width 58
        // and rows 5 to 43 give height 39.
        EXPECT_EQ(image.drawnPixels(), (PixelRect{left, top, right - left + 1, bottom - top + 1})) << shown;
        // The art's clear margin: the stripe's first drawn pixel is at x 3, the block's top at y 5.
        if (size.width == 0) EXPECT_EQ(image.drawnPixels(), (PixelRect{3, 5, 58, 39}));
    }
}

// Shrinking gives each output pixel the mean of the premultiplied source area it covers,
// rounded to nearest, and never a colour above its alpha.
TEST_P(MovieFfmpegPixelTest, ShrinksToTheMeanOfTheAreaEachPixelCovers) {
    // Must equal the size of the shapes movies in the set-up, as the expected means are computed
    // from shapesPixel over this area and not from a decoded frame.
    constexpr int width = 61, height = 47;
    // Besides uneven shrinking of both sides, 61 x 20 and 7 x 47 leave one side untouched, and 1 x
    // 1 averages the whole picture into one pixel.
    for (const MoviePixelSize size : {MoviePixelSize{15, 11}, {20, 23}, {30, 46}, {61, 20}, {7, 47}, {1, 1}}) {
        const auto frames = decode(file("shapes").c_str(), {1}, 1, size);
        ASSERT_TRUE(frames) << describe(frames.error());
        const LayerImage& image = frames->at(1);
        ASSERT_EQ(image.width(), size.width);
        ASSERT_EQ(image.height(), size.height);
        const double sx = static_cast<double>(width) / size.width, sy = static_cast<double>(height) / size.height;
        // Length of source pixel j that lies within from..to, between 0 and 1. At width 15 a pixel
        // spans 61 / 15 = 4.067 columns, so output column 1 covers 4.067 to 8.133: 0.933 of column
        // 4, all of 5 to 7 and 0.133 of column 8.
        const auto cover = [](int j, double from, double to) {
            return std::max(0.0, std::min<double>(j + 1, to) - std::max<double>(j, from));
        };
        for (int oy = 0; oy < size.height; ++oy) {
            for (int ox = 0; ox < size.width; ++ox) {
                double mean[4] = {};
                for (int y = 0; y < height; ++y) {
                    const double wy = cover(y, oy * sy, (oy + 1) * sy);
                    // Rows outside the covered area add nothing; skipping them saves the inner
                    // loop for most of the picture at the larger output sizes.
                    if (wy == 0) continue;
                    for (int x = 0; x < width; ++x) {
                        // Dividing by the covered area makes the weights of one output pixel add
                        // up to 1, so the sums are means on the same 0 to 255 scale as the
                        // channels.
                        const double w = wy * cover(x, ox * sx, (ox + 1) * sx) / (sx * sy);
                        // Multiplied by alpha before averaging, so clear pixels add no colour.
                        // Averaging straight colours first would give other values along the edges
                        // of the art.
                        const BgraPixel p = premultiplied(shapesPixel(1, x, y));
                        mean[0] += w * p.b, mean[1] += w * p.g, mean[2] += w * p.r, mean[3] += w * p.a;
                    }
                }
                const BgraPixel got = image.pixel(ox, oy);
                const int channels[4] = {got.b, got.g, got.r, got.a};
                const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                                          std::to_string(ox) + "," + std::to_string(oy);
                // Rounding to nearest can be off by 0.5 at most; the extra 0.01 leaves room for
                // small arithmetic differences. Rounding down would miss by up to almost 1 and
                // fail.
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(channels[c], mean[c], 0.51) << where << " channel " << c;
                EXPECT_LE(std::max({got.b, got.g, got.r}), got.a) << where;
            }
        }
    }
}

// Growing along either side keeps a flat colour and valid premultiplied pixels.
TEST_P(MovieFfmpegPixelTest, GrowsKeepingFlatColour) {
    const std::string name = std::string(GetParam()) == "palette" ? "palette.mov"
                             : std::string(GetParam()) == "qtrle" ? "qtrle.mov"
                                                                  : "png.mov";
    // From 8 x 6, the first size doubles both sides, the second halves the width while doubling
    // the height, and the third adds one column while halving the height. Growing one side and
    // shrinking the other has to work in a single request.
    for (const MoviePixelSize size : {MoviePixelSize{16, 12}, {4, 12}, {9, 3}}) {
        const auto frames = decode(name.c_str(), {4}, 4, size);
        ASSERT_TRUE(frames) << describe(frames.error());
        const LayerImage& image = frames->at(4);
        ASSERT_EQ(image.width(), size.width);
        // The source is one flat colour, so edges and corners count as well: a scaler that blended
        // in something from beyond the border would darken them by more than the one step allowed.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                expectNear(image.pixel(x, y), premultiplied(solidFrameColor(4)), 1, name + " " + std::to_string(x));
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieFfmpegPixelTest, ::testing::Values("png", "palette", "qtrle"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(MovieFfmpegTest, ScalesToTheRequestedSizeKeepingColoursAndLayout) {
    // 16 x 8 with a red left half and a faint blue right half, decoded at a quarter.
    const auto frames = decode("halves.mov", {0}, 0, {4, 2});
    ASSERT_TRUE(frames) << describe(frames.error());
    const LayerImage& image = frames->at(0);
    ASSERT_EQ(image.width(), 4);
    ASSERT_EQ(image.height(), 2);
    // Each output pixel covers 4 x 4 source pixels, so the colour border at x 8 falls exactly
    // between output columns 1 and 2. No pixel mixes the halves, and swapped channels or mirrored
    // rows of pixels would show.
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
    // Frame 4 is wanted but lies above maxFrame 2, so it is dropped without an error.
    const auto two = decode("png.mov", {0, 2, 4}, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
    EXPECT_TRUE(two->contains(0) && two->contains(2));

    // A maxFrame of -1 rules out every index; the answer is an empty success, not a refusal.
    const auto none = decode("png.mov", {0, 1}, -1);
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
    // Ten rows make this a small picture, so it is the width alone that is refused. A size not
    // allowed by itself gives badRequest, while overLimit above is about the frames' total.
    const auto oversize = decode("png.mov", {0}, 0, {kMaxMovieFrameWidthPx + 1, 10});
    ASSERT_FALSE(oversize);
    EXPECT_EQ(oversize.error(), MovieError::badRequest);
}

TEST_F(MovieFfmpegTest, CancelledDecodeReportsCancelledOnce) {
    int calls = 0;
    std::optional<MovieService::FramesResult> result;
    auto handle = service_.decodeFrames(path("png.mov"), {0, 1, 2, 3, 4, 5}, 5, {}, [&](MovieService::FramesResult r) {
        ++calls;
        result = std::move(r);
    });
    // The loop has not run since the request, so no answer can have been delivered to the callback
    // yet.
    handle.cancel();
    ASSERT_TRUE(test::runUntil(loop_, [&] { return result.has_value(); }));
    // Cancelled before the movie was even open: whatever arrives later does nothing.
    loop_.runPending();
    // Cancelling still owes the caller one answer. The count is read after the loop was drained,
    // so a late second call would be included.
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), MovieError::cancelled);
}

struct BadInput {
    const char* file;
    MovieError error;
};

class MovieFfmpegBadInputTest : public MovieFfmpegTest, public ::testing::WithParamInterface<BadInput> {};

// Both entry points must report the same error for a file, so callers can handle a bad movie alike
// whichever way they reach it.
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
                             // gtest allows no dashes or dots in test names, so "cut-index.mov"
                             // becomes "cutindex". The results must stay distinct across the
                             // cases.
                             std::string name = info.param.file;
                             std::erase(name, '-');
                             return name.substr(0, name.find('.'));
                         });

TEST_F(MovieFfmpegTest, MovieShorterThanExpectedIsRefusedForPlayingButGivesTheFramesItHas) {
    // The index promises 6 frames but the file ends inside them: only whole frames count.
    const auto asset = open("cut-frames.mov");
    ASSERT_TRUE(asset) << describe(asset.error());
    const int frames = (*asset)->info().frameCount;
    // Where the cut falls depends on the encoded sizes, so the test asks for some frames but fewer
    // than 6 instead of a fixed number.
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 6);

    // The asset opened without complaint; it is the item's minimum that turns the missing frames
    // into a refusal.
    MovieItemOptions needsSix;
    needsSix.minimumFrameCount = 6;
    const auto item = MovieItem::make(*asset, needsSix);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error(), MovieError::tooFewFrames);
    // Decoding ahead takes what is there: the whole frames, in order, and no more.
    const auto all = decodeAll("cut-frames.mov", 6);
    ASSERT_TRUE(all) << describe(all.error());
    // Ties the two paths together: decoding must yield exactly as many frames as the opened asset
    // reported.
    ASSERT_EQ(all->size(), static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) EXPECT_EQ((*all)[i].pixel(0, 0), premultiplied(solidFrameColor(i))) << i;
}

// One request and the frame numbers its answer must hold. Frames appear in decoded when they are
// wanted, not above maxFrame, and present in the movie.
struct PartialCase {
    const char* name;
    const char* file;
    std::set<int> indices;
    int maxFrame;
    std::set<int> decoded;  // -1 stands for "every frame the cut movie has"
};

class MovieFfmpegPartialTest : public MovieFfmpegTest, public ::testing::WithParamInterface<PartialCase> {};

// A request reaching past the movie's last frame is not refused: the map holds the wanted
// frames the movie has, and an empty map when it has none of them.
TEST_P(MovieFfmpegPartialTest, GivesTheWantedFramesTheMovieHas) {
    const PartialCase& c = GetParam();
    std::set<int> expected = c.decoded;
    // The parameters are built before the set-up writes the movies, so the cut movie's length is
    // not known there. The marker is replaced here by 0 up to the frame count that the opened
    // asset reports.
    if (expected.count(-1)) {
        const auto asset = open(c.file);
        ASSERT_TRUE(asset);
        expected.clear();
        for (int i = 0; i < (*asset)->info().frameCount; ++i) expected.insert(i);
    }
    const auto frames = decode(c.file, c.indices, c.maxFrame);
    ASSERT_TRUE(frames) << describe(frames.error());
    std::set<int> got;
    for (const auto& [index, image] : *frames) {
        got.insert(index);
        EXPECT_EQ(image.pixel(1, 1), premultiplied(solidFrameColor(index))) << index;
    }
    // Comparing whole sets catches unwanted extra frames as well as missing ones.
    EXPECT_EQ(got, expected);
}

// In pastTheEnd the movie holds frames 0 to 5, so of 4, 5 and 9 the first two remain. In
// cutShortAndCapped the frame 5 is already excluded by maxFrame 0, whatever the cut left.
INSTANTIATE_TEST_SUITE_P(
    Requests, MovieFfmpegPartialTest,
    ::testing::Values(PartialCase{"pastTheEnd", "png.mov", {4, 5, 9}, 9, {4, 5}},
                      PartialCase{"allPastTheEnd", "png.mov", {6, 7}, 7, {}},
                      PartialCase{"cutShort", "cut-frames.mov", {0, 1, 2, 3, 4, 5}, 5, {-1}},
                      PartialCase{"cutShortAndCapped", "cut-frames.mov", {0, 5}, 0, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieFfmpegTest, ContiguousFramesStopAtTheMoviesEnd) {
    // More than the movie holds, even more than any movie may hold: all 6, in order.
    for (int count : {7, kMaxMovieFrameCount + 1}) {
        const auto all = decodeAll("qtrle.mov", count);
        ASSERT_TRUE(all) << count << ": " << describe(all.error());
        ASSERT_EQ(all->size(), 6u) << count;
        for (int i = 0; i < 6; ++i) EXPECT_EQ((*all)[i].pixel(1, 1), premultiplied(solidFrameColor(i))) << i;
    }
}

TEST_F(MovieFfmpegTest, FrameOfAnotherSizeThanItsTrackFailsThatFrameOnly) {
    // The track claims 8 x 8 but its frames are 4 x 4: opening works, decoding refuses.
    const auto asset = open("small-inside.mov");
    ASSERT_TRUE(asset);
    const auto frames = decode("small-inside.mov", {0, 1}, 1);
    // The request succeeds with an empty map because the mismatch is met frame by frame. The
    // zero-size and huge movies differ: their declared size is refused at opening.
    ASSERT_TRUE(frames);
    EXPECT_TRUE(frames->empty());
}

TEST_F(MovieFfmpegTest, FramesAskedAheadComeBackTogetherInAWakeUpOfTheLoopsOwnInOrder) {
    const auto asset = open("png.mov");
    ASSERT_TRUE(asset);
    auto made = (*asset)->makeReader({});
    // Two checks in one: the call gave no error, and the pointer it holds is not null.
    ASSERT_TRUE(made && *made);
    std::unique_ptr<MovieFrameReader> reader = std::move(*made);
    std::vector<int> answered;
    // Makes the completion for one frame. The frame number is copied into the inner lambda, as the
    // parameter is gone by the time the answer comes. A failed image returns before the push, so
    // that frame is also absent from the order checked later.
    const auto answer = [&](int frame) {
        return [&answered, frame](std::expected<LayerImage, MovieError> image) {
            ASSERT_TRUE(image) << frame;
            EXPECT_EQ(image->pixel(3, 3), premultiplied(solidFrameColor(frame))) << frame;
            answered.push_back(frame);
        };
    };

    // Frames asked ahead post nothing of their own: one post hands the turn's asks to the
    // decoder, and the frame asked for at once after them brings them back before it.
    std::size_t posts = loop_.postsReceived();
    for (int frame : {1, 2, 3}) reader->requestAhead(frame, answer(frame));
    // Lets the asks made in this turn go to the decoder before frame 4 is requested.
    loop_.runPending();
    reader->request(4, answer(4));
    ASSERT_TRUE(test::runUntil(loop_, [&] { return answered.size() == 4; }));
    EXPECT_EQ(answered, (std::vector<int>{1, 2, 3, 4}));
    // The loop's counter runs on from earlier work, so the difference is what counts. Four answers
    // cost two posts; posting each frame by itself would take at least four.
    EXPECT_EQ(loop_.postsReceived() - posts, 2u);

    // With nothing else asked, they come in a timer's wake-up a few milliseconds on, or are
    // posted once decoded when that is later.
    answered.clear();
    posts = loop_.postsReceived();
    // Frame 0 after frame 5 goes backwards in the movie, which shows that answers follow the order
    // of asking and not the frame numbers.
    for (int frame : {5, 0}) reader->requestAhead(frame, answer(frame));
    loop_.advance(0.05);
    ASSERT_TRUE(test::runUntil(loop_, [&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<int>{5, 0}));
    // One post hands the asks over. A second is needed just when decoding ends after the timer has
    // fired, and which of the two comes first depends on the machine, so the test sets an upper
    // bound.
    EXPECT_LE(loop_.postsReceived() - posts, 2u);

    // Wanted now, they come the moment they are decoded, with no time passing.
    answered.clear();
    for (int frame : {2, 3}) reader->requestAhead(frame, answer(frame));
    loop_.runPending();
    // The virtual clock is not advanced in this part, so the timer cannot be what delivers these
    // frames.
    reader->expediteAhead();
    ASSERT_TRUE(test::runUntil(loop_, [&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<int>{2, 3}));

    // Cancelled, frames ahead never come; what is asked later does.
    answered.clear();
    for (int frame : {2, 3, 4}) reader->requestAhead(frame, answer(frame));
    // Hands the asks over first, so that the cancel meets work the decoder has already been given.
    loop_.runPending();
    reader->cancelPending();
    reader->request(1, answer(1));
    loop_.advance(0.05);
    ASSERT_TRUE(test::runUntil(loop_, [&] { return !answered.empty(); }));
    // A second stretch of time after the answer gives cancelled frames a chance to turn up wrongly
    // before the list is checked.
    loop_.advance(0.05);
    EXPECT_EQ(answered, std::vector<int>{1});

    // A completion that drops the reader stops the rest of its delivery.
    answered.clear();
    for (int frame : {3, 4, 5}) {
        reader->requestAhead(frame, [&, frame](std::expected<LayerImage, MovieError>) {
            answered.push_back(frame);
            // Destroys the reader from inside its own callback while frames 4 and 5 are still due.
            // This part has to stay last, because no reader is left afterwards.
            reader.reset();
        });
    }
    loop_.advance(0.05);
    ASSERT_TRUE(test::runUntil(loop_, [&] { return !answered.empty(); }));
    loop_.advance(0.05);
    EXPECT_EQ(answered, std::vector<int>{3});
}

TEST_F(MovieFfmpegTest, PlayerShowsRealFramesInVirtualTimeAndEnds) {
    const auto asset = open("png.mov");
    ASSERT_TRUE(asset);
    MovieItemOptions small;
    // Half the movie's 8 x 6, so the frames shown have also passed through scaling.
    small.outputSize = {4, 3};
    auto item = MovieItem::make(*asset, small);
    ASSERT_TRUE(item);
    auto player = service_.makePlayer();
    auto layer = MoviePlayerLayer::make(player);
    int ends = 0;
    auto endSubscription = (*item)->observePlayedToEnd([&] { ++ends; });
    player->replaceCurrentItem(*item);

    // Empty until the seek answers, which keeps "not answered yet" apart from "answered with
    // false".
    std::optional<bool> sought;
    // 2/24 of a second is the start of frame 2 at the movie's 24 frames per second.
    player->seek(MovieTime::make(2, 24), [&](bool finished) { sought = finished; });
    ASSERT_TRUE(test::runUntil(loop_, [&] { return sought.has_value(); }));
    EXPECT_TRUE(*sought);
    EXPECT_TRUE(*layer->readyForDisplay());
    EXPECT_EQ(layer->contents().pixel(0, 0), premultiplied(solidFrameColor(2)));

    player->playImmediately(1);
    // Each step moves the virtual clock by one frame, from 2/24 to 3/24 and on to 5/24. Decoding
    // does not follow that clock, so the loop is run until the frame is really shown before time
    // moves again.
    for (int frame = 3; frame < 6; ++frame) {
        loop_.advance(1.0 / 24);
        ASSERT_TRUE(test::runUntil(loop_, [&] { return player->displayedFrame()->movieFrame == frame; })) << frame;
        expectNear(layer->contents().pixel(2, 1), premultiplied(solidFrameColor(frame)), 1, "frame");
    }
    // The fourth step reaches 6/24, the movie's full length, which triggers the end notice instead
    // of another frame.
    loop_.advance(1.0 / 24);
    ASSERT_TRUE(test::runUntil(loop_, [&] { return ends == 1; }));
    EXPECT_EQ(player->rate(), 0);
    // The time rests at the end, 6/24, though the last picture is frame 5: frames count from 0,
    // and the final one stays on show after playing stops.
    EXPECT_EQ(player->currentTime(), MovieTime::make(6, 24));
    EXPECT_EQ(player->displayedFrame()->movieFrame, 5);
}

}  // namespace
}  // namespace nappaw
