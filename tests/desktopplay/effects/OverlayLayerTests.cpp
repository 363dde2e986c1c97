// The effect layer rendered offscreen: the text line's strips sink around the foot over the
// line's own colour, the control dips and leans toward the foot, the shadows, and nothing
// drawn once the records are gone.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/view/MacDirectPlayOverlayLayer.hpp"
#include "stage/view/QtTestApplication.hpp"

namespace nappaw {
namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs, so the
// Qt application exists by the time a test paints or shows a widget. Registering it from a
// namespace-scope constant makes that happen before main starts the tests.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new testing::QtApplicationEnvironment);

using Layer = MacDirectPlayOverlayLayer;

// The same colour twice, once as the effects take it and once as Qt reads it back. The two must
// stay equal, since tests compare pixels with kPageColor exactly.
constexpr MacDirectRgbaColor kPage{250, 248, 240, 255};
const QColor kPageColor(250, 248, 240);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// Covers x 20 to 200 and y 40 to 60; the pixel positions sampled in the wave tests are worked out
// from these edges.
const Rect kLine(20, 40, 180, 20);
const Rect kButton(100, 100, 60, 20);
// The wave's deepest moment: about 0.524 of maxSink.
constexpr double kWavePeakPhase = 0.143;

// The four bytes run blue, green, red, alpha: {0, 0, 255, 255} comes out as kRed and the button's
// {255, 0, 0, 255} as kBlue.
LayerImage redLine() { return LayerImage::filled(180, 20, {0, 0, 255, 255}); }
LayerImage blueButton() { return LayerImage::filled(60, 20, {255, 0, 0, 255}); }

// Starts fully transparent, so a pixel with alpha other than 0 was painted by the layer.
QImage canvas() {
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Painting ends explicitly because the painter, a local, would otherwise still be active on the
// image while the return value is formed.
QImage paint(const MacDirectVisualEffectsState& state) {
    QImage image = canvas();
    QPainter painter(&image);
    Layer::paintEffects(painter, state);
    painter.end();
    return image;
}

bool allClear(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0) return false;
    return true;
}

// Leaving out the image gives the red line; passing std::nullopt gives a wave without a picture,
// which takes another drawing path.
MacDirectTextLineWaveEffect wave(double footX, double phase, std::optional<LayerImage> image = redLine()) {
    return {.image = std::move(image),
            .playgroundRect = kLine,
            .footX = footX,
            .phase = phase,
            .maxSink = 10,
            .coverColor = kPage};
}

// Positive results lie below the rest position and negative ones above it. At its peak the wave
// reaches 0.524 × 10 = 5.24 points and later rebounds to about -1.15, while the depress curve is
// capped at the full 10. A zero or negative maximum and a phase that is not a number all give
// depth 0.
TEST(OverlayCurves, WaveAndDepressFollowTheirDampedSines) {
    EXPECT_DOUBLE_EQ(Layer::waveSink(0, 10), 0);
    EXPECT_NEAR(Layer::waveSink(kWavePeakPhase, 10), 5.24, 0.01);
    EXPECT_NEAR(Layer::waveSink(0.543, 10), -1.15, 0.02) << "the rebound stays above a quarter";
    EXPECT_NEAR(Layer::waveSink(7, 10), Layer::waveSink(1, 10), 1e-12) << "phase clamped to 1";
    EXPECT_DOUBLE_EQ(Layer::depressDepth(0, 10), 0);
    EXPECT_DOUBLE_EQ(Layer::depressDepth(0.15, 10), 10) << "never deeper than maxDepress";
    EXPECT_NEAR(Layer::depressDepth(0.696, 10), -0.89, 0.02);
    EXPECT_DOUBLE_EQ(Layer::depressDepth(0.15, 0), 0);
    EXPECT_DOUBLE_EQ(Layer::depressDepth(0.15, -3), 0);
    EXPECT_DOUBLE_EQ(Layer::depressDepth(std::nan(""), 10), 0);
}

// Every row fits tilt = 1.5 × v × depth / max(maxDepress, 0.1), where v is the foot's distance
// from the control's middle over its half width, held to -1..1. For depth 5 of 10 and a foot at
// 145, v = 15 / 30 = 0.5 and the tilt is 1.5 × 0.5 × 0.5 = 0.375.
TEST(OverlayCurves, TheControlLeansTowardTheFootInProportionToItsDepth) {
    struct Case {
        double depth, maxDepress, footX, tilt;
    };
    // kButton: midX 130, half width 30.
    const Case cases[] = {
        {10, 10, 145, 0.75},     // the right quarter point (v = 0.5)
        {5, 10, 145, 0.375},     // half way down
        {10, 10, 130, 0},        // over the middle
        {10, 10, 200, 1.5},      // beyond the right edge
        {10, 10, 100, -1.5},     // on the left edge (v = -1)
        {10, 10, 10, -1.5},      // far left
        {-1.8, 10, 160, -0.27},  // the rebound leans back a little
        {0.05, 0.05, 160, 0.75}, // a tiny depth is measured against 0.1
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Layer::depressTiltDegrees(c.depth, c.maxDepress, c.footX, kButton), c.tilt, 1e-9)
            << c.depth << " " << c.footX;
    }
    // A narrow control uses a half width of 16 points (10 would lean it by 1.2).
    EXPECT_NEAR(Layer::depressTiltDegrees(10, 10, 18, Rect(0, 0, 20, 10)), 0.75, 1e-9);
}

