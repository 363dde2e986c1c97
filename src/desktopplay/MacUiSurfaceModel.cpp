/*
 * Keeps the fixed properties of the surface kinds in one switch, from which the small accessors
 * each hand out a single field. Looking up a stored name runs the same table backwards, kind by
 * kind. The rest builds rectangles with ordered edges and hashes rectangles in step with their
 * equality, so that both types can be keys in unordered containers.
 */
#include "desktopplay/MacUiSurfaceModel.hpp"

#include <algorithm>
#include <functional>
#include <string>

namespace nappaw {

namespace {

struct SurfaceModelKindInfo {
    // Views a string literal, so what rawValue returns stays valid for the life of the program.
    std::string_view raw;
    bool desktopItem;
    double minWidthBodies;
    int priority;
    double weight;
    MacUiDepressRule rule;
};

// Being constexpr with one row per kind, this is where a new kind gets its values. A value outside
// the enumerators falls through to the last return and is treated as a text line.
constexpr SurfaceModelKindInfo surfaceModelInfo(MacUiSurfaceKind kind) {
    using K = MacUiSurfaceKind;
    using R = MacUiDepressRule;
    switch (kind) {
        case K::textLine: return {"textLine", false, 0.6, 1, 1.0, R::line};
        case K::tab: return {"tab", false, 0.35, 4, 1.45, R::control};
        case K::button: return {"button", false, 0.35, 4, 1.45, R::control};
        case K::toolbar: return {"toolbar", false, 0.45, 2, 1.45, R::panel};
        case K::card: return {"card", false, 0.45, 2, 1.45, R::panel};
        case K::mediaFrame: return {"mediaFrame", false, 0.45, 3, 1.45, R::panel};
        case K::inputBox: return {"inputBox", false, 0.45, 3, 1.45, R::panel};
        case K::dockIcon: return {"dockIcon", false, 0.35, 4, 1.45, R::control};
        case K::desktopFolder: return {"desktopFolder", true, 0.35, 3, 1.45, R::control};
        case K::desktopIcon: return {"desktopIcon", true, 0.35, 3, 1.45, R::control};
    }
    return {"textLine", false, 0.6, 1, 1.0, R::line};
}

// 0 and -0 hash alike.
std::size_t surfaceModelHashDouble(double v) { return std::hash<double>{}(v == 0 ? 0.0 : v); }

// The result depends on order, because the earlier seed is shifted and added in: swapping left and
// top normally gives another hash.
void surfaceModelCombine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::string_view rawValue(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).raw; }

std::optional<MacUiSurfaceKind> macUiSurfaceKindFromRaw(std::string_view raw) {
    // Only kinds listed in the array can be found, so a new enumerator must be added there as well
    // as to the table.
    for (MacUiSurfaceKind k : kAllMacUiSurfaceKinds) {
        if (surfaceModelInfo(k).raw == raw) return k;
    }
    return std::nullopt;
}

bool isDesktopItem(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).desktopItem; }
double minimumWidthBodies(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).minWidthBodies; }
int duplicatePriority(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).priority; }
double choiceWeight(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).weight; }
MacUiDepressRule depressRule(MacUiSurfaceKind kind) { return surfaceModelInfo(kind).rule; }
// Decided here and not in the table, so a change to a kind's depress rule does not alter it.
bool usesStripWave(MacUiSurfaceKind kind) { return kind == MacUiSurfaceKind::textLine; }

// Sorts each pair of edges: x values 30 and 10 become left 10 and right 30. Left in the wrong
// order they would make width() return 0.
MacUiSurfaceRect MacUiSurfaceRect::fromRect(const Rect& rect, MacUiSurfaceKind kind) {
    return {std::min(rect.minX(), rect.maxX()), std::min(rect.minY(), rect.maxY()),
            std::max(rect.minX(), rect.maxX()), std::max(rect.minY(), rect.maxY()), kind};
}

// Covers the same five fields as operator==. Since 0 equals -0 there, the coordinates go through
// the helper that hashes them alike; otherwise equal rectangles could land in different buckets.
std::size_t MacUiSurfaceRectHash::operator()(const MacUiSurfaceRect& s) const noexcept {
    std::size_t seed = 0;
    surfaceModelCombine(seed, surfaceModelHashDouble(s.left));
    surfaceModelCombine(seed, surfaceModelHashDouble(s.top));
    surfaceModelCombine(seed, surfaceModelHashDouble(s.right));
    surfaceModelCombine(seed, surfaceModelHashDouble(s.bottom));
    surfaceModelCombine(seed, std::hash<std::string_view>{}(rawValue(s.kind)));
    return seed;
}

std::size_t MacUiExclusionRectHash::operator()(const MacUiExclusionRect& e) const noexcept {
    std::size_t seed = 0;
    surfaceModelCombine(seed, surfaceModelHashDouble(e.left));
    surfaceModelCombine(seed, surfaceModelHashDouble(e.top));
    surfaceModelCombine(seed, surfaceModelHashDouble(e.right));
    surfaceModelCombine(seed, surfaceModelHashDouble(e.bottom));
    return seed;
}

}  // namespace nappaw
