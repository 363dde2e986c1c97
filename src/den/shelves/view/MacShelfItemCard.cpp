/*
 * Draws a shelf item as a button from one set of values. setValues is the way in for new content:
 * it reloads the art when that changed, refits the child widgets and asks for a repaint.
 * paintEvent draws the ring, paper, still picture or symbol, badge and text, while a live
 * character and the fish price are child widgets laid on top. Both sides take their places from
 * the same rect methods, which derive from the card's width and art height, so a change there
 * moves painting and children together.
 */
#include "den/shelves/view/MacShelfItemCard.hpp"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

#include "characters/view/AnimatedCharacterView.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "paper/view/PaperSymbolPainter.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// The badge capsule's padding and the gap between its lock and text.
constexpr double kShelfCardBadgePadXPt = 8;
constexpr double kShelfCardBadgePadYPt = 4;
constexpr double kShelfCardBadgeGapPt = 3;
// A symbol art fills this share of the smaller side of its tile.
constexpr double kShelfCardSymbolShare = 0.42;

// cornerRect measures with this font and paintEvent draws with it, so the capsule fits its text.
// Digits of equal width keep the capsule from changing size when only a digit changes.
PaperFontSpec shelfCardBadgeFont() {
    PaperFontSpec font = paperFont(PaperTextStyle::caption2, PaperFontWeight::bold);
    font.monospacedDigits = true;
    return font;
}

QFont shelfCardTitleFont() { return paperQFont(MacType::label); }
QFont shelfCardSubtitleFont() { return paperQFont(MacType::caption); }

double shelfCardLineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// A symbol the kit cannot draw yet still shows as a plain outlined box, so no tile is blank.
void shelfCardDrawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour,
                         const ResourceFolder* bundle, bool heavy) {
    if (drawPaperSymbol(painter, name, box, colour, bundle, heavy)) return;
    const double side = std::min(box.width(), box.height()) * 0.8;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setPen(QPen(colour, std::max(1.5, side / 12)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square, side / 6, side / 6);
    painter.restore();
}

// The bundle's "<name>.png", decoded once per file (main thread).
QPixmap shelfCardBundlePicture(const ResourceFolder* bundle, std::string_view name) {
    // A null pixmap stands for every kind of miss here; the card then falls back to the art's
    // symbol.
    if (!bundle || name.empty()) return {};
    const auto file = bundle->find(name, "png");
    if (!file) return {};
    static std::map<std::string, QPixmap> decoded;
    // try_emplace makes an empty entry first and the decode fills it only when it is new. A file
    // that fails to decode is kept as a null pixmap and not tried again, and entries stay for the
    // life of the process.
    auto [it, inserted] = decoded.try_emplace(file->string());
    if (inserted) it->second = QPixmap(QString::fromStdString(file->string()));
    return it->second;
}

}  // namespace

MacShelfItemCardValues MacShelfItemCardValues::forShelfTile(const MacShelfTile& tile, double artHeight) {
    MacShelfItemCardValues v;
    v.art = tile.picture;
    v.isUnlocked = tile.available;
    v.artHeight = artHeight;
    v.isSelected = tile.selected;
    v.price = tile.price;
    v.showsBadge = false;
    v.badge = tile.badge;
    v.title = tile.title;
    v.subtitle = tile.subtitle;
    return v;
}

MacShelfItemCard::MacShelfItemCard(MacShelfItemCardValues values, PaperEnvironment environment,
                                   MacShelfPictureServices pictures, QWidget* parent)
    : QAbstractButton(parent),
      environment_(environment),
      pictures_(std::move(pictures)),
      press_(new MacSquishPress(*this, environment, true)),
      paperTexture_(paperTexture(environment.bundle)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    // Comes last because it reads the environment and picture services and may create child
    // widgets. artLoaded_ is still false here, so the first call loads the art whatever it is.
    setValues(std::move(values));
}

void MacShelfItemCard::setValues(MacShelfItemCardValues values) {
    // Compared before the move below, which overwrites the old art.
    const bool artChanged = !artLoaded_ || values.art != values_.art;
    values_ = std::move(values);
    // paintEvent draws the title from values_, not from the button's own text.
    setText(paperText(values_.title));
    setAccessibleName(paperText(values_.title));
    setAccessibleDescription(paperText(values_.subtitle));
    if (artChanged) loadArt();
    // Runs even when the art is the same, since a new lock state or art height changes the live
    // view's opacity and size.
    placeLiveArt();
    updatePricePill();
    // The height hint follows the art height, so the parent layout has to ask again.
    updateGeometry();
    update();
}

// Worked out from the current values on each call and not stored, so there is no copy to refresh
// when the values change.
MacShelfCardCorner MacShelfItemCard::corner() const {
    return shelfCardCorner(values_.isUnlocked, values_.isSelected, values_.price, values_.showsBadge,
                           values_.priceSuffix, values_.badge);
}

