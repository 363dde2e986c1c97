#include <QApplication>
#include <QBuffer>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "support/rootview/RootViewFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetIdleLife.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "world/props/TreeBall.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/shadow/ContactShadow.hpp"

namespace nappaw::test {
namespace {

// The drawn tree's post colour, sRGB (0.79, 0.70, 0.60).
const QColor kPostColour(201, 179, 153);

QPoint at(Point p) { return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))}; }

TEST_F(RootViewTest, ReportsTheCanvasAndDrawsTheCatOnItsTree) {
    build(QSize(900, 600));
    EXPECT_EQ(world->canvasSize().value(), (Size{900, 600}));
    EXPECT_EQ(world->petPos().value(), world->homeSpotPoint());

    const QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(at(world->petPos().value())), kCatOrange)) << "the cat at its place";
    const Rect tree = world->catTreeRect();
    // The left post of the drawn tree, well below the top platform.
    EXPECT_TRUE(near(image.pixelColor(at({tree.midX() - 26, tree.maxY() - 60})), kPostColour, 12));
    // Nothing drawn far from the tree: the desktop shows through.
    EXPECT_EQ(image.pixelColor(40, 40).alpha(), 0);
    EXPECT_EQ(image.pixelColor(at({tree.minX() - 60, tree.midY()})).alpha(), 0);
}

TEST_F(RootViewTest, BlinkOverlayShowsOnTheCatWhileItBlinks) {
    build();
    ASSERT_TRUE(world->idleLife().isBlinking()) << "a resting cat on this computer may blink";
    const QPoint pet = at(world->petPos().value());
    const QRect petArea(pet.x() - 60, pet.y() - 60, 120, 120);
    auto blueInPet = [&](const QImage& image) {
        int n = 0;
        for (int y = petArea.top(); y <= petArea.bottom(); ++y)
            for (int x = petArea.left(); x <= petArea.right(); ++x) n += near(image.pixelColor(x, y), kBlinkBlue) ? 1 : 0;
        return n;
    };
    ASSERT_FALSE(world->idleLife().blinkImage().value());
    EXPECT_EQ(blueInPet(render()), 0);
    ASSERT_TRUE(runUntil([&] { return world->idleLife().blinkImage().value() == "Diz77V4ArtSitBlinkClosed"; }));
    EXPECT_GT(blueInPet(render()), 100);
    ASSERT_TRUE(runUntil([&] { return !world->idleLife().blinkImage().value(); }));
    EXPECT_EQ(blueInPet(render()), 0);
}

TEST_F(RootViewTest, OutlineRisesAndFallsWithTheBreath) {
    build();
    ASSERT_GT(world->idleBreathWeight(), 0.9);
    EXPECT_TRUE(view->isBreathTicking());
    const int column = at(world->petPos().value()).x();
    int highest = 10000, lowest = -1;
    for (int i = 0; i < 30; ++i) {
        loop.advance(0.1);
        const int top = catTopRow(render(), column);
        ASSERT_GE(top, 0);
        highest = std::min(highest, top);
        lowest = std::max(lowest, top);
    }
    // 2.2 % of a 105 pt tall cat each way.
    EXPECT_GE(lowest - highest, 3);
}

TEST_F(RootViewTest, ReduceMotionStopsTheBreath) {
    reduceMotion.set(true);
    build();
    EXPECT_FALSE(view->isBreathTicking());
    EXPECT_EQ(view->breathScale(), BreathScale{});
    const int column = at(world->petPos().value()).x();
    const int first = catTopRow(render(), column);
    for (int i = 0; i < 15; ++i) {
        loop.advance(0.1);
        EXPECT_EQ(catTopRow(render(), column), first);
    }
}

