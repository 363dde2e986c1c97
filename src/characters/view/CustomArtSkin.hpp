#pragma once
// An installed custom pack as a skin: one still picture of the pack per pose, looked up by
// a fixed list of file names, with a slight squash; a paw print when the pack has none.
#include <QImage>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/packs/InstalledCustomAvatar.hpp"
#include "characters/packs/StillImage.hpp"
#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw {

class CustomAvatarStore;

// A pack picture decoded by Qt's image readers.
class QtStillImage final : public StillImage {
public:
    explicit QtStillImage(QImage image) : image_(std::move(image)) {}
    int pixelWidth() const override { return image_.width(); }
    int pixelHeight() const override { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

// Decodes pack pictures for the custom avatar store; pack files are downloads, so sizes
// are checked before anything is allocated.
class QtStillImageDecoder final : public StillImageDecoder {
public:
    // A pose picture larger than this on either side is refused.
    static constexpr int kMaxSidePx = 4096;
    std::shared_ptr<const StillImage> decode(const std::filesystem::path& file) const override;
};

class CustomArtCharacterView final : public PaintedCharacterView {
public:
    CustomArtCharacterView(const CustomAvatarStore& store, std::string packID, CharacterInput input, double sizePt);
    void paint(QPainter& painter, const PetViewEnvironment& environment) const override;
    QRectF layoutBox() const override;

    // The picture file names tried, in order, for a pose.
    static std::span<const std::string> fileNames(CharacterState state);
    // The pack picture for this frame, or null when the paw print stands in.
    const QImage* picture() const;
    // Horizontal and vertical scale of the squash.
    static std::pair<double, double> squashScale(double frameSquash);

private:
    const CustomAvatarStore& store_;
    std::string packID_;
    CharacterInput input_;
    double size_;
    mutable std::shared_ptr<const StillImage> still_;  // kept alive while drawn
};

class CustomArtSkin final : public CharacterSkin {
public:
    CustomArtSkin(InstalledCustomAvatar record, const CustomAvatarStore& store);
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return record_.displayName; }
    const CharacterStateSet& supportedStates() const override;
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double sizePt) const override;
    const InstalledCustomAvatar& record() const { return record_; }

private:
    InstalledCustomAvatar record_;
    const CustomAvatarStore& store_;
    std::string id_;
};

// The installed packs of the store as skins, for the skin catalog.
class CustomAvatarSkins final : public CustomSkinSource {
public:
    explicit CustomAvatarSkins(const CustomAvatarStore& store) : store_(store) {}
    // One skin per installed pack, in the store's order. Main thread.
    std::vector<std::shared_ptr<const CharacterSkin>> customSkins() const;
    std::shared_ptr<const CharacterSkin> customSkin(std::string_view skinID) const override;

private:
    const CustomAvatarStore& store_;
};

}  // namespace nappaw
