// The web play's overlay, rendered offscreen: the patch that hides the real word, the word's
// picture where the play moved it, the shadow forms without a picture, and clicks going
// through.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <memory>

#include "stage/view/QtTestApplication.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/view/WebPlayOverlayView.hpp"

namespace nappaw {
namespace {

// Registered while globals are initialised, because GoogleTest needs its environments before the
// tests start. GoogleTest owns and deletes the object.
const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new testing::QtApplicationEnvironment);

using Piece = WebPlayOverlayPiece;

// Differs from both the black word and the transparent background, so one pixel tells which of the
// three is on top.
constexpr WebRgbaColor kPage{250, 248, 240, 255};
// Covers x 100 to 160 and y 120 to 140, so its centre is (130, 130), the pixel many checks read.
const Rect kWord(100, 120, 60, 20);

LayerImage blackWord() { return LayerImage::filled(60, 20, {0, 0, 0, 255}); }

class OverlayView : public ::testing::Test {
protected:
    QImage render() {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Without this fill the checks for alpha 0 would mean
        // nothing.
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    // Shared with the view below, which is built from it, so it has to be declared first. Whatever
    // a test sets here shows up in the next render.
    std::shared_ptr<MacWebPlayOverlayState> state = std::make_shared<MacWebPlayOverlayState>();
    WebPlayOverlayView view{state};
    void SetUp() override { view.resize(400, 300); }
};

TEST_F(OverlayView, APushedWordIsHiddenByThePagesColourAndDrawnWhereItFell) {
    // The patch stays on the word's place while the picture moves by the offsets: its centre goes
    // from (130, 130) to (150, 210).
    state->wordDrop.set(MacWebWordDropEffect{
        .image = blackWord(),
        .playgroundRect = kWord,
        .coverColor = kPage,
        .offsetX = 20,
        .offsetY = 80,
        .opacity = 1,
        .coverOpacity = 1,
    });
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(130, 130), QColor(kPage.red, kPage.green, kPage.blue)) << "the patch over the word";
    EXPECT_EQ(image.pixelColor(150, 210), QColor(0, 0, 0)) << "the word, 20 right and 80 down";
    EXPECT_EQ(image.pixelColor(30, 30).alpha(), 0) << "nothing elsewhere";
    EXPECT_EQ(image.pixelColor(300, 250).alpha(), 0);
}

TEST_F(OverlayView, ClearingTheStateClearsTheDrawing) {
    state->wordSwat.set(MacWebWordSwatEffect{.image = blackWord(), .playgroundRect = kWord, .coverColor = kPage});
    // One piece is the cover and one the picture. The black pixel on the next line shows that the
    // picture is painted over the cover.
    ASSERT_EQ(view.pieces().size(), 2u);
    EXPECT_EQ(render().pixelColor(130, 130), QColor(0, 0, 0));
    state->clearAll();
    EXPECT_TRUE(view.pieces().empty());
    EXPECT_EQ(render().pixelColor(130, 130).alpha(), 0);
}

TEST_F(OverlayView, TheSurfaceShadowIsASoftDarkEllipse) {
    // An 80 wide, 14 high ellipse around (200, 150) reaches from x 160 to 240 and from y 143 to
    // 157, so the points (200, 140) and (245, 150) lie just outside.
    state->surfaceShadow.set(MacWebSurfaceShadowEffect{.centerX = 200, .surfaceY = 150, .width = 80, .intensity = 0.85});
    const QImage image = render();
    const QColor centre = image.pixelColor(200, 150);
    EXPECT_GT(centre.alpha(), 20);
    EXPECT_LT(centre.alpha(), 80);
    EXPECT_EQ(centre.red(), 0);
    EXPECT_EQ(image.pixelColor(200, 140).alpha(), 0) << "14 points high";
    EXPECT_EQ(image.pixelColor(245, 150).alpha(), 0) << "80 points wide";
}

TEST_F(OverlayView, ClicksGoThroughIt) {
    // With this attribute Qt passes mouse events to whatever lies beneath the widget.
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// MARK: - What is drawn

TEST(OverlayPieces, AnAlmostInvisibleDropDrawsNothingWithoutAPictureAndOnlyTheCoverWithOne) {
    // An opacity of 0.005 is too faint to draw, while the cover has its own opacity of 1. Without
    // a picture the cover is left out too, because there is no moved word to hide the original
    // for.
    MacWebWordDropEffect drop{.playgroundRect = kWord, .coverColor = kPage, .opacity = 0.005, .coverOpacity = 1};
    EXPECT_TRUE(webPlayOverlayPieces(drop, std::nullopt, std::nullopt).empty());
    drop.image = blackWord();
    const auto pieces = webPlayOverlayPieces(drop, std::nullopt, std::nullopt);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, Piece::Kind::cover);
    EXPECT_EQ(pieces[0].center, (Point{130, 130}));
    EXPECT_EQ(pieces[0].size, (Size{60, 20}));
}

// The limit is exclusive: 0.01 itself already counts as invisible. The picture does not depend on
// the cover and is still drawn.
TEST(OverlayPieces, ACoverAtOneHundredthIsNotDrawn) {
    const MacWebWordDropEffect drop{
        .image = blackWord(), .playgroundRect = kWord, .coverColor = kPage, .opacity = 1, .coverOpacity = 0.01};
    const auto pieces = webPlayOverlayPieces(drop, std::nullopt, std::nullopt);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, Piece::Kind::picture);
}

