/*
 * Checks where and how strongly a layer tree is painted, which area it reports as painted, and how
 * little a host widget repaints when the tree changes. Most tests build a small tree, paint it
 * into a transparent image and sample points a few pixels away from the expected edges, so that
 * smoothing at an edge does not matter. The near-size cases are stricter and compare every pixel
 * of a picture. The host widget tests need Qt's event loop to run, because repaints are collected
 * and delivered later.
 */
#include "stage/view/LayerTreePainter.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>

#include "stage/view/LayerHostWidget.hpp"
#include "stage/view/LayerRender.hpp"
#include "stage/view/QtTestApplication.hpp"

namespace nappaw {
namespace {

using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::renderTree;
using testing::Tone;
using testing::toneAt;
using testing::toneName;

const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new testing::QtApplicationEnvironment);

// A point of the rendered image, in pixels, and the colour class expected there.
struct Sample {
    int x, y;
    Tone tone;
};

struct TransformCase {
    const char* name;
    Rect frame;                 // placed with the identity transform first
    LayerTransform transform;   // then this, about the bounds' centre
    std::vector<Sample> samples;
    // GoogleTest finds this by argument-dependent lookup and prints the name of a failing case
    // instead of its raw bytes.
    friend void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }
};

// A 20 × 10 picture, red on its left half and blue on its right.
class TransformRender : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformRender, DrawsContentsWhereTheGeometrySays) {
    const TransformCase& c = GetParam();
    auto root = Layer::make();
    root->setFrame({0, 0, 80, 60});
    auto layer = Layer::make();
    layer->setContents(testing::twoTone(20, 10, kRed, kBlue));
    // The frame is set while the transform is still the identity, so it simply gives the layer its
    // size and place. Set after the transform, the same frame would have to be undone through it
    // and could give another geometry.
    layer->setFrame(c.frame);
    layer->setTransform(c.transform);
    root->addSublayer(layer);

    const QImage image = renderTree(*root, {80, 60});
    for (const Sample& s : c.samples)
        EXPECT_EQ(toneAt(image, s.x, s.y), s.tone) << c.name << " at " << s.x << "," << s.y << ": "
                                                   << toneName(toneAt(image, s.x, s.y));
}

