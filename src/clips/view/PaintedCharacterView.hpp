#pragma once
// The Qt side of a skin's type-erased view: every skin of this application paints with
// QPainter around the pet's foot point (the bottom centre of its layout box).
#include <QPointF>
#include <QRectF>

#include "characters/CharacterSkin.hpp"
#include "clips/view/PetViewEnvironment.hpp"

class QImage;
class QPainter;

namespace nappaw {

class PaintedCharacterView : public CharacterSkinView {
public:
    // Draws one frame with the foot point at the painter's origin; x right, y down, points.
    virtual void paint(QPainter& painter, const PetViewEnvironment& environment) const = 0;
    // The layout box relative to the foot point; hosts centre this box in their space.
    virtual QRectF layoutBox() const = 0;
};

enum class PetFacing { right, left };

// Paints a skin view with its foot point at `foot`. Facing left mirrors the drawing about
// the foot's vertical line; a view that is not painted by this toolkit draws nothing.
void paintCharacterView(const CharacterSkinView& view, QPainter& painter, QPointF foot,
                        const PetViewEnvironment& environment, PetFacing facing = PetFacing::right);

// The foot point that centres the view's layout box in `area` (the origin for unknown views).
QPointF centredFootPoint(const CharacterSkinView& view, const QRectF& area);

// Shared drawing helpers of the image skins.
namespace skinpaint {
// The target rectangle of an image fitted (aspect kept) into `box`, centred horizontally
// and placed at the box's bottom (bottomAligned) or centre.
QRectF fittedRect(const QImage& image, const QRectF& box, bool bottomAligned);
// A copy with colour saturation scaled by `saturation` (1 keeps the picture).
QImage withSaturation(const QImage& image, double saturation);
}  // namespace skinpaint

}  // namespace nappaw