TEST(OverlayPieces, ASwattedWordTiltsAtMostEightDegreesAFallingOneAnyAmount) {
    const auto swatAngle = [](double angle) {
        const MacWebWordSwatEffect swat{.image = blackWord(), .playgroundRect = kWord, .angleDegrees = angle};
        // The picture comes after any cover, so the last piece is the one that tilts.
        return webPlayOverlayPieces(std::nullopt, swat, std::nullopt).back().angleDegrees;
    };
    EXPECT_EQ(swatAngle(30), 8);
    // The limit holds on both sides, so -12 becomes -8 and keeps its direction.
    EXPECT_EQ(swatAngle(-12), -8);
    EXPECT_EQ(swatAngle(5), 5);
    const MacWebWordDropEffect drop{.image = blackWord(), .playgroundRect = kWord, .angleDegrees = 30, .opacity = 1};
    // The same 30 degrees that a swat cuts to 8 pass through unchanged for a drop.
    EXPECT_EQ(webPlayOverlayPieces(drop, std::nullopt, std::nullopt).back().angleDegrees, 30);
}

TEST(OverlayPieces, WithoutAPictureASwatDrawsItsShadowOnTheWordsBottomEdge) {
    const MacWebWordSwatEffect swat{.playgroundRect = Rect(50, 60, 10, 6), .offsetX = 3, .offsetY = -2};
    const auto pieces = webPlayOverlayPieces(std::nullopt, swat, std::nullopt);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, Piece::Kind::swatShadow);
    EXPECT_EQ(pieces[0].size, (Size{26, 8}));
    // The word's middle is x 55 and its bottom edge y 66; the offsets 3 and -2 give (58, 64).
    EXPECT_EQ(pieces[0].center, (Point{58, 64}));
}

TEST(OverlayPieces, WithoutAPictureADropDrawsItsShadowJustAboveTheWordsBottom) {
    const MacWebWordDropEffect drop{.playgroundRect = kWord, .offsetY = 30, .opacity = 0.5};
    const auto pieces = webPlayOverlayPieces(drop, std::nullopt, std::nullopt);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, Piece::Kind::dropShadow);
    // 43.2 is 0.72 of the word's width of 60. That product is not exact in binary, hence the
    // tolerance.
    EXPECT_NEAR(pieces[0].size.width, 43.2, 1e-9);
    EXPECT_EQ(pieces[0].size.height, 9);
    // The word's bottom at 140 plus the offset of 30 is 170, and the shadow's centre sits 2 above
    // it.
    EXPECT_EQ(pieces[0].center, (Point{130, 168}));
    EXPECT_EQ(pieces[0].opacity, 0.5);
}

TEST(OverlayPieces, ANarrowSurfaceShadowIsDrawnFortyFourWideAndFourteenHigh) {
    const auto pieces = webPlayOverlayPieces(std::nullopt, std::nullopt,
                                             MacWebSurfaceShadowEffect{.centerX = 10, .surfaceY = 20, .width = 20});
    ASSERT_EQ(pieces.size(), 1u);
    // A width of 20 is raised to 44, while the 80 in the rendering test above stays as it is.
    EXPECT_EQ(pieces[0].size, (Size{44, 14}));
    EXPECT_EQ(pieces[0].center, (Point{10, 20}));
}

TEST(OverlayPieces, NumbersThatAreNotFiniteDrawNothing) {
    const MacWebWordSwatEffect swat{.image = blackWord(), .playgroundRect = kWord, .offsetX = std::nan("")};
    const auto pieces = webPlayOverlayPieces(std::nullopt, swat, std::nullopt);
    // A single NaN offset drops the whole effect, so no cover is left over a word whose picture is
    // not drawn.
    ASSERT_EQ(pieces.size(), 0u);
}

TEST(OverlayPieces, TheDropComesFirstThenTheSwatThenTheShadow) {
    // None of the effects has a picture, so each gives exactly one shadow piece and the order is
    // easy to read.
    const auto pieces = webPlayOverlayPieces(
        MacWebWordDropEffect{.playgroundRect = kWord, .opacity = 1},
        MacWebWordSwatEffect{.playgroundRect = kWord}, MacWebSurfaceShadowEffect{.width = 50});
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].kind, Piece::Kind::dropShadow);
    EXPECT_EQ(pieces[1].kind, Piece::Kind::swatShadow);
    EXPECT_EQ(pieces[2].kind, Piece::Kind::surfaceShadow);
}

}  // namespace
}  // namespace nappaw