TEST_F(RootViewTest, ContactShadowIsDrawnUnderTheCat) {
    build();
    const auto shadow = world->smoothedContactShadow().value();
    ASSERT_TRUE(shadow) << "a cat on its tree casts a shadow";
    const QImage with = render();
    // The same scene without the cat bodily here: no pet, no shadow.
    world->setWaitingIncomingBeat(true);
    loop.advance(0.1);
    const QImage without = render();
    // Along the row through the shadow's middle, beside the feet, the shadow darkens what
    // lies beneath it.
    const int y = static_cast<int>(std::lround(shadow->center.y));
    int darker = 0, span = 0;
    for (int x = static_cast<int>(shadow->center.x - shadow->width / 2);
         x <= static_cast<int>(shadow->center.x + shadow->width / 2); ++x, ++span) {
        const QColor a = with.pixelColor(x, y);
        const QColor b = without.pixelColor(x, y);
        if (near(a, kCatOrange, 30)) continue;
        const int lightA = (a.red() + a.green() + a.blue()) * a.alpha();
        const int lightB = (b.red() + b.green() + b.blue()) * b.alpha();
        if (a.alpha() > b.alpha() || lightA < lightB) ++darker;
    }
    EXPECT_GT(darker, span / 3);
}

// A shadow carried along with the pet a fraction of a pixel a frame is drawn once for each
// quarter pixel it lands on, then copied, and still lies under the pet where it moved to.
TEST_F(RootViewTest, AShadowMovedByFractionsOfAPixelIsDrawnOncePerQuarterPixel) {
    build();
    render();
    const int before = view->shadowRenders();
    const Point start = world->petPos().value();
    for (int frame = 1; frame <= 120; ++frame) {
        world->setPetPos({start.x + 0.07 * frame, start.y});
        loop.advance(1.0 / 60);
        render();
    }
    EXPECT_LE(view->shadowRenders() - before, 8) << "eight pixels' travel in quarter pixels, each drawn once";
    const auto shadow = world->contactShadowFamily().contactShadowSample();
    ASSERT_TRUE(shadow);
    EXPECT_GT(shadow->center.x, start.x + 6);
    const QImage shown = render();
    const int y = static_cast<int>(std::lround(shadow->center.y));
    int shaded = 0;
    for (int x = static_cast<int>(shadow->center.x - shadow->width / 2);
         x <= static_cast<int>(shadow->center.x + shadow->width / 2); ++x)
        if (qAlpha(shown.pixel(x, y)) > 0 && !near(shown.pixelColor(x, y), kCatOrange, 30)) ++shaded;
    EXPECT_GT(shaded, 0);
}

TEST_F(RootViewTest, HiddenPlaygroundDrawsAndTakesNothing) {
    build();
    world->setManuallyHidden(true);
    // The breath eases back for 0.18 s, then its tick stops.
    loop.advance(0.3);
    const QImage image = render();
    int painted = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) painted += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    EXPECT_EQ(painted, 0);
    EXPECT_FALSE(view->hitTest(world->petPos().value()));
    EXPECT_TRUE(view->interactiveRects().empty());
    EXPECT_FALSE(view->isBreathTicking());
    EXPECT_FALSE(world->idleLife().isBlinking());
}

TEST_F(RootViewTest, HitsFollowTheDrawnPixels) {
    build();
    const Point pet = world->petPos().value();
    const Rect tree = world->catTreeRect();
    EXPECT_TRUE(view->hitTest(pet));
    EXPECT_TRUE(view->hitTest({tree.midX() - 26, tree.maxY() - 60})) << "the post";
    EXPECT_FALSE(view->hitTest({tree.minX() - 60, tree.midY()})) << "the desktop beside the tree";
    EXPECT_FALSE(view->hitTest({tree.minX() + 4, tree.midY()})) << "the gap inside the tree's frame";
    const auto rects = view->interactiveRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], world->hitTestingFamily().petHitRect());
    EXPECT_EQ(rects[1], tree);
}

TEST_F(RootViewTest, CatTreeCutoutIsFoundByName) {
    QImage cutout(92, 170, QImage::Format_ARGB32);
    cutout.fill(Qt::transparent);
    {
        QPainter p(&cutout);
        p.fillRect(QRect(10, 10, 72, 150), kCutoutGreen);
    }
    art.add("MacCatTreeCutout", cutout);
    build();
    const Rect tree = world->catTreeRect();
    const QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(at({tree.midX() + 30, tree.maxY() - 40})), kCutoutGreen, 10));
    EXPECT_EQ(silhouettes.furnitureSilhouette(MacFurnitureKind::catTree).gridWidth, 72);
}

