#pragma once
// The paper-and-ink palette every window draws with: dark brown-black ink on warm paper,
// brown filled buttons with cream labels, and the spring of a pressed control. Plain values,
// so the cores can name colours without Qt; the views turn them into QColor.
namespace nappaw {

// sRGB components on the 0…255 scale (fractions allowed) and an opacity 0…1.
struct PaperColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    constexpr PaperColor withOpacity(double value) const { return {red, green, blue, value}; }
    friend constexpr bool operator==(const PaperColor&, const PaperColor&) = default;
};

// A spring as the animations name it: how long one swing takes, how much of the swing each
// bounce keeps, and how long a retarget blends the old motion into the new.
struct PaperSpringParameters {
    double responseSeconds = 0.32;
    double dampingFraction = 0.55;
    double blendDurationSeconds = 0;
    friend constexpr bool operator==(const PaperSpringParameters&, const PaperSpringParameters&) = default;
};

namespace PaperInk {
inline constexpr PaperColor ink{28, 23, 20};
inline constexpr PaperColor inkSoft{92, 74, 58};
inline constexpr PaperColor inkHairline{28, 23, 20, 0.16};
inline constexpr PaperColor paper{244, 236, 223};
inline constexpr PaperColor cream{255, 244, 224};
inline constexpr PaperColor onBrown{255, 244, 224};
inline constexpr PaperColor brown{110, 79, 56};
inline constexpr PaperColor taupe{221, 205, 193};
inline constexpr PaperColor honey{255, 213, 140};
inline constexpr PaperColor mint{168, 224, 192};
inline constexpr PaperColor sky{180, 224, 247};
inline constexpr PaperColor lavender{218, 205, 247};
inline constexpr PaperColor pink{255, 201, 211};
inline constexpr PaperColor coral{255, 164, 142};
inline constexpr PaperColor orange{245, 184, 92};
inline constexpr PaperColor danger{198, 40, 40};
// The placeholder cat tree's and the wand sprite's colours.
inline constexpr PaperColor tan{0.79 * 255, 0.70 * 255, 0.60 * 255};
inline constexpr PaperColor wandPink = pink;
inline constexpr PaperColor wandHoney = honey;

// The press squash, the switch slide and the den cards' focus changes.
inline constexpr PaperSpringParameters squishSpring{0.32, 0.55, 0};
}  // namespace PaperInk

}  // namespace nappaw
