/*
 * Declares one view class that does all the painting and one skin class that makes such views,
 * both steered by a PhotoArtKind. The small final classes only fix that kind and add no state or
 * behaviour. The picture library is shared from skin to view, while input and size belong to the
 * single view.
 */
#pragma once
// The photo-art skins: the cat "11", the dog Zodu and the emoji face, drawn from one still
// picture per pose and brought to life from the input (squash, breathing, tilt, sway, lift).
#include <memory>

#include "characters/CharacterSkin.hpp"
#include "characters/view/PhotoArtGeometry.hpp"
#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw {

// A forward declaration is enough here, because this header only holds shared pointers to the
// class.
class ArtImageLibrary;

// One pose at one size. There is no setter for the input, so showing another frame takes another
// view.
class PhotoArtCharacter : public PaintedCharacterView {
public:
    // The library may be null; paint() checks for that before looking up a picture.
    PhotoArtCharacter(PhotoArtKind kind, std::shared_ptr<const ArtImageLibrary> images, CharacterInput input,
                      double sizePt);
    void paint(QPainter& painter, const PetViewEnvironment& environment) const override;
    QRectF layoutBox() const override;

    PhotoArtKind kind() const { return kind_; }
    // The reference is into the view and ends with it.
    const CharacterInput& input() const { return input_; }

private:
    PhotoArtKind kind_;
    std::shared_ptr<const ArtImageLibrary> images_;
    CharacterInput input_;
    // Every distance in paint() and layoutBox() is a multiple of this, so the character scales as
    // a whole.
    double size_;
};

// The subclass's distinct type is what makeView() creates for PhotoArtKind::eleven; the other two
// kinds follow the same pattern.
class ElevenArtCharacter final : public PhotoArtCharacter {
public:
    ElevenArtCharacter(std::shared_ptr<const ArtImageLibrary> images, CharacterInput input, double sizePt)
        : PhotoArtCharacter(PhotoArtKind::eleven, std::move(images), input, sizePt) {}
};
class ZoduArtCharacter final : public PhotoArtCharacter {
public:
    ZoduArtCharacter(std::shared_ptr<const ArtImageLibrary> images, CharacterInput input, double sizePt)
        : PhotoArtCharacter(PhotoArtKind::zodu, std::move(images), input, sizePt) {}
};
class EmojiArtCharacter final : public PhotoArtCharacter {
public:
    EmojiArtCharacter(std::shared_ptr<const ArtImageLibrary> images, CharacterInput input, double sizePt)
        : PhotoArtCharacter(PhotoArtKind::emoji, std::move(images), input, sizePt) {}
};

// Holds what all views of a skin have in common and nothing about a single pose, so one skin can
// make any number of views.
class PhotoArtSkin : public CharacterSkin {
public:
    PhotoArtSkin(PhotoArtKind kind, std::shared_ptr<const ArtImageLibrary> images);
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return displayName_; }
    const CharacterStateSet& supportedStates() const override;
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double sizePt) const override;

private:
    PhotoArtKind kind_;
    std::shared_ptr<const ArtImageLibrary> images_;
    // Held as strings because id() and displayName() return references, which stay valid only as
    // long as the skin lives.
    std::string id_;
    std::string displayName_;
};

// Lets a caller create this skin without naming a kind, so id, name and pictures cannot be
// mismatched.
class ElevenArtSkin final : public PhotoArtSkin {
public:
    explicit ElevenArtSkin(std::shared_ptr<const ArtImageLibrary> images)
        : PhotoArtSkin(PhotoArtKind::eleven, std::move(images)) {}
};
class ZoduArtSkin final : public PhotoArtSkin {
public:
    explicit ZoduArtSkin(std::shared_ptr<const ArtImageLibrary> images)
        : PhotoArtSkin(PhotoArtKind::zodu, std::move(images)) {}
};
class EmojiArtSkin final : public PhotoArtSkin {
public:
    explicit EmojiArtSkin(std::shared_ptr<const ArtImageLibrary> images)
        : PhotoArtSkin(PhotoArtKind::emoji, std::move(images)) {}
};

}  // namespace nappaw