TEST(OverlayWave, TheStripsUnderTheFootSinkMostOverTheLinesColour) {
    MacDirectVisualEffectsState state;
    state.setTextLineWave(wave(110, kWavePeakPhase));
    const QImage image = paint(state);
    // Under the foot the strip sank about 5.2 points: the cover shows at the line's top and
    // the picture reaches 5 points below the line.
    EXPECT_EQ(image.pixelColor(112, 41), kPageColor);
    EXPECT_EQ(image.pixelColor(112, 64), kRed);
    // At the far end the bell has almost let go: about 1.3 points.
    EXPECT_EQ(image.pixelColor(22, 45), kRed);
    EXPECT_EQ(image.pixelColor(22, 64).alpha(), 0);
    EXPECT_EQ(image.pixelColor(196, 64).alpha(), 0);
    EXPECT_EQ(image.pixelColor(112, 70).alpha(), 0) << "nothing below the sunk strip";
}

// A foot at -50 acts as one at x 20 and a foot at 900 as one at x 200. The second wave replaces
// the first in the same state, so no trace of the left-hand wave may remain.
TEST(OverlayWave, AFootOutsideTheLineCentresTheWaveOnTheNearerEnd) {
    MacDirectVisualEffectsState state;
    state.setTextLineWave(wave(-50, kWavePeakPhase));
    QImage image = paint(state);
    EXPECT_EQ(image.pixelColor(22, 64), kRed) << "the left end sinks most";
    // Row 62 is a stricter bound than the row 64 used above: a sink of 3 points would already
    // colour it.
    EXPECT_EQ(image.pixelColor(196, 62).alpha(), 0) << "the right end barely moves";

    state.setTextLineWave(wave(900, kWavePeakPhase));
    image = paint(state);
    EXPECT_EQ(image.pixelColor(196, 64), kRed);
    EXPECT_EQ(image.pixelColor(22, 62).alpha(), 0);
}

// Picture and phase are those of a fully visible wave, so only the rectangle can stop the drawing:
// 7 points wide, 3 points high, or a width that is not a number. The cover must stay away too, or
// the real line would be hidden with nothing in its place.
TEST(OverlayWave, TooSmallALineDrawsNothing) {
    MacDirectVisualEffectsState state;
    for (const Rect& r : {Rect(20, 40, 7, 20), Rect(20, 40, 180, 3), Rect(20, 40, std::nan(""), 20)}) {
        MacDirectTextLineWaveEffect effect = wave(30, kWavePeakPhase);
        effect.playgroundRect = r;
        state.setTextLineWave(effect);
        EXPECT_TRUE(allClear(paint(state))) << r.width() << " x " << r.height();
    }
}

TEST(OverlayWave, WithoutAPictureOnlyAFaintShadowShowsAndFadesOut) {
    MacDirectVisualEffectsState state;
    state.setTextLineWave(wave(110, 0, std::nullopt));
    QImage image = paint(state);
    // The ellipse (x − 16, y − 2, 32 × 5) at the foot on the line's top, opacity 0.11.
    EXPECT_NEAR(image.pixelColor(110, 40).alphaF(), 0.11, 0.02);
    // This pixel and the next lie inside the line but outside the ellipse, which spans x 94 to 126
    // and y 38 to 43. Their being clear also shows that no cover is laid when there is no picture
    // to put over it.
    EXPECT_EQ(image.pixelColor(110, 46).alpha(), 0);
    EXPECT_EQ(image.pixelColor(130, 40).alpha(), 0);

    state.setTextLineWave(wave(110, 1, std::nullopt));
    EXPECT_TRUE(allClear(paint(state)));
}

// The foot at 150 is off centre and would lean a pressed control; with maxDepress 0 the depth is 0
// and the lean goes with it. The samples sit near opposite corners, where a tilt would show first.
TEST(OverlayDepress, WithNoDepthTheControlIsDrawnInPlaceUntilted) {
    MacDirectVisualEffectsState state;
    state.setUiElementDepress(MacDirectUiElementDepressEffect{
        .image = blueButton(), .playgroundRect = kButton, .footX = 150, .phase = 0.15, .maxDepress = 0,
        .coverColor = kPage});
    const QImage image = paint(state);
    EXPECT_EQ(image.pixelColor(101, 101), kBlue);
    EXPECT_EQ(image.pixelColor(158, 118), kBlue);
    EXPECT_EQ(image.pixelColor(158, 121).alpha(), 0);
    EXPECT_EQ(image.pixelColor(130, 98).alpha(), 0);
}

