// The paper overlays beside the furniture (the paper rects family): the hang tag's two texts,
// where the slip, the away note and the hang tag go until the root view reports where it drew
// them, and the records of those drawn rectangles that the pointer tests prefer.
#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "props/MacPropStyle.hpp"
#include "world/PaperRectRecord.hpp"
#include "world/WorldHub.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The overlays hang on the canvas side away from the furniture once it stands right of this share.
constexpr double kFurnitureRightShare = 0.42;
// The pet sits at this share of the slip's width.
constexpr double kSlipAnchorShare = 0.62;

bool isOnTreeSpot(K kind) { return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost; }

bool isOnWindowTop(K kind) {
    return kind == K::windowPerched || kind == K::windowPawingEdge || kind == K::windowStrolling ||
           kind == K::windowHanging || kind == K::windowClimbingUp;
}

}  // namespace

PaperRects::PaperRects(WorldHub& hub) : hub_(hub) {}

PaperRects::~PaperRects() = default;

// MARK: - Texts

std::string PaperRects::hangTagFurnitureName() const {
    switch (hub_.furnitureKind()) {
        case MacFurnitureKind::dogBed: return localized("小狗窝", "剑麻统一吊牌家具名：小狗窝");
        case MacFurnitureKind::cushion: return localized("软垫", "剑麻统一吊牌家具名：软垫");
        case MacFurnitureKind::catTree:
            // A tree style names itself; its name is shown as it is.
            if (const auto style = hub_.resolvedTreeFurniture()) return style->style.displayName;
            return localized("猫爬架", "剑麻统一吊牌默认家具名");
    }
    return {};
}

std::string PaperRects::hangTagLocationLabel() const {
    if (!hub_.isPetHere()) return {};
    const K kind = hub_.activity().value().kind;
    if (kind == K::perchedTop) return localized("在顶盘", "剑麻统一吊牌位置标签：在猫爬架顶盘");
    if (kind == K::perchedMid || kind == K::scratchingPost) {
        return localized("在矮台", "剑麻统一吊牌位置标签：在猫爬架矮台或抓柱");
    }
    if (isOnWindowTop(kind)) return localized("在窗边", "剑麻统一吊牌位置标签：在应用窗口顶边");
    if (hub_.propsFamily().visitingPropID().value()) {
        return localized("在窝里", "剑麻统一吊牌位置标签：在猫窝或摆件里");
    }
    return localized("在地上", "剑麻统一吊牌位置标签：在桌面底边");
}

// MARK: - Default rectangles

Rect PaperRects::tutorialSlipRect() const {
    const Size canvas = hub_.canvasSize().value();
    const double s = hub_.petSize();
    const bool present = hub_.presenceFamily().isPetOnDesk();
    const Point pet = hub_.petPos().value();
    const double anchorX = present ? pet.x : hub_.homeSpotPoint().x;
    const double top = present ? pet.y - 0.5 * s : hub_.catTreeRect().minY() - 8;
    double y = top - kPaperSlipSize.height;
    // Too near the top of the screen: below the pet instead.
    if (present && y < 16) y = pet.y + 0.52 * s;
    const double x = std::min(std::max(canvas.width - kPaperSlipSize.width - 20, 20.0),
                              std::max(anchorX - kSlipAnchorShare * kPaperSlipSize.width, 20.0));
    y = std::min(std::max(canvas.height - kPaperSlipSize.height - 24, 16.0), std::max(y, 16.0));
    return {x, y, kPaperSlipSize.width, kPaperSlipSize.height};
}

Rect PaperRects::awayNoteRect() const {
    const Size canvas = hub_.canvasSize().value();
    const Point home = hub_.homeSpotPoint();
    double x = hub_.furnitureCenterX() > kFurnitureRightShare * canvas.width ? home.x - kAwayNoteSize.width - 22
                                                                         : home.x + 26;
    x = std::min(std::max(canvas.width - kAwayNoteSize.width - 16, 16.0), std::max(x, 16.0));
    const double y = std::min(std::max(canvas.height - kAwayNoteSize.height - 32, 24.0), std::max(home.y - 10, 24.0));
    return {x, y, kAwayNoteSize.width, kAwayNoteSize.height};
}

Rect PaperRects::hangTagRect() const {
    const Size canvas = hub_.canvasSize().value();
    const bool onTree = !hub_.presenceFamily().isPetAwayFromDesk() && isOnTreeSpot(hub_.activity().value().kind);
    const double height = onTree ? kHangTagHeightOnTree : kHangTagHeight;
    const Rect tree = hub_.catTreeRect();
    double x = hub_.furnitureCenterX() > kFurnitureRightShare * canvas.width ? tree.minX() - kHangTagWidth + 18
                                                                         : tree.maxX() - 18;
    x = std::min(std::max(canvas.width - kHangTagWidth - 16, 16.0), std::max(x, 16.0));
    const double y = std::min(std::max(canvas.height - height - 20, 20.0), std::max(hub_.homeSpotPoint().y - 6, 20.0));
    return {x, y, kHangTagWidth, height};
}

bool PaperRects::showsAwayNote() const { return hub_.presenceFamily().showsAwayNote(); }

// MARK: - Drawn rectangles

void PaperRects::setAwayNoteRenderedRect(std::optional<Rect> rect) {
    if (recordRenderedRect(awayNoteRenderedRect_, rect, showsAwayNote())) hub_.markHitGeometryDirty();
}

void PaperRects::setTreeCardRenderedRect(std::optional<Rect> rect) {
    if (recordRenderedRect(treeCardRenderedRect_, rect, hub_.isShowingTreeCard().value())) hub_.markHitGeometryDirty();
}

void PaperRects::setTreeCardControlRects(std::map<std::string, Rect> rects) {
    if (hub_.isShowingTreeCard().value()) {
        treeCardControlRects_ = std::move(rects);
    } else if (!treeCardControlRects_.empty()) {
        treeCardControlRects_.clear();
    }
}

}  // namespace nappaw