TEST_F(RootViewTest, NothingTicksWhileTheScreenSleeps) {
    build();
    ASSERT_TRUE(view->isBreathTicking());
    ASSERT_TRUE(world->idleLife().isBlinking());
    systemIdle.screenSaver = true;
    // The idle monitor reads the screen saver every 2 s; the breath then eases back.
    loop.advance(MacIdleMonitor::kTickSeconds + 0.5);
    ASSERT_TRUE(world->idleMonitor().isScreenAsleep().value());
    EXPECT_FALSE(view->isBreathTicking());
    EXPECT_FALSE(view->isFrameTicking());
    EXPECT_FALSE(world->idleLife().isBlinking());
    EXPECT_FALSE(world->idleLife().blinkImage().value());
    // A dark screen also means the user left, and the pet dozes off at its spot; the view's
    // own ticks (breath steps, frames, blinks) stay off.
    loop.advance(20);
    EXPECT_FALSE(view->isBreathTicking());
    EXPECT_FALSE(view->isFrameTicking());
    EXPECT_FALSE(world->idleLife().isBlinking());

    systemIdle.screenSaver = false;
    loop.advance(MacIdleMonitor::kTickSeconds + 0.5);
    EXPECT_TRUE(view->isBreathTicking());
}

// A pet dozing on a sleeping screen stays curled up: the idle shifts that still come while
// the screen is dark find it asleep and leave it so, and nothing repaints.
TEST_F(RootViewTest, NothingRepaintsWhileTheScreenSleeps) {
    build();
    systemIdle.screenSaver = true;
    loop.advance(MacIdleMonitor::kTickSeconds + 0.5);
    loop.advance(30);
    const int repaints = view->repaintRequests();
    loop.advance(20);
    EXPECT_EQ(view->repaintRequests(), repaints) << "nothing moves on a sleeping screen";
}

TEST_F(RootViewTest, AHiddenViewStopsItsTicks) {
    build();
    ASSERT_TRUE(view->isBreathTicking());
    view->hide();
    EXPECT_FALSE(view->isBreathTicking());
    EXPECT_FALSE(view->isFrameTicking());
    view->show();
    EXPECT_TRUE(view->isBreathTicking());
}

TEST_F(RootViewTest, TheBreathRepaintsOnlyThePetInAFewStepsASecond) {
    build();
    ASSERT_TRUE(view->isBreathTicking());
    render();
    const double petSize = world->petSize();
    const Rect tree = world->catTreeRect();
    const int before = view->repaintRequests();
    int lastSeen = before;
    for (int i = 0; i < 120; ++i) {
        loop.advance(1.0 / 60);
        if (view->repaintRequests() == lastSeen) continue;
        lastSeen = view->repaintRequests();
        const QRect dirty = view->lastRepaintRect();
        // The pet's own pixels, not the tree below it nor the panel.
        EXPECT_LE(dirty.height(), 1.2 * petSize) << i;
        EXPECT_LE(dirty.width(), 1.4 * petSize) << i;
        EXPECT_FALSE(dirty.contains(at({tree.midX() - 26, tree.maxY() - 60}))) << i;
        render();
    }
    // Half-pixel steps of a 2.2 % breath: about eight a second, a blink's three besides.
    const int inTwoSeconds = view->repaintRequests() - before;
    EXPECT_GE(inTwoSeconds, 8);
    EXPECT_LE(inTwoSeconds, 2 * 15);
}

// A cat at rest on its tree: the resting clock ticks ten times a second, and each step of
// the breath and each reading of the eyes' resting poll waits for one of those ticks
// instead of waking the loop itself. The breath is still drawn; the loop wakes as often as
// it does with no breath drawn at all, and that is the clock's ticks alone.
TEST_F(RootViewTest, TheRestingCatsBreathStepsWakeTheLoopOnlyWithItsClock) {
    loop.setSharesWakeUps(true);
    reportPointerMoves();
    build();
    ASSERT_TRUE(view->isBreathTicking());
    ASSERT_EQ(world->neededMotionClockMode(), MotionClockMode::lowPower10Hz);
    // Only the breath: a blink's frames keep their own times.
    world->idleLife().setBlinking(false);
    loop.advance(1);
    render();
    const auto wakeUpsIn = [&](double seconds) {
        const std::size_t before = loop.wakeUps();
        loop.advance(seconds);
        return loop.wakeUps() - before;
    };
    std::size_t wakeUps = loop.wakeUps();
    BreathScale drawn = view->breathScale();
    int seen = view->repaintRequests();
    int steps = 0;
    for (int i = 0; i < 240; ++i) {
        loop.advance(1.0 / 120);
        if (view->repaintRequests() == seen) continue;
        seen = view->repaintRequests();
        if (view->breathScale() != drawn) ++steps;
        drawn = view->breathScale();
        render();
    }
    wakeUps = loop.wakeUps() - wakeUps;
    EXPECT_GE(steps, 8) << "the breath stopped being drawn";

    view->hide();
    ASSERT_FALSE(view->isBreathTicking());
    const std::size_t withoutBreath = wakeUpsIn(2);
    EXPECT_GE(withoutBreath, 20u) << "the resting clock stopped";
    EXPECT_LE(withoutBreath, 20u + 1u) << "the eyes' resting poll woke the loop by itself";
    EXPECT_LE(wakeUps, withoutBreath + 1) << steps << " breath steps woke the loop by themselves";
}

