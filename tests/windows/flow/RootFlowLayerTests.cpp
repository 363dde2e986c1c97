// The root view with the flow clip layer: the movie drawn on the window's edge right above
// the pet, and the pet itself all but invisible while the movie stands for it.
#include <gtest/gtest.h>

#include <QImage>

#include "support/rootview/RootViewFixture.hpp"
#include "platform/movie/RunUntil.hpp"
#include "platform/fake/FakeMovieAsset.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "windows/view/MacFlowLiveClipLayer.hpp"
#include "world/clips/FlowClips.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class RootFlowLayerTest : public RootViewTest {
protected:
    void SetUp() override {
        // A clip in the skin's library lets catalog clips play at all.
        Diz77ClipInfo clip;
        clip.id = "sit.idle";
        clip.url = "/clips/sit.idle.mov";
        clip.frames = 30;
        clip.fps = 30;
        clip.size = {100, 100};
        movies.addMovie(clip.url, 30, 30);
        manifest.clipsByID[clip.id] = clip;
        manifest.v5AvailableIDs.insert(clip.id);
        // A narrow movie, so the cat reaches out on both sides of it.
        movies.addMovie("/flow/hang.mov", 4, 24, MoviePixelSize{100, 250});
        flowMovies = &movies;
        build(QSize(1200, 800));
        MacFlowClipCatalog::Clip hang;
        hang.id = "32-window-hang";
        hang.file = "hang";
        hang.frames = 4;
        hang.fps = 24;
        hang.width = 100;
        hang.height = 250;
        hang.barTopYInCrop = 40;
        hang.footYInCrop = 40;
        world->flowClipsFamily().installFlowClips(
            std::make_shared<const MacFlowClipCatalog>(MacFlowClipCatalog::withClips({hang}, {"/flow/hang.mov"})));
    }
    // Pixels of the cat's orange outside a rectangle (every other row and column).
    static int orangeOutside(const QImage& image, const QRectF& except) {
        int count = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (!except.contains(QPointF(x, y)) && near(image.pixelColor(x, y), kCatOrange, 30)) ++count;
            }
        }
        return count;
    }
    const Rect window{300, 300, 600, 400};
};

TEST_F(RootFlowLayerTest, TheMovieStandsForThePetOnceItShows) {
    ASSERT_TRUE(view->flowLayer());
    world->setActiveWindowPerch(WindowPerchAnchor{.windowID = 4, .windowRect = window, .anchorOffsetX = 300});
    const Point pet{600, window.minY() + 0.34 * world->petSize()};
    world->setPetPos(pet);
    world->setActivity(K::windowHanging);
    ASSERT_EQ(world->flowClipsFamily().liveFlowClipID(), "32-window-hang");
    ASSERT_EQ(view->flowLayer()->displayed().size(), 1u);
    const QRectF frame = view->flowLayer()->displayed()[0].frame;
    // Before the movie shows, the pet is drawn as always.
    EXPECT_GT(orangeOutside(render(), frame), 20);

    ASSERT_TRUE(test::runUntil(
        loop, [&] { return world->flowClipsFamily().flowOverlayReadyClipID().value() == "32-window-hang"; }));
    ASSERT_TRUE(world->flowClipsFamily().isFlowClimbOverlayReady());
    const QImage shot = render();
    // Just under the edge, at the pet: the movie's first frame over the pet.
    EXPECT_TRUE(near(shot.pixelColor(static_cast<int>(pet.x), static_cast<int>(window.minY() + 4)), QColor(128, 0, 0), 8));
    // Nothing of the pet shows beside the movie (it is drawn at 0.001).
    EXPECT_EQ(orangeOutside(shot, frame), 0);

    // The movie no longer stands for the pet: the pet is back at full opacity.
    world->flowClipsFamily().setFlowOverlayReadyClipID(std::nullopt);
    EXPECT_FALSE(world->flowClipsFamily().isFlowClimbOverlayReady());
    EXPECT_GT(orangeOutside(render(), frame), 20);
}

}  // namespace
}  // namespace nappaw::test
