/*
 * Checks where the festival decor goes, first as plain geometry and then as rendered pixels. The
 * FestivalDecorPlaces tests call the placement functions directly with canvas and window
 * rectangles and need no overlay. The FestivalLayers tests run startOn, build and usually
 * loop->advance in that order, then render the two hosts and sample points whose colour tells
 * which picture was drawn. Snow, window decor and the clock's running state are checked through
 * the same setup, with dates choosing the season and phase.
 */
#include <QWidget>

#include <algorithm>

#include "festivals/view/MacFestivalLayers.hpp"
#include "paper/PaperViewFixture.hpp"
#include "FestivalViewFixture.hpp"

namespace nappaw::testing {
namespace {

constexpr int kCanvasW = 1000;
constexpr int kCanvasH = 700;
// The playground covers the second screen, to the right of a 1920-wide first one.
constexpr Point kSecondScreen{1920, 0};

// Counts every pixel with any alpha at all, so a single faint flake is enough to make the result
// non-zero.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) ++count;
    return count;
}

// The tolerance of 6 absorbs small colour shifts from rendering. A name without an entry in
// festivalArtColours makes at() throw, so a misspelt picture fails the test instead of passing as
// not shown.
bool showsArt(const QImage& image, QPointF at, const std::string& name) {
    return paperColourDistance(image.pixelColor(at.toPoint()), festivalArtColours().at(name)) <= 6;
}

// The two hosts are children of root, which owns them, so the raw pointers dangle after dropViews
// until the next build. At the end of a test root is destroyed before the base fixture's clock and
// overlay.
struct FestivalLayers : FestivalViewTest {
    std::unique_ptr<QWidget> root;
    FestivalLayerHost* background = nullptr;
    FestivalLayerHost* foreground = nullptr;

    void dropViews() override { root.reset(); }

