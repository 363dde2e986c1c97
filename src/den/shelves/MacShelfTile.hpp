#pragma once
// One item of a den shelf as the shelf decides it: what the card draws (picture, title,
// subtitle, corner badge, ring, dimming) and the id a tap hands back. Shelves never price
// their tiles; every tile they list can be chosen at once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"

namespace nappaw {

struct MacShelfPicture {
    enum class Kind : std::uint8_t {
        liveSkin,  // `name` is a skin id, drawn live
        asset,     // `name` is an image of the bundle's assets
        symbol,    // `name` is a symbol of the paper kit
    };
    Kind kind = Kind::symbol;
    std::string name;
    // Live skins and coming-soon stills: the picture's side as a share of the art height.
    double sizeShare = 1;
    double opacity = 1;
    // Furniture pictures sit this far inside the tile on every side.
    double insetPt = 0;
    // An asset picture the bundle lacks: this symbol in its place, without the inset.
    std::optional<std::string> missingAssetSymbol;
    // A picture file of the prop's own definition, tried before the named asset.
    std::optional<std::string> customImagePath;
    // Symbols: font and colour of the mark.
    PaperFontSpec symbolFont = paperFont(PaperTextStyle::title, PaperFontWeight::bold);
    PaperColor symbolColor = PaperInk::ink;

    friend bool operator==(const MacShelfPicture&, const MacShelfPicture&) = default;
};

struct MacShelfTile {
    std::string id;  // what a tap hands back
    MacShelfPicture picture;
    std::string title;
    std::string subtitle;
    std::optional<std::string> badge;
    bool selected = false;
    bool available = true;
    // A locked item's price in fish; 0: no price shown.
    std::int64_t price = 0;

    friend bool operator==(const MacShelfTile&, const MacShelfTile&) = default;
};

// What a tap asks of the den: the pet's line in the panorama, the lily panel and the
// profile page. Fields left empty leave the den's state as it is.
struct MacShelfTapOutcome {
    std::optional<std::string> previewLine{};
    std::optional<bool> showLilyPanel{};
    std::optional<std::string> profileItemID{};
    // The locked item whose redeem strip opens (the strip's feedback line is cleared).
    std::optional<std::string> inlineLockedItemID{};

    friend bool operator==(const MacShelfTapOutcome&, const MacShelfTapOutcome&) = default;
};

// The badge of the item in use.
std::string shelfInUseBadge();

// Every shelf grid: adaptive columns of 146...196 pt, 14 pt apart, rows 14 pt apart.
inline constexpr double kShelfGridMinColumnPt = 146;
inline constexpr double kShelfGridMaxColumnPt = 196;
inline constexpr double kShelfGridSpacingPt = 14;

}  // namespace nappaw
