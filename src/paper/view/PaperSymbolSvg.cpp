// SVG symbols through QtSvg: each file parsed once, rendered at the drawn size into a mask,
// then filled with the tint (the icon set draws in "currentColor", which renders black).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "paper/view/PaperSymbolPainter.hpp"

#include <algorithm>

namespace nappaw {

bool paperRenderTintedSvg(QPainter& painter, const std::filesystem::path& file, const QRectF& box,
                          const QColor& colour) {
    // Parsed files, kept for the process (a handful of small icons; main thread only).
    static std::map<std::string, std::unique_ptr<QSvgRenderer>> renderers;
    auto& renderer = renderers[file.string()];
    if (!renderer) renderer = std::make_unique<QSvgRenderer>(QString::fromStdString(file.string()));
    if (!renderer->isValid()) return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, qRound(box.width() * ratio)), std::max(1, qRound(box.height() * ratio)));
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&maskPainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        maskPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        maskPainter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels)), colour);
    }
    mask.setDevicePixelRatio(ratio);
    painter.drawImage(box, mask);
    return true;
}

}  // namespace nappaw
