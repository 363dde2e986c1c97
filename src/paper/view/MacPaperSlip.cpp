#include "paper/view/MacPaperSlip.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "paper/MacType.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

QFont paperSlipFont(bool sleepy) { return paperQFont(sleepy ? PaperSlipMetrics::kSleepyFont : MacType::emphasis); }

QColor paperSlipInk(bool sleepy) {
    return paperColor(sleepy ? PaperInk::ink.withOpacity(PaperSlipMetrics::kSleepyInkOpacity) : PaperInk::ink);
}

}  // namespace

MacPaperSlipLayout layoutPaperSlip(const MacPaperSlipContent& content) {
    using namespace PaperSlipMetrics;
    MacPaperSlipLayout out;
    out.text = paperFitText(paperText(content.text), paperSlipFont(content.sleepy), kMaxTextWidth);
    const double textHeight = std::max(out.text.height(), out.text.lineHeight);
    out.textRect = QRectF(kPaddingH, kPaddingV, out.text.width, textHeight);
    double width = kPaddingH + out.text.width + kPaddingH;
    double inner = textHeight;
    if (content.dismissible) {
        const double discLeft = kPaddingH + out.text.width + kSpacing;
        out.closeDisc = QRectF(discLeft, kPaddingV, kCloseDisc, kCloseDisc);
        const double grow = (kCloseHitSide - kCloseDisc) / 2;
        out.closeHit = out.closeDisc.adjusted(-grow, -grow, grow, grow);
        width += kSpacing + kCloseDisc;
        inner = std::max(inner, kCloseDisc);
    }
    out.size = QSizeF(width, kPaddingV + inner + kPaddingV);
    return out;
}

QSizeF paperSlipSize(const MacPaperSlipContent& content) { return layoutPaperSlip(content).size; }

std::optional<QRectF> paperSlipCloseHitRect(const MacPaperSlipContent& content, const QRectF& frame) {
    if (!content.dismissible) return std::nullopt;
    return layoutPaperSlip(content).closeHit.translated(frame.topLeft());
}

void paintPaperSlip(QPainter& painter, const QPointF& origin, const MacPaperSlipContent& content,
                    const MacPaperSlipLayout& layout, const QTransform& closeTransform, const ResourceFolder* bundle) {
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::paper));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), layout.size), PaperSlipMetrics::kCornerRadius,
                            PaperSlipMetrics::kCornerRadius);
    // Top-aligned lines (the row is aligned to the top).
    QRectF textBox = layout.textRect;
    textBox.setHeight(layout.text.height());
    paperDrawFittedText(painter, layout.text, textBox, Qt::AlignLeft, paperSlipInk(content.sleepy));
    if (content.dismissible) {
        painter.setTransform(closeTransform, true);
        painter.setBrush(paperColor(PaperInk::brown));
        painter.drawEllipse(layout.closeDisc);
        const double glyph = paperTextPixelSize(PaperTextStyle::caption) * 0.9;
        const QRectF box(layout.closeDisc.center().x() - glyph / 2, layout.closeDisc.center().y() - glyph / 2, glyph,
                         glyph);
        drawPaperSymbol(painter, "xmark", box, paperColor(PaperInk::onBrown), bundle, true);
    }
    painter.restore();
}

// The close control: a transparent 44 x 44 button over the disc; the slip paints the disc.
class MacPaperSlip::CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

MacPaperSlip::MacPaperSlip(std::string text, std::string speaker, bool sleepy, std::function<void()> onDismiss,
                           PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      content_{std::move(text), std::move(speaker), sleepy, static_cast<bool>(onDismiss)},
      environment_(environment) {
    if (onDismiss) {
        close_ = new CloseButton(this);
        close_->setAccessibleName(paperText(paperSlipCloseAccessibleName()));
        closePress_ = new MacSquishPress(*close_, environment_, true);
        connect(close_, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] { onDismiss(); });
        // The disc is drawn by the slip: repaint it as the press springs.
        connect(close_, &QAbstractButton::pressed, this, [this] { update(); });
        connect(close_, &QAbstractButton::released, this, [this] { update(); });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    relayout();
}

void MacPaperSlip::setText(std::string text) {
    content_.text = std::move(text);
    relayout();
}

void MacPaperSlip::relayout() {
    layout_ = layoutPaperSlip(content_);
    setAccessibleName(paperText(paperSlipAccessibleName(content_.speaker, content_.text)));
    if (close_) close_->setGeometry(layout_.closeHit.toAlignedRect());
    setFixedSize(sizeHint());
    update();
}

QSize MacPaperSlip::sizeHint() const {
    return {static_cast<int>(std::ceil(layout_.size.width())), static_cast<int>(std::ceil(layout_.size.height()))};
}

void MacPaperSlip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QTransform closeTransform = closePress_ ? closePress_->transform(layout_.closeDisc) : QTransform();
    // The close button is transparent: each tick of its press repaints the disc here.
    paintPaperSlip(painter, QPointF(0, 0), content_, layout_, closeTransform, environment_.bundle);
}

}  // namespace nappaw