TEST(OverlayDepress, AtFullDepthTheControlSitsLowerOverItsCover) {
    MacDirectVisualEffectsState state;
    state.setUiElementDepress(MacDirectUiElementDepressEffect{
        .image = blueButton(), .playgroundRect = kButton, .footX = 130, .phase = 0.15, .maxDepress = 10,
        .coverColor = kPage});
    const QImage image = paint(state);
    EXPECT_EQ(image.pixelColor(130, 105), kPageColor) << "the real control's place is covered";
    EXPECT_EQ(image.pixelColor(130, 128), kBlue) << "10 points lower";
    EXPECT_EQ(image.pixelColor(130, 132).alpha(), 0);
}

TEST(OverlayShadow, TheIconStepShadowIsDarkestAtItsCentreAndCapped) {
    MacDirectVisualEffectsState state;
    state.setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 160, .surfaceY = 120, .intensity = 1});
    QImage image = paint(state);
    EXPECT_NEAR(image.pixelColor(160, 120).alphaF(), 0.22, 0.02);
    // The samples lie 18 and 5 points from the centre, so the shadow must fade outwards rather
    // than be a flat patch.
    EXPECT_LT(image.pixelColor(178, 120).alphaF(), image.pixelColor(165, 120).alphaF());
    EXPECT_EQ(image.pixelColor(160, 130).alpha(), 0);

    // Nine times the intensity lifts the centre only from 0.22 to 0.24. At the other extreme, 0.01
    // must leave no trace, as allClear accepts nothing but alpha 0.
    state.setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 160, .surfaceY = 120, .intensity = 9});
    EXPECT_NEAR(paint(state).pixelColor(160, 120).alphaF(), 0.24, 0.02);
    state.setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 160, .surfaceY = 120, .intensity = 0.01});
    EXPECT_TRUE(allClear(paint(state)));
}

TEST(OverlayDockBounce, TheIconIsDrawnMovedByTheBounce) {
    MacDirectVisualEffectsState state;
    // b = 0.1: m = 10 × sin(0.22 π) × e^−0.42 ≈ 4.2 points down.
    state.setDockBounce(MacDirectDockBounceEffect{
        .image = blueButton(), .playgroundRect = Rect(100, 100, 60, 20), .phase = 0.1, .maxBounce = 10});
    const QImage image = paint(state);
    // The icon now spans about y 104.2 to 124.2. Its old top rows are transparent, as a bounce
    // lays no cover where the icon was, unlike a depressed control.
    EXPECT_EQ(image.pixelColor(130, 102).alpha(), 0);
    EXPECT_EQ(image.pixelColor(130, 123), kBlue);
}

class OverlayLayerView : public ::testing::Test {
protected:
    // The same size as the canvas, so a playground point and the image pixel of that number
    // coincide.
    void SetUp() override { view.resize(320, 240); }
    // QWidget::render also draws the widget's background by default, so a clear result means the
    // view paints none of its own.
    QImage render() {
        QImage image = canvas();
        view.render(&image);
        return image;
    }
    // Must be declared before the view, which is built from it. Sharing the pointer lets a test
    // change the records after the view exists and have the next render show them.
    std::shared_ptr<MacDirectVisualEffectsState> state = std::make_shared<MacDirectVisualEffectsState>();
    Layer view{state};
};

TEST_F(OverlayLayerView, DrawsTheStateAndNothingOnceItIsCleared) {
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks go through";
    state->setTextLineWave(wave(110, kWavePeakPhase));
    state->setUiElementDepress(MacDirectUiElementDepressEffect{
        .image = blueButton(), .playgroundRect = kButton, .footX = 130, .phase = 0.15, .maxDepress = 10});
    // The bounds have to agree with what is drawn: not empty while records exist, empty again
    // after clearAll. Both records are set together to show that one does not displace the other.
    EXPECT_FALSE(view.paintedBounds().isEmpty());
    QImage image = render();
    EXPECT_EQ(image.pixelColor(112, 64), kRed);
    EXPECT_EQ(image.pixelColor(130, 128), kBlue);

    state->clearAll();
    EXPECT_TRUE(view.paintedBounds().isEmpty());
    EXPECT_TRUE(allClear(render()));
}

// Both records have a usable rectangle, and the push a picture too, so the canvas stays clear
// because the layer passes these kinds over, not because they are incomplete.
TEST_F(OverlayLayerView, ThePushAndProgressRecordsAreNeverDrawn) {
    state->setDesktopIconPush(MacDirectDesktopIconPushEffect{.image = blueButton(), .playgroundRect = kButton});
    state->setDemoProgressBar(MacDirectDemoProgressBarEffect{.playgroundRect = kButton, .progress = 0.5});
    EXPECT_TRUE(allClear(render()));
}

}  // namespace
}  // namespace nappaw
