// The flow clip layer drawn offscreen: the movie at the pet's scale with its edge line on
// the window's top, centred on the pet, the hang tilting with the pet; the older window clip
// kept under the next until that one shows; what the players report reaching the world.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "world/WorldFixture.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "support/MovieEncoder.hpp"
#include "windows/FlowLoopPlayer.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "windows/view/MacFlowLiveClipLayer.hpp"
#include "world/clips/FlowClips.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;
using K = PlaygroundActivity::Kind;
using testsupport::StraightRgba;

// Builds a clip whose id is also its name and file. The argument is moved from, so the later
// fields copy clip.id and not the emptied parameter. Four frames at 24 per second agree with the
// duration of 4/24 s.
MacFlowClipCatalog::Clip layerClip(std::string id, std::int64_t width, std::int64_t height,
                                   std::optional<double> barTop, double footY) {
    MacFlowClipCatalog::Clip clip;
    clip.id = std::move(id);
    clip.name = clip.id;
    clip.file = clip.id;
    clip.frames = 4;
    clip.fps = 24;
    clip.durationSeconds = 4.0 / 24;
    clip.width = width;
    clip.height = height;
    clip.barTopYInCrop = barTop;
    clip.petReferenceHeight = 200;  // not used for window clips: their height is fixed
    clip.footYInCrop = footY;
    return clip;
}

struct PlaceRow {
    const char* name;
    std::optional<double> barTop;
    double footY;
    // Counted in the movie's own pixels, before scaling.
    double expectedEdgePx;
};
void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

class FlowLayerPlacement : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(FlowLayerPlacement, TheEdgeLineLiesOnTheWindowTopUnderThePet) {
    const auto clip = layerClip("32-window-hang", 320, 400, GetParam().barTop, GetParam().footY);
    const Rect window(300, 500, 600, 300);
    const auto view = MacFlowLiveClipLayer::place(clip, "/m.mov", window, 104, 420, 0);
    // About 0.401, so the 320 by 400 movie is drawn about 128.4 by 160.5. With the bar at 96 the
    // edge lies 38.5 below the movie's top, which puts that top at about 461.5 for a window at
    // 500.
    const double s = 104 * 0.98 / 254;
    EXPECT_NEAR(view.frame.width(), 320 * s, 1e-9);
    EXPECT_NEAR(view.frame.height(), 400 * s, 1e-9);
    EXPECT_NEAR(view.frame.center().x(), 420, 1e-9);
    // The movie's edge line, scaled, lands exactly on the window's top.
    EXPECT_NEAR(view.frame.top() + GetParam().expectedEdgePx * s, 500, 1e-9);
    // The pivot is where the pet's middle meets the edge line, so a tilt turns the movie about the
    // window's top.
    EXPECT_EQ(view.pivot, QPointF(420, 500));
}

// A bar top of 0 is a given value and must not be taken for a missing one. If it were, the feet at
// 350 would be used and the movie would sit far too high.
INSTANTIATE_TEST_SUITE_P(Table, FlowLayerPlacement,
                         ::testing::Values(PlaceRow{"barTop", 96.0, 350, 96}, PlaceRow{"footStandsIn", std::nullopt, 350, 350},
                                           PlaceRow{"barTopAtZero", 0.0, 350, 0}));

// One plain colour per movie lets a single pixel tell which of them is drawn.
constexpr StraightRgba kHangColour{255, 0, 0, 255};
constexpr StraightRgba kClimbColour{0, 0, 255, 255};
constexpr int kMovieWidth = 40;
constexpr int kMovieHeight = 50;
constexpr double kEdgePx = 10;

