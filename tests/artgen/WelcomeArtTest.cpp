// The welcome's and the festivals' generated art read back the way the app reads it: the
// unboxing movie played through the welcome's clip player on the FFmpeg backend (the sealed
// box at the segment's start, the cat out of it at its end), every clip the welcome's acts
// name decoding long enough for the segments they play, the window-hang movies framed so
// the paws lie on the mock window's edge, and every picture loading at a usable size.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "linux/FfmpegMovieFile.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/BuildTree.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

const fs::path kBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};

std::optional<fs::path> bundleFile(std::string_view name, std::string_view extension) {
    const fs::path file = kBundle / (std::string(name) + "." + std::string(extension));
    return fs::exists(file) ? std::optional(file) : std::nullopt;
}

// Pixels close to the cat's orange fur or its stripes.
int furPixels(const LayerImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const BgraPixel p = image.pixel(x, y);
            for (const auto [r, g, b] : {std::array{240, 164, 88}, std::array{204, 112, 46}})
                if (std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) < 40) {
                    ++count;
                    break;
                }
        }
    return count;
}

bool opaque(const LayerImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).a != 255) return false;
    return true;
}

TEST(WelcomeUnboxMovie, playsTheOpeningSegmentFromTheSealedBoxToTheCatOutside) {
    ManualRunLoop loop;
    FfmpegMovieService movies{loop};
    int done = 0;
    {
        OnboardingVideoLayerView view(loop, &movies, bundleFile);
        view.resize(560, 315);
        OnboardingClipValue value;
        value.resourceName = "raz77_box_unbox";
        value.fileExtension = "mp4";
        value.playbackRate = 1.55f;
        value.segmentStart = 1.6;
        value.segmentEnd = 7.5;
        value.playToken = 1;
        value.onSegmentDone = [&] { ++done; };
        view.apply(value);

        ASSERT_TRUE(test::runUntil(loop, [&] {
            return view.player() && view.player()->timeControlStatus() == MoviePlayer::TimeControl::playing;
        }));
        EXPECT_TRUE(view.fillsFrame());
        const MovieDisplayFrame first = view.player()->displayedFrame().value();
        // 1.6 s at 30 frames a second, give or take the frame the seek lands on.
        EXPECT_NEAR(first.movieFrame, 48, 1);
        ASSERT_FALSE(first.image.empty());
        EXPECT_EQ(first.image.width() * 9, first.image.height() * 16);
        EXPECT_TRUE(opaque(first.image));
        const int sealedFur = furPixels(first.image);

        // The segment lasts (7.5 - 1.6) / 1.55 s of playback.
        double played = 0;
        while (done == 0 && played < 6) {
            loop.advance(0.05);
            played += 0.05;
            ASSERT_TRUE(test::runUntil(loop, [&] { return !view.player()->displayedFrame().value().image.empty(); }));
        }
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(played, (7.5 - 1.6) / 1.55, 0.1);
        ASSERT_TRUE(test::runUntil(loop, [&] { return view.player()->displayedFrame().value().movieFrame >= 222; }));
        const MovieDisplayFrame last = view.player()->displayedFrame().value();
        EXPECT_LE(last.movieFrame, 225);
        EXPECT_TRUE(opaque(last.image));
        // Sealed, the only orange is the label's band; at the end the cat sits on the floor.
        EXPECT_LT(sealedFur, first.image.width() * first.image.height() / 200) << sealedFur;
        EXPECT_GT(furPixels(last.image), sealedFur + first.image.width() * first.image.height() / 80);

        // The widget fills its frame with the movie's picture.
        QImage shown(560, 315, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        view.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(shown.pixelColor(5, 5).alpha(), 255);
        EXPECT_EQ(shown.pixelColor(554, 309).alpha(), 255);
        loop.advance(2);
        EXPECT_EQ(done, 1);
    }
    loop.runPending();
}

// The movies the welcome's acts play and the furthest time each act plays them to.
struct ActClip {
    const char* name;
    double playsTo;  // seconds
};

TEST(WelcomeClips, everyClipTheActsNameDecodesAsLongAsItsSegments) {
    const std::vector<ActClip> clips = {
        {"raz77_airplane", 0},   {"raz77_knead", 0},          {"raz77_lookaround", 0},
        {"raz77_pat", 0},        {"raz77_sittoloaf", 0},      {"raz77_slowblink", 0},
        {"raz77j_j0a", 3.13},    {"raz77j_j3", 1.55},         {"riz77i_k1", 425.0 / 60},
        {"raz77f_32-window-hang", 0}, {"raz77f_33-window-climb-up", 0},
    };
    for (const ActClip& clip : clips) {
        const auto file = bundleFile(clip.name, "mov");
        ASSERT_TRUE(file) << clip.name;
        auto movie = FfmpegMovieFile::open(*file);
        ASSERT_TRUE(movie) << clip.name;
        const MovieInfo& info = (*movie)->info();
        EXPECT_GT(info.frameCount, 1) << clip.name;
        EXPECT_GE(info.frameCount / info.frameRate.perSecond() + 1e-9, clip.playsTo) << clip.name;
        EXPECT_TRUE((*movie)->decodeFrame(info.frameCount - 1, {})) << clip.name;
    }
}

// The hang movies fill the act's frame for them, the window's top edge at the row the act
// puts it: the paws curl over that edge, a few pixels above it, and nothing of the cat
// lies higher.
struct HangFrame {
    const char* name;
    double widthPt, heightPt, edgePt;
};

TEST(WelcomeClips, hangMoviesHookThePawsOnTheMockWindowsEdge) {
    for (const HangFrame& hang : {HangFrame{"raz77f_32-window-hang", 115, 197, 71.7}}) {
        auto movie = FfmpegMovieFile::open(kBundle / (std::string(hang.name) + ".mov"));
        ASSERT_TRUE(movie) << hang.name;
        const MovieInfo& info = (*movie)->info();
        EXPECT_NEAR(double(info.size.width) / info.size.height, hang.widthPt / hang.heightPt, 0.01) << hang.name;
        const auto frame = (*movie)->decodeFrame(0, {});
        ASSERT_TRUE(frame) << hang.name;
        int top = -1;
        for (int y = 0; y < frame->height() && top < 0; ++y)
            for (int x = 0; x < frame->width(); ++x)
                if (frame->pixel(x, y).a > 17) {
                    top = y;
                    break;
                }
        const double edgeRow = frame->height() * hang.edgePt / hang.heightPt;
        EXPECT_GT(top, edgeRow - 14) << hang.name;
        EXPECT_LT(top, edgeRow) << hang.name;
    }
    // The climb ends sitting on the edge: its last frame's feet rest on the edge row.
    auto climb = FfmpegMovieFile::open(kBundle / "raz77f_33-window-climb-up.mov");
    ASSERT_TRUE(climb);
    const MovieInfo& info = (*climb)->info();
    EXPECT_NEAR(double(info.size.width) / info.size.height, 142.0 / 229.0, 0.01);
    const auto last = (*climb)->decodeFrame(info.frameCount - 1, {});
    ASSERT_TRUE(last);
    int bottom = -1;
    for (int y = last->height() - 1; y >= 0 && bottom < 0; --y)
        for (int x = 0; x < last->width(); ++x)
            if (last->pixel(x, y).a > 17) {
                bottom = y;
                break;
            }
    const double edgeRow = last->height() * 109.4 / 229.0;
    EXPECT_NEAR(bottom, edgeRow, 6);
}

// Every picture by the name the app asks for, at a size that shows it sharply where it is
// drawn (two pixels a point of its frame at least), opaque where it stands for a photo or a
// card picture, clear round the props the desktop lays over other things.
struct PictureCase {
    const char* name;
    double framePtW, framePtH;  // the largest frame it is drawn into (in points)
    bool opaque;
    double aspect = 0;  // width over height when the frame fixes it
};

TEST(WelcomeArt, everyPictureLoadsAtItsFrameSize) {
    const std::vector<PictureCase> cases = {
        {"MacPropBoxSealed", 280, 266, false},
        {"CustomPhotoZoduReal", 154, 138, true},
        {"CustomPhoto11Real", 154, 138, true},
        {"CustomPhotoCorgiReal", 154, 138, true},
        {"ZoduPhotoArtHappy", 126, 126, false, 1},
        {"ElevenPhotoArtHappy", 126, 126, false, 1},
        {"CustomPhotoCorgiPet", 126, 126, false, 1},
        {"MacPropXmasTree", 96, 132, false},
        {"MacPropXmasGiftClosed", 78, 78, false},
        {"MacPropXmasGiftOpen", 78, 78, false},
        {"MacPropCnyGiftOpen", 92, 92, false},
        {"MacPropCnyTangerine", 58, 58, false},
        {"MacPropXmasSnowLedge", 420, 26, false},
        {"MacPropXmasStocking", 40, 94, false},
        {"MacPropCnyLantern", 38, 122, false},
        {"FestivalTeaserXmas", 320, 180, true, 16.0 / 9},
        {"FestivalTeaserCny", 320, 180, true, 16.0 / 9},
        {"MacPropLily", 56, 64, false},
        {"MacPropCatGrass", 64, 64, false},  // the panel's pot, an older picture
    };
    for (const PictureCase& c : cases) {
        const QImage image(QString::fromStdString((kBundle / (std::string(c.name) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << c.name;
        // Fitted into its frame, at two pixels a point.
        const double fit = std::min(c.framePtW / image.width(), c.framePtH / image.height());
        EXPECT_LE(fit, 0.5 + 1e-6) << c.name << " " << image.width() << "x" << image.height();
        if (c.aspect > 0) {
            EXPECT_NEAR(double(image.width()) / image.height(), c.aspect, 0.01) << c.name;
        }
        const bool corners = image.pixelColor(0, 0).alpha() == 255 && image.pixelColor(image.width() - 1, 0).alpha() == 255;
        EXPECT_EQ(corners, c.opaque) << c.name;
        // Something is drawn: a good share of the picture is covered.
        int covered = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixelColor(x, y).alpha() > 17) ++covered;
        EXPECT_GT(covered * 4, image.width() * image.height() / 8) << c.name;
    }
}

}  // namespace
}  // namespace nappaw