void MacShelfItemCard::loadArt() {
    artLoaded_ = true;
    // Cleared first so that a switch from an asset to a symbol or live skin leaves no old picture
    // behind for hasAssetPicture to report.
    assetPicture_ = {};
    // All three services are needed. If one is missing there is no live view, and as drawnSymbol
    // gives nothing for this kind, the tile shows bare paper.
    const bool live = values_.art.kind == MacShelfPicture::Kind::liveSkin && pictures_.skins &&
                      pictures_.notifications && pictures_.loop;
    if (live) {
        // An existing view is kept when one skin replaces another; only its skin id changes.
        if (!liveArt_) {
            liveArt_ = new AnimatedCharacterView(*pictures_.skins, *pictures_.notifications, *pictures_.loop, this);
            // Lets the mouse through to the card, so a click on the character still presses the
            // button.
            liveArt_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        liveArt_->setSkinID(values_.art.name);
        liveArt_->show();
    } else if (liveArt_) {
        delete liveArt_;
        // placeLiveArt and liveArt() rely on null meaning that there is no live view.
        liveArt_ = nullptr;
    }
    if (values_.art.kind == MacShelfPicture::Kind::asset) {
        // When a lookup is set its answer is final: a null pixmap from it leads to the
        // missing-asset symbol, not to the bundle.
        if (pictures_.picture) assetPicture_ = pictures_.picture(values_.art.name, values_.art.customImagePath);
        else assetPicture_ = shelfCardBundlePicture(environment_.bundle, values_.art.name);
    }
}

// Room for the full number of lines is reserved even when the subtitle is short or empty, so cards
// with the same art height are equally tall and line up in a grid row. Rounding up here means the
// casts to int elsewhere cut nothing off.
double MacShelfItemCard::cardHeight(double artHeight) {
    const double title = shelfCardLineHeight(shelfCardTitleFont()) * kShelfCardTitleLines;
    const double subtitle = shelfCardLineHeight(shelfCardSubtitleFont()) * kShelfCardSubtitleLines;
    return std::ceil(artHeight + 2 * kShelfCardRingPaddingPt + kShelfCardSpacingPt + title + kShelfCardSpacingPt +
                     subtitle);
}

// With an art height of 116 and padding of 3 the ring is 122 high; artTileRect takes the padding
// off again and is back at 116.
QRectF MacShelfItemCard::ringRect() const {
    return QRectF(0, 0, width(), values_.artHeight + 2 * kShelfCardRingPaddingPt);
}

QRectF MacShelfItemCard::artTileRect() const {
    return ringRect().adjusted(kShelfCardRingPaddingPt, kShelfCardRingPaddingPt, -kShelfCardRingPaddingPt,
                               -kShelfCardRingPaddingPt);
}

QRectF MacShelfItemCard::titleRect() const {
    const double top = ringRect().bottom() + kShelfCardSpacingPt;
    return QRectF(0, top, width(), shelfCardLineHeight(shelfCardTitleFont()) * kShelfCardTitleLines);
}

// Starts below the room reserved for the title, not below the text actually drawn.
QRectF MacShelfItemCard::subtitleRect() const {
    const double top = titleRect().bottom() + kShelfCardSpacingPt;
    return QRectF(0, top, width(), shelfCardLineHeight(shelfCardSubtitleFont()) * kShelfCardSubtitleLines);
}

QStringList MacShelfItemCard::titleLines() const {
    return paperFitText(paperText(values_.title), shelfCardTitleFont(), width(), kShelfCardTitleLines).lines;
}

QStringList MacShelfItemCard::subtitleLines() const {
    if (values_.subtitle.empty()) return {};
    return paperFitText(paperText(values_.subtitle), shelfCardSubtitleFont(), width(), kShelfCardSubtitleLines).lines;
}

// Anchored to the ring's top-right corner, so a longer text or price grows to the left.
QRectF MacShelfItemCard::cornerRect() const {
    const MacShelfCardCorner c = corner();
    QString text;
    bool lock = false;
    switch (c.kind) {
        case MacShelfCardCorner::Kind::none: return {};
        case MacShelfCardCorner::Kind::badge:
            text = paperText(c.badgeText);
            lock = c.badgeLock;
            break;
        case MacShelfCardCorner::Kind::price: {
            // The fish pill at its own size.
            const QSizeF pill = pricePill_ ? QSizeF(pricePill_->sizeHint()) : QSizeF();
            const QRectF ring = ringRect();
            return QRectF(ring.right() - kShelfCardCornerInsetPt - pill.width(), ring.top() + kShelfCardCornerInsetPt,
                          pill.width(), pill.height());
        }
    }
    const QFontMetricsF metrics(paperQFont(shelfCardBadgeFont()));
    const double lineHeight = metrics.height();
    double contentWidth = metrics.horizontalAdvance(text);
    // The lock takes a square as wide as the line is high. With a line of 14 and text 40 wide, the
    // content is 57, and the padded capsule 73 by 22.
    if (lock) contentWidth += lineHeight + kShelfCardBadgeGapPt;
    const double w = contentWidth + 2 * kShelfCardBadgePadXPt;
    const double h = lineHeight + 2 * kShelfCardBadgePadYPt;
    const QRectF ring = ringRect();
    return QRectF(ring.right() - kShelfCardCornerInsetPt - w, ring.top() + kShelfCardCornerInsetPt, w, h);
}

// An asset gives a symbol only while its picture is missing, so picture and symbol are never both
// drawn.
std::optional<std::string> MacShelfItemCard::drawnSymbol() const {
    switch (values_.art.kind) {
        case MacShelfPicture::Kind::symbol: return values_.art.name;
        case MacShelfPicture::Kind::asset:
            if (hasAssetPicture()) return std::nullopt;
            return values_.art.missingAssetSymbol;
        case MacShelfPicture::Kind::liveSkin: return std::nullopt;
    }
    return std::nullopt;
}

QRectF MacShelfItemCard::pictureRect() const {
    const QRectF tile = artTileRect();
    const MacShelfPicture& art = values_.art;
    switch (art.kind) {
        case MacShelfPicture::Kind::liveSkin: {
            // The side follows the art height, not the column's width, so a wider column adds
            // paper around the art and leaves its size alone. A share of 0.8 at height 116 gives a
            // square of 92.8.
            const double side = art.sizeShare * values_.artHeight;
            return QRectF(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
        }
        case MacShelfPicture::Kind::asset:
            if (!hasAssetPicture()) return tile;
            // A positive inset wins over sizeShare: 10 points on a tile of 150 by 116 leave 130 by
            // 96.
            if (art.insetPt > 0) return tile.adjusted(art.insetPt, art.insetPt, -art.insetPt, -art.insetPt);
            {
                const double side = art.sizeShare * values_.artHeight;
                return QRectF(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
            }
        case MacShelfPicture::Kind::symbol: return tile;
    }
    return tile;
}

void MacShelfItemCard::placeLiveArt() {
    if (!liveArt_) return;
    // A child widget takes its opacity from an effect; none at full opacity (cheaper).
    const double opacity = (values_.isUnlocked ? 1.0 : kShelfCardLockedArtOpacity) * values_.art.opacity;
    if (opacity < 1) {
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(liveArt_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(liveArt_);
            // The view takes ownership of the effect, so nothing here deletes it; setting null
            // further down deletes it as well.
            liveArt_->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (liveArt_->graphicsEffect()) {
        liveArt_->setGraphicsEffect(nullptr);
    }
    const QRectF r = pictureRect();
    liveArt_->setSizePt(r.width());
    // The aligned rect is the smallest whole-pixel rect around r, so fractions never crop the
    // character.
    liveArt_->setGeometry(r.toAlignedRect());
}

void MacShelfItemCard::updatePricePill() {
    const MacShelfCardCorner c = corner();
    if (c.kind != MacShelfCardCorner::Kind::price) {
        // Hidden and kept, so a later price reuses the same pill.
        if (pricePill_) pricePill_->hide();
        return;
    }
    // The shared compact fish pill: its hover tip on, nothing else (a press on it is the card's).
    FishPrice price;
    price.amount = c.priceAmount;
    price.suffix = c.priceSuffix;
    price.size = FishPrice::Size::compact;
    price.showLock = c.priceLock;
    price.hoverTipEnabled = true;
    if (!pricePill_) {
        pricePill_ = new FishPriceView(price, environment_, this);
    } else {
        pricePill_->setValue(price);
    }
    // Has to follow the new value above, because cornerRect reads the pill's size hint.
    pricePill_->setGeometry(cornerRect().toAlignedRect());
    pricePill_->show();
}

void MacShelfItemCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeLiveArt();
    // The pill hangs on the right edge and must follow the width. isHidden is false for a pill
    // that was shown inside a card not yet on screen, so it is placed then too; isVisible would
    // skip it.
    if (pricePill_ && !pricePill_->isHidden()) pricePill_->setGeometry(cornerRect().toAlignedRect());
}

QSize MacShelfItemCard::sizeHint() const {
    // The width is that of the narrowest shelf column; the grid sets the real one.
    return QSize(static_cast<int>(kShelfGridMinColumnPt), static_cast<int>(cardHeight(values_.artHeight)));
}

QSize MacShelfItemCard::minimumSizeHint() const { return sizeHint(); }

int MacShelfItemCard::heightForWidth(int) const { return static_cast<int>(cardHeight(values_.artHeight)); }

void MacShelfItemCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before anything is drawn, so ring, tile, badge and text all move as one during a press.
    painter.setTransform(press_->transform(QRectF(rect())));

    // The ring: brown behind the padded tile while the item is in use.
    const QRectF ring = ringRect();
    if (values_.isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::brown));
        painter.drawRoundedRect(ring, kShelfCardRingRadiusPt, kShelfCardRingRadiusPt);
    }

    // The paper tile and the art, clipped to the tile's rounded corners.
    const QRectF tile = artTileRect();
    // Limits the clip to the tile; without the matching restore the badge, title and subtitle
    // would be cut off by it.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(tile, kShelfCardTileRadiusPt, kShelfCardTileRadiusPt);
    painter.setClipPath(clip);
    paintPaperBackdrop(painter, tile, paperTexture_);
    // Applied to the art alone: the paper is already down at full strength, so a locked item fades
    // into it.
    const double dim = values_.isUnlocked ? 1.0 : kShelfCardLockedArtOpacity;
    const MacShelfPicture& art = values_.art;
    if (art.kind == MacShelfPicture::Kind::asset && hasAssetPicture()) {
        const QRectF box = pictureRect();
        // Keeps the picture's proportions: 200 by 100 in a box of 90 by 90 becomes 90 by 45,
        // centred.
        const QSizeF fitted = QSizeF(assetPicture_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setOpacity(dim * art.opacity);
        painter.drawPixmap(target, assetPicture_, QRectF(assetPicture_.rect()));
        painter.setOpacity(1);
    } else if (const auto symbol = drawnSymbol()) {
        // The font's size scales the symbol relative to the title style. On a tile of 150 by 116 a
        // title-sized font gives 48.7, and one half as large again gives 73.1.
        const double side = std::min(tile.width(), tile.height()) * kShelfCardSymbolShare *
                            (art.symbolFont.pixelSize / paperTextPixelSize(PaperTextStyle::title));
        const QRectF box(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
        // Symbols take only the lock dimming; art.opacity is not used for them.
        painter.setOpacity(dim);
        const bool heavy = paperFontWeightValue(art.symbolFont.weight) >= paperFontWeightValue(PaperFontWeight::semibold);
        shelfCardDrawSymbol(painter, *symbol, box, paperColor(art.symbolColor), environment_.bundle, heavy);
        painter.setOpacity(1);
    }
    painter.restore();

    // The corner's badge (a price is the fish pill laid over the card).
    const MacShelfCardCorner c = corner();
    if (c.kind == MacShelfCardCorner::Kind::badge) {
        const QRectF box = cornerRect();
        const bool onInk = c.kind == MacShelfCardCorner::Kind::badge && c.badgeOnInk;
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(onInk ? PaperInk::ink : PaperInk::brown));
        // A radius of half the height makes the ends full half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QFont font = paperQFont(shelfCardBadgeFont());
        const double lineHeight = QFontMetricsF(font).height();
        // Undoes the padding cornerRect added, which leaves exactly one line height for the lock
        // and the text.
        QRectF content = box.adjusted(kShelfCardBadgePadXPt, kShelfCardBadgePadYPt, -kShelfCardBadgePadXPt,
                                      -kShelfCardBadgePadYPt);
        const bool lock = c.badgeLock;
        const QColor cream = paperColor(PaperInk::cream);
        if (lock) {
            shelfCardDrawSymbol(painter, "lock.fill", QRectF(content.left(), content.top(), lineHeight, lineHeight),
                                cream, environment_.bundle, true);
            // The same lock width and gap as in cornerRect; if one changes alone, the text no
            // longer fits its capsule.
            content.setLeft(content.left() + lineHeight + kShelfCardBadgeGapPt);
        }
        const QString text = paperText(c.badgeText);
        painter.setFont(font);
        painter.setPen(cream);
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Title and subtitle.
    const QRectF titleBox = titleRect();
    const auto title = paperFitText(paperText(values_.title), shelfCardTitleFont(), width(), kShelfCardTitleLines);
    // The box has the fitted text's own height and the reserved top, so any spare room is left
    // below the text.
    paperDrawFittedText(painter, title, QRectF(titleBox.left(), titleBox.top(), titleBox.width(), title.height()),
                        Qt::AlignLeft, paperColor(PaperInk::ink));
    // An empty subtitle draws nothing, but its room in the card's height stays.
    if (!values_.subtitle.empty()) {
        const QRectF subBox = subtitleRect();
        const auto sub =
            paperFitText(paperText(values_.subtitle), shelfCardSubtitleFont(), width(), kShelfCardSubtitleLines);
        paperDrawFittedText(painter, sub, QRectF(subBox.left(), subBox.top(), subBox.width(), sub.height()),
                            Qt::AlignLeft, paperColor(PaperInk::inkSoft));
    }
}

}  // namespace nappaw