// The two movies are encoded once for the whole suite, as the tests only read them. World, player
// service and layer are new for each test.
class FlowLayerTest : public test::WorldTest {
protected:
    static void SetUpTestSuite() {
        // Held by a static pointer because the suite's setup runs before any fixture object
        // exists; the suite's teardown deletes it.
        folder_ = new fs::path(fs::temp_directory_path() / ("lumaro-flowlayer-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        for (auto [name, colour] : {std::pair{"hang.mov", kHangColour}, std::pair{"climb.mov", kClimbColour}}) {
            testsupport::MovieFixture movie;
            movie.width = kMovieWidth;
            movie.height = kMovieHeight;
            movie.frameCount = 4;
            movie.framesPerSecond = 24;
            // PNG is lossless, which the exact colour checks below rely on.
            movie.codec = testsupport::MovieFixtureCodec::pngPalette;
            movie.pixel = [colour](int, int, int) { return colour; };
            const auto written = testsupport::writeMovie(*folder_ / name, movie);
            ASSERT_TRUE(written) << written.error();
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }

    void SetUp() override {
        addClip("sit.idle");
        build();
        std::vector<MacFlowClipCatalog::Clip> clips{layerClip("32-window-hang", kMovieWidth, kMovieHeight, kEdgePx, 45),
                                                    layerClip("33-window-climb-up", kMovieWidth, kMovieHeight, kEdgePx, 45)};
        // Paths belong to clips by position, so both lists must keep the same order.
        w().flowClipsFamily().installFlowClips(std::make_shared<const MacFlowClipCatalog>(
            MacFlowClipCatalog::withClips(clips, {*folder_ / "hang.mov", *folder_ / "climb.mov"})));
        // Made after the world is built and the clips are installed, and before the subscription,
        // whose callback uses it.
        layer = std::make_unique<MacFlowLiveClipLayer>(world, loop, ffmpeg);
        layer->onChanged = [this] { ++changes; };
        // As the root view does: every change of the world is read again.
        readySub =
            w().flowClipsFamily().flowOverlayReadyClipID().subscribe([this](const auto&) { layer->update(); });
    }
    void TearDown() override {
        // The subscription goes first because its callback calls into the layer. The layer goes
        // before the base class takes the world down.
        readySub.reset();
        layer.reset();
        test::WorldTest::TearDown();
    }
    // Puts the pet on the window's edge in the given activity. The anchor is set before the
    // activity, and the layer is updated by hand because the fixture's subscription listens only
    // to the ready ID.
    void hold(K kind) {
        w().setActiveWindowPerch(kWindowAnchor);
        w().setPetPos(Point{kPetX, kWindow.minY() + 0.34 * w().petSize()});
        w().setActivity(kind);
        layer->update();
    }
    // Turns the run loop until the world records this clip as ready, since the movie is opened and
    // decoded asynchronously.
    bool waitShown(const char* id) {
        return test::runUntil(loop, [&] {
            return w().flowClipsFamily().flowOverlayReadyClipID().value() == std::optional<std::string>(id);
        });
    }
    // The order is the drawing order, the lowest clip first.
    std::vector<std::string> shownIDs() const {
        std::vector<std::string> ids;
        for (const auto& view : layer->displayed()) ids.push_back(view.clip.id);
        return ids;
    }
    QImage render() const {
        QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so alpha 0 at a pixel means that nothing was painted there.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer->paint(painter);
        return image;
    }

    static inline const Rect kWindow{300, 400, 500, 300};
    // The window's left edge at 300 plus the offset of 200 gives 500, the pet's x below; the two
    // must stay in step.
    static inline const WindowPerchAnchor kWindowAnchor{.windowID = 9, .windowRect = kWindow, .anchorOffsetX = 200};
    static constexpr double kPetX = 500;
    static fs::path* folder_;
    FfmpegMovieService ffmpeg{loop};
    std::unique_ptr<MacFlowLiveClipLayer> layer;
    Subscription readySub;
    int changes = 0;
};
fs::path* FlowLayerTest::folder_ = nullptr;

TEST_F(FlowLayerTest, TheHangMovieIsDrawnOnTheWindowEdgeOnceItShows) {
    hold(K::windowHanging);
    // The clip is listed as soon as the activity begins, before its movie can be shown.
    ASSERT_EQ(shownIDs(), std::vector<std::string>{"32-window-hang"});
    // Until its first frame is on display the movie draws nothing and the pet stays.
    EXPECT_EQ(render().pixelColor(static_cast<int>(kPetX), static_cast<int>(kWindow.minY() + 3)).alpha(), 0);
    EXPECT_FALSE(w().flowClipsFamily().isFlowOverlayCovering());
    ASSERT_TRUE(waitShown("32-window-hang"));
    EXPECT_TRUE(w().flowClipsFamily().isFlowOverlayCovering());
    EXPECT_GT(changes, 0);

    const double s = w().petSize() * 0.98 / 254;
    const QRectF frame = layer->displayed()[0].frame;
    EXPECT_NEAR(frame.top() + kEdgePx * s, kWindow.minY(), 1e-9);
    const QImage image = render();
    // Red just below the window edge under the pet, nothing beside the movie.
    EXPECT_EQ(image.pixelColor(static_cast<int>(kPetX), static_cast<int>(kWindow.minY() + 3)), QColor(255, 0, 0));
    // The samples beside and above lie 3 pixels off the frame, clear of any blending at its
    // border.
    EXPECT_EQ(image.pixelColor(static_cast<int>(frame.right() + 3), static_cast<int>(kWindow.minY() + 3)).alpha(), 0);
    EXPECT_EQ(image.pixelColor(static_cast<int>(kPetX), static_cast<int>(frame.top() - 3)).alpha(), 0);
}

TEST_F(FlowLayerTest, TheHangStaysUnderTheClimbUntilTheClimbShows) {
    hold(K::windowHanging);
    ASSERT_TRUE(waitShown("32-window-hang"));
    hold(K::windowClimbingUp);
    // The new clip is added on top while the old one keeps its player, so there is no gap between
    // them.
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"32-window-hang", "33-window-climb-up"}));
    // The hang still stands for the pet during the hand-over.
    EXPECT_TRUE(w().flowClipsFamily().isFlowOverlayCovering());
    EXPECT_EQ(w().flowClipsFamily().flowOverlayReadyClipID().value(), "32-window-hang");
    ASSERT_TRUE(waitShown("33-window-climb-up"));
    // The new ready ID makes the subscription update the layer, and that update drops the hang.
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"33-window-climb-up"});
    EXPECT_EQ(layer->activeReadyClip()->id, "33-window-climb-up");
    // The hang's player went; its "not ready" does not take the climb's place away.
    loop.runPending();
    EXPECT_EQ(w().flowClipsFamily().flowOverlayReadyClipID().value(), "33-window-climb-up");
    EXPECT_FALSE(layer->player("32-window-hang"));
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(static_cast<int>(kPetX), static_cast<int>(kWindow.minY() + 3)), QColor(0, 0, 255));
}

