#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "base/Lcg64.hpp"
#include "festivals/view/FestivalSprites.hpp"
#include "festivals/view/MacFestivalDecor.hpp"
#include "festivals/view/MacFestivalLayers.hpp"
#include "paper/PaperViewFixture.hpp"
#include "FestivalViewFixture.hpp"

namespace nappaw::testing {
namespace {

constexpr int kCanvasW = 1000;
constexpr int kCanvasH = 700;
// The playground covers the second screen, to the right of a 1920-wide first one.
constexpr Point kSecondScreen{1920, 0};

int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) ++count;
    return count;
}

bool showsArt(const QImage& image, QPointF at, const std::string& name) {
    return paperColourDistance(image.pixelColor(at.toPoint()), festivalArtColours().at(name)) <= 6;
}

struct FestivalLayers : FestivalViewTest {
    std::unique_ptr<QWidget> root;
    FestivalLayerHost* background = nullptr;
    FestivalLayerHost* foreground = nullptr;

    void dropViews() override { root.reset(); }

    void build(bool withPictures = true) {
        root = std::make_unique<QWidget>();
        root->resize(kCanvasW, kCanvasH);
        const MacFestivalLayerServices services{*overlay, *clock, reduceMotion,
                                                withPictures ? pictures() : FestivalPictureLookup{}};
        background = new FestivalLayerHost(services, FestivalLayerHost::Layer::behind, root.get());
        foreground = new FestivalLayerHost(services, FestivalLayerHost::Layer::inFront, root.get());
        for (QWidget* layer : {static_cast<QWidget*>(background), static_cast<QWidget*>(foreground)})
            layer->setGeometry(0, 0, kCanvasW, kCanvasH);
        root->show();
    }
};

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
        ASSERT_EQ(props.size(), 2u);
        EXPECT_EQ(props[0].picture, c.rear);
        EXPECT_EQ(props[0].frame.center(), c.rearCentre);
        EXPECT_EQ(props[1].picture, c.front);
        EXPECT_EQ(props[1].frame.center(), c.frontCentre);
    }
    EXPECT_TRUE(festivalFloorProps(FestivalSeason::christmas, bareTeaser, QSizeF(kCanvasW, kCanvasH)).empty());
    EXPECT_EQ(festivalFloorProps(FestivalSeason::christmas, ambientDecor, QSizeF(1, 1))[0].frame.size(),
              QSizeF(96, 132));
}

