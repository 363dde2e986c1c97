#pragma once
// The type ladder of the paper kit. Text styles have fixed pixel sizes (logical pixels =
// points): the desktop has no system-wide text size for us to follow, so nothing scales.
// Rounded faces draw Latin letters and figures in a heavy rounded family; Chinese falls back
// to the CJK family in every face.
#include <array>
#include <string_view>

namespace nappaw {

enum class PaperTextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

enum class PaperFontWeight { regular, medium, semibold, bold, heavy, black };

enum class PaperFontDesign { standard, rounded };

// One font as the views build it.
struct PaperFontSpec {
    double pixelSize = 13;
    PaperFontWeight weight = PaperFontWeight::regular;
    PaperFontDesign design = PaperFontDesign::standard;
    bool monospacedDigits = false;
    // Extra space between letters, in pixels (negative draws them closer).
    double trackingPx = 0;
    friend constexpr bool operator==(const PaperFontSpec&, const PaperFontSpec&) = default;
};

// The pixel size of a text style: large title 26, title 22, title 2 17, title 3 15, headline
// and body 13, callout 12, subheadline 11, footnote and both captions 10.
constexpr double paperTextPixelSize(PaperTextStyle style) {
    switch (style) {
        case PaperTextStyle::largeTitle: return 26;
        case PaperTextStyle::title: return 22;
        case PaperTextStyle::title2: return 17;
        case PaperTextStyle::title3: return 15;
        case PaperTextStyle::headline: return 13;
        case PaperTextStyle::body: return 13;
        case PaperTextStyle::callout: return 12;
        case PaperTextStyle::subheadline: return 11;
        case PaperTextStyle::footnote: return 10;
        case PaperTextStyle::caption: return 10;
        case PaperTextStyle::caption2: return 10;
    }
    return 13;
}

// The CSS-style weight number (400 regular … 900 black).
constexpr int paperFontWeightValue(PaperFontWeight weight) {
    switch (weight) {
        case PaperFontWeight::regular: return 400;
        case PaperFontWeight::medium: return 500;
        case PaperFontWeight::semibold: return 600;
        case PaperFontWeight::bold: return 700;
        case PaperFontWeight::heavy: return 800;
        case PaperFontWeight::black: return 900;
    }
    return 400;
}

constexpr PaperFontSpec paperFont(PaperTextStyle style, PaperFontWeight weight,
                                  PaperFontDesign design = PaperFontDesign::standard) {
    return {paperTextPixelSize(style), weight, design, false, 0};
}

// The families the views ask for: the rounded Latin face (figures, Latin letters) and the
// CJK faces every font falls back to.
inline constexpr std::string_view kPaperRoundedFamily = "Comfortaa";
inline constexpr std::string_view kPaperSansCjkFamily = "Noto Sans CJK SC";

// The six shared fonts other views name.
namespace MacType {
inline constexpr PaperFontSpec display =
    paperFont(PaperTextStyle::title, PaperFontWeight::black, PaperFontDesign::rounded);
inline constexpr PaperFontSpec title = paperFont(PaperTextStyle::title2, PaperFontWeight::heavy);
inline constexpr PaperFontSpec emphasis = paperFont(PaperTextStyle::body, PaperFontWeight::semibold);
inline constexpr PaperFontSpec label = paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
inline constexpr PaperFontSpec body = paperFont(PaperTextStyle::body, PaperFontWeight::medium);
inline constexpr PaperFontSpec caption = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
}  // namespace MacType

}  // namespace nappaw
