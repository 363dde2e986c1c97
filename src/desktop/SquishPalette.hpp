#pragma once
// The playground's and the windows' shared colours and spring, and the text rules of the
// away note and the place mark that draw with them.
#include <optional>
#include <string>
#include <string_view>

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
inline constexpr PaletteColor sand{221, 205, 193};
inline constexpr PaletteColor paper{244, 236, 223};
inline constexpr PaletteColor butter{255, 213, 140};
inline constexpr PaletteColor sky{180, 224, 247};
inline constexpr PaletteColor blush{255, 201, 211};
inline constexpr PaletteColor lilac{218, 205, 247};
inline constexpr PaletteColor mint{168, 224, 192};
inline constexpr PaletteColor coral{255, 164, 142};
inline constexpr PaletteColor cream{255, 244, 224};
inline constexpr PaletteColor ink{28, 23, 20};
inline constexpr PaletteColor umber{92, 74, 58};
inline constexpr PaletteColor onInk{255, 244, 224};
inline constexpr PaletteColor inkFaint{28, 23, 20, 0.16};
inline constexpr PaletteColor cherry{198, 40, 40};
inline constexpr PaletteColor walnut{110, 79, 56};
inline constexpr PaletteColor amber{245, 184, 92};
}  // namespace SquishPalette

// The shared spring of the playground's small animations.
struct SquishSpring {
    double responseSeconds = 0.32;
    double dampingFraction = 0.55;
    double blendDurationSeconds = 0;
};
inline constexpr SquishSpring squishSpring{};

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