TEST(FestivalDecorPlaces, LedgeOrnamentAndFolderSizes) {
    struct LedgeCase {
        double windowWidth, ledgeWidth;
    } const ledges[] = {{300, 284}, {436, 420}, {900, 420}, {10, 0}};
    for (const LedgeCase& c : ledges) {
        const auto ledge = festivalSnowLedge(FestivalSeason::christmas, Rect(100, 200, c.windowWidth, 300));
        ASSERT_TRUE(ledge);
        EXPECT_DOUBLE_EQ(ledge->frame.width(), c.ledgeWidth) << c.windowWidth;
        EXPECT_DOUBLE_EQ(ledge->frame.height(), 26);
        EXPECT_DOUBLE_EQ(ledge->frame.center().x(), 100 + c.windowWidth / 2);
        EXPECT_DOUBLE_EQ(ledge->frame.center().y(), 194);
        EXPECT_FALSE(ledge->fitted);
    }
    EXPECT_FALSE(festivalSnowLedge(FestivalSeason::chineseNewYear, Rect(0, 0, 500, 300)));

    const Rect window(100, 200, 500, 300);
    EXPECT_FALSE(festivalOrnament(FestivalSeason::christmas, FestivalWarmupPhase::ambientDecor, window, 0));
    const auto stocking = festivalOrnament(FestivalSeason::christmas, FestivalWarmupPhase::interactiveProps, window, 12);
    ASSERT_TRUE(stocking);
    EXPECT_EQ(stocking->picture, "MacPropXmasStocking");
    EXPECT_EQ(stocking->frame, QRectF(556, 196, 40, 94));  // centre (576, 243)
    EXPECT_DOUBLE_EQ(stocking->angleDeg, 12);
    const auto lantern = festivalOrnament(FestivalSeason::chineseNewYear, FestivalWarmupPhase::liveFestival, window, 0);
    ASSERT_TRUE(lantern);
    EXPECT_EQ(lantern->picture, "MacPropCnyLantern");
    EXPECT_EQ(lantern->frame.center(), QPointF(576, 257));
    EXPECT_DOUBLE_EQ(lantern->frame.top(), 196);

    EXPECT_DOUBLE_EQ(festivalFolderDrift(Rect(0, 0, 40, 40)).frame.width(), 44);
    EXPECT_DOUBLE_EQ(festivalFolderDrift(Rect(0, 0, 100, 40)).frame.width(), 92);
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
        const double controls = kFestivalTitleControlsPerTitleHeight * c.titleHeight;
        const QRectF rightButtons(window.maxX() - controls, window.minY(), controls, c.titleHeight);
        const QRectF leftButtons(window.minX(), window.minY(), controls, c.titleHeight);
        for (const FestivalSeason season : {FestivalSeason::christmas, FestivalSeason::chineseNewYear}) {
            const auto ornament =
                festivalOrnament(season, FestivalWarmupPhase::liveFestival, window, 0, c.titleHeight);
            ASSERT_TRUE(ornament);
            EXPECT_FALSE(ornament->frame.intersects(rightButtons)) << ornament->frame.right();
            EXPECT_FALSE(ornament->frame.intersects(leftButtons)) << ornament->frame.left();
        }
        const auto ledge = festivalSnowLedge(FestivalSeason::christmas, window, c.titleHeight);
        ASSERT_TRUE(ledge);
        EXPECT_FALSE(ledge->frame.intersects(rightButtons));
        EXPECT_FALSE(ledge->frame.intersects(leftButtons));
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
    EXPECT_EQ(swung.pixelColor(100, 100).alpha(), 0);
    EXPECT_EQ(swung.pixelColor(40, 25), QColor(Qt::red));
    // A missing picture draws nothing.
    QImage canvas(200, 200, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    paintFestivalPicture(painter, {"MacPropXmasStocking", frame, true, 0}, nullptr);
    painter.end();
    EXPECT_EQ(opaquePixels(canvas), 0);
}

// A frame's repaint: every old and new flake rectangle, one around both where they overlap,
// and nothing more, in the region's own banded form: the toolkit's union of the same
// rectangles, rectangle for rectangle.
TEST(FestivalDecorPlaces, TheRepaintRegionIsTheUnionOfTheFlakesRectangles) {
    Lcg64 random(59);
    const auto coordinate = [&random](int span) { return static_cast<int>(random.nextBelow(std::uint64_t(span))) - 20; };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<QRect> was, now;
        const int flakes = 1 + trial % 60;
        for (int i = 0; i < flakes; ++i) {
            // Crowded in a strip of rows, or strewn over the canvas.
            const QRect flake(coordinate(kCanvasW), coordinate(trial % 2 ? kCanvasH : 60), 6 + i % 9, 6 + i % 7);
            was.push_back(flake);
            // Most fall a little; some leap (a new flake at the top), some swing wide.
            now.push_back(i % 11 == 0 ? flake.translated(coordinate(300), -coordinate(500))
                                      : flake.translated(i % 3 - 1, 2));
        }
        if (trial % 5 == 0) now.pop_back();  // a flake gone: nothing pairs
        if (trial % 7 == 0) was.push_back(QRect(40, 40, 120, 90));  // an ornament's sweep
        QRegion expected;
        const bool paired = was.size() == now.size();
        for (std::size_t i = 0; i < was.size(); ++i) {
            if (paired && was[i].intersects(now[i])) {
                expected += was[i].united(now[i]);
            } else {
                expected += was[i];
                if (paired) expected += now[i];
            }
        }
        if (!paired)
            for (const QRect& r : now) expected += r;
        const QRegion region = festivalRepaintRegion(was, now);
        EXPECT_TRUE((region ^ expected).isEmpty());
        ASSERT_EQ(region.rectCount(), expected.rectCount());
        EXPECT_TRUE(std::ranges::equal(region, expected));
        EXPECT_EQ(region.boundingRect(), expected.boundingRect());
    }
    EXPECT_TRUE(festivalRepaintRegion({}, {}).isEmpty());
    EXPECT_TRUE(festivalRepaintRegion({QRect()}, {QRect()}).isEmpty());
}

