// Real fixture movies decoded with FFmpeg, played on the real stage, drawn by the host view
// and the mirror view offscreen: the right frame at the right place.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "linux/FfmpegMovieService.hpp"
#include "stage/view/Diz77ClipHostView.hpp"
#include "stage/view/Diz77ClipMirrorHostView.hpp"
#include "stage/view/LayerRender.hpp"
#include "stage/view/QtTestApplication.hpp"
#include "stage/view/StageFixture.hpp"
#include "support/MovieEncoder.hpp"

namespace nappaw {
namespace {

using testsupport::StraightRgba;

const auto* const kStageOnScreenQtEnvironment = ::testing::AddGlobalTestEnvironment(new testing::QtApplicationEnvironment);

// Every frame: clear above row 4; left of the feet (x < 10) red, right of them blue, with
// green telling the frame (20, 80, 140, 200).
StraightRgba fixturePixel(int frame, int x, int y) {
    if (y < 4) return {0, 0, 0, 0};
    const auto g = static_cast<std::uint8_t>(20 + 60 * frame);
    return x < testing::kClipAnchorX ? StraightRgba{230, g, 0, 255} : StraightRgba{0, g, 230, 255};
}

enum class Side { left, right, clear, other };

struct Seen {
    Side side = Side::other;
    int frame = -1;
};

Seen seenAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    if (qAlpha(p) < 20) return {Side::clear, -1};
    Seen s;
    s.side = qRed(p) > 180 && qBlue(p) < 60 ? Side::left : (qBlue(p) > 180 && qRed(p) < 60 ? Side::right : Side::other);
    const int g = qGreen(p);
    for (int f = 0; f < testing::kClipFrames; ++f)
        if (std::abs(g - (20 + 60 * f)) <= 12) s.frame = f;
    return s;
}

const char* sideName(Side s) {
    switch (s) {
        case Side::left: return "left";
        case Side::right: return "right";
        case Side::clear: return "clear";
        case Side::other: return "other";
    }
    return "?";
}

struct OnScreenCase {
    const char* name;
    const char* clipID;
    // What shows just left and just right of the foot anchor.
    Side leftOfFeet;
    Side rightOfFeet;
    friend void PrintTo(const OnScreenCase& c, std::ostream* os) { *os << c.name; }
};

class StageOnScreen : public ::testing::TestWithParam<OnScreenCase> {
protected:
    static void SetUpTestSuite() {
        resources_ = new testing::ScratchResources;
        testsupport::MovieFixture fixture;
        fixture.width = testing::kClipSide;
        fixture.height = testing::kClipSide;
        fixture.frameCount = testing::kClipFrames;
        fixture.framesPerSecond = testing::kClipFps;
        fixture.pixel = fixturePixel;
        for (const char* id : {"pose.r", "pose.l"}) {
            const auto written = testsupport::writeMovie(resources_->movie(id), fixture);
            ASSERT_TRUE(written) << written.error();
        }
    }
    static void TearDownTestSuite() {
        delete resources_;
        resources_ = nullptr;
    }

    // Runs posted work and decoder results, moving virtual time on only when nothing else
    // is waiting, until `done` holds.
    bool runUntil(const std::function<bool()>& done) {
        for (int round = 0; round < 2000; ++round) {
            runLoop_.runPending();
            if (done()) return true;
            if (!runLoop_.waitForPost(0.01)) runLoop_.advance(1.0 / 120);
        }
        return false;
    }

    static testing::ScratchResources* resources_;
    ManualRunLoop runLoop_;
    FfmpegMovieService movies_{runLoop_};
    MacMotionParamsStore params_;
};

testing::ScratchResources* StageOnScreen::resources_ = nullptr;

TEST_P(StageOnScreen, HostAndMirrorShowTheHeldFrameStandingOnTheFootAnchor) {
    const OnScreenCase& c = GetParam();
    auto catalog = testing::makeCatalog(*resources_);
    auto stage = Diz77ClipStage::make({runLoop_, movies_, params_, nullptr}, catalog);

    // The host view has the canvas's size, as the root view frames it; the feet stand on the
    // canvas anchor.
    const Diz77ClipCanvas canvas = catalog->manifest.canvasSize(testing::kPetSize);
    const QSize size(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    QWidget window;
    window.resize(400, 300);
    std::unique_ptr<Diz77ClipHostView> host(Diz77ClipStageView{stage, testing::kPetSize, std::nullopt, 0}.makeView(&window));
    host->setGeometry(QRect(QPoint(30, 40), size));
    std::unique_ptr<Diz77ClipMirrorHostView> mirror(Diz77ClipMirrorView{stage}.makeView(runLoop_, &window));
    mirror->setGeometry(QRect(QPoint(200, 40), size));
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(stage->hostLayer(), host->layer());

    // Frames 1 and 2 of the clip, the last one held.
    ASSERT_TRUE(stage->startPlan(testing::onePlan(c.clipID, 1, 3, true)));
    ASSERT_TRUE(runUntil([&] { return stage->phase().value() == Diz77ClipStage::Phase::holding; }));
    runLoop_.advance(Diz77ClipMirrorHostView::kRefreshIntervalSeconds);
    QCoreApplication::processEvents();

    const QImage shown = testing::renderWidget(*host);
    const int footX = static_cast<int>(canvas.anchorX);
    const int footY = static_cast<int>(canvas.anchorY);
    const Seen left = seenAt(shown, footX - 3, footY - 2);
    const Seen right = seenAt(shown, footX + 2, footY - 2);
    EXPECT_EQ(left.side, c.leftOfFeet) << sideName(left.side);
    EXPECT_EQ(right.side, c.rightOfFeet) << sideName(right.side);
    EXPECT_EQ(left.frame, 2);
    EXPECT_EQ(right.frame, 2);
    // The frame ends 4 clip pixels below the foot line and starts 32 above it (row 4 on).
    EXPECT_EQ(seenAt(shown, footX + 2, footY + 3).side, c.rightOfFeet);
    EXPECT_EQ(seenAt(shown, footX + 2, footY + 5).side, Side::clear);
    EXPECT_EQ(seenAt(shown, footX + 2, footY - 31).side, c.rightOfFeet);
    EXPECT_EQ(seenAt(shown, footX + 2, footY - 34).side, Side::clear);
    // Nothing else of the view is drawn.
    EXPECT_EQ(seenAt(shown, 2, 2).side, Side::clear);
    EXPECT_EQ(seenAt(shown, size.width() - 2, footY - 2).side, Side::clear);

    // The mirror view, of the same size, shows the same picture.
    const QImage mirrored = testing::renderWidget(*mirror);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != mirrored.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(testing::paintedPixels(mirrored), 1000);
}

INSTANTIATE_TEST_SUITE_P(Clips, StageOnScreen,
                         ::testing::Values(OnScreenCase{"facingRight", "pose.r", Side::left, Side::right},
                                           OnScreenCase{"drawnFacingLeft", "pose.l", Side::right, Side::left}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
