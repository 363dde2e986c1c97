// The onboarding clip player over the fake movie backend in virtual time: whole clips,
// segments with their minimum length and rate floor, held frames, tokens, a missing or
// unreadable file, the newest callback, and how the picture fills its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/fake/FakeMovieAsset.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

namespace fs = std::filesystem;

// Drives the clip widget with values built by clip() and moves virtual time with run(), so lengths
// can be checked without waiting. The lookup resolves names held in the fixture's set, and the
// fake service supplies movies whose pictures reveal their frame index. Finished clips append
// their time since origin to doneAt, which the tests compare with the expected length. At 10
// frames a second, a position of 2.5 s is frame 25, and the expected frames below follow from
// that.
constexpr int kFps = 10;

class ClipPlayerTest : public ::testing::Test {
protected:
    ClipPlayerTest() {
        movies.addMovie(path("walk.mov"), 100, kFps);  // 10 s
        movies.addMovie(path("short.mov"), 20, kFps);  // 2 s
        movies.addMovie(path("scene.mp4"), 30, kFps, {8, 4});
        movies.addMovie(path("sprite.mov"), 30, kFps, {8, 4});
        // The view keeps working with the loop and the service, so both are declared before it and
        // outlive it. A name outside the set yields no path, which is how gone.mov becomes a
        // missing file.
        view = std::make_unique<OnboardingVideoLayerView>(
            loop, &movies, [this](std::string_view name, std::string_view ext) -> std::optional<fs::path> {
                const auto file = path(std::string(name) + "." + std::string(ext));
                if (present.contains(file.filename().string())) return file;
                return std::nullopt;
            });
        view->resize(40, 40);
    }

    static fs::path path(const std::string& name) { return fs::path("/bundle") / name; }

    // Splits the name at its first dot, so a dot is required: "walk.mov" becomes "walk" and "mov".
    // Without start and end the value means the whole clip. The callback reads origin when it
    // fires, so a test that moves origin must do so before the clip it wants to time.
    OnboardingClipValue clip(std::string name, int token, std::optional<double> start = std::nullopt,
                             std::optional<double> end = std::nullopt, float rate = 1) {
        OnboardingClipValue value;
        const auto dot = name.find('.');
        value.resourceName = name.substr(0, dot);
        value.fileExtension = name.substr(dot + 1);
        value.playbackRate = rate;
        value.segmentStart = start;
        value.segmentEnd = end;
        value.playToken = token;
        value.onSegmentDone = [this] { doneAt.push_back(loop.uptimeSeconds() - origin); };
        return value;
    }

    // Runs virtual time in small steps so callbacks are timed to 10 ms.
    void run(double seconds) {
        // The 1e-9 slack absorbs the rounding that builds up from adding 0.01, which could
        // otherwise cause one step too many; run(0.59) has to stop short of 0.6 s.
        for (double t = 0; t < seconds - 1e-9; t += 0.01) loop.advance(0.01);
    }
    int shownFrame() const {
        // Without a player there is no frame to read, and -1 cannot be mistaken for a real index.
        if (!view->player()) return -1;
        return FakeMovieAsset::frameIndexOf(view->player()->displayedFrame().value().image);
    }

    ManualRunLoop loop;
    FakeMovieService movies{loop};
    std::set<std::string> present{"walk.mov", "short.mov", "scene.mp4", "sprite.mov"};
    std::unique_ptr<OnboardingVideoLayerView> view;
    // Initialized from the loop, so it has to stay declared after it.
    double origin = loop.uptimeSeconds();
    std::vector<double> doneAt;
};

// One row of the timing table. Times are seconds counted from the moment the value is applied, and
// a frameAfterwards of -1 means that no player may exist at the end.
struct TimingCase {
    const char* name;
    const char* file;
    std::optional<double> start;
    std::optional<double> end;
    float rate;
    std::optional<double> doneAfter;  // none: never calls back
    int frameAfterwards;              // the frame left on display
};

