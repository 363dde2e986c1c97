// The shelf item card and the shelf views, offscreen: the corner element as drawn, the ring,
// the dimming, the fallback symbol, the lines kept to one and two, the grids' columns, and
// taps reported by tile id.
#include <gtest/gtest.h>

#include <QLabel>

#include "paper/PaperViewFixture.hpp"
#include "den/shelves/MacAccessoryShelf.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "den/shelves/view/MacAccessoryShelfView.hpp"
#include "den/shelves/view/MacCompanionShelfView.hpp"
#include "den/shelves/view/MacFestivalShelfView.hpp"
#include "den/shelves/view/MacFurnitureShelfView.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"
#include "den/shelves/view/MacLilyShelfTile.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw::testing {
namespace {

// Builds cards and shelves from plain value structs and checks them by their rectangles, by pixels
// of a rendered image and by the callbacks their clicks fire. The fixture supplies tiles and sized
// cards, and the table suites that need widgets derive from it, while the column arithmetic is
// tested through static functions. In the shelf tests, content goes in through a setter, cards are
// looked up by tile id, and the id comes back out through a callback. A second call to the setter
// checks that the old content is properly replaced.
class ShelfView : public PaperViewTest {
protected:
    MacShelfTile tile(std::string id, bool selected = false, std::optional<std::string> badge = std::nullopt) {
        MacShelfTile t;
        t.id = id;
        // The id is part of the title, so a card's accessible name tells which tile filled it:
        // "tree2" gives "标题tree2".
        t.title = "标题" + id;
        t.subtitle = "副标题";
        t.selected = selected;
        t.badge = std::move(badge);
        t.picture.kind = MacShelfPicture::Kind::symbol;
        t.picture.name = "pawprint.fill";
        return t;
    }
    std::unique_ptr<MacShelfItemCard> card(MacShelfItemCardValues values, int width = 170) {
        // Passes empty picture services; a test that needs a real picture builds its card itself.
        auto c = std::make_unique<MacShelfItemCard>(std::move(values), environment(), MacShelfPictureServices{});
        // The corner, ring and art rectangles depend on the size, so the card is laid out before
        // it is returned.
        c->resize(width, c->heightForWidth(width));
        return c;
    }
    // The colour at a point of the ring band (left edge, halfway down the art tile).
    static QColor ringPixel(MacShelfItemCard& c, const QImage& image) {
        // One pixel in from the edge lies within the ring's stroke, and halfway down keeps clear
        // of the rounded corners.
        return image.pixelColor(1, static_cast<int>(c.ringRect().center().y()));
    }
};

struct CardCornerCase {
    const char* name;
    bool unlocked;
    bool selected;
    std::int64_t price;
    std::optional<std::string> badge;
    std::optional<QColor> capsule;  // none: nothing in the corner
};

// WithParamInterface adds the parameter alone. ShelfView is already a GoogleTest fixture, and
// TestWithParam would bring in a second Test base.
class ShelfCardCornerDrawn : public ShelfView, public ::testing::WithParamInterface<CardCornerCase> {};

TEST_P(ShelfCardCornerDrawn, CapsuleColourAtTheCorner) {
    const auto& p = GetParam();
    MacShelfItemCardValues v;
    v.isUnlocked = p.unlocked;
    v.isSelected = p.selected;
    v.price = p.price;
    v.badge = p.badge;
    v.title = "纸箱";
    auto c = card(v);
    const QRectF corner = c->cornerRect();
    // With nothing in the corner there is no rectangle to measure or sample, so the row ends here.
    if (!p.capsule) {
        EXPECT_TRUE(corner.isEmpty());
        return;
    }
    ASSERT_FALSE(corner.isEmpty());
    // The capsule sits 10 points in from the ring on the right and at the top, whatever its own
    // width.
    EXPECT_NEAR(c->ringRect().right() - corner.right(), 10, 0.5);
    EXPECT_NEAR(corner.top() - c->ringRect().top(), 10, 0.5);
    const QImage image = renderPaperWidget(*c);
    // A point on the capsule's rounded end, clear of the text.
    const QColor at = image.pixelColor(static_cast<int>(corner.right() - corner.height() / 2),
                                       static_cast<int>(corner.top() + 2));
    // The distance of 8 allows for small drawing differences; the colour's name is printed when
    // the check fails.
    EXPECT_LE(paperColourDistance(at, *p.capsule), 8) << at.name().toStdString();
}

// SelectedPricedStillTheInkBadge has a price of 30 and still expects ink, so the badge wins over
// the orange pill in the drawing too.
INSTANTIATE_TEST_SUITE_P(
    Table, ShelfCardCornerDrawn,
    ::testing::Values(
        CardCornerCase{"SelectedBadgeOnInk", true, true, 0, "使用中", paperColor(PaperInk::ink)},
        CardCornerCase{"SelectedPricedStillTheInkBadge", true, true, 30, "使用中", paperColor(PaperInk::ink)},
        CardCornerCase{"BadgeOnBrown", true, false, 0, "即将到来", paperColor(PaperInk::brown)},
        // A price is the shared amber fish pill, not a capsule of the card's own.
        CardCornerCase{"PricePill", false, false, 30, std::nullopt, paperColor(PaperInk::orange)},
        CardCornerCase{"NothingWithoutBadgeOrPrice", true, false, 0, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct CardPillCase {
    const char* name;
    bool unlocked;
    bool selected;
    std::int64_t price;
    std::optional<std::string> suffix;
    bool pill;
    // Read for rows that expect a pill; the others return before it is compared.
    bool lock;
};

class ShelfCardPricePill : public ShelfView, public ::testing::WithParamInterface<CardPillCase> {};

TEST_P(ShelfCardPricePill, APriceIsTheCompactFishPillInTheCorner) {
    const auto& p = GetParam();
    MacShelfItemCardValues v;
    v.isUnlocked = p.unlocked;
    v.isSelected = p.selected;
    v.price = p.price;
    v.priceSuffix = p.suffix;
    // Set in every row, so the priced rows also show that an unselected item's price wins over its
    // badge.
    v.badge = "使用中";
    v.title = "猫爬架";
    auto c = card(v);
    c->show();
    QApplication::processEvents();
    FishPriceView* pill = c->pricePill();
    // A pill that was never made and one that is hidden both count as no pill, so the card is free
    // to do either.
    ASSERT_EQ(pill != nullptr && !pill->isHidden(), p.pill);
    if (!p.pill) return;
    const FishPrice& price = pill->value();
    EXPECT_EQ(price.amount, p.price);
    EXPECT_EQ(price.suffix, p.suffix);
    EXPECT_EQ(price.size, FishPrice::Size::compact);
    EXPECT_EQ(price.showLock, p.lock);
    // The pill explains itself on hover but is not a button, which leaves the click to the card,
    // as checked at the end.
    EXPECT_TRUE(price.hoverTipEnabled);
    EXPECT_FALSE(price.interactiveTip);
    EXPECT_FALSE(pill->isButton());
    // In the corner, 10 points in from the ring's top-trailing corner.
    const QRectF corner = c->cornerRect();
    // The pill's geometry is in its parent's coordinates, and equality with the corner rectangle
    // shows that the layout and the real widget agree.
    EXPECT_EQ(QRectF(pill->geometry()), corner);
    EXPECT_NEAR(c->ringRect().right() - corner.right(), 10, 0.5);
    EXPECT_NEAR(corner.top() - c->ringRect().top(), 10, 0.5);
    // The pill keeps its natural size and is not stretched to fit the corner.
    EXPECT_EQ(corner.size(), QSizeF(pill->sizeHint()));
    // A click on the pill still chooses the item.
    int clicks = 0;
    QObject::connect(c.get(), &QAbstractButton::clicked, [&] { ++clicks; });
    // Sent to the pill itself, not to the card, so the count of 1 shows that the click gets
    // through, and just once.
    paperClick(*pill, QPointF(pill->width() / 2.0, pill->height() / 2.0));
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShelfCardPricePill,
    ::testing::Values(CardPillCase{"LockedWithoutSuffixCarriesTheLock", false, false, 30, std::nullopt, true, true},
                      CardPillCase{"LockedWithSuffixHasNoLock", false, false, 30, "兑换", true, false},
                      CardPillCase{"Unlocked", true, false, 12, std::nullopt, true, false},
                      CardPillCase{"SelectedShowsTheBadgeInstead", true, true, 30, std::nullopt, false, false},
                      CardPillCase{"NoPriceNoPill", true, false, 0, std::nullopt, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShelfView, ALockedBadgeIsWiderByTheLock) {
    MacShelfItemCardValues v;
    v.badge = "即将到来";
    v.title = "x";
    auto open = card(v);
    // card() takes its values by copy, so this change affects the second card and leaves the first
    // as it was.
    v.isUnlocked = false;
    auto locked = card(v);
    // The text is the same on both cards, so the extra width of more than 5 points comes from the
    // lock.
    EXPECT_GT(locked->cornerRect().width(), open->cornerRect().width() + 5);
    EXPECT_TRUE(locked->corner().badgeLock);
}

TEST_F(ShelfView, TheSelectedTileHasABrownRing) {
    MacShelfItemCardValues v;
    v.title = "x";
    auto plain = card(v);
    v.isSelected = true;
    auto selected = card(v);
    EXPECT_LE(paperColourDistance(ringPixel(*selected, renderPaperWidget(*selected)), paperColor(PaperInk::brown)), 8);
    // Fully transparent: an unselected card draws nothing in the band, not even a paler ring.
    EXPECT_EQ(ringPixel(*plain, renderPaperWidget(*plain)).alpha(), 0);
}

TEST_F(ShelfView, ALockedTileDimsItsArt) {
    MacShelfItemCardValues v;
    v.title = "x";
    v.art.kind = MacShelfPicture::Kind::symbol;
    v.art.name = "pawprint.fill";
    auto open = card(v);
    v.isUnlocked = false;
    auto locked = card(v);
    const QColor ink = paperColor(PaperInk::ink);
    const auto inkPixels = [&](MacShelfItemCard& c) {
        // Cropped to the art tile, so title text drawn in ink is not counted with the symbol.
        QImage image = renderPaperWidget(c).copy(c.artTileRect().toAlignedRect());
        return paperCountPixels(image, ink, 10);
    };
    // The control for the next line: without it, a symbol that was never drawn would also give 0.
    EXPECT_GT(inkPixels(*open), 20);
    EXPECT_EQ(inkPixels(*locked), 0);  // drawn at 72 %: no pixel keeps the full ink
}

TEST_F(ShelfView, AMissingFurniturePictureShowsTheBoxSymbol) {
    MacShelfItemCardValues v;
    v.title = "猫爬架";
    v.art.kind = MacShelfPicture::Kind::asset;
    v.art.name = "NoSuchPicture";
    v.art.insetPt = 12;
    v.art.missingAssetSymbol = "shippingbox";
    auto c = card(v);
    // The asset is not found, so the card must report the fallback symbol, and the pixel count
    // below shows that it is really painted.
    EXPECT_FALSE(c->hasAssetPicture());
    EXPECT_EQ(c->drawnSymbol(), "shippingbox");
    const QImage art = renderPaperWidget(*c).copy(c->artTileRect().toAlignedRect());
    EXPECT_GT(paperCountPixels(art, paperColor(PaperInk::ink), 10), 20);
}

TEST_F(ShelfView, AFurniturePictureSitsInsideItsInset) {
    MacShelfItemCardValues v;
    v.title = "纸箱";
    v.art.kind = MacShelfPicture::Kind::asset;
    v.art.name = "MacPropBox";
    v.art.insetPt = 12;
    v.art.missingAssetSymbol = "shippingbox";
    std::vector<std::string> asked;
    MacShelfPictureServices pictures;
    // Answers any name with a red square and notes what was asked, so the test depends on no real
    // picture file.
    pictures.picture = [&](std::string_view name, const std::optional<std::string>&) {
        asked.emplace_back(name);
        QPixmap red(40, 40);
        red.fill(Qt::red);
        return red;
    };
    MacShelfItemCard c(v, environment(), pictures);
    c.resize(170, c.heightForWidth(170));
    // One entry after construction and a resize: the picture is asked for once and not again for
    // the new layout.
    EXPECT_EQ(asked, std::vector<std::string>{"MacPropBox"});
    EXPECT_TRUE(c.hasAssetPicture());
    EXPECT_FALSE(c.drawnSymbol());
    const QRect tile = c.artTileRect().toAlignedRect();
    const QImage image = renderPaperWidget(c);
    EXPECT_LE(paperColourDistance(image.pixelColor(tile.center()), Qt::red), 2);
    // The picture keeps its square shape inside the 12-point inset; beside it, paper.
    EXPECT_LE(paperColourDistance(image.pixelColor(tile.left() + 6, tile.center().y()), paperColor(PaperInk::taupe)), 2);
    // The inset is 12 points, so 6 below the top edge is still paper, and 14 below is 2 points
    // into the red picture.
    EXPECT_LE(paperColourDistance(image.pixelColor(tile.center().x(), tile.top() + 6), paperColor(PaperInk::taupe)), 2);
    EXPECT_LE(paperColourDistance(image.pixelColor(tile.center().x(), tile.top() + 14), Qt::red), 2);
}

TEST_F(ShelfView, WithoutThePaperTextureTheTileIsPlainTan) {
    MacShelfItemCardValues v;
    v.title = "x";
    v.art.kind = MacShelfPicture::Kind::asset;
    v.art.name = "NoSuchPicture";  // and no fallback symbol
    auto c = card(v);
    const QRect tile = c->artTileRect().toAlignedRect();
    const QImage image = renderPaperWidget(*c);
    // With neither a picture nor a fallback symbol, even the middle of the art tile is bare paper.
    EXPECT_LE(paperColourDistance(image.pixelColor(tile.center()), paperColor(PaperInk::taupe)), 2);
}

TEST_F(ShelfView, LongTextsAreCutToOneAndTwoLines) {
    MacShelfItemCardValues v;
    // Forty wide letters cannot fit on one line of a card 150 wide, so the title has to be cut.
    v.title = std::string(40, 'W') + "很长很长的名字";
    v.subtitle = "一段非常非常长的副标题文字，会一直写下去，写到一行放不下，再写到两行也放不下，然后还在继续写更多的字。";
    auto c = card(v, 150);
    EXPECT_EQ(c->titleLines().size(), 1);
    EXPECT_EQ(c->subtitleLines().size(), 2);
    // U+2026 is the ellipsis: the second line shows that text was left out instead of just
    // stopping.
    EXPECT_TRUE(c->subtitleLines().back().endsWith(QChar(0x2026)));
    // Screen readers get the full title, since the cut applies to the drawn lines alone.
    EXPECT_EQ(c->accessibleName(), paperText(v.title));
}

struct GridCase {
    double width;
    int columns;
    double columnWidth;
};

class ShelfGridColumns : public ::testing::TestWithParam<GridCase> {};

TEST_P(ShelfGridColumns, AdaptiveColumnsOf146To196) {
    const auto c = MacShelfGridView::columnsFor(MacShelfGridView::shelfRule(), GetParam().width);
    EXPECT_EQ(c.count, GetParam().columns);
    EXPECT_NEAR(c.widthPt, GetParam().columnWidth, 0.01);
    // Two equal margins, the columns and the 14-point gaps must add up to the width. At 305, one
    // column is capped at 196 and each margin is 54.5. Below 146 the sum stays at 146, so the
    // column is wider than the view.
    EXPECT_NEAR(c.leadingPt * 2 + c.count * c.widthPt + (c.count - 1) * 14, std::max(GetParam().width, 146.0), 0.01);
}

// Two columns need 146 + 14 + 146 = 306, so 305 still gives one. At 1000, six columns leave 1000 -
// 70 = 930 to share, or 155 each, while seven would need 1106.
INSTANTIATE_TEST_SUITE_P(Table, ShelfGridColumns,
                         ::testing::Values(GridCase{100, 1, 146}, GridCase{146, 1, 146}, GridCase{305, 1, 196},
                                           GridCase{306, 2, 146}, GridCase{600, 3, (600 - 28) / 3.0},
                                           GridCase{1000, 6, 155}, GridCase{1200, 7, (1200 - 84) / 7.0}));

TEST_F(ShelfView, TwoFlexibleColumnsShareTheWidth) {
    const auto c = MacShelfGridView::columnsFor(MacShelfGridView::twoFlexibleColumns(), 614);
    EXPECT_EQ(c.count, 2);
    // One gap of 14 is taken off 614, and half of the remaining 600 is 300.
    EXPECT_DOUBLE_EQ(c.widthPt, 300);
}

TEST_F(ShelfView, AFurnitureShelfReportsTheTappedTileAndKeepsItsCards) {
    MacFurnitureShelfView shelf(MacFurnitureShelfKind::trees, environment(), {});
    shelf.show();
    shelf.resize(640, 400);
    std::vector<std::string> tapped;
    shelf.onChoose = [&](const std::string& id) { tapped.push_back(id); };
    shelf.setTiles({tile("tree1", true, "使用中"), tile("tree2")}, 116);
    // The height depends on the tiles, so it is asked for after they are set.
    shelf.resize(640, shelf.heightForWidth(640));
    MacShelfItemCard* second = shelf.grid().card("tree2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->accessibleName(), "标题tree2");
    // Tiles run from left to right in the order given; 640 points have room for both in one row.
    EXPECT_GT(second->x(), shelf.grid().card("tree1")->x());
    paperClick(*second, QRectF(second->rect()).center());
    EXPECT_EQ(tapped, (std::vector<std::string>{"tree2"}));
    // The mark moves: the same cards take the new values.
    shelf.setTiles({tile("tree1"), tile("tree2", true, "使用中")}, 116);
    // The same pointer means that the card was updated and not rebuilt, so a caller holding it
    // across setTiles still has a live widget for that id.
    EXPECT_EQ(shelf.grid().card("tree2"), second);
    EXPECT_TRUE(second->values().isSelected);
    EXPECT_FALSE(shelf.grid().card("tree1")->values().isSelected);
}

TEST_F(ShelfView, TheCompanionShelfShowsComingSoonOnlyWhenAnnounced) {
    MacCompanionShelfView shelf(environment(), {});
    // An empty second list leaves the coming-soon section out.
    shelf.setTiles({tile("builtin.77art", true, "使用中")}, {}, 116);
    EXPECT_FALSE(shelf.showsComingSoon());
    std::string soon;
    // Coming-soon tiles report through a callback of their own, apart from the shelf's other
    // tiles.
    shelf.onTapComingSoon = [&](const std::string& id) { soon = id; };
    shelf.setTiles({tile("builtin.77art", true, "使用中")}, {tile("soon.a", false, "即将到来")}, 116);
    EXPECT_TRUE(shelf.showsComingSoon());
    shelf.comingSoonGrid().card("soon.a")->click();
    EXPECT_EQ(soon, "soon.a");
}

TEST_F(ShelfView, TheAccessoryShelfCountsAndEndsWithTheLily) {
    MacAccessoryShelfView shelf(environment(), {});
    MacAccessoryShelfModel model;
    // The count of 1 appears as "1/2" in the label checked below.
    model.countLine = accessoryCountLine(1);
    model.tiles = {tile("box", true, "使用中"), tile("yarn")};
    shelf.setModel(model, 116, LilyEasterEggStage::initial, false, "团子");
    EXPECT_EQ(shelf.countLabel().text(), "当前已放 1/2 个，点已放的摆件可以收起来。");
    ASSERT_EQ(shelf.grid().items().size(), 3u);
    // Compared by address: the last grid item is the lily tile itself, placed after the two
    // accessories to make three.
    EXPECT_EQ(shelf.grid().items().back(), &shelf.lilyTile());
    int opened = 0;
    std::string toggled;
    shelf.onOpenLilyPanel = [&] { ++opened; };
    shelf.onToggle = [&](const std::string& id) { toggled = id; };
    // The lily opens its panel and an accessory toggles, so the two clicks must arrive at
    // different callbacks.
    shelf.lilyTile().card().click();
    shelf.grid().card("yarn")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(toggled, "yarn");
    // The flag after the stage becomes the lily card's selected mark, and the claimed stage dims
    // the vase to 0.78, as on a tile of its own.
    shelf.setModel(model, 116, LilyEasterEggStage::claimed, true, "团子");
    EXPECT_TRUE(shelf.lilyTile().card().values().isSelected);
    EXPECT_DOUBLE_EQ(shelf.lilyTile().vaseOpacity(), 0.78);
}

TEST_F(ShelfView, TheFestivalShelfShowsWhatItHas) {
    // Declared before the shelf that is built with it, so it is destroyed after it.
    MacFestivalOverlayState overlay;
    MacFestivalShelfView shelf(environment(), {}, overlay);
    // The checks below read isVisible, which is false for children of a hidden window whatever
    // their own state.
    shelf.show();
    FishEventProgress spring;
    spring.id = "spring";
    spring.kind = "festival";
    spring.title = "春日";
    const std::vector<FishEventProgress> events{spring};
    struct Shown {
        bool events, items, empty;
    };
    // Reads the widgets anew at each call, so every check sees the content set just before it.
    const auto shown = [&] {
        return Shown{shelf.eventGrid().isVisible(), shelf.itemGrid().isVisible(), shelf.emptyState().isVisible()};
    };
    shelf.setContent({}, {}, 116);
    EXPECT_FALSE(shown().events);
    EXPECT_FALSE(shown().items);
    EXPECT_TRUE(shown().empty);
    shelf.setContent(events, {}, 116);
    EXPECT_TRUE(shown().events);
    EXPECT_FALSE(shown().items);
    EXPECT_FALSE(shown().empty);
    EXPECT_EQ(shelf.eventGrid().items().size(), 1u);
    std::string opened;
    shelf.onOpenItem = [&](const std::string& id) { opened = id; };
    // Each call replaces both lists: the empty first one takes the event grid away again, and a
    // single item is enough to keep the empty state hidden.
    shelf.setContent({}, {tile("lantern")}, 116);
    EXPECT_FALSE(shown().events);
    EXPECT_TRUE(shown().items);
    EXPECT_FALSE(shown().empty);
    shelf.itemGrid().card("lantern")->click();
    EXPECT_EQ(opened, "lantern");
}

}  // namespace
}  // namespace nappaw::testing