    // Needs startOn first, since it dereferences overlay and clock. Without pictures the lookup is
    // empty, which leaves the flakes as the only thing that can colour a pixel.
    void build(bool withPictures = true) {
        root = std::make_unique<QWidget>();
        root->resize(kCanvasW, kCanvasH);
        const MacFestivalLayerServices services{*overlay, *clock, reduceMotion,
                                                withPictures ? pictures() : FestivalPictureLookup{}};
        background = new FestivalLayerHost(services, FestivalLayerHost::Layer::behind, root.get());
        foreground = new FestivalLayerHost(services, FestivalLayerHost::Layer::inFront, root.get());
        for (QWidget* layer : {static_cast<QWidget*>(background), static_cast<QWidget*>(foreground)})
            layer->setGeometry(0, 0, kCanvasW, kCanvasH);
        // Showing root also shows its children, and the background's showEvent then calls
        // setShown(true) on its scene, the step that lets the clock run.
        root->show();
    }
};

// The rear prop is expected at index 0 and the front one at index 1. Of the cases here, only
// Christmas changes with the phase: its gift opens in liveFestival.
TEST(FestivalDecorPlaces, FloorPropsFollowSeasonAndPhase) {
    using enum FestivalWarmupPhase;
    struct Case {
        FestivalSeason season;
        FestivalWarmupPhase phase;
        const char* rear;
        QPointF rearCentre;
        const char* front;
        QPointF frontCentre;
    } const cases[] = {
        {FestivalSeason::christmas, ambientDecor, "MacPropXmasTree", {92, 624}, "MacPropXmasGiftClosed", {164, 650}},
        {FestivalSeason::christmas, interactiveProps, "MacPropXmasTree", {92, 624}, "MacPropXmasGiftClosed", {164, 650}},
        {FestivalSeason::christmas, liveFestival, "MacPropXmasTree", {92, 624}, "MacPropXmasGiftOpen", {164, 650}},
        {FestivalSeason::chineseNewYear, ambientDecor, "MacPropCnyGiftOpen", {102, 644}, "MacPropCnyTangerine", {168, 662}},
        {FestivalSeason::chineseNewYear, liveFestival, "MacPropCnyGiftOpen", {102, 644}, "MacPropCnyTangerine", {168, 662}},
        // Any season but Christmas is drawn as New Year.
        {FestivalSeason::none, ambientDecor, "MacPropCnyGiftOpen", {102, 644}, "MacPropCnyTangerine", {168, 662}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        const auto props = festivalFloorProps(c.season, c.phase, QSizeF(kCanvasW, kCanvasH));
        // Stops the case here on a wrong count, before the two entries are indexed.
        ASSERT_EQ(props.size(), 2u);
        EXPECT_EQ(props[0].picture, c.rear);
        EXPECT_EQ(props[0].frame.center(), c.rearCentre);
        EXPECT_EQ(props[1].picture, c.front);
        EXPECT_EQ(props[1].frame.center(), c.frontCentre);
    }
    EXPECT_TRUE(festivalFloorProps(FestivalSeason::christmas, bareTeaser, QSizeF(kCanvasW, kCanvasH)).empty());
    // The tree keeps its 96 by 132 size even on a 1 by 1 canvas, so props are not scaled down to
    // fit.
    EXPECT_EQ(festivalFloorProps(FestivalSeason::christmas, ambientDecor, QSizeF(1, 1))[0].frame.size(),
              QSizeF(96, 132));
}

TEST(FestivalDecorPlaces, LedgeOrnamentAndFolderSizes) {
    // The ledge is 16 narrower than the window, capped at 420 and never negative: 300 gives 284,
    // 436 gives exactly 420, 900 stays at 420, and 10 gives 0 rather than -6. A ledge is returned
    // even at zero width.
    struct LedgeCase {
        double windowWidth, ledgeWidth;
    } const ledges[] = {{300, 284}, {436, 420}, {900, 420}, {10, 0}};
    for (const LedgeCase& c : ledges) {
        const auto ledge = festivalSnowLedge(FestivalSeason::christmas, Rect(100, 200, c.windowWidth, 300));
        ASSERT_TRUE(ledge);
        EXPECT_DOUBLE_EQ(ledge->frame.width(), c.ledgeWidth) << c.windowWidth;
        EXPECT_DOUBLE_EQ(ledge->frame.height(), 26);
        EXPECT_DOUBLE_EQ(ledge->frame.center().x(), 100 + c.windowWidth / 2);
        // The window's top is at 200, so a 26 high ledge centred on 194 covers 181 to 207 and
        // overlaps the edge from both sides.
        EXPECT_DOUBLE_EQ(ledge->frame.center().y(), 194);
        EXPECT_FALSE(ledge->fitted);
    }
    EXPECT_FALSE(festivalSnowLedge(FestivalSeason::chineseNewYear, Rect(0, 0, 500, 300)));

    const Rect window(100, 200, 500, 300);
    // The ornament is absent in ambientDecor and present in interactiveProps and liveFestival.
    EXPECT_FALSE(festivalOrnament(FestivalSeason::christmas, FestivalWarmupPhase::ambientDecor, window, 0));
    const auto stocking = festivalOrnament(FestivalSeason::christmas, FestivalWarmupPhase::interactiveProps, window, 12);
    ASSERT_TRUE(stocking);
    EXPECT_EQ(stocking->picture, "MacPropXmasStocking");
    // The window's right edge is at 600, so centre x 576 is 24 in from it, and top 196 is 4 above
    // the window's top of 200.
    EXPECT_EQ(stocking->frame, QRectF(556, 196, 40, 94));  // centre (576, 243)
    EXPECT_DOUBLE_EQ(stocking->angleDeg, 12);
    const auto lantern = festivalOrnament(FestivalSeason::chineseNewYear, FestivalWarmupPhase::liveFestival, window, 0);
    ASSERT_TRUE(lantern);
    EXPECT_EQ(lantern->picture, "MacPropCnyLantern");
    // Both ornaments share the top of 196 and centre x of 576. The lantern's centre is lower
    // because it is taller: twice 257 minus 196 makes 122, against 94 for the stocking.
    EXPECT_EQ(lantern->frame.center(), QPointF(576, 257));
    EXPECT_DOUBLE_EQ(lantern->frame.top(), 196);

    // The drift has a least width: a 40 wide folder gets 44, more than its own width, while a 100
    // wide one gets 92.
    EXPECT_DOUBLE_EQ(festivalFolderDrift(Rect(0, 0, 40, 40)).frame.width(), 44);
    EXPECT_DOUBLE_EQ(festivalFolderDrift(Rect(0, 0, 100, 40)).frame.width(), 92);
    // For a folder whose top is at 50, the drift is centred 4 below that edge and the card 12
    // below it, both on the folder's middle at x 60.
    EXPECT_EQ(festivalFolderDrift(Rect(10, 50, 100, 40)).frame.center(), QPointF(60, 54));
    EXPECT_EQ(festivalFolderCardCentre(Rect(10, 50, 100, 40)), QPointF(60, 62));
}

// On a window with a title bar the decor keeps off the bar's two ends, where the window's
// buttons are (on the right on most desktops, on the left on some): the ornament hangs
// where the middle ends, the snow stays within the middle.
TEST(FestivalDecorPlaces, OnATitledWindowTheDecorKeepsOffTheTitleBarsButtons) {
    struct Case {
        double windowWidth, titleHeight;
    } const cases[] = {{500, 24}, {900, 30}, {320, 28}, {1400, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        const Rect window(100, 200, c.windowWidth, 300);
        // The width kept free grows with the title bar's height, and the same width is kept at
        // both ends because the buttons may be on either side.
        const double controls = kFestivalTitleControlsPerTitleHeight * c.titleHeight;
        const QRectF rightButtons(window.maxX() - controls, window.minY(), controls, c.titleHeight);
        const QRectF leftButtons(window.minX(), window.minY(), controls, c.titleHeight);
        for (const FestivalSeason season : {FestivalSeason::christmas, FestivalSeason::chineseNewYear}) {
            const auto ornament =
                festivalOrnament(season, FestivalWarmupPhase::liveFestival, window, 0, c.titleHeight);
            ASSERT_TRUE(ornament);
            // QRectF::intersects is false for edges that merely touch, so an ornament may sit
            // right against the buttons' area.
            EXPECT_FALSE(ornament->frame.intersects(rightButtons)) << ornament->frame.right();
            EXPECT_FALSE(ornament->frame.intersects(leftButtons)) << ornament->frame.left();
        }
        const auto ledge = festivalSnowLedge(FestivalSeason::christmas, window, c.titleHeight);
        ASSERT_TRUE(ledge);
        EXPECT_FALSE(ledge->frame.intersects(rightButtons));
        EXPECT_FALSE(ledge->frame.intersects(leftButtons));
        // Keeping clear of the buttons may narrow the ledge but must not shift it off the window's
        // middle.
        EXPECT_DOUBLE_EQ(ledge->frame.center().x(), window.midX());
    }
    // Without a title bar (none drawn by the manager) the places are the plain ones.
    const Rect bare(100, 200, 500, 300);
    EXPECT_EQ(festivalOrnament(FestivalSeason::christmas, FestivalWarmupPhase::liveFestival, bare, 0, 0)->frame,
              QRectF(556, 196, 40, 94));
}

TEST(FestivalDecorPlaces, TheOrnamentSwingsAboutItsTopCentre) {
    QImage stocking(40, 94, QImage::Format_ARGB32);
    stocking.fill(Qt::red);
    const QRectF frame(80, 20, 40, 94);  // pivot (100, 20)
    // Each angle is drawn on a new transparent canvas, so no pixels from the upright picture
    // remain in the swung one.
    const auto render = [&](double angle) {
        QImage canvas(200, 200, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintFestivalPicture(painter, {"MacPropXmasStocking", frame, true, angle}, &stocking);
        return canvas;
    };
    const QImage still = render(0);
    EXPECT_EQ(still.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(still.pixelColor(40, 25).alpha(), 0);
    // A quarter turn clockwise swings the foot to the left of the pivot.
    const QImage swung = render(90);
    // With the pivot at (100, 20), a quarter turn moves the picture from x 80 to 120, y 20 to 114,
    // over to x 6 to 100, y 0 to 40. That uncovers (100, 100) and covers (40, 25).
    EXPECT_EQ(swung.pixelColor(100, 100).alpha(), 0);
    EXPECT_EQ(swung.pixelColor(40, 25), QColor(Qt::red));
    // A missing picture draws nothing.
    QImage canvas(200, 200, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    paintFestivalPicture(painter, {"MacPropXmasStocking", frame, true, 0}, nullptr);
    // This painter would otherwise still be active on the canvas while its pixels are read.
    painter.end();
    EXPECT_EQ(opaquePixels(canvas), 0);
}

// The front window sits on the second screen; a window on the first screen in front of it
// must not take the decor.
TEST_F(FestivalLayers, EachSeasonAndPhaseDressesTheFloorAndTheWindow) {
    // The December days step through the phases: closed gift without a stocking, closed gift with
    // one, then open gift with one, matching ambientDecor, interactiveProps and liveFestival. The
    // two New Year days differ only in the lantern.
    struct Case {
        std::int64_t day;
        const char* rear;
        QPointF rearAt;
        const char* front;
        QPointF frontAt;
        bool ledge;
        const char* ornament;  // null: none
    } const cases[] = {
        {festivalDay(2026, 12, 11), "MacPropXmasTree", {92, 624}, "MacPropXmasGiftClosed", {164, 650}, true, nullptr},
        {festivalDay(2026, 12, 15), "MacPropXmasTree", {92, 624}, "MacPropXmasGiftClosed", {164, 650}, true,
         "MacPropXmasStocking"},
        {festivalDay(2026, 12, 20), "MacPropXmasTree", {92, 624}, "MacPropXmasGiftOpen", {164, 650}, true,
         "MacPropXmasStocking"},
        {festivalDay(2027, 1, 26), "MacPropCnyGiftOpen", {102, 644}, "MacPropCnyTangerine", {168, 662}, false, nullptr},
        {festivalDay(2027, 2, 5), "MacPropCnyGiftOpen", {102, 644}, "MacPropCnyTangerine", {168, 662}, false,
         "MacPropCnyLantern"},
    };
    // Less the canvas origin of 1920, window 11 lands at x 200, inside the canvas, while window 12
    // lands at -1720, wholly outside it.
    windows.stack = {festivalWindow(Rect(2120, 150, 600, 400), 11), festivalWindow(Rect(200, 100, 700, 500), 12)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        startOn(c.day, kSecondScreen);
        build();
        ASSERT_TRUE(clock->running());
        // Lets the clock tick, so that the overlay has read the window list before its rectangle
        // is checked.
        loop->advance(0.1);
        ASSERT_EQ(overlay->activeWindowTopRect().value(), Rect(200, 150, 600, 400));
        const QImage image = renderPaperWidget(*background);
        EXPECT_TRUE(showsArt(image, c.rearAt, c.rear));
        EXPECT_TRUE(showsArt(image, c.frontAt, c.front));
        // The ledge straddles the window's top edge across 420 pt.
        EXPECT_EQ(showsArt(image, {500, 144}, "MacPropXmasSnowLedge"), c.ledge);
        // A 420 wide ledge centred on x 500 runs from 290 to 710, so 292 is just inside its left
        // end and 286 just outside.
        EXPECT_EQ(showsArt(image, {292, 144}, "MacPropXmasSnowLedge"), c.ledge);
        EXPECT_FALSE(showsArt(image, {286, 144}, "MacPropXmasSnowLedge"));
        // The ornament hangs inside the window's top right corner (frame centre x 776).
        const QPointF ornamentAt(776, 200);
        if (c.ornament) {
            EXPECT_TRUE(showsArt(image, ornamentAt, c.ornament));
        } else {
            EXPECT_FALSE(showsArt(image, ornamentAt, "MacPropXmasStocking"));
            EXPECT_FALSE(showsArt(image, ornamentAt, "MacPropCnyLantern"));
        }
        // Nothing of the decor on the foreground's side but flakes.
        EXPECT_FALSE(showsArt(renderPaperWidget(*foreground), c.rearAt, c.rear));
    }
}

TEST_F(FestivalLayers, NoWindowNoWindowDecor) {
    startOn(festivalDay(2026, 12, 20));
    build();
    loop->advance(0.1);
    EXPECT_FALSE(overlay->activeWindowTopRect().value());
    const QImage image = renderPaperWidget(*background);
    EXPECT_TRUE(showsArt(image, {92, 624}, "MacPropXmasTree"));
    // Counts over the whole image rather than at one point, so a ledge or stocking drawn in some
    // other place would also fail.
    EXPECT_EQ(paperCountPixels(image, festivalArtColours().at("MacPropXmasSnowLedge"), 6), 0);
    EXPECT_EQ(paperCountPixels(image, festivalArtColours().at("MacPropXmasStocking"), 6), 0);
}

TEST_F(FestivalLayers, TheBareTeaserDrawsNothingButKeepsTicking) {
    startOn(festivalDay(2026, 12, 5));
    build();
    ASSERT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::bareTeaser);
    // Read after build, so that frames already counted while the widgets were being shown do not
    // help reach the bound below.
    const std::uint64_t before = clock->frames().value();
    loop->advance(1.0);
    EXPECT_GE(clock->frames().value(), before + 29);
    // The latest tick must carry the loop's time at the end of the advance, so ticking has not
    // stopped partway through.
    EXPECT_EQ(overlay->lastTickMillis(), loop->epochMillis());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
}

TEST_F(FestivalLayers, AnOverlayNotShownDrawsNothingAndNeverTicks) {
    startOn(festivalDay(2026, 6, 1));
    build();
    EXPECT_FALSE(clock->running());
    loop->advance(1.0);
    // An empty value means that no tick has happened at all, not merely that the clock is stopped
    // now.
    EXPECT_FALSE(overlay->lastTickMillis());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);

    // Weather off in the season.
    startOn(festivalDay(2026, 12, 20));
    // This is a copy, so the change reaches the overlay only through setState. It is made before
    // build, so the widgets are first shown with the weather already off.
    FestivalWarmupState state = overlay->state().value();
    state.weatherEnabled = false;
    overlay->setState(state);
    build();
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);
}

TEST_F(FestivalLayers, SnowFallsUntilReduceMotionStopsIt) {
    startOn(festivalDay(2026, 12, 20));
    build(false);  // no pictures: only the snow draws
    loop->advance(0.5);
    EXPECT_GT(opaquePixels(renderPaperWidget(*background)), 0);

    // The setting changes while the widgets are up: the clock has to stop, and flakes already in
    // the air must vanish rather than freeze in place.
    reduceMotion.set(true);
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
    reduceMotion.set(false);
    // The scene still counts as shown, so the clock resumes without a rebuild.
    EXPECT_TRUE(clock->running());
}

TEST_F(FestivalLayers, UnderReduceMotionThePropsStayAndTheWindowDecorFollows) {
    // The setting and the window are both in place before build, because the clock does not run
    // here and no later tick would pick up a window added afterwards.
    reduceMotion.set(true);
    windows.stack = {festivalWindow(Rect(200, 150, 600, 400), 11)};
    startOn(festivalDay(2026, 12, 20));
    build();
    EXPECT_FALSE(clock->running());
    // Shown under Reduce Motion: one frame, so the ledge finds the window.
    EXPECT_EQ(overlay->activeWindowTopRect().value(), Rect(200, 150, 600, 400));
    const QImage image = renderPaperWidget(*background);
    EXPECT_TRUE(showsArt(image, {92, 624}, "MacPropXmasTree"));
    EXPECT_TRUE(showsArt(image, {500, 144}, "MacPropXmasSnowLedge"));
    EXPECT_TRUE(showsArt(image, {776, 200}, "MacPropXmasStocking"));
}

TEST_F(FestivalLayers, FrontFlakesOnlyInAStrongChristmasFlurry) {
    startOn(festivalDay(2026, 12, 20));
    build(false);
    loop->advance(0.2);
    // The flurry may be on either side of the threshold this early, so the empty foreground is
    // required only when it is weak.
    if (overlay->simulator().flurryIntensity <= kFestivalFrontFlakeFlurry) {
        EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
    }
    // A preview stirs up a flurry.
    overlay->togglePreview("event.xmas2026");
    loop->advance(3.0);
    ASSERT_GT(overlay->simulator().flurryIntensity, kFestivalFrontFlakeFlurry);
    // Strength alone is not enough: with no flake marked as foreground, the pixel check below
    // would have nothing to find.
    ASSERT_TRUE(std::ranges::any_of(overlay->simulator().flakes, &FestivalSnowFlake::isForeground));
    EXPECT_GT(opaquePixels(renderPaperWidget(*foreground)), 0);

    // New Year's flecks never come to the front.
    overlay->togglePreview("event.cny2027");
    loop->advance(3.0);
    // The flurry is required to be strong here too, so the empty foreground comes from the season
    // and not from calm weather.
    ASSERT_GT(overlay->simulator().flurryIntensity, kFestivalFrontFlakeFlurry);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
}

TEST_F(FestivalLayers, TheClockStopsWithThePlayground) {
    startOn(festivalDay(2026, 12, 20));
    build();
    EXPECT_TRUE(clock->running());
    // Hiding root sends a hide event to the visible background host, which passes setShown(false)
    // to its scene; showing root again reverses that.
    root->hide();
    EXPECT_FALSE(clock->running());
    root->show();
    EXPECT_TRUE(clock->running());
}

}  // namespace
}  // namespace nappaw::testing
