/*
 * Holds the cat head's shapes as constant step tables, and derives a state's variant, its theme
 * icon name and the head's place in a square picture. The accessors return spans over these static
 * tables, so callers may keep them. The filled head's contour and eyes are slices of a single
 * table, which makes its step order matter.
 */
#include "menubar/icon/MacMenuBarIcon.hpp"

namespace nappaw {

namespace {
using Step = IconPathStep;
using Kind = IconPathStep::Kind;

constexpr Step menuIconMove(double x, double y) { return {Kind::moveTo, {x, y}, {}, {}, {}}; }
constexpr Step menuIconLine(double x, double y) { return {Kind::lineTo, {x, y}, {}, {}, {}}; }
// The end point comes first and the control point after it, the reverse of QPainterPath's quadTo;
// the cubic helper below follows the same order.
constexpr Step menuIconQuad(double x, double y, double cx, double cy) {
    return {Kind::quadTo, {x, y}, {cx, cy}, {}, {}};
}
constexpr Step menuIconCubic(double x, double y, double c1x, double c1y, double c2x, double c2y) {
    return {Kind::cubicTo, {x, y}, {c1x, c1y}, {c2x, c2y}, {}};
}
constexpr Step menuIconEllipse(double x, double y, double w, double h) {
    return {Kind::ellipse, {}, {}, {}, Rect{x, y, w, h}};
}
constexpr Step menuIconClose() { return {Kind::close, {}, {}, {}, {}}; }

// Every shape here mirrors around x = 12, so a moved point needs its partner moved too: 7.3 on the
// left pairs with 16.7. No close step follows the cheeks, which leaves the stroke open at the
// bottom.
constexpr std::array kMenuIconOutline{
    menuIconMove(5.2, 17.6),
    menuIconCubic(7.3, 4.2, 5.2, 11.4, 6.6, 7.6),  // left ear tip
    menuIconLine(10.4, 6.8),
    menuIconQuad(13.6, 6.8, 12, 6.3),  // crown between the ears
    menuIconLine(16.7, 4.2),           // right ear tip
    menuIconCubic(18.8, 17.6, 17.4, 7.6, 18.8, 11.4),
    // closed eyes
    menuIconMove(8.6, 11.8),
    menuIconLine(10.7, 11.8),
    menuIconMove(13.3, 11.8),
    menuIconLine(15.4, 11.8),
};

constexpr std::array kMenuIconFilled{
    menuIconMove(4.6, 18.2),
    menuIconCubic(7, 3.6, 4.6, 11.4, 6.2, 7.3),
    menuIconQuad(8.9, 3.1, 7.5, 2.3),  // rounded left ear tip
    menuIconLine(11.1, 5.2),
    menuIconQuad(12.9, 5.2, 12, 4.95),
    menuIconLine(15.1, 3.1),
    menuIconQuad(17, 3.6, 16.5, 2.3),  // rounded right ear tip
    menuIconCubic(19.4, 18.2, 17.8, 7.3, 19.4, 11.4),
    menuIconClose(),
    menuIconEllipse(8.25, 9.75, 2.7, 2.7),
    menuIconEllipse(13.05, 9.75, 2.7, 2.7),
};

// The contour is the steps up to its close; the eyes follow.
constexpr std::size_t kMenuIconFilledContourSteps = 9;
// These checks stop the build when a step is added or removed without adjusting the count, which
// would otherwise shift the split between contour and eyes.
static_assert(kMenuIconFilled[kMenuIconFilledContourSteps - 1].kind == Kind::close);
static_assert(kMenuIconFilled.size() == kMenuIconFilledContourSteps + 2);

// The left paw reaches x = 5.2, past the head's side at about 4.6. In one even-odd fill with the
// head, that overlap would become a hole.
constexpr std::array kMenuIconPaws{
    menuIconEllipse(1.1, 14.3, 4.1, 4.1),
    menuIconEllipse(18.8, 14.3, 4.1, 4.1),
};
}  // namespace

MenuBarIconVariant MacMenuBarIcon::variant(bool isOnMac, bool hasUpdateBadge, bool prefersDark) {
    return {isOnMac ? MenuBarHeadShape::filled : MenuBarHeadShape::outline, hasUpdateBadge,
            prefersDark ? MenuBarHeadInk::white : MenuBarHeadInk::black};
}

const char* MacMenuBarIcon::themeIconName(const MenuBarIconVariant& variant) {
    switch (variant.shape) {
        case MenuBarHeadShape::filled: return variant.badged ? "lumaro-tray-here-update" : "lumaro-tray-here";
        case MenuBarHeadShape::outline: return variant.badged ? "lumaro-tray-away-update" : "lumaro-tray-away";
    }
    return "lumaro-tray-here";
}

std::span<const IconPathStep> MacMenuBarIcon::outlineHead() { return kMenuIconOutline; }
std::span<const IconPathStep> MacMenuBarIcon::filledHead() { return kMenuIconFilled; }
std::span<const IconPathStep> MacMenuBarIcon::filledHeadContour() {
    return std::span(kMenuIconFilled).first(kMenuIconFilledContourSteps);
}
std::span<const IconPathStep> MacMenuBarIcon::filledHeadEyes() {
    return std::span(kMenuIconFilled).subspan(kMenuIconFilledContourSteps);
}
std::span<const IconPathStep> MacMenuBarIcon::filledPaws() { return kMenuIconPaws; }

Rect MacMenuBarIcon::canvasInSquarePx(int sizePx) {
    // A size of zero or less gives an empty rectangle. For 44 px the scale is 2, the height 36 and
    // the top margin (44 - 36) / 2 = 4.
    const double side = sizePx > 0 ? sizePx : 0;
    const double scale = side / kCanvasPt.width;
    const double height = kCanvasPt.height * scale;
    return {0, (side - height) / 2, side, height};
}

}  // namespace nappaw
