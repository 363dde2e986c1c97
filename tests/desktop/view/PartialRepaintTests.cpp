// What the screen shows after the view's own partial repaints is what a whole paint of the
// same moment draws: no layer is left stale where it moved, appeared or went.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <functional>
#include <ostream>
#include <string>

#include "support/rootview/RootViewFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipRequest.hpp"
#include "world/MotionClock.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

// Stands in for the panel's translucent backing store: the regions the toolkit asks the view
// to repaint (everything it passed to update(), merged as the toolkit merges it) are kept
// from the toolkit and painted by the view's own paint into one picture that persists, each
// region cleared to transparent first, as the window system's buffer is.
class PartialScreen final : public QObject {
public:
    explicit PartialScreen(QWidget* view) : view_(view) {
        view->installEventFilter(this);
        screen_ = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        screen_.fill(Qt::transparent);
    }
    ~PartialScreen() override { view_->removeEventFilter(this); }
    PartialScreen(const PartialScreen&) = delete;
    PartialScreen& operator=(const PartialScreen&) = delete;

    // Paints what the toolkit has asked for since the last call.
    void present() {
        collecting_ = true;
        QApplication::processEvents();
        collecting_ = false;
        if (pending_.isEmpty()) return;
        const QRegion region = pending_;
        pending_ = QRegion();
        {
            QPainter clear(&screen_);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : region) clear.fillRect(r, Qt::transparent);
        }
        ++paints;
        lastRegion = region;
        // (A region is drawn with its bounding box's corner at the offset.)
        view_->render(&screen_, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    int paints = 0;
    QRegion lastRegion;
    QImage image() const { return screen_.convertToFormat(QImage::Format_ARGB32); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the toolkit's own repaints; a grab or a render paints through.
        if (event->type() != QEvent::Paint || !collecting_) return false;
        pending_ += static_cast<QPaintEvent*>(event)->region();
        return true;
    }

private:
    QWidget* view_;
    QImage screen_;
    QRegion pending_;
    bool collecting_ = false;
};

// What a scene drives.
struct Stage {
    PlaygroundWorld& world;
    ManualRunLoop& loop;
};

struct MotionCase {
    std::string name;
    // Sets the scene going; called once after the first whole paint.
    std::function<void(Stage&)> start;
    // Drives one frame (`frame` from 0); the loop has moved on a frame before it.
    std::function<void(Stage&, int frame)> step;
    int frames = 90;
    // The tree drawn from its pictures, with a ball that swings (else the placeholder furniture).
    bool treePictures = false;
    bool petMoves = true;
    // The skin has one long clip, kMovieClip, whose movie shows a new colour each frame.
    bool movieClip = false;
    // Its frames draw only inside a clear margin of this share of each side.
    double movieClearMargin = 0;
};

inline constexpr const char* kMovieClip = "act.walkabout";
inline constexpr Size kMovieClipSize{150, 96};

void playMovieClip(PlaygroundWorld& world) {
    Diz77ClipStep walk;
    walk.clip = kMovieClip;
    world.requestClip(Diz77ClipPlan::Kind::ambient, {walk}, {}, ClipRequestStart::start());
}

// The movie scene: the clip plays while the pet is carried along the floor and turns.
void startMovieScene(Stage& t) { playMovieClip(t.world); }
void stepMovieScene(Stage& t, int frame) {
    const Point p = t.world.petPos().value();
    if (frame >= 20 && frame < 140) t.world.setPetPos({p.x + (frame < 90 ? -4.5 : 3), p.y + 1});
    if (frame == 90) t.world.setFacingLeft(!t.world.facingLeft().value());
}

void PrintTo(const MotionCase& scene, std::ostream* out) { *out << scene.name; }

class PartialRepaintFixture : public RootViewTest {
protected:
    // kMovieClip in the skin: one clip point per playground point, its frame wider than tall
    // as a walk's is.
    void addMovieClip(double clearMargin = 0) {
        manifest.sitHeight = params.value("petSizePt") * manifest.sitDisplayRatio;
        Diz77ClipInfo& clip = manifest.clipsByID[kMovieClip];
        clip.id = kMovieClip;
        clip.url = std::string("/clips/") + kMovieClip + ".mov";
        clip.frames = 600;
        clip.fps = 30;
        clip.size = kMovieClipSize;
        clip.anchorX = kMovieClipSize.width / 2;
        clip.footY = kMovieClipSize.height - 6;
        clip.scale = 1;
        movies.addMovie(clip.url, static_cast<int>(clip.frames), 30)->setClearMargin(clearMargin);
        manifest.v5AvailableIDs.insert(kMovieClip);
    }
    // The tree drawn from its pictures, with a ball that swings.
    void addTreePictures() {
        QImage tree(494, 640, QImage::Format_ARGB32);
        tree.fill(Qt::transparent);
        QPainter(&tree).fillRect(QRect(20, 20, 454, 600), kCutoutGreen);
        QImage ball(494, 640, QImage::Format_ARGB32);
        ball.fill(Qt::transparent);
        {
            QPainter p(&ball);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(QPointF(0.459 * 494, 0.344 * 640), 18, 18);
        }
        art.add("MacPropTree1", tree);
        art.add("MacPropTree1NoBall", tree);
        art.add("MacPropTree1Ball", ball);
        propImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    }
    // The first pixel where the two pictures differ, or none.
    static std::optional<QPoint> firstDifference(const QImage& a, const QImage& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
        return std::nullopt;
    }
    static int differences(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
};

class PartialRepaintTest : public PartialRepaintFixture, public ::testing::WithParamInterface<MotionCase> {};

// Exact, with no tolerance at smoothed edges: a paint clipped to a region draws, inside it,
// the very pixels a whole paint draws (the raster engine's clip only masks; the pet's frames,
// the tree's scaled art and the shadow are the same copies either way). A region rendered at
// offset (0, 0) instead of its own corner lands shifted, which reads as edge differences.
// The whole paint each frame is made on the same view, so it also marks the pet as shown
// whole, which is true of the partial screen whenever the two match.
TEST_P(PartialRepaintTest, PartialRepaintsShowWhatAWholePaintDraws) {
    const MotionCase& scene = GetParam();
    if (scene.treePictures) addTreePictures();
    if (scene.movieClip) addMovieClip(scene.movieClearMargin);
    build(QSize(900, 600));
    PartialScreen screen(view.get());
    // The first frame is painted whole, as a window's first exposure is.
    view->update();
    screen.present();
    {
        const QImage partial = screen.image();
        const QImage whole = render();
        ASSERT_EQ(differences(partial, whole), 0) << "the first whole paint; pending painted " << screen.paints;
    }
    const Point startPet = world->petPos().value();
    Stage stage{*world, loop};
    scene.start(stage);
    bool petMoved = false;
    for (int frame = 0; frame < scene.frames; ++frame) {
        loop.advance(1.0 / 60);
        scene.step(stage, frame);
        screen.present();
        petMoved = petMoved || world->petPos().value() != startPet;
        const QImage partial = screen.image();
        const QImage whole = render();
        if (partial == whole) continue;
        if (const auto at = firstDifference(partial, whole)) {
            FAIL() << scene.name << ", frame " << frame << ": " << differences(partial, whole)
                   << " stale pixels, the first at (" << at->x() << ", " << at->y() << "): shown "
                   << std::hex << partial.pixel(*at) << ", drawn whole " << whole.pixel(*at);
        }
    }
    EXPECT_EQ(petMoved, scene.petMoves) << scene.name;
    if (scene.movieClip) EXPECT_TRUE(world->clipStage().isVideoVisible().value()) << "the movie showed to the end";
}

// A pet moved while its movie shows repaints where the movie's frames were and are, with the
// shadow under them: not the whole square its still art may take.
TEST_F(PartialRepaintTest, AMovingPetRepaintsItsMoviesFramesNotItsSquare) {
    addMovieClip();
    build(QSize(900, 600));
    playMovieClip(*world);
    ASSERT_TRUE(runUntil([&] { return world->clipStage().isVideoVisible().value(); }));
    render();
    // The still art's square: 1.8 pet sizes and a margin each way.
    const double square = 1.8 * params.value("petSizePt");
    ASSERT_GT(square, kMovieClipSize.height + 40);
    for (int frame = 0; frame < 30; ++frame) {
        loop.advance(1.0 / 60);
        const int requests = view->repaintRequests();
        const Point p = world->petPos().value();
        world->setPetPos({p.x - 3, p.y});
        ASSERT_GT(view->repaintRequests(), requests) << frame;
        // The frame where it was and is (3 points apart), a smoothed edge's room around it,
        // and the shadow at its feet.
        const QRect dirty = view->lastRepaintRect();
        EXPECT_LE(dirty.width(), kMovieClipSize.width + 12) << frame;
        EXPECT_LE(dirty.height(), kMovieClipSize.height + 16) << frame;
        EXPECT_LT(dirty.height(), square) << frame;
        render();
    }
    EXPECT_TRUE(world->clipStage().isVideoVisible().value());
}

// Frames that draw only inside a wide clear margin (a leap's, where the cat takes a fifth of
// the frame) repaint what they draw, not their whole frame.
TEST_F(PartialRepaintTest, APlayingMovieRepaintsWhatItsFramesDraw) {
    constexpr double kMargin = 0.3;
    addMovieClip(kMargin);
    build(QSize(900, 600));
    playMovieClip(*world);
    ASSERT_TRUE(runUntil([&] { return world->clipStage().isVideoVisible().value(); }));
    render();
    const double drawnWidth = kMovieClipSize.width * (1 - 2 * kMargin);
    const double drawnHeight = kMovieClipSize.height * (1 - 2 * kMargin);
    for (int frame = 0; frame < 30; ++frame) {
        const int requests = view->repaintRequests();
        loop.advance(1.0 / 30);
        ASSERT_GT(view->repaintRequests(), requests) << frame;
        // What the frame draws, a smoothed edge's room round it, and the shadow at its feet.
        const QRect dirty = view->lastRepaintRect();
        EXPECT_LE(dirty.width(), drawnWidth + 12) << frame;
        EXPECT_LE(dirty.height(), drawnHeight + 16) << frame;
        render();
    }
    EXPECT_TRUE(world->clipStage().isVideoVisible().value());
}

// A ball still swinging at the tree while the pet runs after the wand, away from it: each
// frame repaints the ball and the pet where they are, not the whole stretch between them.
TEST_F(PartialRepaintTest, ABallSwingingFarFromAMovingPetRepaintsEachApart) {
    addTreePictures();
    build(QSize(900, 600));
    PartialScreen screen(view.get());
    view->update();
    screen.present();
    const Rect visible = world->screenVisibleFrame();
    world->wandInput().mouseScreenLocation = {visible.minX() + 60, visible.minY() + 300};
    world->setManualWandUntil(loop.uptimeSeconds() + 10);
    world->gazeFamily().wandDidActivate();
    const Rect tree = world->catTreeRect();
    int apart = 0;
    for (int frame = 0; frame < 240; ++frame) {
        loop.advance(1.0 / 60);
        if (frame == 20) world->treeBallFamily().kickTreeBall(2.0);
        screen.present();
        // Halfway between the pet's square and the tree, at the tree's middle height.
        const Point p = world->petPos().value();
        const QPoint between(int((p.x + 110 + tree.minX()) / 2), int(tree.midY()));
        if (frame <= 20 || p.x + 110 > tree.minX() - 60) continue;
        ++apart;
        const QRect bounds = screen.lastRegion.boundingRect();
        EXPECT_FALSE(screen.lastRegion.contains(between))
            << frame << ": the paint reached (" << between.x() << ", " << between.y() << "), within " << bounds.x()
            << "," << bounds.y() << " " << bounds.width() << "x" << bounds.height();
    }
    ASSERT_GT(apart, 20) << "the pet ran far from the tree";
    EXPECT_TRUE(world->treeBallFamily().treePhysics().treeBallPendulum.isActive) << "still swinging";
    EXPECT_EQ(differences(screen.image(), render()), 0) << "the partial paints show what a whole paint draws";
}

// A chasing pet's motion step moves it, turns it, carries its shadow and sways the wand: the
// view reads the world once for the step, when it ends, not once for each of those changes.
TEST_F(PartialRepaintTest, AMotionStepsChangesAreReadOnceWhenItEnds) {
    build(QSize(900, 600));
    render();
    const Rect visible = world->screenVisibleFrame();
    world->wandInput().mouseScreenLocation = {visible.minX() + 200, visible.minY() + 300};
    world->setManualWandUntil(loop.uptimeSeconds() + 10);
    world->gazeFamily().wandDidActivate();
    int steps = 0;
    int readings = 0;
    int moves = 0;
    for (int frame = 0; frame < 90; ++frame) {
        world->wandInput().mouseScreenLocation = {visible.minX() + 200 + 4.5 * frame, visible.minY() + 300 - (frame % 40)};
        const auto stepsBefore = world->motionStepsEnded().value();
        const int readingsBefore = view->worldReadings();
        const Point before = world->petPos().value();
        loop.advance(1.0 / 60);
        steps += static_cast<int>(world->motionStepsEnded().value() - stepsBefore);
        readings += view->worldReadings() - readingsBefore;
        moves += world->petPos().value() != before ? 1 : 0;
        render();
    }
    ASSERT_GT(moves, 20) << "the pet chased the wand";
    ASSERT_GT(steps, 60);
    EXPECT_LE(readings, steps) << moves << " moves";
}

// A ball swinging beside a pet drawn at the screen's rate (a stretch on the floor hops with
// the clock), on a 60 Hz screen: each motion tick moves the ball, and the pet's frames come
// as well. The two share one paint a frame, not one each at their own phases, whatever
// share of a frame apart the ball was kicked.
class SharedFramePaint : public PartialRepaintFixture, public ::testing::WithParamInterface<double> {};

TEST_P(SharedFramePaint, ABallSwingingBesideAPetDrawnEveryFrameSharesItsPaint) {
    addTreePictures();
    frameLinks = runLoopFrameLinks(loop, [] { return 60.0; });
    build(QSize(900, 600));
    PartialScreen screen(view.get());
    view->update();
    screen.present();
    world->setActivity(PlaygroundActivity::Kind::groundPaused);
    world->director().send(CharacterEvent::simple(CharacterEvent::Kind::stretched));
    screen.present();
    ASSERT_TRUE(view->isFrameTicking()) << "the pet is drawn at the screen's rate";
    // Kicked a share of a frame later, the ball's ticks fall between the pet's frames.
    loop.advance(GetParam() / 60);
    screen.present();
    world->treeBallFamily().kickTreeBall(2.0);
    screen.present();
    const int before = screen.paints;
    // A millisecond at a time, each paint the toolkit asks for made at once.
    for (int ms = 0; ms < 500; ++ms) {
        loop.advance(0.001);
        screen.present();
    }
    ASSERT_TRUE(world->treeBallFamily().treePhysics().treeBallPendulum.isActive) << "still swinging";
    ASSERT_TRUE(view->isFrameTicking());
    EXPECT_LE(screen.paints - before, 31) << "half a second at 60 frames a second";
    EXPECT_GE(screen.paints - before, 28);
}

INSTANTIATE_TEST_SUITE_P(FrameShares, SharedFramePaint, ::testing::Values(0.25, 0.5, 0.75));

INSTANTIATE_TEST_SUITE_P(
    Scenes, PartialRepaintTest,
    ::testing::Values(
        // Carried off its tree and let go: the pet, its shadow and the tree's recoil move.
        MotionCase{"petDraggedAndDropped",
                   [](Stage& t) { t.world.touchFamily().petDragBegan(t.world.petPos().value()); },
                   [](Stage& t, int frame) {
                       const Point p = t.world.petPos().value();
                       if (frame < 30) t.world.touchFamily().petDragChanged({p.x - 7, p.y + 3});
                       if (frame == 30) t.world.touchFamily().petDragEnded(p, true);
                   },
                   240},
        // The wand shown, swept about, then put away: the pet chases it.
        MotionCase{"wandChased",
                   [](Stage& t) {
                       const Rect visible = t.world.screenVisibleFrame();
                       t.world.wandInput().mouseScreenLocation = {visible.minX() + 200, visible.minY() + 300};
                       t.world.setManualWandUntil(t.loop.uptimeSeconds() + 10);
                       t.world.gazeFamily().wandDidActivate();
                   },
                   [](Stage& t, int frame) {
                       const Rect visible = t.world.screenVisibleFrame();
                       if (frame < 120) {
                           t.world.wandInput().mouseScreenLocation = {visible.minX() + 200 + 4.5 * frame,
                                                                       visible.minY() + 300 - (frame % 40)};
                           t.world.gazeFamily().wandDidActivate();
                       }
                       if (frame == 120) t.world.setManualWandUntil(std::nullopt);
                   },
                   200},
        // A thin strip that draws nothing swept over the wand's hint, the pet, its shadow and
        // the tree, a point a frame down and then across: its repaints graze every edge of theirs.
        MotionCase{.name = "stripSweptOver",
                   .start = [](Stage& t) { t.world.tutorialFamily().setShowingWandTutorial(true); },
                   .step = [](Stage& t, int frame) {
                       const Rect tree = t.world.catTreeRect();
                       const Point pet = t.world.petPos().value();
                       const double left = tree.minX() - 90;
                       const Rect strip = frame < 160 ? Rect(left, pet.y - 80 + frame, tree.maxX() + 10 - left, 2)
                                                      : Rect(left + (frame - 160), pet.y - 80, 2, 180);
                       t.world.directPlayHubFamily().directVisualEffects().setTextLineWave(MacDirectTextLineWaveEffect{
                           .image = LayerImage::filled(int(strip.width()), int(strip.height()), {0, 0, 0, 0}),
                           .playgroundRect = strip,
                           .footX = strip.midX(),
                           .phase = 0.5,
                           .maxSink = 0});
                   },
                   .frames = 420,
                   .petMoves = false},
        // The ball kicked into a swing while the pet sits on the tree.
        MotionCase{.name = "ballSwings",
                   .start = [](Stage& t) { t.world.treeBallFamily().kickTreeBall(2.0); },
                   .step = [](Stage&, int) {},
                   .frames = 60,
                   .treePictures = true,
                   .petMoves = false},
        // A speech slip over the pet as it is moved, until the slip goes again.
        MotionCase{"speechWhileMoved",
                   [](Stage& t) { t.world.presenceFamily().showPetSpeech("摸到了。"); },
                   [](Stage& t, int frame) {
                       if (frame < 30) {
                           const Point p = t.world.petPos().value();
                           t.world.setPetPos({p.x - 5, p.y + 2});
                       }
                       if (frame == 40) t.world.setFurnitureNormalizedX(t.world.furnitureNormalizedX().value() / 2);
                   },
                   600},
        // The clip's movie shows while the pet is carried along the floor and turns: its frames
        // repaint where they were and are, the shadow with them.
        MotionCase{.name = "movieWhileMoved",
                   .start = startMovieScene,
                   .step = stepMovieScene,
                   .frames = 180,
                   .movieClip = true},
        // The same with frames that draw only inside a wide clear margin, as a leap's do: the
        // repaints take what the frames draw.
        MotionCase{.name = "framedMovieWhileMoved",
                   .start = startMovieScene,
                   .step = stepMovieScene,
                   .frames = 180,
                   .movieClip = true,
                   .movieClearMargin = 0.3}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw::test
