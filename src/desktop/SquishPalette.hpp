#pragma once
// The playground's and the windows' shared colours and spring, and the text rules of the
// away note and the place mark that draw with them.
#include <optional>
#include <string>
#include <string_view>

#include "paper/PaperInk.hpp"

namespace nappaw {

// sRGB components 0…255 and an opacity 0…1.
struct PaletteColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    double opacity = 1;
    friend constexpr bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

namespace SquishPalette {
// The kit's colours under the names the playground draws with (whole components).
constexpr PaletteColor fromInk(PaperColor c) {
    return {static_cast<int>(c.red), static_cast<int>(c.green), static_cast<int>(c.blue), c.opacity};
}
inline constexpr PaletteColor sand = fromInk(PaperInk::taupe);
inline constexpr PaletteColor paper = fromInk(PaperInk::paper);
inline constexpr PaletteColor butter = fromInk(PaperInk::honey);
inline constexpr PaletteColor sky = fromInk(PaperInk::sky);
inline constexpr PaletteColor blush = fromInk(PaperInk::pink);
inline constexpr PaletteColor lilac = fromInk(PaperInk::lavender);
inline constexpr PaletteColor mint = fromInk(PaperInk::mint);
inline constexpr PaletteColor coral = fromInk(PaperInk::coral);
inline constexpr PaletteColor cream = fromInk(PaperInk::cream);
inline constexpr PaletteColor ink = fromInk(PaperInk::ink);
inline constexpr PaletteColor umber = fromInk(PaperInk::inkSoft);
inline constexpr PaletteColor onInk = fromInk(PaperInk::onBrown);
inline constexpr PaletteColor inkFaint = fromInk(PaperInk::inkHairline);
inline constexpr PaletteColor cherry = fromInk(PaperInk::danger);
inline constexpr PaletteColor walnut = fromInk(PaperInk::brown);
inline constexpr PaletteColor amber = fromInk(PaperInk::orange);
}  // namespace SquishPalette

// The shared spring of the playground's small animations: the kit's.
using SquishSpring = PaperSpringParameters;
inline constexpr SquishSpring squishSpring = PaperInk::squishSpring;

// The away note's head line and the optional rest under it.
struct SquishNoteLines {
    std::string head;
    std::optional<std::string> rest;
    friend bool operator==(const SquishNoteLines&, const SquishNoteLines&) = default;
};

namespace SquishAwayNoteText {
// Splits at the first "。", else the first line break, else the first ". ".
SquishNoteLines split(std::string_view text);
}  // namespace SquishAwayNoteText

namespace PlaceMarkText {
// The spoken sentence of a place mark: the pet's name and where it is. `localized` maps a
// place key ("在家", "手腕", "电脑", "串门") to the label shown for it.
std::string sentence(std::string_view place, std::string_view petName,
                     std::string (*localized)(std::string_view key) = nullptr);
}  // namespace PlaceMarkText

}  // namespace nappaw
