/*
 * Each draw is made twice here, once as a single QPainter call and once through drawImageBanded or
 * paintInBands, and the two canvases are compared channel by channel. DrawCase carries the
 * transform, clip and repaint region of a draw, and render applies them alike to both ways. Two
 * tests also read the calling thread's count of voluntary context switches before and after a run
 * of draws, because a thread that waits for others gives up the processor. The last test covers
 * input that must leave the canvas untouched.
 */
#include "clips/view/BandedImageDraw.hpp"

#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QRadialGradient>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace nappaw {
namespace {

// A sprite as the pet's pictures are: a cut-out on transparent pixels.
QImage sprite(int side) {
    // Measures are shares of the side, so a side of 300 gives an ellipse from 15 to 285 and a dark
    // bar at x 90 to 120, y 60 to 180. The bar sits left of the middle, so a mirrored or displaced
    // draw shows up as a difference.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 120, 40));
    p.drawEllipse(QRectF(side * 0.05, side * 0.05, side * 0.9, side * 0.9));
    p.setBrush(QColor(30, 20, 10));
    p.drawRect(QRectF(side * 0.3, side * 0.2, side * 0.1, side * 0.4));
    return image;
}

// The last two members have defaults, so a row may end after its source and gets tolerance 1 and
// no repaint limit.
struct DrawCase {
    std::string name;
    std::function<void(QPainter&)> setUp;  // transform and clip before the draw
    QRectF source;                         // null: the whole picture
    int tolerance = 1;                     // largest channel difference allowed
    QRegion repaint{};                     // the region a repaint may draw in; empty: all
};

// Compares the stored premultiplied values, so colour counts only as far as it is visible. The
// loops run over a's size: b must be at least as large, and both need a 32-bit format for the cast
// to QRgb.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                             std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
        }
    }
    return most;
}

