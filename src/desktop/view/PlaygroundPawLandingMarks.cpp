/*
 * Places and paints two paw prints around one centre point, from a picture when there is one and
 * from ellipses otherwise. The direction flags choose a base angle, to which each print adds its
 * own turn, while the sideways and vertical offsets are fixed. Painting and the repaint area both
 * start from the same print centres, so an offset changed there moves the two together.
 */
#include "desktop/view/PlaygroundPawLandingMarks.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;

// The drawn paw inside a 24 pt square centred at the origin: four toes over a pad.
void drawnPaw(QPainter& painter) {
    constexpr double kToes[] = {4.5, 5, 5, 4.5};
    constexpr double kToeSpacing = 2.5;
    constexpr double kRowSpacing = 2;
    constexpr double kPadWidth = 13;
    constexpr double kPadHeight = 9;
    constexpr double kOuterToeDrop = 2;
    double toesWidth = 3 * kToeSpacing;
    for (double d : kToes) toesWidth += d;
    const double toesHeight = 5 + kOuterToeDrop;
    // Centres the figure vertically: 7 for the toe row, 2 for the gap and 9 for the pad make 18,
    // so top is -9 and the pad spans 0 to 9.
    const double top = -(toesHeight + kRowSpacing + kPadHeight) / 2;
    double x = -toesWidth / 2;
    for (int i = 0; i < 4; ++i) {
        const double d = kToes[i];
        const bool outer = i == 0 || i == 3;
        // Toes centred on the row's middle; the outer two sit lower.
        const double cy = top + 2.5 + (outer ? kOuterToeDrop : 0);
        painter.drawEllipse(QRectF(x, cy - d / 2, d, d));
        x += d + kToeSpacing;
    }
    painter.drawEllipse(QRectF(-kPadWidth / 2, top + toesHeight + kRowSpacing, kPadWidth, kPadHeight));
}

}  // namespace

double PlaygroundPawLandingMarks::baseAngleDegrees() const {
    if (fromBottom) return 0;
    return facingLeft ? -kSideAngleDegrees : kSideAngleDegrees;
}

// From below the angles are -8 and 8, facing right 74 and 90, facing left -90 and -74. Positive
// angles turn clockwise in Qt, so the toes point the way the pet faces.
std::array<double, 2> PlaygroundPawLandingMarks::printAngles() const {
    const double b = baseAngleDegrees();
    return {b - kSpreadDegrees, b + kSpreadDegrees};
}

// Around (100, 100) the prints are centred at (80, 104) and (120, 96), as half of 24 + 16 is 20.
std::array<QPointF, 2> PlaygroundPawLandingMarks::printCenters(QPointF center) const {
    const double dx = (kPrintSide + kSpacing) / 2;
    const auto shifts = printShifts();
    return {QPointF(center.x() - dx, center.y() + shifts[0]), QPointF(center.x() + dx, center.y() + shifts[1])};
}

QSizeF PlaygroundPawLandingMarks::size() const { return {2 * kPrintSide + kSpacing, kPrintSide}; }

QRectF PlaygroundPawLandingMarks::bounds(QPointF center) const {
    // A turned 24 pt square reaches at most half its diagonal from its centre.
    const double reach = kPrintSide * 0.7072 + 1;
    const auto centers = printCenters(center);
    // Starts null: uniting a null rectangle with another gives the other, so the origin is not
    // pulled into the area.
    QRectF out;
    for (const QPointF& c : centers) out = out.united(QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach));
    return out;
}

void PlaygroundPawLandingMarks::paint(QPainter& painter, QPointF center) const {
    const QImage* image = images ? images->image(kImageName) : nullptr;
    const auto centers = printCenters(center);
    const auto angles = printAngles();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 2; ++i) {
        // Saved for each print, so the second one's move, turn and opacity do not build on the
        // first's.
        painter.save();
        painter.translate(centers[i]);
        painter.rotate(angles[i]);
        if (image && !image->isNull()) {
            painter.setOpacity(kImageOpacity);
            // Kept at its aspect ratio inside the square.
            const double scale = std::min(kPrintSide / image->width(), kPrintSide / image->height());
            const double w = image->width() * scale, h = image->height() * scale;
            painter.drawImage(QRectF(-w / 2, -h / 2, w, h), *image);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Style::color(SquishPalette::walnut, kDrawnOpacity));
            drawnPaw(painter);
        }
        painter.restore();
    }
    painter.restore();
}

}  // namespace nappaw
