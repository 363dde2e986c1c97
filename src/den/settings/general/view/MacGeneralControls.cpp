/*
 * Helpers and two widgets that draw short text on a rounded capsule or set it in a plain label.
 * The button and the tag share the same two steps: capsuleSize turns text, font and padding into a
 * size hint, and paintCapsule fills the box and centres the text in it. The button also carries an
 * action and a press effect that moves its drawing, while the tag only shows text.
 */
#include "den/settings/general/view/MacGeneralControls.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

PaperFontSpec paperBold(PaperFontSpec spec) {
    spec.weight = PaperFontWeight::bold;
    return spec;
}

QLabel* makeGeneralLabel(const std::string& text, const PaperFontSpec& font, const PaperColor& colour, bool wraps,
                         QWidget* parent) {
    auto* label = new QLabel(paperText(text), parent);
    label->setFont(paperQFont(font));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    // Expanding lets a wrapping label take the row's spare width, so its lines break there.
    if (wraps) label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

namespace {

// Rounded up so that a fraction of a pixel never cuts the text: an advance of 41.3 with 14 on both
// sides is 69.3, which gives a width of 70.
QSize capsuleSize(const QString& text, const QFont& font, double padH, double padV) {
    const QFontMetricsF metrics(font);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * padH)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * padV)));
}

void paintCapsule(QPainter& painter, const QRectF& box, const std::optional<PaperColor>& fill, const QString& text,
                  const QFont& font, const QColor& textColour) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill) {
        QPainterPath capsule;
        // A radius of half the height turns both ends into half circles: a box 28 high gets
        // corners of 14.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, paperColor(*fill));
    }
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

MacGeneralCapsuleButton::MacGeneralCapsuleButton(std::string title, Style style, std::function<void()> action,
                                                 PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), style_(style), press_(new MacSquishPress(*this, environment)) {
    setText(paperText(title));
    setAccessibleName(text());
    setFont(paperQFont(style_.font));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty std::function throws when called, so a button made without an action stays
    // unconnected.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize MacGeneralCapsuleButton::sizeHint() const {
    return capsuleSize(text(), font(), style_.horizontalPadding, style_.verticalPadding);
}

void MacGeneralCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    // The transform changes the drawing alone; the widget's geometry, and with it the clickable
    // area, stays as it is.
    painter.setTransform(press_->transform(box));
    // Set before painting, so capsule and text fade together.
    if (!isEnabled()) painter.setOpacity(0.4);
    paintCapsule(painter, box, style_.fill, text(), font(), paperColor(style_.textColour));
}

MacGeneralTag::MacGeneralTag(std::string text, PaperFontSpec font, PaperColor textColour, PaperColor fill,
                             double horizontalPadding, double verticalPadding, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      font_(font),
      textColour_(textColour),
      fill_(fill),
      horizontalPadding_(horizontalPadding),
      verticalPadding_(verticalPadding) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(paperText(text_));
}

QSize MacGeneralTag::sizeHint() const {
    return capsuleSize(paperText(text_), paperQFont(font_), horizontalPadding_, verticalPadding_);
}

void MacGeneralTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCapsule(painter, QRectF(QPointF(0, 0), QSizeF(size())), fill_, paperText(text_), paperQFont(font_),
                 paperColor(textColour_));
}

}  // namespace nappaw
