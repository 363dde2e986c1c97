/*
 * Draws a selectable chip whose chosen state lives in the button's own checked flag. A click only
 * runs the action passed in; the flag changes when setSelected is called, and the colours follow
 * it at the next paint. setPreview swaps the picture without touching the selection. sizeHint and
 * paintEvent rely on the same paddings and font, so a change to one has to be carried into the
 * other.
 */
#include "den/settings/desk/view/MacDockIconChip.hpp"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

PaperFontSpec dockChipFont() {
    PaperFontSpec font = MacType::caption;
    font.weight = PaperFontWeight::bold;
    return font;
}

}  // namespace

MacDockIconChip::MacDockIconChip(MacDockIconStyle style, std::function<void()> action, PaperEnvironment environment,
                                 QWidget* parent)
    : QAbstractButton(parent), style_(style), environment_(environment),
      press_(new MacSquishPress(*this, environment, true)) {
    // Qt ignores setChecked on a button that isn't checkable, so without this setSelected would
    // have no effect and the chip would stay in its unchosen colours.
    setCheckable(true);
    setText(paperText(displayName(style)));
    setAccessibleName(text());
    setFont(paperQFont(dockChipFont()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void MacDockIconChip::setSelected(bool selected) {
    if (isChecked() == selected) return;
    setChecked(selected);
    update();
}

// A null image is valid and brings back the drawn tile. isDark matters only for that tile, since a
// real preview is painted as it comes.
void MacDockIconChip::setPreview(QImage preview, bool isDark) {
    preview_ = std::move(preview);
    isDark_ = isDark;
    update();
}

QColor MacDockIconChip::fillColour() const { return paperColor(isSelected() ? PaperInk::brown : PaperInk::paper); }

QColor MacDockIconChip::textColour() const { return paperColor(isSelected() ? PaperInk::onBrown : PaperInk::ink); }

// Width is 5 + 26 + 6 + text + 10, so a name 40 wide gives 87. Height is 34 unless the font stands
// taller than the 26-point preview. Rounding up keeps a fractional advance from cutting the last
// letter.
QSize MacDockIconChip::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
    const int height = std::max(kPreviewSide, static_cast<int>(std::ceil(metrics.height())));
    return {kPadLeading + kPreviewSide + kSpacing + textWidth + kPadTrailing, height + 2 * kPadVertical};
}

void MacDockIconChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before anything is drawn, so background, preview and name all move together under the
    // press.
    painter.setTransform(press_->transform(QRectF(rect())));

    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(chip, fillColour());

    const QRectF previewBox(kPadLeading, (height() - kPreviewSide) / 2.0, kPreviewSide, kPreviewSide);
    QPainterPath clip;
    clip.addRoundedRect(previewBox, kPreviewRadius, kPreviewRadius);
    // The rounded clip is for the preview alone; without the matching restore, the name to its
    // right would be clipped away.
    painter.save();
    painter.setClipPath(clip);
    if (!preview_.isNull()) {
        painter.drawImage(previewBox, preview_);
    } else {
        painter.fillRect(previewBox, paperColor(isDark_ ? PaperInk::brown : PaperInk::taupe));
        const double glyph = kPreviewSide * 0.62;
        const QRectF glyphBox(previewBox.center().x() - glyph / 2, previewBox.center().y() - glyph / 2, glyph, glyph);
        drawPaperSymbol(painter, "pawprint.fill", glyphBox, paperColor(isDark_ ? PaperInk::onBrown : PaperInk::brown),
                        environment_.bundle, true);
    }
    painter.restore();

    painter.setFont(font());
    painter.setPen(textColour());
    // Leaves width - 47 for the name, exactly what sizeHint reserved.
    const QRectF textBox(previewBox.right() + kSpacing, 0, width() - previewBox.right() - kSpacing - kPadTrailing,
                         height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

}  // namespace nappaw