TEST_F(FlowLayerTest, OnlyTheHangSwingsWithThePet) {
    hold(K::windowHanging);
    w().setSwingTilt(12);
    layer->update();
    ASSERT_EQ(layer->displayed().size(), 1u);
    EXPECT_EQ(layer->displayed()[0].tiltDegrees, 12);
    // The tilted movie covers more than its upright frame, about the edge line's middle.
    EXPECT_GT(layer->area().width(), layer->displayed()[0].frame.width());
    // The world's tilt is still 12 here, so the 0 comes from the kind of clip. The newest clip is
    // the last in the list.
    hold(K::windowClimbingUp);
    EXPECT_EQ(layer->displayed().back().tiltDegrees, 0);
}

TEST_F(FlowLayerTest, LeavingTheWindowTakesTheClipAndItsClaimAway) {
    hold(K::windowHanging);
    ASSERT_TRUE(waitShown("32-window-hang"));
    // Falling has no flow clip, so the view and its player go at once in the update; the world's
    // record follows later.
    w().setActivity(K::falling);
    layer->update();
    EXPECT_TRUE(layer->displayed().empty());
    EXPECT_FALSE(layer->player("32-window-hang"));
    EXPECT_TRUE(layer->area().isEmpty());
    // The dismantled player's notice comes on the run loop and clears the world's record.
    loop.runPending();
    EXPECT_FALSE(w().flowClipsFamily().flowOverlayReadyClipID().value());
    EXPECT_FALSE(layer->activeReadyClip());
}

TEST_F(FlowLayerTest, AMovieThatNeverShowsLeavesThePetVisible) {
    std::vector<MacFlowClipCatalog::Clip> clips{layerClip("32-window-hang", kMovieWidth, kMovieHeight, kEdgePx, 45)};
    // Replaces the catalog from the setup with one whose movie doesn't exist. The clip still
    // counts as having a path, so the layer tries to play it.
    w().flowClipsFamily().installFlowClips(std::make_shared<const MacFlowClipCatalog>(
        MacFlowClipCatalog::withClips(clips, {*folder_ / "not-a-movie.mov"})));
    hold(K::windowHanging);
    ASSERT_EQ(layer->displayed().size(), 1u);
    // One opener answers in order: once a later open is answered, the clip's was too.
    bool answered = false;
    ffmpeg.openAsset(*folder_ / "hang.mov", [&](MovieService::AssetResult) { answered = true; });
    ASSERT_TRUE(test::runUntil(loop, [&] { return answered; }));
    // Half a second past the load deadline, so the player has had its full time and can't merely
    // be late.
    loop.advance(FlowLoopPlayer::kLoadDeadlineSeconds + 0.5);
    // The player is still there, only not ready, so the world is never told to hide the pet.
    EXPECT_FALSE(layer->player("32-window-hang")->isReady());
    EXPECT_FALSE(w().flowClipsFamily().flowOverlayReadyClipID().value());
    EXPECT_FALSE(w().flowClipsFamily().isFlowOverlayCovering());
    EXPECT_EQ(render().pixelColor(static_cast<int>(kPetX), static_cast<int>(kWindow.minY() + 3)).alpha(), 0);
}

}  // namespace
}  // namespace nappaw
