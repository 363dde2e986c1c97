/*
 * Paints a large number with its denominator and a side column of unit and detail, all hung from
 * one baseline. layoutFor does the measuring: it takes a width and returns fonts, rectangles and
 * the text to draw, and the painting, the size hints and the rectangle getters read its result. No
 * layout is kept between calls, so nothing has to be invalidated when the content or the width
 * changes. After construction, setContent is the one place that replaces the content.
 */
#include "paper/view/MacHeroNumber.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "paper/MacType.hpp"

namespace nappaw {

MacHeroNumber::MacHeroNumber(MacHeroNumberContent content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The argument is taken by value, so handing over content_ itself copies it before it is moved
    // back. This call also sets the spoken name.
    setContent(content_);
}

void MacHeroNumber::setContent(MacHeroNumberContent content) {
    content_ = std::move(content);
    QString spoken = paperText(content_.value);
    // Absent parts are skipped: value "7", denominator "/ 10" and detail "today" are spoken as "7
    // / 10 today".
    for (const auto* part : {&content_.denominator, &content_.unit, &content_.detail}) {
        if (*part) spoken += QLatin1Char(' ') + paperText(**part);
    }
    setAccessibleName(spoken);
    updateGeometry();
    update();
}

double MacHeroNumber::numberPointSize() const {
    return PaperHeroNumberMetrics::numberPointSize(content_.baseSize, content_.scaledSize);
}

// A width of 0 or less means no limit and gives the natural size at full scale; sizeHint relies on
// that.
MacHeroNumber::Layout MacHeroNumber::layoutFor(double width) const {
    using namespace PaperHeroNumberMetrics;
    Layout out;
    const double size = numberPointSize();
    out.denominator = paperQFont(PaperHeroNumberMetrics::denominatorFont(size));
    out.unit = paperQFont(MacType::label);
    out.detail = paperQFont(MacType::caption);
    const QString value = paperText(content_.value);
    const QString denominator = content_.denominator ? paperText(*content_.denominator) : QString();
    const QString unit = content_.unit ? paperText(*content_.unit) : QString();
    const QString detail = content_.detail ? paperText(*content_.detail) : QString();
    const bool hasSide = content_.unit || content_.detail;

    const QFontMetricsF denominatorMetrics(out.denominator);
    const double denominatorWidth = content_.denominator ? kRowSpacing + denominatorMetrics.horizontalAdvance(denominator) : 0;
    double sideWidth = 0;
    if (content_.unit) sideWidth = std::max(sideWidth, QFontMetricsF(out.unit).horizontalAdvance(unit));
    if (content_.detail) sideWidth = std::max(sideWidth, QFontMetricsF(out.detail).horizontalAdvance(detail));
    const double sideSpan = hasSide ? kSpacing + sideWidth : 0;

    // The value shrinks (down to 75 %) only when the row does not fit the width it is given.
    out.valueScale = 1;
    out.value = paperQFont(PaperHeroNumberMetrics::valueFont(size));
    double valueWidth = QFontMetricsF(out.value).horizontalAdvance(value);
    // What is left for the value once the other parts have their full width; it can be negative in
    // a narrow widget. A value 200 wide with 160 of room scales to 0.8; with 100 it would need
    // 0.5, stops at 0.75 and is cut further down.
    const double room = width - denominatorWidth - sideSpan;
    if (width > 0 && valueWidth > room && valueWidth > 0) {
        out.valueScale = std::max(kMinValueScale, room / valueWidth);
        out.value = paperQFont(PaperHeroNumberMetrics::valueFont(size), out.valueScale);
        // Measured again with the real smaller font, since glyph widths need not shrink in exact
        // proportion.
        valueWidth = QFontMetricsF(out.value).horizontalAdvance(value);
    }
    out.valueText = value;
    if (width > 0 && valueWidth > room) {
        out.valueText = QFontMetricsF(out.value).elidedText(value, Qt::ElideRight, std::max(0.0, room));
        // Taken from the shortened text, so that the denominator follows directly after it.
        valueWidth = QFontMetricsF(out.value).horizontalAdvance(out.valueText);
    }

    const QFontMetricsF valueMetrics(out.value);
    // Everything hangs from the number's baseline.
    double top = valueMetrics.ascent();
    double bottom = valueMetrics.descent();
    if (content_.denominator) {
        top = std::max(top, denominatorMetrics.ascent());
        bottom = std::max(bottom, denominatorMetrics.descent());
    }
    const QFontMetricsF unitMetrics(out.unit);
    const QFontMetricsF detailMetrics(out.detail);
    double sideAbove = 0;  // the column's height above the baseline
    if (hasSide) {
        // The last line's baseline sits on the number's; lines above stack up with 1 point between.
        const QFontMetricsF& last = content_.detail ? detailMetrics : unitMetrics;
        sideAbove = last.ascent();
        // With a unit 14 high, a gap of 1 and a detail ascent of 10 the column rises 25 above the
        // baseline. That can exceed the number's own ascent and then pushes the baseline down.
        if (content_.unit && content_.detail) sideAbove += kSideSpacing + unitMetrics.height();
        top = std::max(top, sideAbove);
        bottom = std::max(bottom, last.descent() + kSideBottomPadding);
    }
    out.baseline = top;
    double x = 0;
    out.valueRect = QRectF(x, top - valueMetrics.ascent(), valueWidth, valueMetrics.height());
    x += valueWidth;
    if (content_.denominator) {
        x += kRowSpacing;
        const double w = denominatorMetrics.horizontalAdvance(denominator);
        out.denominatorRect = QRectF(x, top - denominatorMetrics.ascent(), w, denominatorMetrics.height());
        x += w;
    }
    if (hasSide) {
        x += kSpacing;
        double y = top - sideAbove;
        if (content_.unit) {
            out.unitRect = QRectF(x, y, unitMetrics.horizontalAdvance(unit), unitMetrics.height());
            y += unitMetrics.height() + (content_.detail ? kSideSpacing : 0);
        }
        if (content_.detail) out.detailRect = QRectF(x, y, detailMetrics.horizontalAdvance(detail), detailMetrics.height());
        // An absent part leaves a null rectangle, which united ignores.
        out.sideRect = out.unitRect.united(out.detailRect);
        x += sideWidth;
    }
    out.size = QSizeF(x, top + bottom);
    return out;
}

// Each getter lays the content out anew at the current width, so it agrees with what paintEvent
// draws.
QFont MacHeroNumber::valueFont() const { return layoutFor(width()).value; }
QFont MacHeroNumber::denominatorFont() const { return layoutFor(width()).denominator; }
QRectF MacHeroNumber::valueRect() const { return layoutFor(width()).valueRect; }
QRectF MacHeroNumber::denominatorRect() const { return layoutFor(width()).denominatorRect; }
QRectF MacHeroNumber::sideColumnRect() const { return layoutFor(width()).sideRect; }
double MacHeroNumber::valueScale() const { return layoutFor(width()).valueScale; }

QSize MacHeroNumber::sizeHint() const {
    const Layout layout = layoutFor(0);
    return {static_cast<int>(std::ceil(layout.size.width())), static_cast<int>(std::ceil(layout.size.height()))};
}

QSize MacHeroNumber::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {static_cast<int>(std::ceil(hint.width() * PaperHeroNumberMetrics::kMinValueScale)), hint.height()};
}

