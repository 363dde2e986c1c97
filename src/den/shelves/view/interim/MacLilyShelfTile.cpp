/*
 * Wraps a shelf card that shows the lily and passes taps on to the caller. The constructor and
 * setTile both build the card's contents through values, so a new tile and an updated one follow
 * the same rules. Size questions are answered by the card, which fills the whole tile.
 */
#include "den/shelves/view/interim/MacLilyShelfTile.hpp"

#include "base/Text.hpp"

namespace nappaw {

MacShelfItemCardValues MacLilyShelfTile::values(LilyEasterEggStage stage, bool selected, double artHeight) {
    MacShelfItemCardValues v;
    v.art.kind = MacShelfPicture::Kind::asset;
    v.art.name = "MacPropLily";
    v.art.insetPt = 12;
    // The only card value that depends on the stage.
    v.art.opacity = lilyOpacity(stage);
    v.art.missingAssetSymbol = "shippingbox";
    v.artHeight = artHeight;
    v.isSelected = selected;
    v.title = localized("白百合", "桌面摆件货架：白百合彩蛋卡片");
    return v;
}

MacLilyShelfTile::MacLilyShelfTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName,
                                   std::function<void()> onTap, PaperEnvironment environment,
                                   MacShelfPictureServices pictures, QWidget* parent)
    : QWidget(parent),
      stage_(stage),
      petName_(std::move(petName)),
      card_(new MacShelfItemCard(values(stage, selected, artHeight), environment, std::move(pictures), this)) {
    // Fixed vertically with height-for-width, so a layout can take the tile's height from the
    // card's answer for the width it gives.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(card_->accessibleName());
    QObject::connect(card_, &QAbstractButton::clicked, card_, [tap = std::move(onTap)] {
        // An empty std::function would throw when called, so a tile without a callback ignores
        // taps.
        if (tap) tap();
    });
}

void MacLilyShelfTile::setTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName) {
    stage_ = stage;
    petName_ = std::move(petName);
    card_->setValues(values(stage, selected, artHeight));
}

void MacLilyShelfTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the card, so it has to be stretched over the tile by hand after each
    // resize.
    card_->setGeometry(rect());
}

}  // namespace nappaw