TEST_F(ClipPlayerTest, PlaysEachKindOfValueForItsLength) {
    // Length is the segment divided by the rate: 2 s to 4 s at rate 2 takes 1 s. A segment of 0.05
    // s is stretched to 0.14 s and so ends near 3.14 s, frame 31. The 0.25 floor counts for the
    // timing but not for the playing: one second at 0.1 is timed as 1 / 0.25 = 4 s, in which the
    // movie moves just 0.4 s, from 1.0 s to 1.4 s, frame 14.
    const TimingCase cases[] = {
        {"whole clip to its end", "short.mov", std::nullopt, std::nullopt, 1, 2.0, 19},
        {"segment at the rate", "walk.mov", 2.0, 4.0, 2, 1.0, 40},
        {"a very short segment lasts 0.14 s", "walk.mov", 3.0, 3.05, 1, 0.14, 31},
        {"a slow rate counts as 0.25", "walk.mov", 1.0, 2.0, 0.1f, 4.0, 14},
        {"a segment without length holds its frame", "walk.mov", 7.5, 7.5, 1, std::nullopt, 75},
        {"an end before the start holds the start", "walk.mov", 5.0, 4.0, 1, std::nullopt, 50},
        {"a missing file is done after 0.6 s", "gone.mov", std::nullopt, std::nullopt, 1, 0.6, -1},
    };
    int token = 0;
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reuses the previous case's token, so the file changes without a new play request.
        // Recorded times are cleared and origin is reset after this, so nothing from the switch
        // leaks into the case.
        view->apply(clip("sprite.mov", token));  // a fresh file for every case, not played
        doneAt.clear();
        origin = loop.uptimeSeconds();
        view->apply(clip(c.file, ++token, c.start, c.end, c.rate));
        // Longer than the slowest row, 4 s, so a second callback, or one where none is expected,
        // would show up as well.
        run(6);
        if (c.doneAfter) {
            ASSERT_EQ(doneAt.size(), 1u);
            // Allows two of the 10 ms steps and a little rounding.
            EXPECT_NEAR(doneAt[0], *c.doneAfter, 0.021);
        } else {
            EXPECT_TRUE(doneAt.empty());
        }
        if (c.frameAfterwards >= 0) {
            // Paused: the frame stays.
            EXPECT_NEAR(shownFrame(), c.frameAfterwards, 1);
            const int frame = shownFrame();
            run(1);
            EXPECT_EQ(shownFrame(), frame);
            EXPECT_EQ(view->player()->timeControlStatus(), MoviePlayer::TimeControl::paused);
        } else {
            EXPECT_EQ(view->player(), nullptr);
        }
    }
}

// After 1 s the movie is near frame 10. Had the second apply restarted the segment, it would end
// at 3 s, beyond the 2.5 s run here, and doneAt would be empty.
TEST_F(ClipPlayerTest, TheSameTokenAgainDoesNotRestart) {
    view->apply(clip("walk.mov", 3, 0.0, 2.0));
    run(1);
    const int frame = shownFrame();
    EXPECT_GE(frame, 9);
    view->apply(clip("walk.mov", 3, 0.0, 2.0));  // an unrelated redraw
    run(0.5);
    EXPECT_GT(shownFrame(), frame);
    run(1);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_NEAR(doneAt[0], 2.0, 0.021);
}

TEST_F(ClipPlayerTest, ANewFileWithTheSameTokenShowsItsFirstFrameWithoutPlaying) {
    view->apply(clip("walk.mov", 1));
    run(0.5);
    view->apply(clip("short.mov", 1));
    // Longer than the 2 s clip, so had it been started by mistake, it would have moved off frame 0
    // and called back.
    run(3);
    EXPECT_EQ(view->currentKey(), "short.mov");
    EXPECT_TRUE(view->movieLoaded());
    EXPECT_EQ(shownFrame(), 0);
    EXPECT_EQ(view->player()->timeControlStatus(), MoviePlayer::TimeControl::paused);
    EXPECT_TRUE(doneAt.empty());
    // A new token then plays it.
    view->apply(clip("short.mov", 2));
    run(2.1);
    EXPECT_EQ(doneAt.size(), 1u);
}

TEST_F(ClipPlayerTest, ALoopingWholeClipRepeatsAndNeverCallsBack) {
    auto value = clip("short.mov", 1);
    value.loop = true;
    view->apply(value);
    // Half a second into the second round of a 2 s clip, which is about frame 5.
    run(2.5);
    EXPECT_LT(shownFrame(), 10);  // around again
    run(5);
    EXPECT_TRUE(doneAt.empty());
    EXPECT_EQ(view->player()->timeControlStatus(), MoviePlayer::TimeControl::playing);
}

