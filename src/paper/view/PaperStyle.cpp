#include "paper/view/PaperStyle.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include "paper/PaperMetrics.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "base/RunLoop.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

bool PaperEnvironment::reducesMotion() const { return reduceMotion && reduceMotion->reduceMotion().value(); }

double PaperEnvironment::now() const { return runLoop ? runLoop->uptimeSeconds() : 0; }

QColor paperColor(const PaperColor& colour) {
    return QColor::fromRgbF(static_cast<float>(colour.red / 255), static_cast<float>(colour.green / 255),
                            static_cast<float>(colour.blue / 255), static_cast<float>(colour.opacity));
}

QString paperText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

namespace {

QFont::Weight paperStyleQtWeight(PaperFontWeight weight) {
    switch (weight) {
        case PaperFontWeight::regular: return QFont::Normal;
        case PaperFontWeight::medium: return QFont::Medium;
        case PaperFontWeight::semibold: return QFont::DemiBold;
        case PaperFontWeight::bold: return QFont::Bold;
        case PaperFontWeight::heavy: return QFont::ExtraBold;
        case PaperFontWeight::black: return QFont::Black;
    }
    return QFont::Normal;
}

}  // namespace

QFont paperQFont(const PaperFontSpec& spec, double scale) {
    QFont font;
    QStringList families;
    if (spec.design == PaperFontDesign::rounded) families << paperText(kPaperRoundedFamily);
    families << paperText(kPaperSansCjkFamily) << QStringLiteral("sans-serif");
    font.setFamilies(families);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pixelSize * scale))));
    font.setWeight(paperStyleQtWeight(spec.weight));
    if (spec.trackingPx != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spec.trackingPx * scale);
    // Even figures (spec.monospacedDigits) need font features, which this Qt cannot ask for;
    // the rounded face's figures are close to even already.
    return font;
}

namespace {

// Breaks the text into lines of at most `width` (words, else anywhere: Chinese has no spaces).
QStringList paperStyleBreakLines(const QString& text, const QFont& font, double width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines << QString();
    }
    return lines;
}

}  // namespace

PaperFittedText paperFitText(const QString& text, const QFont& font, double width, int maxLines, double minScale) {
    const double basePx = font.pixelSize() > 0 ? font.pixelSize() : 13;
    auto fontAt = [&](double scale) {
        QFont f = font;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(basePx * scale))));
        return f;
    };
    double scale = 1;
    if (maxLines > 0 && minScale < 1) {
        scale = paperFittingTextScale(
            [&](double s) { return static_cast<int>(paperStyleBreakLines(text, fontAt(s), width).size()); }, maxLines,
            minScale);
    }
    PaperFittedText out;
    out.font = fontAt(scale);
    out.scale = scale;
    const QFontMetricsF metrics(out.font);
    out.lineHeight = metrics.lineSpacing();
    QStringList lines = paperStyleBreakLines(text, out.font, width);
    if (maxLines > 0 && lines.size() > maxLines) {
        QStringList kept = lines.mid(0, maxLines - 1);
        const QString rest = lines.mid(maxLines - 1).join(QString());
        kept << metrics.elidedText(rest, Qt::ElideRight, width);
        lines = kept;
        out.truncated = true;
    }
    out.lines = lines;
    for (const QString& line : out.lines) out.width = std::max(out.width, metrics.horizontalAdvance(line));
    out.width = std::min(out.width, std::max(0.0, width));
    return out;
}

void paperDrawFittedText(QPainter& painter, const PaperFittedText& text, const QRectF& box, Qt::Alignment alignment,
                         const QColor& colour) {
    painter.save();
    painter.setFont(text.font);
    painter.setPen(colour);
    const QFontMetricsF metrics(text.font);
    double y = box.top() + (box.height() - text.height()) / 2;
    for (const QString& line : text.lines) {
        const double lineWidth = metrics.horizontalAdvance(line);
        double x = box.left();
        if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - lineWidth) / 2;
        if (alignment & Qt::AlignRight) x = box.right() - lineWidth;
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += text.lineHeight;
    }
    painter.restore();
}

void paperFollowEnabledCursor(QWidget& control) {
    control.setCursor(control.isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

PaperControlPainter::PaperControlPainter(QWidget& control) : widgetPainter_(&control) {
    if (control.isEnabled()) return;
    const double ratio = control.devicePixelRatioF();
    layer_ = std::make_unique<QImage>(control.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer_->setDevicePixelRatio(ratio);
    layer_->fill(Qt::transparent);
    layerPainter_ = std::make_unique<QPainter>(layer_.get());
}

PaperControlPainter::~PaperControlPainter() {
    if (!layer_) return;
    layerPainter_->end();
    widgetPainter_.setOpacity(PaperDisabled::kOpacity);
    widgetPainter_.drawImage(QPointF(0, 0), *layer_);
}

}  // namespace nappaw
