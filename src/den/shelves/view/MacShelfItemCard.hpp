#pragma once
// The card every den shelf item is drawn with, as a button: the art tile (the picture on
// the paper background, dimmed when the item is locked, a brown ring when it is the one in
// use) with its corner badge or fish price, then the title (one line) and the subtitle (up
// to two lines). Presses squish. Its accessible name is the title.
#include <QAbstractButton>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "den/shelves/MacShelfCard.hpp"
#include "den/shelves/MacShelfTile.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class AnimatedCharacterView;
class FishPriceView;
class MacSquishPress;
class NotificationCenter;
class SkinCatalog;

// What the shelves' pictures are made from. Every member may be missing: without skins a
// live picture is left empty; without a lookup, asset pictures are the bundle's
// "<name>.png" files.
struct MacShelfPictureServices {
    const SkinCatalog* skins = nullptr;
    NotificationCenter* notifications = nullptr;
    RunLoop* loop = nullptr;
    // The picture of an asset name (or the prop's own file); a null pixmap when missing.
    std::function<QPixmap(std::string_view assetName, const std::optional<std::string>& customImagePath)> picture;
};

// The card's inputs in the card's terms.
struct MacShelfItemCardValues {
    MacShelfPicture art;
    bool isUnlocked = true;
    double artHeight = 116;
    bool isSelected = false;
    std::int64_t price = 0;
    bool showsBadge = false;
    std::optional<std::string> priceSuffix;
    std::optional<std::string> badge;
    std::string title;
    std::string subtitle;

    // How a shelf fills the card from its tile: a locked tile's price, no badge preference,
    // and the tile's "available" as unlocked.
    static MacShelfItemCardValues forShelfTile(const MacShelfTile& tile, double artHeight);
    friend bool operator==(const MacShelfItemCardValues&, const MacShelfItemCardValues&) = default;
};

class MacShelfItemCard final : public QAbstractButton {
public:
    MacShelfItemCard(MacShelfItemCardValues values, PaperEnvironment environment, MacShelfPictureServices pictures,
                     QWidget* parent = nullptr);

    const MacShelfItemCardValues& values() const { return values_; }
    void setValues(MacShelfItemCardValues values);
    MacShelfCardCorner corner() const;
    MacSquishPress& press() const { return *press_; }

    // Geometry in the card's own coordinates at its current width.
    QRectF ringRect() const;    // the art tile with its 3-point padding
    QRectF artTileRect() const;  // the clipped paper tile
    QRectF cornerRect() const;   // empty when there is no corner element
    QRectF titleRect() const;
    QRectF subtitleRect() const;
    // The lines as laid out now (the title cut to one, the subtitle to two).
    QStringList titleLines() const;
    QStringList subtitleLines() const;
    // Whether the asset picture was found (false also for other kinds of art).
    bool hasAssetPicture() const { return !assetPicture_.isNull(); }
    // The symbol drawn in place of the art, if any.
    std::optional<std::string> drawnSymbol() const;
    AnimatedCharacterView* liveArt() const { return liveArt_; }
    // The fish price pill in the corner; null or hidden when the corner holds no price.
    FishPriceView* pricePill() const { return pricePill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The card's height for an art height (independent of the width).
    static double cardHeight(double artHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadArt();
    void placeLiveArt();
    void updatePricePill();
    QRectF pictureRect() const;

    MacShelfItemCardValues values_;
    PaperEnvironment environment_;
    MacShelfPictureServices pictures_;
    MacSquishPress* press_;
    QPixmap paperTexture_;
    QPixmap assetPicture_;
    AnimatedCharacterView* liveArt_ = nullptr;
    FishPriceView* pricePill_ = nullptr;
    bool artLoaded_ = false;
};

}  // namespace nappaw
