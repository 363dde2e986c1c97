// The shelf item card's corner element: badge, price pill or nothing, with its lock and
// capsule colour.
#include <gtest/gtest.h>

#include "den/shelves/MacShelfCard.hpp"

namespace nappaw::test {
namespace {

using Kind = MacShelfCardCorner::Kind;

// Pins down which element shelfCardCorner picks, as a plain function of six inputs with no widget.
// The table fixes an order: a selected item or showsBadge puts the badge ahead of the price,
// otherwise a price of at least 1 beats a badge, and a badge is next. When the favoured badge has
// no text and the item is selected, the corner stays empty instead of falling back to the price.
struct CornerCase {
    const char* name;
    bool unlocked;
    bool selected;
    std::int64_t price;
    bool showsBadge;
    // A suffix takes the lock off a locked item's price pill.
    std::optional<std::string> suffix;
    std::optional<std::string> badge;
    Kind kind;
    bool badgeLock;
    // Expected for a selected item's badge; the other badges in the table are not on ink.
    bool badgeOnInk;
    // Kept apart from badgeLock, since a locked item carries its lock on whichever element is
    // picked.
    bool priceLock;
};

class ShelfCardCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(ShelfCardCorner, PicksTheElement) {
    const auto& c = GetParam();
    const auto corner = shelfCardCorner(c.unlocked, c.selected, c.price, c.showsBadge, c.suffix, c.badge);
    EXPECT_EQ(corner.kind, c.kind);
    EXPECT_EQ(corner.badgeLock, c.badgeLock);
    EXPECT_EQ(corner.badgeOnInk, c.badgeOnInk);
    EXPECT_EQ(corner.priceLock, c.priceLock);
    // Dereferencing an empty optional is undefined, so a row that expects a badge must also supply
    // its text.
    if (c.kind == Kind::badge) {
        EXPECT_EQ(corner.badgeText, *c.badge);
    }
    if (c.kind == Kind::price) {
        EXPECT_EQ(corner.priceAmount, c.price);
        EXPECT_EQ(corner.priceSuffix, c.suffix);
    }
}

// Prices -5, 0 and 1 bracket the limit: the first two leave the corner to the badge, and 1 is a
// price. Row names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ShelfCardCorner,
    ::testing::Values(
        CornerCase{"SelectedPricedShowsDarkBadge", true, true, 30, false, std::nullopt, "使用中", Kind::badge, false,
                   true, false},
        CornerCase{"LockedPricedWithoutSuffixHasLockedPill", false, false, 30, false, std::nullopt, "x", Kind::price,
                   false, false, true},
        CornerCase{"LockedPricedWithSuffixHasNoLock", false, false, 30, false, "兑换", std::nullopt, Kind::price, false,
                   false, false},
        CornerCase{"UnlockedPricedPillHasNoLock", true, false, 30, false, std::nullopt, std::nullopt, Kind::price,
                   false, false, false},
        CornerCase{"LockedUnpricedBadgeCarriesTheLock", false, false, 0, false, std::nullopt, "即将到来", Kind::badge,
                   true, false, false},
        CornerCase{"UnlockedUnpricedBadgeAlone", true, false, 0, false, std::nullopt, "已拥有", Kind::badge, false,
                   false, false},
        CornerCase{"NoBadgeNoPriceNothing", true, false, 0, false, std::nullopt, std::nullopt, Kind::none, false,
                   false, false},
        CornerCase{"SelectedWithoutBadgeNothingNotThePrice", true, true, 30, false, std::nullopt, std::nullopt,
                   Kind::none, false, false, false},
        CornerCase{"ShowsBadgeOverThePrice", true, false, 30, true, std::nullopt, "已拥有", Kind::badge, false, false,
                   false},
        CornerCase{"NegativePriceIsNoPrice", true, false, -5, false, std::nullopt, "使用中", Kind::badge, false, false,
                   false},
        CornerCase{"PriceOfOneIsAPrice", true, false, 1, false, std::nullopt, "使用中", Kind::price, false, false,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