// The front window sits on the second screen; a window on the first screen in front of it
// must not take the decor.
TEST_F(FestivalLayers, EachSeasonAndPhaseDressesTheFloorAndTheWindow) {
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
    windows.stack = {festivalWindow(Rect(2120, 150, 600, 400), 11), festivalWindow(Rect(200, 100, 700, 500), 12)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        startOn(c.day, kSecondScreen);
        build();
        ASSERT_TRUE(clock->running());
        loop->advance(0.1);
        ASSERT_EQ(overlay->activeWindowTopRect().value(), Rect(200, 150, 600, 400));
        const QImage image = renderPaperWidget(*background);
        EXPECT_TRUE(showsArt(image, c.rearAt, c.rear));
        EXPECT_TRUE(showsArt(image, c.frontAt, c.front));
        // The ledge straddles the window's top edge across 420 pt.
        EXPECT_EQ(showsArt(image, {500, 144}, "MacPropXmasSnowLedge"), c.ledge);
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
    EXPECT_EQ(paperCountPixels(image, festivalArtColours().at("MacPropXmasSnowLedge"), 6), 0);
    EXPECT_EQ(paperCountPixels(image, festivalArtColours().at("MacPropXmasStocking"), 6), 0);
}

TEST_F(FestivalLayers, TheBareTeaserDrawsNothingButKeepsTicking) {
    startOn(festivalDay(2026, 12, 5));
    build();
    ASSERT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::bareTeaser);
    const std::uint64_t before = clock->frames().value();
    loop->advance(1.0);
    EXPECT_GE(clock->frames().value(), before + 29);
    EXPECT_EQ(overlay->lastTickMillis(), loop->epochMillis());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
}

TEST_F(FestivalLayers, AnOverlayNotShownDrawsNothingAndNeverTicks) {
    startOn(festivalDay(2026, 6, 1));
    build();
    EXPECT_FALSE(clock->running());
    loop->advance(1.0);
    EXPECT_FALSE(overlay->lastTickMillis());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);

    // Weather off in the season.
    startOn(festivalDay(2026, 12, 20));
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

    reduceMotion.set(true);
    EXPECT_FALSE(clock->running());
    EXPECT_EQ(opaquePixels(renderPaperWidget(*background)), 0);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
    reduceMotion.set(false);
    EXPECT_TRUE(clock->running());
}

TEST_F(FestivalLayers, UnderReduceMotionThePropsStayAndTheWindowDecorFollows) {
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
    if (overlay->simulator().flurryIntensity <= kFestivalFrontFlakeFlurry) {
        EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
    }
    // A preview stirs up a flurry.
    overlay->togglePreview("event.xmas2026");
    loop->advance(3.0);
    ASSERT_GT(overlay->simulator().flurryIntensity, kFestivalFrontFlakeFlurry);
    ASSERT_TRUE(std::ranges::any_of(overlay->simulator().flakes, &FestivalSnowFlake::isForeground));
    EXPECT_GT(opaquePixels(renderPaperWidget(*foreground)), 0);

    // New Year's flecks never come to the front.
    overlay->togglePreview("event.cny2027");
    loop->advance(3.0);
    ASSERT_GT(overlay->simulator().flurryIntensity, kFestivalFrontFlakeFlurry);
    EXPECT_EQ(opaquePixels(renderPaperWidget(*foreground)), 0);
}

TEST_F(FestivalLayers, TheClockStopsWithThePlayground) {
    startOn(festivalDay(2026, 12, 20));
    build();
    EXPECT_TRUE(clock->running());
    root->hide();
    EXPECT_FALSE(clock->running());
    root->show();
    EXPECT_TRUE(clock->running());
}

