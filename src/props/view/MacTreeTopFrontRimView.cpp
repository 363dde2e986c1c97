/*
 * Looks up the rim picture by asset name and draws it fitted; a missing picture draws nothing.
 */
#include "props/view/MacTreeTopFrontRimView.hpp"

#include "props/view/MacPropImageView.hpp"
#include "props/view/MacPropPictures.hpp"

namespace nappaw {

void MacTreeTopFrontRimView::paint(QPainter& painter, const QRectF& frame, const MacPropPictures& pictures) const {
    MacPropImageView::drawFitted(painter, pictures.asset(assetName), frame);
}

}  // namespace nappaw
