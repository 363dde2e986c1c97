#pragma once
// The snack the pet eats while the world feeds it: the bundle's treat picture, tilted, or a
// small butter-coloured capsule where the picture is missing; beside and below the pet's
// resting point on its tree. It takes no pointer events.
#include <QPointF>
#include <QRectF>

#include <optional>

class QImage;
class QPainter;

namespace nappaw {

class ArtImageLibrary;
class PlaygroundWorld;

struct PlaygroundSnack {
    static constexpr const char* kImageName = "MacPropSnackTreat";
    static constexpr double kImageWidthPt = 36;
    static constexpr double kImageHeightPt = 14;
    static constexpr double kImageTiltDegrees = -8;
    static constexpr double kCapsuleWidthPt = 20;
    static constexpr double kCapsuleHeightPt = 9;
    // Left of the home spot, and down from it by this share of a body.
    static constexpr double kHomeOffsetXPt = -28;
    static constexpr double kBodyDropShare = 0.34;

    // The treat picture; none: the capsule.
    const QImage* image = nullptr;
    QPointF center;

    // None while the pet is not eating.
    static std::optional<PlaygroundSnack> read(const PlaygroundWorld& world, const ArtImageLibrary* images);

    void paint(QPainter& painter) const;
    QRectF bounds() const;
    friend bool operator==(const PlaygroundSnack&, const PlaygroundSnack&) = default;
};

}  // namespace nappaw