// For "doubled about its centre" the frame's centre is (20, 25), so 20 × 10 becomes 40 × 20 over x
// 0 to 40 and y 15 to 35: (2, 16) is just inside, (42, 25) and (20, 13) just outside. "moved by
// the transform" lands on x 40 to 60 and y 35 to 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformRender,
    ::testing::Values(
        TransformCase{"plain", {10, 20, 20, 10}, {}, {{12, 25, Tone::red}, {27, 25, Tone::blue}, {8, 25, Tone::clear}, {32, 25, Tone::clear}, {20, 18, Tone::clear}}},
        TransformCase{"stretched to a larger frame", {10, 20, 40, 20}, {}, {{12, 38, Tone::red}, {28, 22, Tone::red}, {32, 22, Tone::blue}, {48, 38, Tone::blue}, {52, 30, Tone::clear}}},
        TransformCase{"flipped in place", {10, 20, 20, 10}, LayerTransform::scale(-1, 1), {{12, 25, Tone::blue}, {27, 25, Tone::red}, {8, 25, Tone::clear}}},
        TransformCase{"doubled about its centre", {10, 20, 20, 10}, LayerTransform::scale(2, 2), {{2, 16, Tone::red}, {38, 33, Tone::blue}, {42, 25, Tone::clear}, {20, 13, Tone::clear}}},
        TransformCase{"moved by the transform", {10, 20, 20, 10}, LayerTransform::translation(30, 15), {{42, 38, Tone::red}, {57, 38, Tone::blue}, {15, 25, Tone::clear}}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "flipped in
        // place" becomes "flipped_in_place". The cast is needed because std::isalnum is undefined
        // for negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The piece covers x 20 to 30 before the group's flip. Mirrored about x = 40 it covers 50 to 60,
// so (55, 15) is green and (25, 15) is empty.
TEST(LayerTreePainter, SublayersFollowTheirSuperlayersGeometry) {
    auto root = Layer::make();
    root->setFrame({0, 0, 80, 60});
    auto group = Layer::make();
    group->setFrame({20, 10, 40, 40});
    group->setTransform(LayerTransform::scale(-1, 1));  // mirrors what it holds about x = 40
    auto piece = Layer::make();
    piece->setContents(LayerImage::filled(4, 4, kGreen));
    piece->setFrame({0, 0, 10, 10});  // the group's top-left corner
    group->addSublayer(piece);
    root->addSublayer(group);

    const QImage image = renderTree(*root, {80, 60});
    EXPECT_EQ(toneAt(image, 55, 15), Tone::green);  // mirrored to the group's top-right
    EXPECT_EQ(toneAt(image, 25, 15), Tone::clear);
}

// The red picture covers x 0 to 40 and the blue one 20 to 60, so x = 10 sees only red, 30 the
// overlap and 50 only blue. All three must have the same alpha.
TEST(LayerTreePainter, OpacityFadesALayerAndItsSublayersAsOnePicture) {
    auto root = Layer::make();
    root->setFrame({0, 0, 60, 40});
    auto group = Layer::make();
    group->setFrame({0, 0, 60, 40});
    group->setOpacity(0.5);
    auto a = Layer::make();
    a->setContents(LayerImage::filled(2, 2, kRed));
    a->setFrame({0, 0, 40, 40});
    auto b = Layer::make();
    b->setContents(LayerImage::filled(2, 2, kBlue));
    b->setFrame({20, 0, 40, 40});
    group->addSublayer(a);
    group->addSublayer(b);
    root->addSublayer(group);

    const QImage image = renderTree(*root, {60, 40});
    // Half opacity over the whole group: the overlap is the top picture at half alpha, not
    // a mix of two half-transparent pictures.
    EXPECT_NEAR(qAlpha(image.pixel(10, 20)), 128, 3);
    // Fading each picture by itself would leave 1 - 0.5 × 0.5 = 0.75 here, an alpha of about 191,
    // with some red showing through.
    EXPECT_NEAR(qAlpha(image.pixel(30, 20)), 128, 3);
    EXPECT_EQ(qRed(image.pixel(30, 20)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(50, 20)), 128, 3);

    group->setOpacity(0);
    EXPECT_EQ(testing::renderTree(*root, {60, 40}).pixel(30, 20), 0u);
}

TEST(LayerTreePainter, MaskShowsOnlyWhereTheMaskDraws) {
    auto root = Layer::make();
    root->setFrame({0, 0, 60, 60});
    auto host = Layer::make();
    host->setFrame({0, 0, 60, 60});
    auto picture = Layer::make();
    picture->setContents(LayerImage::filled(2, 2, kRed));
    picture->setFrame({0, 0, 60, 60});
    host->addSublayer(picture);
    // A triangle with its right angle at the top-left.
    auto mask = ShapeLayer::make();
    // The slanted side runs along x + y = 60: (40, 10) adds up to 50 and is shown, (40, 40) adds
    // up to 80 and is hidden.
    mask->setPath({{0, 0}, {60, 0}, {0, 60}});
    mask->setFillColor(LayerColor::white());
    host->setMask(mask);
    root->addSublayer(host);

    QImage image = renderTree(*root, {60, 60});
    EXPECT_EQ(toneAt(image, 10, 10), Tone::red);
    EXPECT_EQ(toneAt(image, 50, 50), Tone::clear);
    EXPECT_EQ(toneAt(image, 40, 10), Tone::red);
    EXPECT_EQ(toneAt(image, 10, 40), Tone::red);
    EXPECT_EQ(toneAt(image, 40, 40), Tone::clear);

    // A mask placed by its own geometry, and the same on the root layer itself.
    auto offset = ShapeLayer::make();
    offset->setPath({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    offset->setFillColor(LayerColor::white());
    offset->setFrame({30, 30, 20, 20});
    // The path is in the mask's own coordinates and the frame moves it, so the square from 0 to 20
    // opens x and y 30 to 50 of the root. Both masks now apply, and a pixel must lie inside both
    // to be seen.
    root->setMask(offset);
    image = renderTree(*root, {60, 60});
    EXPECT_EQ(toneAt(image, 10, 10), Tone::clear);  // outside the root's mask
    EXPECT_EQ(toneAt(image, 35, 30 + 2), Tone::clear);  // inside the root's mask, outside the triangle
    // With the triangle gone only the square is left: (40, 40) appears, while x = 25 and x = 52
    // lie on either side of it.
    host->setMask(nullptr);
    image = renderTree(*root, {60, 60});
    EXPECT_EQ(toneAt(image, 40, 40), Tone::red);
    EXPECT_EQ(toneAt(image, 25, 40), Tone::clear);
    EXPECT_EQ(toneAt(image, 52, 40), Tone::clear);
}

TEST(LayerTreePainter, HalfTransparentMaskHalvesAlpha) {
    auto root = Layer::make();
    auto picture = Layer::make();
    picture->setContents(LayerImage::filled(2, 2, kBlue));
    picture->setFrame({0, 0, 20, 20});
    auto mask = Layer::make();
    mask->setContents(LayerImage::filled(1, 1, {0, 0, 0, 128}));
    mask->setFrame({0, 0, 20, 20});
    picture->setMask(mask);
    root->addSublayer(picture);
    // An opaque picture under a mask of alpha 128 keeps 255 × 128 / 255 = 128; the margin of 3
    // allows for rounding.
    EXPECT_NEAR(qAlpha(renderTree(*root, {20, 20}).pixel(10, 10)), 128, 3);
}

TEST(LayerTreePainter, FadedLayerLandsOnTheSamePixelsOnAHighDensityImage) {
    auto root = Layer::make();
    auto faded = Layer::make();
    faded->setContents(LayerImage::filled(2, 2, kGreen));
    faded->setFrame({10, 10, 20, 20});
    faded->setOpacity(0.5);
    root->addSublayer(faded);
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);  // 60 × 60 points
    image.fill(Qt::transparent);
    {
        // The braces end the painter before the image's pixels are read.
        QPainter painter(&image);
        paintLayerTree(painter, *root);
    }
    // At two pixels per point the layer's 10 to 30 points are pixels 20 to 60, so 22 and 57 are
    // inside, 17 and 62 outside. A fade that went through an in-between picture without regard to
    // the ratio would miss these places or change the size.
    EXPECT_NEAR(qAlpha(image.pixel(22, 22)), 128, 3);
    EXPECT_NEAR(qAlpha(image.pixel(57, 57)), 128, 3);
    EXPECT_EQ(qAlpha(image.pixel(17, 17)), 0);
    EXPECT_EQ(qAlpha(image.pixel(62, 62)), 0);
}

TEST(LayerTreePainter, ClippingToBoundsCutsSublayers) {
    auto root = Layer::make();
    auto frame = Layer::make();
    frame->setFrame({10, 10, 20, 20});
    auto wide = Layer::make();
    wide->setContents(LayerImage::filled(2, 2, kGreen));
    // In the root this covers x 0 to 40 and y 15 to 25, while its parent covers only x 10 to 30.
    // The point (5, 20) is therefore drawn by the sublayer alone, and is the one that clipping
    // removes.
    wide->setFrame({-10, 5, 40, 10});
    frame->addSublayer(wide);
    root->addSublayer(frame);

    EXPECT_EQ(toneAt(renderTree(*root, {60, 40}), 5, 20), Tone::green);  // reaches beyond by default
    frame->setMasksToBounds(true);
    const QImage image = renderTree(*root, {60, 40});
    EXPECT_EQ(toneAt(image, 5, 20), Tone::clear);
    EXPECT_EQ(toneAt(image, 15, 20), Tone::green);
}

// A movie frame is decoded at the pixels it takes on screen, rounded up, so it is shown a
// fraction of a pixel smaller than its own size, often mirrored (a cat facing left).
struct NearSizeCase {
    const char* name;
    QTransform world;  // the painter's, over a 40 × 20 picture at (0, 0)
    QPoint topLeft;    // where its pixels land
    bool mirrored;
    friend void PrintTo(const NearSizeCase& c, std::ostream* os) { *os << c.name; }
};

class NearSizeRender : public ::testing::TestWithParam<NearSizeCase> {};

// Resampling a picture that is a fraction of a pixel off its own size would blend neighbouring
// pixels and blur it. The painter is expected to place such a picture on whole pixels instead, one
// image pixel for each of its own, so the comparison allows no tolerance.
TEST_P(NearSizeRender, APictureShownWithinAPixelOfItsSizeKeepsEveryPixel) {
    const NearSizeCase& c = GetParam();
    constexpr int kW = 40, kH = 20;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kW * kH * 4));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Every pixel its own opaque colour.
            const std::size_t i = static_cast<std::size_t>((y * kW + x) * 4);
            // The largest values are 39 × 6 = 234 and 19 × 12 = 228, so nothing wraps in a byte
            // and no two pixels share a colour. Being opaque, the values are the same
            // premultiplied or not.
            bytes[i] = static_cast<std::uint8_t>(x * 6);
            bytes[i + 1] = static_cast<std::uint8_t>(y * 12);
            bytes[i + 2] = static_cast<std::uint8_t>(255 - x * 6);
            bytes[i + 3] = 255;
        }
    const LayerImage picture = LayerImage::fromPixels(kW, kH, kW * 4, std::move(bytes));
    auto root = Layer::make();
    auto layer = Layer::make();
    layer->setContents(picture);
    layer->setFrame({0, 0, kW, kH});
    root->addSublayer(layer);

    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Both smoothing hints are on, so exact pixels cannot be put down to a painter that was
        // not smoothing in the first place.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setWorldTransform(c.world);
        paintLayerTree(painter, *root);
    }
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // When mirrored, image column 0 must show picture column 39, and column 39 must show
            // 0.
            const BgraPixel want = picture.pixel(c.mirrored ? kW - 1 - x : x, y);
            const QRgb got = image.pixel(c.topLeft.x() + x, c.topLeft.y() + y);
            if (qBlue(got) != want.b || qGreen(got) != want.g || qRed(got) != want.r || qAlpha(got) != 255) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << c.name;
    // Nothing beyond the picture's own pixels.
    EXPECT_EQ(qAlpha(image.pixel(c.topLeft.x() - 1, c.topLeft.y() + kH / 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(c.topLeft.x() + kW, c.topLeft.y() + kH / 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(c.topLeft.x() + kW / 2, c.topLeft.y() + kH)), 0);
}

// In the same way "upright" spans x 30.6 to 70.2 with its middle at 50.4. Forty whole pixels from
// x 30 have their middle at 50, only 0.4 away. The last case has no scaling at all, just an offset
// that is not a whole number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearSizeRender,
    ::testing::Values(
        // Shown 39.6 × 19.7 from x 40.5 to 80.1: its middle (60.3, 20.05) is kept within half a pixel.
        NearSizeCase{"mirrored", QTransform(-0.99, 0, 0, 0.985, 80.1, 10.2), {40, 10}, true},
        NearSizeCase{"upright", QTransform(0.99, 0, 0, 0.985, 30.6, 12.4), {30, 12}, false},
        NearSizeCase{"own size off whole pixels", QTransform::fromTranslate(50.4, 20.3), {50, 20}, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(LayerTreePainter, PaintedBoundsCoverWhatIsDrawn) {
    auto root = Layer::make();
    EXPECT_TRUE(paintedBounds(*root).isEmpty());
    auto a = Layer::make();
    a->setContents(LayerImage::filled(1, 1, kRed));
    a->setFrame({10, 20, 30, 10});
    a->setTransform(LayerTransform::scale(-1, 2));  // about its centre (25, 25): y 15 to 35
    root->addSublayer(a);
    EXPECT_EQ(paintedBounds(*root), QRectF(10, 15, 30, 20));

    auto mask = ShapeLayer::make();
    mask->setPath({{0, 0}, {20, 0}, {20, 100}});
    mask->setFillColor(LayerColor::white());
    root->setMask(mask);
    // The mask's outline spans x 0 to 20 and y 0 to 100. Cut with the picture's x 10 to 40 and y
    // 15 to 35, that leaves x 10 to 20 and y 15 to 35.
    EXPECT_EQ(paintedBounds(*root), QRectF(10, 15, 10, 20));
    // A layer that is fully faded draws nothing, so it adds no area although its frame and
    // contents are unchanged.
    a->setOpacity(0);
    EXPECT_TRUE(paintedBounds(*root).isEmpty());
}

// A picture that knows which of its pixels it draws covers those (and a pixel round them
// for smoothing), scaled as the picture is; one that does not covers its bounds.
TEST(LayerTreePainter, PaintedBoundsTakeWhatAPictureDraws) {
    // Starts fully transparent, then only the alpha byte, the fourth of each pixel, is set for
    // columns 10 to 19 and rows 5 to 14.
    std::vector<std::uint8_t> bytes(40 * 20 * 4, 0);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x) bytes[(static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 4 + 3] = 255;
    const LayerImage framed = LayerImage::fromPixels(40, 20, 40 * 4, std::move(bytes));
    ASSERT_EQ(framed.measured().drawnPixels(), (PixelRect{10, 5, 10, 10}));
    struct Case {
        const char* name;
        LayerImage contents;
        QRectF covered;
    };
    // In the measured case the drawn 10 × 10 pixels at (10, 5) grow by one on each side to 12 × 12
    // at (9, 4). The frame of 80 × 40 shows the 40 × 20 picture at twice its size, which gives 24
    // × 24 at (118, 58).
    const Case cases[] = {
        {"not measured", framed, QRectF(100, 50, 80, 40)},
        {"measured, shown twice its size", framed.measured(), QRectF(100 + 9 * 2, 50 + 4 * 2, 12 * 2, 12 * 2)},
        {"nothing drawn", LayerImage::filled(4, 4, {}).measured(), QRectF()},
    };
    for (const Case& c : cases) {
        auto root = Layer::make();
        auto picture = Layer::make();
        picture->setContents(c.contents);
        picture->setFrame({100, 50, 80, 40});
        root->addSublayer(picture);
        EXPECT_EQ(paintedBounds(*root), c.covered) << c.name;
    }
}

// Records the areas it is asked to repaint.
class RecordingHost final : public LayerHostWidget {
public:
    QRegion repainted;

protected:
    // Adds up the regions over several paint events, then lets the base class paint so that the
    // widget still shows its layers.
    void paintEvent(QPaintEvent* event) override {
        repainted += event->region();
        LayerHostWidget::paintEvent(event);
    }
};

TEST(LayerHostWidget, RepaintsOnlyWhereTheTreeChanged) {
    RecordingHost host;
    host.resize(400, 300);
    host.show();
    QCoreApplication::processEvents();
    auto pet = Layer::make();
    pet->setContents(LayerImage::filled(2, 2, kRed));
    pet->setFrame({10, 10, 20, 20});
    host.layer()->addSublayer(pet);
    QCoreApplication::processEvents();
    // Showing the widget and adding the layer ask for repaints of their own. Those are delivered
    // first and then forgotten, so that only the move below is recorded.
    host.repainted = {};

    pet->setFrame({50, 10, 20, 20});
    QCoreApplication::processEvents();
    ASSERT_FALSE(host.repainted.isEmpty());
    // The old and new places may be repainted as separate pieces, so the box round them is what
    // gets compared. It must hold x 10 to 70 and y 10 to 30, and may go beyond that by a few
    // pixels but nowhere near the full 400 × 300.
    const QRect area = host.repainted.boundingRect();
    EXPECT_TRUE(QRect(6, 6, 70, 30).contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x"
                                                   << area.height();
    EXPECT_TRUE(area.contains(QRect(10, 10, 60, 20)));  // where it was and where it is
    EXPECT_EQ(toneAt(testing::renderWidget(host), 60, 20), Tone::red);
    EXPECT_EQ(toneAt(testing::renderWidget(host), 20, 20), Tone::clear);
}

// An opaque paint attribute would promise Qt that the widget fills all its pixels, and what lies
// beneath would then not be drawn behind the empty parts of the layers.
TEST(LayerHostWidget, TakesNoMouseEventsAndIsNotOpaque) {
    LayerHostWidget host;
    EXPECT_TRUE(host.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(host.testAttribute(Qt::WA_OpaquePaintEvent));
    host.resize(30, 20);
    host.show();
    // The root layer takes its size from the widget. No processEvents is needed, because show()
    // delivers the pending resize directly.
    EXPECT_EQ(host.layer()->bounds(), Rect(0, 0, 30, 20));
}

}  // namespace
}  // namespace nappaw
