#include "clips/view/PaintedCharacterView.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace nappaw {

void paintCharacterView(const CharacterSkinView& view, QPainter& painter, QPointF foot,
                        const PetViewEnvironment& environment, PetFacing facing) {
    const auto* painted = dynamic_cast<const PaintedCharacterView*>(&view);
    if (painted == nullptr) return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(foot);
    if (facing == PetFacing::left) painter.scale(-1, 1);
    painted->paint(painter, environment);
    painter.restore();
}

QPointF centredFootPoint(const CharacterSkinView& view, const QRectF& area) {
    const auto* painted = dynamic_cast<const PaintedCharacterView*>(&view);
    if (painted == nullptr) return area.center();
    return area.center() - painted->layoutBox().center();
}

namespace skinpaint {

QRectF fittedRect(const QImage& image, const QRectF& box, bool bottomAligned) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || box.isEmpty()) return {};
    const double aspect = static_cast<double>(image.width()) / image.height();
    double w = box.width();
    double h = w / aspect;
    if (h > box.height()) {
        h = box.height();
        w = h * aspect;
    }
    const double x = box.center().x() - w / 2;
    const double y = bottomAligned ? box.bottom() - h : box.center().y() - h / 2;
    return {x, y, w, h};
}

QImage withSaturation(const QImage& image, double saturation) {
    if (saturation == 1.0 || image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = row[x];
            // Premultiplied channels mix linearly with their premultiplied grey.
            const double grey = 0.2126 * qRed(px) + 0.7152 * qGreen(px) + 0.0722 * qBlue(px);
            auto mix = [&](int c) {
                return std::clamp(static_cast<int>(grey + saturation * (c - grey) + 0.5), 0, qAlpha(px));
            };
            row[x] = qRgba(mix(qRed(px)), mix(qGreen(px)), mix(qBlue(px)), qAlpha(px));
        }
    }
    return out;
}

}  // namespace skinpaint

}  // namespace nappaw