QImage render(const QImage& picture, const DrawCase& c, bool banded) {
    QImage canvas(320, 320, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so it has to be filled before anything
    // is blended onto it.
    canvas.fill(Qt::transparent);
    // Where a repaint may draw, as a window's repaint gives it: several rectangles.
    canvas.paintEngine()->setSystemClip(c.repaint);
    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    c.setUp(p);
    // Centred on the origin, so that setUp's translate places the middle of the picture and its
    // rotate and scale act about that point. In the "scaled" case the 240 units become 132 by 144
    // pixels.
    const QRectF target(-120, -120, 240, 240);
    if (banded) {
        drawImageBanded(p, target, picture, c.source);
    } else {
        // The plain draw needs an explicit rectangle for the whole picture, while drawImageBanded
        // is handed the null source as it is.
        p.drawImage(target, picture, c.source.isNull() ? QRectF(picture.rect()) : c.source);
    }
    return canvas;
}

TEST(BandedImageDraw, GivesThePixelsOfOneDraw) {
    const QImage picture = sprite(300);
    const std::vector<DrawCase> cases = {
        {"scaled", [](QPainter& p) { p.translate(160.4, 150.7); p.scale(0.55, 0.6); }, {}},
        {"turned", [](QPainter& p) { p.translate(160, 160); p.rotate(3.5); p.scale(0.9, 0.95); }, {}},
        {"mirrored and turned", [](QPainter& p) { p.translate(150, 170); p.scale(-1, 1); p.rotate(-2); }, {}},
        {"part of the picture", [](QPainter& p) { p.translate(160, 160); }, QRectF(30, 40, 200, 220)},
        {"under a clip path",
         [](QPainter& p) {
             QPainterPath path;
             path.addEllipse(QRectF(40, 30, 250, 240));
             // The clip is set before the transform, so the ellipse stays upright in canvas pixels
             // while the picture turns beneath it.
             p.setClipPath(path);
             p.translate(160, 160);
             p.rotate(1.5);
         },
         {},
         // A turned fill without an antialiased edge meets the clip's antialiased edge a
         // few levels differently.
         8},
        {"short of one band", [](QPainter& p) { p.translate(160, 160); p.scale(1, 0.1); }, {}},
        {"in a repaint of several rectangles",
         [](QPainter& p) { p.translate(160.3, 150.6); p.scale(0.7, 0.75); },
         {},
         1,
         QRegion(40, 30, 150, 120) + QRegion(90, 80, 180, 170) + QRegion(250, 20, 40, 280)},
        {"turned, in a repaint of several rectangles",
         [](QPainter& p) { p.translate(160, 160); p.rotate(-3); },
         {},
         1,
         QRegion(40, 30, 150, 120) + QRegion(90, 80, 180, 170) + QRegion(250, 20, 40, 280)},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage whole = render(picture, c, false);
        EXPECT_LE(largestDifference(whole, render(picture, c, true)), c.tolerance);
        if (!c.repaint.isEmpty()) {
            // Renders the plain draw again without the region. If the region covered the whole
            // picture, its case would pass without testing any cut; a difference above 100 shows
            // that it removes visible pixels.
            DrawCase everywhere = c;
            everywhere.repaint = QRegion();
            ASSERT_GT(largestDifference(whole, render(picture, everywhere, false)), 100) << "the repaint's region cuts";
        }
    }
}

// The count runs from the thread's start, so callers subtract an earlier reading. RUSAGE_THREAD
// limits it to the calling thread; sleeps of pool threads are not counted.
long voluntarySwitchesOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(BandedImageDraw, ATallPictureIsDrawnWithoutWaitingForOtherThreads) {
    constexpr int kDraws = 20;
    const QImage picture = sprite(400);
    const std::vector<DrawCase> cases = {
        {"turned", [](QPainter& p) { p.translate(180, 180); p.rotate(2.5); p.scale(0.8, 0.8); }, {}},
        // Antialiased edges between pixels give each row three spans.
        {"scaled between pixels", [](QPainter& p) { p.translate(180.37, 180.61); p.scale(0.813, 0.797); }, {}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(360, 360, QImage::Format_ARGB32_Premultiplied);
        const long before = voluntarySwitchesOfThisThread();
        for (int i = 0; i < kDraws; ++i) {
            canvas.fill(Qt::transparent);
            // A new painter each round starts from the identity transform; with a shared one, the
            // translate and rotate of setUp would pile up from draw to draw.
            QPainter p(&canvas);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            c.setUp(p);
            // At a scale of 0.8 the 400 units cover 320 rows of the 360-pixel canvas.
            drawImageBanded(p, QRectF(-200, -200, 400, 400), picture);
        }
        // A fill handed to the pool leaves this thread asleep on it at nearly every draw; a
        // busy machine (or a sanitizer's own threads) may put it to sleep a few times anyway.
        EXPECT_LT(voluntarySwitchesOfThisThread() - before, kDraws / 2);
    }
}

// A soft shadow: a gradient that fades out at the ellipse's edge, drawn without an
// antialiased edge.
void paintShadow(QPainter& p, bool banded) {
    // The ellipse is a unit circle stretched to radii of 150 and 120, so it spans 30.5 to 330.5
    // across and 50.25 to 290.25 down, inside the 360-pixel canvas.
    p.translate(180.5, 170.25);
    p.scale(150, 120);
    QRadialGradient gradient(QPointF(0, 0), 1);
    gradient.setColorAt(0, QColor(0, 0, 0, 160));
    gradient.setColorAt(0.6, QColor(0, 0, 0, 160));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    const QRectF ellipse(-1, -1, 2, 2);
    if (banded) {
        // The area is given in the painter's own scaled coordinates, and the callback draws the
        // full ellipse rather than a slice of it.
        paintInBands(p, ellipse, [&] { p.drawEllipse(ellipse); });
    } else {
        p.drawEllipse(ellipse);
    }
}

TEST(BandedImageDraw, AShapeFilledInBandsGivesThePixelsOfOneFillOnThisThread) {
    QImage whole(360, 360, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        // The single fill is finished before the first reading of the counter, so any waiting it
        // does is not charged to the banded fills.
        QPainter p(&whole);
        paintShadow(p, false);
    }
    QImage banded(360, 360, QImage::Format_ARGB32_Premultiplied);
    const long before = voluntarySwitchesOfThisThread();
    for (int i = 0; i < 20; ++i) {
        banded.fill(Qt::transparent);
        QPainter p(&banded);
        paintShadow(p, true);
    }
    EXPECT_LE(voluntarySwitchesOfThisThread() - before, 2);
    // Every round clears the canvas first, so what is compared is the last banded fill alone, not
    // twenty shadows on top of each other.
    EXPECT_LE(largestDifference(whole, banded), 1);
}

TEST(BandedImageDraw, DrawsNothingOutsideTheDrawableArea) {
    const QImage picture = sprite(100);
    QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        // Three ways to have nothing to draw: a target that starts at 200 on a 50-pixel canvas, a
        // target of zero width, and a null picture.
        drawImageBanded(p, QRectF(200, 200, 100, 100), picture);
        drawImageBanded(p, QRectF(0, 0, 0, 40), picture);
        drawImageBanded(p, QRectF(0, 0, 40, 40), QImage());
    }
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) ASSERT_EQ(qAlpha(canvas.pixel(x, y)), 0);
}

}  // namespace
}  // namespace nappaw
