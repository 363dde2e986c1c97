/*
 * Shared helpers that give the paper pieces their colours, fonts, shapes and text. textSize() and
 * drawText() belong together: both wrap at words, so a box measured with a font and width holds
 * the same text when drawn with them. The functions keep no state, and drawText() restores the
 * painter it changes.
 */
#include "desktop/view/PlaygroundPaperStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "world/LocalizedFormat.hpp"

namespace nappaw::PlaygroundPaperStyle {

namespace {
// Room for the text's own rounding, so a measured line never wraps when drawn.
constexpr double kMeasureSlackPt = 1;
}  // namespace

// The two opacities multiply, so 0.5 at 0.5 gives 0.25; the clamp keeps the product within what Qt
// accepts.
QColor color(PaletteColor c, double opacity) {
    QColor out(c.red, c.green, c.blue);
    out.setAlphaF(static_cast<float>(std::clamp(c.opacity * opacity, 0.0, 1.0)));
    return out;
}

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString filled(std::string_view format, std::initializer_list<QString> values) {
    std::vector<std::string> utf8;
    utf8.reserve(values.size());
    for (const QString& value : values) utf8.push_back(value.toStdString());
    // The views point into the strings above, so they are made only after the last push_back and
    // must not outlive them.
    const std::vector<std::string_view> views(utf8.begin(), utf8.end());
    return text(fillFormat(format, views));
}

QFont font(double pixelSize, QFont::Weight weight) {
    QFont f;
    // The user-facing text is Chinese.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif")});
    // Pixel sizes are whole numbers in QFont: 12.4 becomes 12 and 12.5 becomes 13.
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont emphasis() { return font(kBodyPt, QFont::DemiBold); }
QFont label() { return font(kSubheadlinePt, QFont::Bold); }
QFont caption() { return font(kFootnotePt, QFont::DemiBold); }
QFont body() { return font(kBodyPt, QFont::Medium); }

QPainterPath roundedRect(const QRectF& rect, double radius) {
    // A radius of 15 on a 40 × 20 rect becomes 10, half the shorter side; a negative result
    // becomes 0.
    const double r = std::max(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2));
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect) { return roundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

QSizeF textSize(const QString& text, const QFont& font, double maxWidth) {
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    // A measured width of 50.2 becomes 51 and then 52 with the slack, but never exceeds maxWidth.
    return {std::min(maxWidth, std::ceil(bounds.width()) + kMeasureSlackPt), std::ceil(bounds.height())};
}

void drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
              int alignment, bool underline) {
    painter.save();
    QFont f = font;
    f.setUnderline(underline);
    painter.setFont(f);
    painter.setPen(colour);
    // An alignment of 0 means left and top; any other value replaces both.
    painter.drawText(box, Qt::TextWordWrap | (alignment ? alignment : (Qt::AlignLeft | Qt::AlignTop)), text);
    painter.restore();
}

}  // namespace nappaw::PlaygroundPaperStyle
