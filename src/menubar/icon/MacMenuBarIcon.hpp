#pragma once
// The tray's cat head, as data: which variant a state shows and the exact outlines, in the
// head's design units. The view turns them into pixels.
#include <array>
#include <cstdint>
#include <span>

#include "base/Geometry.hpp"

namespace nappaw {

// Filled while the pet is on this computer, an outline with closed eyes while it is away.
enum class MenuBarHeadShape : std::uint8_t { filled, outline };
// Trays seldom tint icons, so the head takes the desktop scheme's colour (white on a dark
// scheme, black otherwise) and a ring of the other one around its edge: the panel's own
// colour need not follow the scheme, and on either the edge stands out.
enum class MenuBarHeadInk : std::uint8_t { black, white };

struct MenuBarIconVariant {
    MenuBarHeadShape shape = MenuBarHeadShape::filled;
    bool badged = false;  // a red dot: an update is waiting
    MenuBarHeadInk ink = MenuBarHeadInk::black;
    friend constexpr bool operator==(const MenuBarIconVariant&, const MenuBarIconVariant&) = default;
    friend constexpr auto operator<=>(const MenuBarIconVariant&, const MenuBarIconVariant&) = default;
};

// One step of an outline, in design units (origin top left, y down).
struct IconPathStep {
    enum class Kind : std::uint8_t { moveTo, lineTo, quadTo, cubicTo, close, ellipse };
    Kind kind = Kind::moveTo;
    Point to;              // end point (moveTo, lineTo, quadTo, cubicTo)
    Point control1;        // quadTo, cubicTo
    Point control2;        // cubicTo
    Rect box;              // ellipse
};

class MacMenuBarIcon {
public:
    // The head's canvas in points and its design space in units.
    static constexpr Size kCanvasPt{22, 18};
    static constexpr Size kDesignUnits{24, 20};
    static constexpr double kOutlineLineWidth = 1.9;  // design units, round caps and joins
    // The ring of the other colour beyond the head's edge, and inside the filled head's eye
    // holes (thinner, so the eyes stay open), in design units: about a pixel at 16 px.
    static constexpr double kEdgeRingWidth = 1.5;
    static constexpr double kEyeRingWidth = 0.6;
    // The square pictures handed to the tray; hosts pick the one nearest their panel.
    static constexpr std::array<int, 4> kPixmapSizesPx{16, 22, 32, 44};
    // The update dot, in canvas points, and the clear ring cut around it.
    static constexpr Rect kBadgeDotPt{kCanvasPt.width - 6, 0.6, 5.6, 5.6};
    static constexpr double kBadgeRingPt = 1.1;

    // The package installs the head into the icon theme (hicolor, as status icons), one
    // name per shape with and without the dot, at these sizes, so a tray that shows themed
    // icons by name still shows the state. Those copies cannot follow the desktop's scheme:
    // they are inked white, the ring keeping them clear on a light panel too.
    static constexpr std::array<int, 5> kThemeIconSizesPx{16, 22, 24, 32, 48};
    static constexpr MenuBarHeadInk kThemeIconInk = MenuBarHeadInk::white;

    static MenuBarIconVariant variant(bool isOnMac, bool hasUpdateBadge, bool prefersDark);
    // The theme's name of the variant's head: "lumaro-tray-here" or "lumaro-tray-away",
    // with "-update" while the dot shows; the ink does not change it.
    static const char* themeIconName(const MenuBarIconVariant& variant);

    // The away head: one open stroke (ears and cheeks) and the two closed-eye lines.
    static std::span<const IconPathStep> outlineHead();
    // The filled head with its two eyes, filled even-odd so the eyes are holes.
    static std::span<const IconPathStep> filledHead();
    // Its parts: the closed contour, and the two eye ellipses.
    static std::span<const IconPathStep> filledHeadContour();
    static std::span<const IconPathStep> filledHeadEyes();
    // The two paws under the filled head, filled on their own.
    static std::span<const IconPathStep> filledPaws();

    // Where the 22 x 18 canvas lands in a square picture of sizePx pixels: scaled to the
    // square's width and centred.
    static Rect canvasInSquarePx(int sizePx);
};

}  // namespace nappaw
