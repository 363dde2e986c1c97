#pragma once
// The elements of another application's window the pet can stand on (text lines, tabs,
// buttons, toolbars, cards, media frames, input boxes; Dock and desktop items), the regions
// where no landing may be planned, and one planned hop. Playground points, y downward: a
// surface's top is the foot level of a pet standing on it. Plain values, any thread.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"

namespace nappaw {

enum class MacUiSurfaceKind {
    textLine,
    tab,
    button,
    toolbar,
    card,
    mediaFrame,
    inputBox,
    dockIcon,
    desktopFolder,
    desktopIcon,
};

// Every kind, in declaration order.
inline constexpr std::array<MacUiSurfaceKind, 10> kAllMacUiSurfaceKinds = {
    MacUiSurfaceKind::textLine,   MacUiSurfaceKind::tab,           MacUiSurfaceKind::button,
    MacUiSurfaceKind::toolbar,    MacUiSurfaceKind::card,          MacUiSurfaceKind::mediaFrame,
    MacUiSurfaceKind::inputBox,   MacUiSurfaceKind::dockIcon,      MacUiSurfaceKind::desktopFolder,
    MacUiSurfaceKind::desktopIcon,
};

// How a landed-on element gives way under the pet.
enum class MacUiDepressRule { control, panel, line };

// The stored name of a kind ("textLine", "button", ...), as the scanner records it.
std::string_view rawValue(MacUiSurfaceKind kind);
// The kind of an exact, case-sensitive stored name; nothing for any other text.
std::optional<MacUiSurfaceKind> macUiSurfaceKindFromRaw(std::string_view raw);

// Desktop folders and icons: not clipped to a host window, never a nearby or descent target.
bool isDesktopItem(MacUiSurfaceKind kind);
// A piece narrower than this many body lengths is never a landing candidate.
double minimumWidthBodies(MacUiSurfaceKind kind);
// Of two scans of one element the higher priority survives.
int duplicatePriority(MacUiSurfaceKind kind);
// Base weight when a landing surface is drawn at random.
double choiceWeight(MacUiSurfaceKind kind);
MacUiDepressRule depressRule(MacUiSurfaceKind kind);
// A landing on this kind ripples the row as a strip wave instead of depressing it.
bool usesStripWave(MacUiSurfaceKind kind);

struct MacUiSurfaceRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    MacUiSurfaceKind kind = MacUiSurfaceKind::textLine;

    // The rectangle's minimum and maximum x and y as left, top, right, bottom.
    static MacUiSurfaceRect fromRect(const Rect& rect, MacUiSurfaceKind kind);

    // 0 when negative.
    double width() const { return right - left > 0 ? right - left : 0; }
    double height() const { return bottom - top > 0 ? bottom - top : 0; }
    double midX() const { return left + width() / 2; }
    double midY() const { return top + height() / 2; }

    friend bool operator==(const MacUiSurfaceRect&, const MacUiSurfaceRect&) = default;
};

// A region over which no landing may be planned (a window in front of the host, the cat
// tree). Ignored by the planners when a coordinate is not finite or it has no area.
struct MacUiExclusionRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    // The rectangle's minimum and maximum x and y as left, top, right, bottom.
    static MacUiExclusionRect fromRect(const Rect& rect) {
        return {.left = rect.minX(), .top = rect.minY(), .right = rect.maxX(), .bottom = rect.maxY()};
    }

    friend bool operator==(const MacUiExclusionRect&, const MacUiExclusionRect&) = default;
};

// One planned hop. A final hop onto a window's top edge or onto the level a descent ends
// on has no surface, depressPt 0 and no strip wave.
struct MacUiHopStep {
    double x = 0;
    double footY = 0;
    std::optional<MacUiSurfaceRect> surface;
    double depressPt = 0;
    bool useStripWave = false;

    friend bool operator==(const MacUiHopStep&, const MacUiHopStep&) = default;
};

struct MacUiSurfaceRectHash {
    std::size_t operator()(const MacUiSurfaceRect& s) const noexcept;
};
struct MacUiExclusionRectHash {
    std::size_t operator()(const MacUiExclusionRect& e) const noexcept;
};

}  // namespace nappaw

template <>
struct std::hash<nappaw::MacUiSurfaceRect> : nappaw::MacUiSurfaceRectHash {};
template <>
struct std::hash<nappaw::MacUiExclusionRect> : nappaw::MacUiExclusionRectHash {};
