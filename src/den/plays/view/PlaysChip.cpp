/*
 * Implements a checkable button that paints itself as a circle or a capsule. The shape given at
 * construction decides the font, the fixed size, the hit area and the outline, and the checked
 * state picks the colours. shapeRect() is the shared geometry: painting uses it for both shapes
 * and hit testing uses it for capsules. The owner changes the state through setChosen(), as a
 * click leaves it alone.
 */
#include "den/plays/view/PlaysChip.hpp"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr int kPlaysChipHitSide = 44;
constexpr int kPlaysChipCircle = 32;
// The widest a round chip's label may be inside its circle before it is drawn smaller.
constexpr double kPlaysChipGlyphRoom = 28;
constexpr int kPlaysChipCapsulePadH = 9;
constexpr int kPlaysChipCapsuleMinHeight = 30;

}  // namespace

PlaysChip::PlaysChip(Shape shape, std::string label, std::string spokenName, bool sensoryFeedback,
                     PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), shape_(shape), press_(new MacSquishPress(*this, environment, sensoryFeedback)) {
    setText(paperText(label));
    setAccessibleName(paperText(spokenName));
    // Needed for setChecked() to have any effect; the empty nextCheckState() override keeps clicks
    // from toggling it.
    setCheckable(true);
    paperFollowEnabledCursor(*this);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (shape_ == Shape::round) {
        QFont font = paperQFont(MacType::label);
        const double width = QFontMetricsF(font).horizontalAdvance(text());
        // Shrinks the font in proportion to the overflow: a 12-pixel font whose label measures 42
        // becomes floor(12 * 28 / 42) = 8. It stops at 7 pixels, so a very long label can still be
        // wider than the room.
        if (width > kPlaysChipGlyphRoom)
            font.setPixelSize(
                std::max(7, static_cast<int>(std::floor(font.pixelSize() * kPlaysChipGlyphRoom / width))));
        setFont(font);
        setFixedSize(kPlaysChipHitSide, kPlaysChipHitSide);
    } else {
        setFont(paperQFont(MacType::caption));
        // Comes after setFont(), because sizeHint() measures the label in the current font. The
        // size is fixed here and does not follow later text changes.
        setFixedSize(sizeHint());
    }
}

void PlaysChip::setChosen(bool chosen) {
    if (isChecked() == chosen) return;
    setChecked(chosen);
    update();
}

QColor PlaysChip::fillColour() const { return paperColor(isChecked() ? PaperInk::brown : PaperInk::inkHairline); }

QColor PlaysChip::textColour() const { return paperColor(isChecked() ? PaperInk::onBrown : PaperInk::ink); }

QRectF PlaysChip::shapeRect() const {
    if (shape_ == Shape::capsule) return QRectF(rect());
    // (44 - 32) / 2 = 6, so the circle spans 6 to 38 on both axes.
    const double inset = (kPlaysChipHitSide - kPlaysChipCircle) / 2.0;
    return QRectF(inset, inset, kPlaysChipCircle, kPlaysChipCircle);
}

// A capsule label measuring 40.3 by 15.2 gives 41 + 2 * 9 = 59 wide and max(30, 16) = 30 high.
// Rounding up keeps fractional widths from clipping the text.
QSize PlaysChip::sizeHint() const {
    if (shape_ == Shape::round) return {kPlaysChipHitSide, kPlaysChipHitSide};
    const QFontMetricsF metrics(font());
    // The label is never cut: the chip is as wide as its whole label.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kPlaysChipCapsulePadH,
            std::max(kPlaysChipCapsuleMinHeight, static_cast<int>(std::ceil(metrics.height())))};
}

bool PlaysChip::hitButton(const QPoint& pos) const {
    if (shape_ == Shape::round) return rect().contains(pos);
    const QRectF box = shapeRect();
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Tests the centre of the pixel rather than its top-left corner, so the curved ends respond
    // evenly on both sides.
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PlaysChip::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) paperFollowEnabledCursor(*this);
}

void PlaysChip::paintEvent(QPaintEvent*) {
    PaperControlPainter layer(*this);
    QPainter& painter = layer.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = shapeRect();
    // Set before any drawing so that shape and label squish together. hitButton() ignores this
    // transform, so the clickable area stays put during a press.
    painter.setTransform(press_->transform(box));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColour());
    if (shape_ == Shape::round) {
        painter.drawEllipse(box);
    } else {
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    painter.setFont(font());
    painter.setPen(textColour());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace nappaw