void MacHeroNumber::paintEvent(QPaintEvent*) {
    const Layout layout = layoutFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the text order left to right even where the application runs right to left.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(layout.value);
    painter.setPen(paperColor(PaperInk::ink));
    // drawText takes a baseline point, so the shared baseline is the y here, not the rectangle's
    // top. The text comes from the layout, as it may be elided.
    painter.drawText(QPointF(layout.valueRect.left(), layout.baseline), layout.valueText);
    if (content_.denominator) {
        painter.setFont(layout.denominator);
        painter.setPen(paperColor(PaperInk::inkSoft));
        painter.drawText(QPointF(layout.denominatorRect.left(), layout.baseline), paperText(*content_.denominator));
    }
    if (content_.unit) {
        painter.setFont(layout.unit);
        painter.setPen(paperColor(PaperInk::ink));
        // With a detail below it the unit sits above the shared baseline, so its own baseline is
        // its rectangle's top plus the ascent: top 4 and ascent 11 draw at 15.
        painter.drawText(QPointF(layout.unitRect.left(), layout.unitRect.top() + QFontMetricsF(layout.unit).ascent()),
                         paperText(*content_.unit));
    }
    if (content_.detail) {
        painter.setFont(layout.detail);
        painter.setPen(paperColor(PaperInk::inkSoft));
        painter.drawText(
            QPointF(layout.detailRect.left(), layout.detailRect.top() + QFontMetricsF(layout.detail).ascent()),
            paperText(*content_.detail));
    }
}

}  // namespace nappaw
