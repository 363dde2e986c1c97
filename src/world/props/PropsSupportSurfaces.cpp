// The horizontal surfaces a dragged prop, a dragged tree or the pet can stand on: the floor,
// other windows' tops, the tree's perches and the props' own surfaces; the short-lived copy
// the drags reuse; the screen a saved place names; and the shelves' mat choice.
#include <algorithm>
#include <set>
#include <string>

#include "platform/ScreenList.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSelection.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "world/props/PlaygroundDragSupportSurfaces.hpp"
#include "world/props/Props.hpp"
#include "world/wand/WandChase.hpp"

namespace nappaw {

namespace {

// Window tops: narrower ones cannot carry a prop; higher ones sit under the menu strip; a
// top this close to the ground line is no step up from the floor.
constexpr double kSupportWindowMinWidth = 100;
constexpr double kSupportWindowMinTopY = 80;
constexpr double kSupportWindowFloorGap = 24;
// Prop surfaces: the same top limit, and one at least this far above the ground line.
constexpr double kSupportPropMinY = 80;
constexpr double kSupportPropFloorGap = 8;
// A tree perch is never lower than this above the ground line.
constexpr double kSupportPerchFloorGap = 12;
// The perch surfaces lie this many bodies below the perch points (the pet's feet).
constexpr double kSupportTopPerchDropBodies = 0.2;
constexpr double kSupportMidPerchDropBodies = 0.18;

MacPropSupportSurface treePerchSurface(const std::string& treeID, std::string_view anchorID, const Rect& tree,
                                       MacPropSpanU span, double perchY, double drop, double groundY) {
    MacPropSupportSurface s;
    s.id = "prop." + treeID + "." + std::string(anchorID);
    s.kind = MacPropSupportKind::propSurface;
    s.minX = tree.minX() + tree.width() * span.lower;
    s.maxX = tree.minX() + tree.width() * span.upper;
    s.surfaceY = std::min(tree.minY() + tree.height() * perchY + drop, groundY - kSupportPerchFloorGap);
    s.ownerPropID = treeID;
    s.anchorID = std::string(anchorID);
    return s;
}

}  // namespace

std::vector<MacPropSupportSurface> Props::supportSurfaces(std::string_view excludingPropID) const {
    std::vector<MacPropSupportSurface> surfaces;
    const Size canvas = hub_.canvasSize().value();
    const double groundY = MacFurnitureLayout::groundY(canvas.height);
    const double body = hub_.petSize();

    MacPropSupportSurface floor;
    floor.id = "floor";
    floor.kind = MacPropSupportKind::floor;
    floor.minX = 0;
    floor.maxX = std::max(canvas.width, 1.0);
    floor.surfaceY = groundY;
    surfaces.push_back(std::move(floor));

    // Only the first report of a window counts, whether or not it passes.
    std::set<std::uint32_t> seenWindows;
    for (const WindowPerchAnchor& anchor : hub_.wandChaseFamily().windowTopAnchors()) {
        if (!seenWindows.insert(anchor.windowID).second) continue;
        const Rect& r = anchor.windowRect;
        if (!(r.width() >= kSupportWindowMinWidth && r.minY() >= kSupportWindowMinTopY &&
              r.minY() <= groundY - kSupportWindowFloorGap)) {
            continue;
        }
        MacPropSupportSurface s;
        s.id = "window." + std::to_string(anchor.windowID);
        s.kind = MacPropSupportKind::windowTop;
        s.minX = r.minX();
        s.maxX = r.maxX();
        s.surfaceY = r.minY();
        s.windowID = anchor.windowID;
        surfaces.push_back(std::move(s));
    }

    if (hub_.furnitureKind() == MacFurnitureKind::catTree) {
        if (const auto tree = hub_.resolvedTreeFurniture(); tree && tree->style.id != excludingPropID) {
            const Rect r = hub_.catTreeRect();
            surfaces.push_back(treePerchSurface(tree->style.id, "perchTop", r, tree->perchTopSpanU, tree->perchTop.y,
                                                kSupportTopPerchDropBodies * body, groundY));
            if (tree->perchMid && tree->perchMidSpanU) {
                surfaces.push_back(treePerchSurface(tree->style.id, "perchMid", r, *tree->perchMidSpanU,
                                                    tree->perchMid->y, kSupportMidPerchDropBodies * body, groundY));
            }
        }
    }

    const MacPropCatalog& catalog = hub_.propCatalog();
    for (const MacPropPlacement& placement : propPlacements()) {
        if (placement.id == excludingPropID) continue;
        const auto definition = catalog.definition(placement.id);
        if (!definition) continue;
        const Rect& p = placement.rect;
        for (const MacPropAnchor& anchor : definition->surfaceAnchors()) {
            const MacPropSpanU span = anchor.horizontalSpan();
            const double y = p.minY() + p.height() * anchor.y;
            if (!(y >= kSupportPropMinY && y <= groundY - kSupportPropFloorGap)) continue;
            MacPropSupportSurface s;
            s.id = "prop." + placement.id + "." + anchor.id;
            s.kind = MacPropSupportKind::propSurface;
            s.minX = p.minX() + p.width() * span.lower;
            s.maxX = p.minX() + p.width() * span.upper;
            s.surfaceY = y;
            s.ownerPropID = placement.id;
            s.anchorID = anchor.id;
            surfaces.push_back(std::move(s));
        }
    }
    return surfaces;
}

std::vector<MacPropSupportSurface> Props::cachedSupportSurfaces(std::string_view excludingPropID, double now,
                                                                double maxAgeSeconds) {
    if (const auto& cached = dragCachedSupportSurfaces_;
        cached && cached->propID == excludingPropID && now - cached->capturedAt < maxAgeSeconds) {
        return cached->surfaces;
    }
    auto fresh = std::make_shared<PlaygroundDragSupportSurfaces>();
    fresh->propID = std::string(excludingPropID);
    fresh->capturedAt = now;
    fresh->surfaces = supportSurfaces(excludingPropID);
    dragCachedSupportSurfaces_ = fresh;
    return fresh->surfaces;
}

std::string Props::currentScreenID() const {
    constexpr std::string_view kMainScreenID = "display-main";
    if (!hub_.screenList()) return std::string(kMainScreenID);
    const auto& screens = hub_.screenList()->screens().value();
    if (screens.empty()) return std::string(kMainScreenID);
    const auto primary = std::ranges::find_if(screens, &DesktopScreen::isPrimary);
    const DesktopScreen& screen = primary != screens.end() ? *primary : screens.front();
    if (!screen.displayID) return std::string(kMainScreenID);
    return "display-" + std::to_string(*screen.displayID);
}

void Props::equipMat(std::optional<std::string_view> matID) {
    std::optional<std::string> next;
    if (matID) {
        const auto contents = hub_.propCatalog().contents();
        const auto it = std::ranges::find(contents->mats, *matID, [](const MacMatStyle& m) { return m.style.id; });
        if (it == contents->mats.end()) return;
        next = it->style.id;
    }
    if (hub_.props().value().matID == next) return;
    MacPropSelection selection = hub_.props().value();
    selection.matID = std::move(next);
    hub_.setProps(std::move(selection));
}

}  // namespace nappaw