// The real loop may fire a breath step's timer a little early (it coalesces within the
// tolerance): that tick still draws the step it was set for, once, and the next tick waits
// for the next step instead of following a frame later.
TEST_F(RootViewTest, ABreathTickThatComesEarlyDrawsItsStepOnce) {
    loop.setOneShotsFireEarly(true);
    build();
    ASSERT_TRUE(view->isBreathTicking());
    render();
    BreathScale drawn = view->breathScale();
    auto blink = world->idleLife().blinkImage().value();
    int seen = view->repaintRequests();
    int steps = 0;
    int unchanged = 0;
    for (int i = 0; i < 240; ++i) {
        loop.advance(1.0 / 120);
        if (view->repaintRequests() == seen) continue;
        seen = view->repaintRequests();
        const BreathScale now = view->breathScale();
        const auto blinkNow = world->idleLife().blinkImage().value();
        if (now == drawn && blinkNow == blink) {
            ++unchanged;
        } else {
            ++steps;
        }
        drawn = now;
        blink = blinkNow;
        render();
    }
    EXPECT_GE(steps, 8);
    EXPECT_EQ(unchanged, 0) << "repaints that drew the same breath again";
}

TEST_F(RootViewTest, APoseChangeRepaintsThePetAndTheTreeOnlyWhenTheTreeChanged) {
    build();
    render();
    const Rect tree = world->catTreeRect();
    const QPoint post = at({tree.midX() - 26, tree.maxY() - 60});
    view->clearRepaintedArea();
    world->setSettleSquash(true);
    world->setSettleSquash(false);
    EXPECT_FALSE(view->repaintedArea().contains(post)) << "the pet and its shadow, not the tree's foot";
    EXPECT_TRUE(view->repaintedArea().contains(at(world->petPos().value())));

    view->clearRepaintedArea();
    world->setFurnitureNormalizedX(world->furnitureNormalizedX().value() / 2);
    const Rect moved = world->catTreeRect();
    ASSERT_NE(moved, tree);
    EXPECT_TRUE(view->repaintedArea().contains(post)) << "where the tree was";
    EXPECT_TRUE(view->repaintedArea().contains(at({moved.midX() - 26, moved.maxY() - 60}))) << "where it is";

    view->clearRepaintedArea();
    world->setManuallyHidden(true);
    EXPECT_TRUE(view->repaintedArea().contains(at({moved.midX() - 26, moved.maxY() - 60})))
        << "hiding takes the tree away";
}