// One frame repaints only where the snow was and where it is now: painting just that region
// over the last full picture gives the full picture of the new frame.
TEST_F(FestivalLayers, AFrameRepaintsOnlyWhereTheSnowWasAndIs) {
    struct Case {
        const char* name;
        bool flurry;  // a preview: a strong flurry (front flakes) and a swinging stocking
        FestivalLayerHost* FestivalLayers::* layer;
    } const cases[] = {
        {"back snow", false, &FestivalLayers::background},
        {"flurry, back layer", true, &FestivalLayers::background},
        {"flurry, front flakes", true, &FestivalLayers::foreground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.stack = {festivalWindow(Rect(200, 150, 600, 400), 11)};
        startOn(festivalDay(2026, 12, 20));
        build();
        if (c.flurry) overlay->togglePreview("event.xmas2026");
        loop->advance(c.flurry ? 2.0 : 0.5);
        if (c.flurry) {
            ASSERT_GT(overlay->simulator().flurryIntensity, kFestivalFrontFlakeFlurry);
            ASSERT_NE(overlay->simulator().ornamentAngleDeg, 0);
        }
        FestivalLayerHost& layer = *(this->*c.layer);
        const auto render = [&layer](QImage into, const QRegion& region) {
            // The region's bounding box goes to the offset given.
            layer.render(&into, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
            return into;
        };
        QImage blank(layer.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        const QImage before = render(blank, QRegion());
        std::vector<FestivalSnowFlake> was = overlay->simulator().flakes;
        layer.asked = QRegion();
        loop->advance(FestivalClock::kFrameSeconds);
        const QRegion asked = layer.asked;
        ASSERT_FALSE(asked.isEmpty());

        // Every flake's old and new place on the canvas is in it...
        const std::vector<FestivalSnowFlake>& now = overlay->simulator().flakes;
        ASSERT_EQ(now.size(), was.size());
        const QRect canvas(0, 0, kCanvasW, kCanvasH);
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i].isForeground && !c.flurry) continue;
            for (const QPoint at : {QPoint(int(was[i].x), int(was[i].y)), QPoint(int(now[i].x), int(now[i].y))})
                if (canvas.contains(at)) EXPECT_TRUE(asked.contains(at)) << i;
        }
        // ...and little else: not the tree, nor most of the canvas.
        long area = 0;
        for (const QRect& r : asked) area += long(r.width()) * r.height();
        EXPECT_LT(area, kCanvasW * kCanvasH / 8);
        EXPECT_FALSE(asked.contains(QRect(80, 600, 24, 24)));

        // Painting the region alone over the last picture gives the new picture.
        QImage patched = before;
        {
            QPainter clear(&patched);
            clear.setClipRegion(asked);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(patched.rect(), Qt::transparent);
        }
        const QImage incremental = render(patched, asked);
        const QImage full = render(blank, QRegion());
        int worst = 0, differing = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = incremental.pixel(x, y), b = full.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                worst = std::max(worst, d);
                differing += d > 0;
            }
        EXPECT_EQ(worst, 0) << differing;
    }
}

