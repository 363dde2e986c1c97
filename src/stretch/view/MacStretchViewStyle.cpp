#include "stretch/view/MacStretchViewStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>

namespace nappaw::MacStretchStyle {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QFont font(double pixelSize, QFont::Weight weight) {
    QFont f;
    // The user-facing text is Chinese; fontconfig falls back to the heaviest face present
    // when the weight asked for is not installed.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif")});
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

}  // namespace nappaw::MacStretchStyle

namespace nappaw {

namespace {
constexpr int kInkHeightPt = 40;
constexpr int kInkPaddingPt = 22;
constexpr int kTextHeightPt = 28;
constexpr int kTextPaddingPt = 4;
QColor destructiveRed() { return {196, 48, 43}; }
}  // namespace

MacInkButton::MacInkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFocusPolicy(Qt::NoFocus);
    setFont(MacStretchStyle::font(MacStretchStyle::kBodyPt + 1, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

QSize MacInkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kInkPaddingPt, kInkHeightPt};
}

void MacInkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = MacStretchStyle::ink();
    if (isDown()) fill = fill.lighter(160);
    else if (underMouse()) fill = fill.lighter(125);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, fill);
    p.setFont(font());
    p.setPen(QColor(255, 250, 244));
    p.drawText(box, Qt::AlignCenter, text());
}

MacTextButton::MacTextButton(const QString& title, bool destructive, QWidget* parent)
    : QPushButton(title, parent), destructive_(destructive) {
    setFocusPolicy(Qt::NoFocus);
    setFont(MacStretchStyle::font(MacStretchStyle::kBodyPt, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

QSize MacTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kTextPaddingPt, kTextHeightPt};
}

void MacTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor colour = destructive_ ? destructiveRed() : MacStretchStyle::ink();
    if (isDown()) colour.setAlphaF(0.5f);
    else if (!underMouse()) colour.setAlphaF(0.8f);
    QFont f = font();
    f.setUnderline(underMouse());
    p.setFont(f);
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace nappaw
