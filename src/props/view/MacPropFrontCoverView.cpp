/*
 * Paints either a whole front picture or a clipped strip of the placement's picture. The front
 * picture is tried first; the strip's area comes from coverRect.
 */
#include "props/view/MacPropFrontCoverView.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "props/view/MacPropImageView.hpp"
#include "props/view/MacPropPictures.hpp"

namespace nappaw {

QRectF MacPropFrontCoverView::coverRect(const QRectF& frame) const {
    // NaN and infinity count as 0, since clamp would hand NaN on. For a frame 200 high, 0.4 gives
    // a strip 80 high that starts 120 below the top.
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const double h = frame.height() * share;
    return {frame.left(), frame.bottom() - h, frame.width(), h};
}

void MacPropFrontCoverView::paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures,
                                  const ImageCheck& imageCheck) const {
    if (placement.rest && placement.rest->frontMaskAssetName && imageCheck &&
        imageCheck(*placement.rest->frontMaskAssetName, std::nullopt)) {
        if (const QImage* front = pictures.asset(*placement.rest->frontMaskAssetName)) {
            MacPropImageView::drawFitted(painter, front, frame);
            return;
        }
        // A front picture that does not load: the cropped prop picture below.
    }
    const QRectF cover = coverRect(frame);
    if (cover.isEmpty()) return;
    painter.save();
    // The picture is still fitted to the whole frame and only clipped, so the strip keeps its
    // place and scale.
    painter.setClipRect(cover, Qt::IntersectClip);
    MacPropImageView::drawFitted(painter, pictures.placementPicture(placement), frame);
    painter.restore();
}

}  // namespace nappaw