// The flakes and the decor come from pictures rendered once: a frame drawn again renders
// none, the decor's pictures are rendered once for the whole run, again only for a frame of
// a new size or a new device pixel ratio, and the flakes' pictures are bounded by their radii.
TEST_F(FestivalLayers, FlakeAndDecorPicturesAreRenderedOncePerSize) {
    windows.stack = {festivalWindow(Rect(200, 150, 600, 400), 11)};
    startOn(festivalDay(2026, 12, 20));
    build();
    loop->advance(0.1);
    const FestivalSpriteCache& sprites = background->scene().sprites();
    renderPaperWidget(*background);
    // The tree, the open gift, the ledge and the stocking.
    EXPECT_EQ(sprites.picturesRendered(), 4);
    const int flakes = sprites.snowSpritesRendered();
    EXPECT_GT(flakes, 0);
    renderPaperWidget(*background);
    EXPECT_EQ(sprites.snowSpritesRendered(), flakes);

    for (int frame = 0; frame < 90; ++frame) {
        loop->advance(FestivalClock::kFrameSeconds);
        renderPaperWidget(*background);
    }
    EXPECT_EQ(sprites.picturesRendered(), 4);
    std::set<int> radii;
    for (const FestivalSnowFlake& flake : overlay->simulator().flakes)
        if (!flake.isForeground) radii.insert(int(std::lround(flake.radius * 8)));
    // Each radius at most at its 16 quarter-pixel offsets.
    EXPECT_LE(sprites.snowSpritesRendered(), int(16 * radii.size()));

    // A narrower window: a shorter ledge (the stocking keeps its size); back again: nothing new.
    windows.stack = {festivalWindow(Rect(250, 150, 400, 400), 11)};
    loop->advance(MacFestivalOverlayState::kScanIntervalSeconds + 0.1);
    renderPaperWidget(*background);
    EXPECT_EQ(sprites.picturesRendered(), 5);
    windows.stack = {festivalWindow(Rect(200, 150, 600, 400), 11)};
    loop->advance(MacFestivalOverlayState::kScanIntervalSeconds + 0.1);
    renderPaperWidget(*background);
    EXPECT_EQ(sprites.picturesRendered(), 5);
}

// Drawn from its picture, a flake looks as the filled disc it stands for, wherever its centre
// falls between pixels; a decor picture as the art scaled into its frame, at either device
// pixel ratio.
TEST(FestivalSprites, PicturesLookAsTheShapesTheyStandFor) {
    const auto canvas = [](double dpr) {
        QImage image(int(60 * dpr), int(60 * dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        return image;
    };
    const auto worstAlpha = [](const QImage& a, const QImage& b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
        return worst;
    };
    FestivalSpriteCache sprites;
    struct Case {
        QPointF centre;
        double radius, opacity, dpr;
    } const flakes[] = {
        {{20, 20}, 1.1, 0.4, 1}, {{20.3, 31.62}, 2.73, 0.9, 1}, {{40.87, 12.5}, 3.71, 1.0, 1},
        {{20.3, 31.62}, 2.73, 0.9, 2}, {{9.99, 50.01}, 1.6, 0.6, 2},
    };
    for (const Case& c : flakes) {
        SCOPED_TRACE(c.radius);
        QImage disc = canvas(c.dpr), sprite = canvas(c.dpr);
        {
            QPainter painter(&disc);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, int(std::lround(255 * c.opacity))));
            painter.drawEllipse(c.centre, c.radius, c.radius);
        }
        {
            QPainter painter(&sprite);
            sprites.drawSnow(painter, FestivalSpriteCache::Shape::flake, Qt::white, c.centre, c.radius, c.opacity);
        }
        // A quarter pixel and an eighth of a point off at most: the rim's coverage differs by
        // a fraction, the disc's body not at all.
        EXPECT_LE(worstAlpha(disc, sprite), 72);
        const QPoint inside = (c.centre * c.dpr).toPoint();
        EXPECT_LE(std::abs(qAlpha(disc.pixel(inside)) - qAlpha(sprite.pixel(inside))), 2);
    }

    QImage art(97, 131, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) art.setPixel(x, y, qRgba(x * 2, y, (x * y) % 256, 255));
    for (const double dpr : {1.0, 2.0}) {
        for (const QRectF& target : {QRectF(3, 4, 40, 50), QRectF(2.5, 7.25, 31.3, 41.7)}) {
            QImage direct = canvas(dpr), copied = canvas(dpr);
            {
                QPainter painter(&direct);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(target, art);
            }
            {
                QPainter painter(&copied);
                sprites.drawPicture(painter, art, target);
            }
            EXPECT_LE(worstAlpha(direct, copied), 1) << dpr;
            EXPECT_LE(paperColourDistance(direct.pixelColor((target.center() * dpr).toPoint()),
                                          copied.pixelColor((target.center() * dpr).toPoint())), 2);
        }
    }
}

}  // namespace
}  // namespace nappaw::testing