// Records what the toolkit asks a widget to repaint.
class PaintedRegions final : public QObject {
public:
    explicit PaintedRegions(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A wave on another window's row, or a control's dip, repaints where it is and where it
// was each frame, not the whole playground.
TEST_F(RootViewTest, ADesktopPlayEffectRepaintsOnlyWhereItIsAndWas) {
    build();
    render();
    PaintedRegions regions(view.get());
    QApplication::processEvents();
    const QRect row(120, 140, 200, 18);
    const QPoint far(850, 40);
    MacDirectTextLineWaveEffect wave{.image = LayerImage::filled(200, 18, {20, 20, 20, 255}),
                                     .playgroundRect = Rect(row.x(), row.y(), row.width(), row.height()),
                                     .footX = 200,
                                     .phase = 0.1,
                                     .maxSink = 8};
    for (const double phase : {0.1, 0.3, 0.6}) {
        regions.painted = QRegion();
        wave.phase = phase;
        world->directPlayHubFamily().directVisualEffects().setTextLineWave(wave);
        QApplication::processEvents();
        EXPECT_TRUE(regions.painted.contains(row)) << phase;
        EXPECT_FALSE(regions.painted.contains(far)) << phase;
    }
    regions.painted = QRegion();
    const QRect control(400, 300, 120, 32);
    world->directPlayHubFamily().directVisualEffects().setTextLineWave(std::nullopt);
    world->directPlayHubFamily().directVisualEffects().setUiElementDepress(MacDirectUiElementDepressEffect{
        .playgroundRect = Rect(control.x(), control.y(), control.width(), control.height()),
        .footX = 450,
        .phase = 0.2,
        .maxDepress = 4});
    QApplication::processEvents();
    EXPECT_TRUE(regions.painted.contains(row)) << "where the wave was";
    EXPECT_TRUE(regions.painted.contains(control));
    EXPECT_FALSE(regions.painted.contains(far));
}

// The tree drawn from its pictures: green without the ball, and the ball's own picture,
// which covers the whole tree, holding only a red ball at its place of rest.
TEST_F(RootViewTest, ASwingingBallRepaintsWhereItSwingsAndIsDrawnWhereItHangs) {
    QImage noBall(494, 640, QImage::Format_ARGB32);
    noBall.fill(Qt::transparent);
    {
        QPainter p(&noBall);
        p.fillRect(QRect(20, 20, 454, 600), kCutoutGreen);
    }
    const QColor red(220, 30, 30);
    QImage ball(494, 640, QImage::Format_ARGB32);
    ball.fill(Qt::transparent);
    {
        QPainter p(&ball);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QPointF(0.459 * 494, 0.344 * 640), 18, 18);
    }
    art.add("MacPropTree1", noBall);
    art.add("MacPropTree1NoBall", noBall);
    art.add("MacPropTree1Ball", ball);
    propImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    build();
    const Rect tree = world->catTreeRect();
    const Point rest{tree.minX() + 0.459 * tree.width(), tree.minY() + 0.344 * tree.height()};
    ASSERT_TRUE(near(render().pixelColor(at(rest)), red)) << "the ball hangs at its place of rest";

    view->clearRepaintedArea();
    world->treeBallFamily().kickTreeBall(2.0);
    bool swung = false;
    for (int i = 0; i < 60; ++i) {
        loop.advance(1.0 / 60);
        swung = swung || std::abs(world->treeBallFamily().treeBallAngleDegrees().value()) > 5;
        render();
    }
    ASSERT_TRUE(swung);
    const QRect area = view->repaintedArea();
    EXPECT_TRUE(area.contains(at(rest)));
    EXPECT_FALSE(area.contains(at({tree.midX() - 26, tree.maxY() - 60}))) << "the ball's room, not the tree's foot";
    EXPECT_LT(area.bottom(), tree.minY() + 0.5 * tree.height()) << "the pet above and the ball, nothing lower";
}

// A skin whose clips reach far (a long leap) while none plays: the pet drawn live on the
// floor repaints its own square each frame, not the room every clip could take.
TEST_F(RootViewTest, ALivePetRepaintsItsOwnSquareNotTheWholeClipCanvas) {
    const double petSize = params.value("petSizePt");
    manifest.sitHeight = petSize * manifest.sitDisplayRatio;  // one clip pixel per point
    Diz77ClipInfo& leap = manifest.clipsByID["leap"];
    leap.size = Size{1200, 900};
    leap.anchorX = 600;
    leap.footY = 860;
    leap.scale = 1;
    build();
    world->setActivity(PlaygroundActivity::Kind::groundPaused);
    // A stretch hops with the clock: drawn every frame.
    world->director().send(CharacterEvent::simple(CharacterEvent::Kind::stretched));
    ASSERT_TRUE(view->isFrameTicking()) << "a stretching pet on the floor is drawn every frame";
    render();
    for (int i = 0; i < 30; ++i) {
        loop.advance(1.0 / 60);
        const QRect dirty = view->lastRepaintRect();
        EXPECT_LE(dirty.width(), 2.2 * petSize) << i;
        EXPECT_LE(dirty.height(), 2.2 * petSize) << i;
        render();
    }
}

// A pet drawn every frame while its motion clock ticks without moving it: each of the
// clock's ticks draws the pet's frame in its own wake-up, and the frame tick draws the frames
// between them. The loop wakes at the screen's rate, not at the screen's rate and the
// clock's besides.
TEST_F(RootViewTest, APetDrawnEveryFrameIsDrawnInTheMotionClocksWakeUps) {
    loop.setSharesWakeUps(true);
    build();
    world->setActivity(PlaygroundActivity::Kind::groundPaused);
    ASSERT_EQ(world->neededMotionClockMode(), MotionClockMode::lowPower10Hz);
    // The frames begin out of step with the clock's ticks.
    loop.advance(0.007);
    world->director().send(CharacterEvent::simple(CharacterEvent::Kind::stretched));
    ASSERT_TRUE(view->isFrameTicking());
    render();
    const std::size_t before = loop.wakeUps();
    int seen = view->repaintRequests();
    int frames = 0, drawnFrames = 0;
    for (; frames < 60 && view->isFrameTicking(); ++frames) {
        loop.advance(1.0 / 60);
        if (view->repaintRequests() != seen) ++drawnFrames;
        seen = view->repaintRequests();
        render();
    }
    ASSERT_GE(frames, 24) << "the stretch's frames were too few to tell";
    EXPECT_GE(drawnFrames, frames - 1) << "the pet is drawn every frame";
    EXPECT_LE(loop.wakeUps() - before, std::size_t(frames) + 1) << "the clock's ticks woke the loop beside the frames";
}

// A pet sitting on the floor with nothing but its breath moving: each step of the still
// art's breath and of the living breath is drawn once, a few times a second, not at the
// screen's rate; a pose that moves with the clock brings the frames back.
TEST_F(RootViewTest, APetSittingOnTheFloorIsDrawnABreathStepAtATime) {
    build();
    world->setActivity(PlaygroundActivity::Kind::groundPaused);
    ASSERT_TRUE(view->isDrawingBreathSteps());
    EXPECT_FALSE(view->isFrameTicking());
    EXPECT_TRUE(view->isStillArtBreathTicking());
    QImage shown = render();
    int seen = view->repaintRequests();
    int steps = 0, same = 0;
    for (int i = 0; i < 240; ++i) {
        loop.advance(1.0 / 120);
        if (view->repaintRequests() == seen) continue;
        seen = view->repaintRequests();
        const QImage now = render();
        (now == shown ? same : steps) += 1;
        shown = now;
    }
    // Half-pixel steps of two breaths, and a blink's: a few dozen in two seconds, not 120.
    EXPECT_GE(steps, 8);
    EXPECT_LE(steps + same, 2 * 30);
    EXPECT_LE(same, 2) << "repaints that drew the same picture again";
    // The still art's clock moved on between the steps: the cat's outline breathes.
    const int column = at(world->petPos().value()).x();
    int highest = 10000, lowest = -1;
    for (int i = 0; i < 20; ++i) {
        loop.advance(0.1);
        const int top = catTopRow(render(), column);
        highest = std::min(highest, top);
        lowest = std::max(lowest, top);
    }
    EXPECT_GE(lowest - highest, 2);

    world->director().send(CharacterEvent::simple(CharacterEvent::Kind::stretched));
    EXPECT_TRUE(view->isFrameTicking());
    EXPECT_FALSE(view->isDrawingBreathSteps());
    EXPECT_FALSE(view->isStillArtBreathTicking());
}

TEST_F(RootViewTest, TheRestingCatsFramesAndItsTreeAreDrawnOnce) {
    QImage cutout(368, 680, QImage::Format_ARGB32);
    cutout.fill(Qt::transparent);
    {
        QPainter p(&cutout);
        p.fillRect(QRect(20, 20, 328, 640), kCutoutGreen);
    }
    art.add("MacCatTreeCutout", cutout);
    build();
    // One breath and a half draws each step's frame once.
    for (double t = 0; t < 3.0; t += 1.0 / 60) {
        loop.advance(1.0 / 60);
        render();
    }
    EXPECT_GE(view->petFrames().renders(), 8) << "one frame per breath step";
    EXPECT_EQ(view->furnitureArt().scalings(), 1) << "the cut-out, scaled to its drawn size once";
    const int shadows = view->shadowRenders();
    const int column = at(world->petPos().value()).x();
    int highest = 10000, lowest = -1;
    for (double t = 0; t < 3.0; t += 1.0 / 60) {
        loop.advance(1.0 / 60);
        const int renders = view->petFrames().renders();
        const QImage image = render();
        if (world->idleLife().blinkImage().value()) continue;  // a blink may draw its own
        EXPECT_EQ(view->petFrames().renders(), renders) << "open eyes: a kept frame, t = " << t;
        const int top = catTopRow(image, column);
        ASSERT_GE(top, 0);
        highest = std::min(highest, top);
        lowest = std::max(lowest, top);
        EXPECT_TRUE(near(image.pixelColor(at(world->petPos().value())), kCatOrange));
    }
    EXPECT_GE(lowest - highest, 3) << "the kept frames still breathe";
    EXPECT_EQ(view->furnitureArt().scalings(), 1);
    EXPECT_EQ(view->shadowRenders(), shadows) << "the settled shadow is copied";
    EXPECT_LE(view->petFrames().bytes(), PetFrameCache::kMaxBytes);
    const Rect tree = world->catTreeRect();
    EXPECT_TRUE(near(render().pixelColor(at({tree.midX() + 30, tree.maxY() - 40})), kCutoutGreen, 10));
}

TEST_F(RootViewTest, ThePetsPoseReadsTheSkinOnlyWhenItMayHaveChanged) {
    build();
    const Rect tree = world->catTreeRect();
    const Point pet = world->petPos().value();
    const std::string key(SkinCatalog::kCurrentSkinKey);
    const int reads = defaults.reads(key);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->petPose().skinID, SkinCatalog::kDefaultSkinID);
        view->petHitGeometry();
        EXPECT_TRUE(view->hitTest(pet));
        EXPECT_EQ(view->interactiveRects().back(), tree);
    }
    EXPECT_EQ(defaults.reads(key), reads);
    render();
    ASSERT_GT(view->petFrames().size(), 0u);
    notifications.post(std::string(SkinCatalog::kUserDidPickSkinNotification));
    EXPECT_GT(defaults.reads(key), reads) << "a pick is read at once";
    EXPECT_EQ(view->petFrames().size(), 0u) << "a pick may bring other pictures under the same id";
}

