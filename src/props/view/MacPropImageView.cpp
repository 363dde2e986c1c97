/*
 * Draws a picture scaled into a frame without distorting it. paint looks up the placement's
 * picture and passes it to drawFitted, which other prop views call too and which takes its target
 * from fitted.
 */
#include "props/view/MacPropImageView.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "base/Text.hpp"
#include "clips/view/BandedImageDraw.hpp"
#include "props/view/MacPropPictures.hpp"

namespace nappaw {

QRectF MacPropImageView::fitted(const QImage& image, const QRectF& frame) {
    if (image.width() <= 0 || image.height() <= 0) return {};
    // The smaller ratio keeps both sides inside the frame: 200 by 100 in a 100 by 100 frame gives
    // 0.5, so 100 by 50 with 25 free above and below.
    const double scale = std::min(frame.width() / image.width(), frame.height() / image.height());
    const double w = image.width() * scale, h = image.height() * scale;
    return {frame.center().x() - w / 2, frame.center().y() - h / 2, w, h};
}

void MacPropImageView::drawFitted(QPainter& painter, const QImage* image, const QRectF& frame) {
    // A picture lookup that finds nothing gives null, so callers can pass its result straight in.
    if (!image || image->isNull()) return;
    const QRectF target = fitted(*image, frame);
    if (target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImageBanded(painter, target, *image);
    painter.restore();
}

void MacPropImageView::paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures) const {
    drawFitted(painter, pictures.placementPicture(placement), frame);
}

QString MacPropImageView::accessibilityLabel() const {
    return QString::fromStdString(placement.isMat
                                      ? localized("猫窝（可以沿屏幕底边拖动换位置）", "桌面猫窝的无障碍描述")
                                      : localized("摆件（可以沿屏幕底边拖动换位置）", "桌面摆件的无障碍描述"));
}

}  // namespace nappaw
