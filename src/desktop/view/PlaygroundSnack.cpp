/*
 * Reads from the world whether a snack is being eaten and where, then draws it and reports the
 * area it covers. The picture or capsule choice is made once, in read(), and paint() and bounds()
 * both follow it through the image pointer.
 */
#include "desktop/view/PlaygroundSnack.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "clips/view/ArtImageLibrary.hpp"
#include "desktop/SquishPalette.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

// Room for the smoothed edge.
constexpr double kEdgeMarginPt = 2;

}  // namespace

std::optional<PlaygroundSnack> PlaygroundSnack::read(const PlaygroundWorld& world, const ArtImageLibrary* images) {
    if (!world.isFeedingSnack().value()) return std::nullopt;
    const Point home = world.homeSpotPoint();
    const QImage* image = images ? images->image(kImageName) : nullptr;
    // An empty picture counts as missing, so the capsule is drawn instead of nothing.
    if (image && image->isNull()) image = nullptr;
    // Only the pointer is kept, so the picture must outlive this value. With a pet size of 100 the
    // centre lies 28 left of the home spot and 34 below it.
    return PlaygroundSnack{.image = image,
                           .center = QPointF(home.x + kHomeOffsetXPt, home.y + kBodyDropShare * world.petSize())};
}

void PlaygroundSnack::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(center);
    if (image) {
        painter.rotate(kImageTiltDegrees);
        painter.drawImage(QRectF(-kImageWidthPt / 2, -kImageHeightPt / 2, kImageWidthPt, kImageHeightPt), *image);
    } else {
        QPainterPath capsule;
        const QRectF r(-kCapsuleWidthPt / 2, -kCapsuleHeightPt / 2, kCapsuleWidthPt, kCapsuleHeightPt);
        capsule.addRoundedRect(r, kCapsuleHeightPt / 2, kCapsuleHeightPt / 2);
        painter.fillPath(capsule, PlaygroundPaperStyle::color(SquishPalette::butter));
    }
    painter.restore();
}

QRectF PlaygroundSnack::bounds() const {
    QRectF local = image ? QRectF(-kImageWidthPt / 2, -kImageHeightPt / 2, kImageWidthPt, kImageHeightPt)
                         : QRectF(-kCapsuleWidthPt / 2, -kCapsuleHeightPt / 2, kCapsuleWidthPt, kCapsuleHeightPt);
    QTransform t;
    t.translate(center.x(), center.y());
    if (image) t.rotate(kImageTiltDegrees);
    // The tilt widens the upright box: 36 x 14 at -8 degrees covers about 37.6 x 18.9, and the
    // margin makes it about 41.6 x 22.9.
    return t.mapRect(local).adjusted(-kEdgeMarginPt, -kEdgeMarginPt, kEdgeMarginPt, kEdgeMarginPt);
}

}  // namespace nappaw
