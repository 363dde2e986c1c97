/*
 * Paints a button's background and its title or symbol from one Style, and sizes it from the same
 * values. The text, the style and the draw opacity are the state, and their setters ask for a
 * repaint, plus a new layout pass where the size can change. Painting reads this state afresh,
 * with the press transform laid over the whole drawing, so a press changes the picture but not the
 * widget's geometry.
 */
#include "den/today/view/TodayPaperButton.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

// Shared by measuring and painting, so the width asked for in sizeHint belongs to the font that is
// later drawn.
QFont todayButtonFont(const TodayPaperButton::Style& style) {
    QFont font = paperQFont(style.font);
    font.setUnderline(style.underline);
    return font;
}

}  // namespace

TodayPaperButton::TodayPaperButton(std::string title, Style style, std::function<void()> action,
                                   PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      style_(std::move(style)),
      environment_(environment),
      press_(new MacSquishPress(*this, environment, true)) {
    setTitle(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // An empty action is not connected, because calling an empty std::function throws
    // std::bad_function_call.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // style_ is already set here; this call is for the size policy, which is only derived in
    // setStyle.
    setStyle(style_);
}

void TodayPaperButton::setTitle(const std::string& title) {
    const QString text = paperText(title);
    // An unchanged title stops here, so callers may set it on each refresh without causing a
    // layout pass or a repaint.
    if (text == this->text()) return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TodayPaperButton::setStyle(const Style& style) {
    style_ = style;
    // A circle keeps its side whatever the layout offers, so expands has no effect on it.
    if (style_.shape == Shape::circle) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(style_.expands ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    updateGeometry();
    update();
}

void TodayPaperButton::setDrawOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QSize TodayPaperButton::sizeHint() const {
    if (style_.shape == Shape::circle) {
        const int side = static_cast<int>(std::ceil(style_.circleSide));
        return {side, side};
    }
    const QFontMetricsF metrics(todayButtonFont(style_));
    const double textWidth = metrics.horizontalAdvance(text());
    // The font can outgrow minHeight: a 17.2 high font gives 18 + 8 = 26 and the default 36 wins,
    // while a 30 high one gives 38.
    const double height = std::max(style_.minHeight, std::ceil(metrics.height()) + 8);
    return {static_cast<int>(std::ceil(textWidth + 2 * style_.horizontalInset)), static_cast<int>(height)};
}

QSize TodayPaperButton::minimumSizeHint() const {
    if (style_.shape == Shape::circle) return sizeHint();
    const QSize hint = sizeHint();
    // A shrinking title may give up width down to its smallest scale.
    const int width = style_.minScale < 1 ? static_cast<int>(std::ceil(hint.width() * style_.minScale)) : hint.width();
    return {width, hint.height()};
}

void TodayPaperButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF frame = rect();
    // Set before any drawing, so background, symbol and title squash together.
    painter.setTransform(press_->transform(frame));
    if (style_.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(*style_.fill));
        if (style_.shape == Shape::circle) {
            // The shorter side keeps the disc round and centred: in a 40 by 28 frame it is 28 wide
            // and starts at x = 6.
            const double side = std::min(frame.width(), frame.height());
            painter.drawEllipse(QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side));
        } else if (style_.shape == Shape::capsule) {
            const double radius = frame.height() / 2;
            painter.drawRoundedRect(frame, radius, radius);
        } else {
            painter.drawRect(frame);
        }
    }
    const QColor colour = paperColor(style_.textColour);
    if (style_.symbol) {
        const double side = paperTextPixelSize(PaperTextStyle::caption) + 2;
        const QRectF box(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
        drawPaperSymbol(painter, *style_.symbol, box, colour, environment_.bundle, true);
        // A symbol replaces the title on screen only; the text stays set as the accessible name.
        return;
    }
    const QRectF textBox = frame.adjusted(style_.horizontalInset, 0, -style_.horizontalInset, 0);
    // In a frame narrower than both insets the box width turns negative (20 - 24 = -4), so the fit
    // is given at least 1.
    const PaperFittedText fitted =
        paperFitText(text(), todayButtonFont(style_), std::max(textBox.width(), 1.0), 1, style_.minScale);
    // Only a plain button without a fill starts its title at the left edge; a filled plain one is
    // centred like the capsule.
    paperDrawFittedText(painter, fitted, textBox,
                        style_.shape == Shape::plain && !style_.fill ? Qt::AlignLeft : Qt::AlignHCenter, colour);
}

}  // namespace nappaw
