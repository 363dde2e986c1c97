// The onboarding clip player on a real movie file through the FFmpeg backend: a segment is
// found by an exact seek, played, called back once and left on its last frame, which the
// widget draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include <unistd.h>

#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/MovieEncoder.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

namespace fs = std::filesystem;

// Writes a small movie whose red channel encodes the frame number, so a drawn pixel tells which
// frame is on display. The widget gets one value naming that file and a segment, then the manual
// loop is advanced in virtual time while runUntil waits for the movie backend to reach each
// expected state. The callback count, the player's status and the rendered pixel are checked in
// that order, and the view is destroyed before the loop is drained and the folder removed.
TEST(OnboardingClipRealMovie, PlaysASegmentAndHoldsItsLastFrame) {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("lumaro-onbclip-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    testsupport::MovieFixture movie;
    movie.width = 8;
    movie.height = 6;
    movie.frameCount = 24;
    movie.framesPerSecond = 24;
    movie.codec = testsupport::MovieFixtureCodec::pngPalette;  // as the generated clips are
    movie.pixel = [](int frame, int, int) {
        return testsupport::StraightRgba{static_cast<std::uint8_t>(frame * 10), 40, 200, 255};
    };
    ASSERT_TRUE(testsupport::writeMovie(folder / "raz77_test.mov", movie));

    ManualRunLoop loop;
    FfmpegMovieService movies{loop};
    int done = 0;
    {
        OnboardingVideoLayerView view(loop, &movies, [&](std::string_view name, std::string_view ext) -> std::optional<fs::path> {
            const fs::path file = folder / (std::string(name) + "." + std::string(ext));
            return fs::exists(file) ? std::optional(file) : std::nullopt;
        });
        view.resize(32, 24);
        OnboardingClipValue value;
        // No file extension is set, so the value's default has to be mov for the lookup to find
        // the file.
        value.resourceName = "raz77_test";
        value.segmentStart = 0.25;  // frame 6
        value.segmentEnd = 0.5;     // frame 12
        value.playToken = 1;
        value.onSegmentDone = [&] { ++done; };
        view.apply(value);

        ASSERT_TRUE(runUntil(loop, [&] {
            return view.player() && view.player()->timeControlStatus() == MoviePlayer::TimeControl::playing;
        }));
        EXPECT_GE(view.player()->displayedFrame().value().movieFrame, 6);
        // Ten steps of 0.05 s allow 0.5 s of virtual time for a segment of 0.25 s; the loop stops
        // early once the callback has come.
        for (int step = 0; step < 10 && done == 0; ++step) {
            loop.advance(0.05);
            ASSERT_TRUE(runUntil(loop, [&] { return !view.player()->displayedFrame().value().image.empty(); }));
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(view.player()->timeControlStatus(), MoviePlayer::TimeControl::paused);
        ASSERT_TRUE(runUntil(loop, [&] { return view.player()->displayedFrame().value().movieFrame >= 11; }));
        const int frame = view.player()->displayedFrame().value().movieFrame;
        EXPECT_LE(frame, 12);

        QImage picture(32, 24, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor shown = picture.pixelColor(16, 12);
        // Frame 11 gives red 110 and frame 12 gives 120, so a tolerance of 3 still tells
        // neighbours apart.
        EXPECT_NEAR(shown.red(), frame * 10, 3);
        EXPECT_NEAR(shown.blue(), 200, 3);
        loop.advance(2);
        EXPECT_EQ(done, 1);
    }
    // The view is gone by now, so work it left in the loop runs out before its file is deleted.
    loop.runPending();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace nappaw::test
