/*
 * Draws a dot and a place label side by side, and builds the sentence read aloud for them.
 * Measuring and painting use the same font, dot size and spacing, so a frame of size() holds the
 * label on one line.
 */
#include "desktop/view/PlaceMark.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;

QFont placeFont() { return Style::font(Style::kFootnotePt, QFont::DemiBold); }

// A key other than the first three reads as the last place, so an unknown key still yields a word.
std::string localizedPlace(std::string_view key) {
    if (key == "在家") return localized("在家", "位置记号：在家");
    if (key == "手腕") return localized("手腕", "位置记号：手腕");
    if (key == "电脑") return localized("电脑", "位置记号：电脑");
    return localized("串门", "位置记号：串门");
}

}  // namespace

QSizeF PlaceMark::size() const {
    const QFontMetricsF metrics(placeFont());
    // Rounding up keeps a fractional advance from clipping the label: 30.4 becomes 31, and the
    // mark is 8 + 6 + 31 = 45 wide.
    const double textWidth = std::ceil(metrics.horizontalAdvance(Style::text(place)));
    return {kDotSide + kSpacing + textWidth, std::max(kDotSide, std::ceil(metrics.height()))};
}

void PlaceMark::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(frame.left(), frame.center().y() - kDotSide / 2, kDotSide, kDotSide);
    QPainterPath path;
    // With the odd-even rule a second ellipse inside the first cuts a hole: the 8 wide dot less
    // 1.5 on both sides leaves a 5 wide opening.
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(dot);
    if (presence == Presence::away) {
        path.addEllipse(dot.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth));
    }
    painter.fillPath(path, Style::color(SquishPalette::ink));
    const QRectF label(dot.right() + kSpacing, frame.top(), frame.right() - dot.right() - kSpacing, frame.height());
    Style::drawText(painter, label, Style::text(place), placeFont(), Style::color(SquishPalette::ink),
                    Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

QString PlaceMark::accessibilityLabel() const {
    return Style::text(PlaceMarkText::sentence(place, petName, &localizedPlace));
}

}  // namespace nappaw
