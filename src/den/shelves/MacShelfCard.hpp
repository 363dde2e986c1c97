#pragma once
// The shelf item card's decisions that are not drawing: which element sits in the art
// tile's top-trailing corner, and with what.
#include <cstdint>
#include <optional>
#include <string>

namespace nappaw {

struct MacShelfCardCorner {
    enum class Kind : std::uint8_t { none, badge, price };
    Kind kind = Kind::none;
    // badge: the text, the lock before it, and the ink (selected) or brown capsule.
    std::string badgeText;
    bool badgeLock = false;
    bool badgeOnInk = false;
    // price: the fish pill's amount, suffix and lock.
    std::int64_t priceAmount = 0;
    std::optional<std::string> priceSuffix;
    bool priceLock = false;

    friend bool operator==(const MacShelfCardCorner&, const MacShelfCardCorner&) = default;
};

// The corner element: the badge when there is no price (below 1), the badge is asked for,
// or the item is selected (nothing without a badge text); otherwise the price pill, with its
// lock when the item is locked and the pill has no suffix.
MacShelfCardCorner shelfCardCorner(bool isUnlocked, bool isSelected, std::int64_t price, bool showsBadge,
                                   const std::optional<std::string>& priceSuffix,
                                   const std::optional<std::string>& badge);

// Card measures (points).
inline constexpr double kShelfCardSpacingPt = 6;
inline constexpr double kShelfCardTileRadiusPt = 19;
inline constexpr double kShelfCardRingPaddingPt = 3;
inline constexpr double kShelfCardRingRadiusPt = 22;
inline constexpr double kShelfCardCornerInsetPt = 10;
inline constexpr double kShelfCardLockedArtOpacity = 0.72;
inline constexpr int kShelfCardTitleLines = 1;
inline constexpr int kShelfCardSubtitleLines = 2;

}  // namespace nappaw
