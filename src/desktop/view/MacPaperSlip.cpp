/*
 * Measures and paints a rounded slip of text, with a close disc in its top-right corner when the
 * slip is dismissible. size() gives the frame to reserve and paint() measures the text again
 * inside it, so both must keep the same font and wrap width or the text no longer fits its box.
 * The disc is placed from the frame's top-right corner, and painting and the click area share that
 * one calculation.
 */
#include "desktop/view/MacPaperSlip.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "base/Text.hpp"
#include "desktop/view/MacSquishPress.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;

QFont slipFont(bool sleepy) {
    return sleepy ? Style::font(MacPaperSlip::kSleepyFontPt, QFont::Medium) : Style::emphasis();
}

QRectF discRect(const QRectF& frame) {
    return {frame.right() - MacPaperSlip::kPaddingX - MacPaperSlip::kDiscSide, frame.top() + MacPaperSlip::kPaddingY,
            MacPaperSlip::kDiscSide, MacPaperSlip::kDiscSide};
}

}  // namespace

// A dismissible slip with a 100 by 18 text box comes to 100 + 10 + 24 + 2 * 16 = 166 wide and
// max(18, 24) + 2 * 12 = 48 high: the disc sets the height when the text is lower.
QSizeF MacPaperSlip::size() const {
    const QSizeF textBox = Style::textSize(Style::text(text), slipFont(sleepy), kTextMaxWidth);
    double width = textBox.width();
    double height = textBox.height();
    if (dismissible) {
        width += kSpacing + kDiscSide;
        height = std::max(height, kDiscSide);
    }
    return {width + 2 * kPaddingX, height + 2 * kPaddingY};
}

void MacPaperSlip::paint(QPainter& painter, const QRectF& frame, double dismissPressed) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Style::roundedRect(frame, kCornerRadius), Style::color(SquishPalette::paper));
    const QFont font = slipFont(sleepy);
    const QSizeF textBox = Style::textSize(Style::text(text), font, kTextMaxWidth);
    const QRectF textRect(frame.left() + kPaddingX, frame.top() + kPaddingY, textBox.width(), textBox.height());
    Style::drawText(painter, textRect, Style::text(text), font,
                    Style::color(SquishPalette::ink, sleepy ? kSleepyInkOpacity : 1.0));
    if (dismissible) {
        // The squish is added to the painter's transform after the text is drawn, so the text
        // keeps its shape.
        const QRectF disc = discRect(frame);
        // The close control's label is its whole click area: it squishes about that bottom.
        painter.setTransform(MacSquishPress::transform(*dismissHitRect(frame), dismissPressed), true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Style::color(SquishPalette::walnut));
        painter.drawEllipse(disc);
        // The cross, heavy, in the light ink.
        QPen pen(Style::color(SquishPalette::onInk), 2.2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = disc.center();
        const double arm = 4.2;
        painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
        painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
    }
    painter.restore();
}

// The disc's centre is 28 in from the right and 24 down, so the area spans 50 to 6 in from the
// right edge and 2 to 46 down, within the 48 of the lowest dismissible slip.
std::optional<QRectF> MacPaperSlip::dismissHitRect(const QRectF& frame) const {
    if (!dismissible) return std::nullopt;
    const QPointF c = discRect(frame).center();
    return QRectF(c.x() - kDismissHitSide / 2, c.y() - kDismissHitSide / 2, kDismissHitSide, kDismissHitSide);
}

QString MacPaperSlip::accessibilityLabel() const {
    return Style::filled(localized("%@ 说：%@", "纸条读屏：谁说了这句话"), {Style::text(speaker), Style::text(text)});
}

}  // namespace nappaw