TEST_F(RootViewTest, TheTypingPropsShowUnderTheMovieWhileTheyFade) {
    // A 100 × 40 magenta keyboard whose point (50, 30) sits at the pet's foot, drawn one
    // pixel per point at the fixture's pet size.
    QImage keyboard(100, 40, QImage::Format_ARGB32);
    keyboard.fill(QColor(220, 0, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(keyboard.save(&buffer, "PNG"));
    manifest.clipsByID["sit"];  // the clip overlay exists only for a skin with clips
    Diz77TypingManifest typing;
    typing.propsInfo = Diz77TypingPropsInfo{"props.png", "props.png", Size{100, 40}, 50, 30, 1};
    manifest.typingManifest = typing;
    const double petSize = params.value("petSizePt");
    manifest.sitHeight = petSize * manifest.sitDisplayRatio;
    typingPropsImage = Diz77TypingPropsImage{"props.png", std::string(png.constData(), png.size())};
    build();
    const Point pet = world->petPos().value();
    // Left of the cat, in the keyboard's lower half.
    const Point key{pet.x - 44, pet.y + 0.47 * petSize - 4};
    const QColor magenta(220, 0, 220);
    EXPECT_FALSE(near(render().pixelColor(at(key)), magenta)) << "no props while nobody types";

    world->typingCompanionFamily().beginPropsFadeOut(loop.uptimeSeconds());
    ASSERT_DOUBLE_EQ(world->typingCompanionFamily().typingPropsOpacity().value(), 1.0);
    EXPECT_TRUE(near(render().pixelColor(at(key)), magenta)) << "the fade starts from the whole picture";
    ASSERT_TRUE(runUntil([&] { return world->typingCompanionFamily().typingPropsOpacity().value() <= 0.001; }));
    EXPECT_FALSE(near(render().pixelColor(at(key)), magenta)) << "faded out";
}

}  // namespace
}  // namespace nappaw::test
