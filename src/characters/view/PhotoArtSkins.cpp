/*
 * Paints a character from the numbers of photoart::layout() and supplies the ids, names and views
 * of the skins. makeView() hands the shared picture library, one input and a size to a view, and
 * paint() works out the layout from that stored input on every call. The shadow goes down first
 * and the picture over it. The painter's origin is the foot point, so the body lies at negative y.
 */
#include "characters/view/PhotoArtSkins.hpp"

#include <QPainter>

#include "clips/view/ArtImageLibrary.hpp"

namespace nappaw {

PhotoArtCharacter::PhotoArtCharacter(PhotoArtKind kind, std::shared_ptr<const ArtImageLibrary> images,
                                     CharacterInput input, double sizePt)
    : kind_(kind), images_(std::move(images)), input_(input), size_(sizePt) {}

// Bottom edge at the foot point: size 100 gives x from -60 to 60 and y from -98 to 0.
QRectF PhotoArtCharacter::layoutBox() const { return {-0.6 * size_, -0.98 * size_, 1.2 * size_, 0.98 * size_}; }

void PhotoArtCharacter::paint(QPainter& painter, const PetViewEnvironment& environment) const {
    const double s = size_;
    const photoart::Layout layout = photoart::layout(input_, kind_, s);
    const bool isEmoji = kind_ == PhotoArtKind::emoji;
    // Clip, transform and opacity set below must not leak to the caller, hence the matching
    // restore at the end. The clip is set before the transform, so it stays put while the picture
    // moves.
    painter.save();
    // The cat and the dog may rise 0.42 × size above their box but never below or beside it.
    if (!isEmoji) painter.setClipRect(QRectF(-0.6 * s, -1.4 * s, 1.2 * s, 1.4 * s), Qt::IntersectClip);

    // The emoji paints its own shadow whatever the environment says; the flag only silences it for
    // the cat and the dog. Drawing before the transform keeps the shadow level and on the ground.
    if (isEmoji || !environment.externalContactShadow) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(layout.shadowOpacity)));
        painter.drawEllipse(QRectF(-layout.shadowWidth / 2, -layout.shadowHeight, layout.shadowWidth,
                                   layout.shadowHeight));
    }

    // Without a library or a matching picture, the shadow may still be drawn but no character
    // appears.
    const QImage* image = images_ ? images_->image(layout.art.image) : nullptr;
    if (image != nullptr) {
        QRectF target;
        if (isEmoji) {
            // At size 100 the squish face (boxScale 1.22) gets a square of side 97.6 standing on
            // the foot point.
            const double a = 0.8 * s * layout.art.boxScale;
            target = skinpaint::fittedRect(*image, QRectF(-a / 2, -a, a, a), false);
        } else {
            const double h = layout.art.heightFactor * s;
            target = skinpaint::fittedRect(*image, QRectF(-0.6 * s, -h, 1.2 * s, h), true);
        }
        // Scale and tilt about the bottom centre of the box (the foot point), then offset.
        painter.translate(layout.offsetX, layout.offsetY);
        // QPainter applies the latest transform to the points first. The squash therefore follows
        // the picture's own axes, and the offset is neither scaled nor turned.
        painter.rotate(layout.rotationDegrees);
        painter.scale(layout.scaleX, layout.scaleY);
        // Multiplies so that an opacity set by the caller still counts.
        painter.setOpacity(painter.opacity() * layout.opacity);
        painter.drawImage(target, skinpaint::withSaturation(*image, layout.saturation));
    }
    painter.restore();
}

namespace {
std::string_view idOf(PhotoArtKind kind) {
    switch (kind) {
        case PhotoArtKind::eleven: return "builtin.11";
        // Equal to Diz77ClipCatalog::kZoduSkinID, under which this skin's clips are found; the two
        // must stay the same.
        case PhotoArtKind::zodu: return "builtin.zodu";
        case PhotoArtKind::emoji: return "builtin.emoji3d";
    }
    return "builtin.11";
}
std::string_view displayNameOf(PhotoArtKind kind) {
    switch (kind) {
        case PhotoArtKind::eleven: return "11";
        case PhotoArtKind::zodu: return "Zodu";
        case PhotoArtKind::emoji: return "\U0001FAEA";
    }
    return "11";
}
}  // namespace

PhotoArtSkin::PhotoArtSkin(PhotoArtKind kind, std::shared_ptr<const ArtImageLibrary> images)
    : kind_(kind), images_(std::move(images)), id_(idOf(kind)), displayName_(displayNameOf(kind)) {}

const CharacterStateSet& PhotoArtSkin::supportedStates() const { return CharacterStates::allStates(); }

// Each view gets its own share of the library, so it can outlive the skin. A kind outside the
// switch yields null.
std::unique_ptr<CharacterSkinView> PhotoArtSkin::makeView(const CharacterInput& input, double sizePt) const {
    switch (kind_) {
        case PhotoArtKind::eleven: return std::make_unique<ElevenArtCharacter>(images_, input, sizePt);
        case PhotoArtKind::zodu: return std::make_unique<ZoduArtCharacter>(images_, input, sizePt);
        case PhotoArtKind::emoji: return std::make_unique<EmojiArtCharacter>(images_, input, sizePt);
    }
    return nullptr;
}

}  // namespace nappaw