TEST_F(ClipPlayerTest, AMissingFileCallsBackOncePerToken) {
    view->apply(clip("gone.mov", 1));
    // Stops at 0.59 s and then at 0.61 s, bracketing the 0.6 s wait from both sides.
    run(0.59);
    EXPECT_TRUE(doneAt.empty());
    run(0.02);
    ASSERT_EQ(doneAt.size(), 1u);
    view->apply(clip("gone.mov", 1));
    run(1);
    EXPECT_EQ(doneAt.size(), 1u);
    view->apply(clip("gone.mov", 2));
    run(1);
    EXPECT_EQ(doneAt.size(), 2u);
}

// The path resolves here but opening it fails. The view still calls back after 0.6 s, not after
// the 3 s the segment asks for, and ends without a player.
TEST_F(ClipPlayerTest, AnUnreadableFileCountsAsMissing) {
    movies.failOpening(path("walk.mov"), MovieError::decodeFailed);
    view->apply(clip("walk.mov", 1, 0.0, 3.0));
    run(1);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_NEAR(doneAt[0], 0.6, 0.021);
    EXPECT_EQ(view->player(), nullptr);
}

// The second value keeps the token, so the segment runs on and ends at 1 s, but its callback
// replaces the first one halfway.
TEST_F(ClipPlayerTest, TheNewestCallbackIsTheOneCalled) {
    std::vector<std::string> calls;
    auto first = clip("walk.mov", 1, 0.0, 1.0);
    first.onSegmentDone = [&] { calls.push_back("first"); };
    view->apply(first);
    run(0.5);
    auto second = first;
    second.onSegmentDone = [&] { calls.push_back("second"); };
    view->apply(second);
    run(1);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

// The first segment would end at 1 s. The new token at 0.5 s starts another one-second segment, so
// the single callback comes at 1.5 s with the movie near 6 s, frame 60.
TEST_F(ClipPlayerTest, ALaterTokenCancelsTheEarlierSegment) {
    view->apply(clip("walk.mov", 1, 0.0, 1.0));
    run(0.5);
    view->apply(clip("walk.mov", 2, 5.0, 6.0));
    run(3);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_NEAR(doneAt[0], 1.5, 0.021);
    EXPECT_NEAR(shownFrame(), 60, 1);
}

TEST_F(ClipPlayerTest, ATokenAppliedBeforeTheMovieOpensStartsWhenItDoes) {
    // Every apply happens in one turn, before the fake answers the opening.
    view->apply(clip("walk.mov", 1, 2.0, 3.0));
    // The service has not answered yet, so the view has to remember the token and the segment
    // until the movie is there.
    EXPECT_FALSE(view->movieLoaded());
    run(1.2);
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_NEAR(shownFrame(), 30, 1);
}

// Destroying the view halfway must also cancel its pending end of segment; otherwise the callback
// would arrive during the 2 s that follow.
TEST_F(ClipPlayerTest, GoingAwayMidSegmentCallsNothing) {
    view->apply(clip("walk.mov", 1, 0.0, 1.0));
    run(0.5);
    view.reset();
    run(2);
    EXPECT_TRUE(doneAt.empty());
}

// Both movies have the same size and differ in name alone. Filling scales 8 × 4 by 10 to 80 × 40
// and crops the sides; fitting scales by 5 to 40 × 20 and leaves 10 empty rows above and below.
// Row 2 therefore tells the two apart, while row 20 is covered either way.
TEST_F(ClipPlayerTest, WideScenesFillTheFrameAndSpritesShowWhole) {
    // An 8 × 4 movie in a 40 × 40 view: filling covers every pixel, fitting leaves bands.
    for (const char* name : {"scene.mp4", "sprite.mov"}) {
        SCOPED_TRACE(name);
        view->apply(clip(name, 1));
        run(0.1);
        QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const bool fills = std::string(name) == "scene.mp4";
        EXPECT_EQ(view->fillsFrame(), fills);
        EXPECT_EQ(qAlpha(picture.pixel(20, 2)) != 0, fills);
        EXPECT_NE(qAlpha(picture.pixel(20, 20)), 0);
    }
}

}  // namespace
}  // namespace nappaw::test
