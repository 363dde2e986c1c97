// What the playground's paper overlays need of the world: where they go until the views
// report where they drew them, the tree card's names, the away summary, and the records of
// the drawn rectangles that the pointer tests read.
#include <algorithm>
#include <cmath>

#include "base/Calendar.hpp"
#include "base/Text.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Overlays on the far side of the canvas from the furniture when it stands right of this share.
constexpr double kFurnitureRightShare = 0.42;
// A reported rectangle this small or smaller counts as none.
constexpr double kMinRenderedSidePt = 10;
// A reported rectangle closer than this to the stored one in every component changes nothing.
constexpr double kRenderedTolerancePt = 0.5;

bool isOnTree(K kind) { return kind == K::perchedTop || kind == K::perchedMid || kind == K::scratchingPost; }

bool isOnWindow(K kind) {
    return kind == K::windowPerched || kind == K::windowPawingEdge || kind == K::windowStrolling ||
           kind == K::windowHanging || kind == K::windowClimbingUp;
}

bool nearlyEqual(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) < kRenderedTolerancePt && std::abs(a.minY() - b.minY()) < kRenderedTolerancePt &&
           std::abs(a.width() - b.width()) < kRenderedTolerancePt &&
           std::abs(a.height() - b.height()) < kRenderedTolerancePt;
}

}  // namespace

Rect PlaygroundWorld::tutorialSlipAnchor() const {
    const Size canvas = canvasSize_.value();
    const double s = petSize();
    const bool present = isPetBodilyHere();
    const Point pet = petPos_.value();
    const double anchorX = present ? pet.x : homeSpotPoint().x;
    const double top = present ? pet.y - 0.5 * s : catTreeRect().minY() - 8;
    double y = top - kPaperSlipSize.height;
    // Too close to the top: below the pet instead.
    if (present && y < 16) y = pet.y + 0.52 * s;
    // The anchor sits at 0.62 of the slip's width.
    const double x = std::min(std::max(canvas.width - kPaperSlipSize.width - 20, 20.0),
                              std::max(anchorX - 0.62 * kPaperSlipSize.width, 20.0));
    y = std::min(std::max(canvas.height - kPaperSlipSize.height - 24, 16.0), std::max(y, 16.0));
    return {x, y, kPaperSlipSize.width, kPaperSlipSize.height};
}

Rect PlaygroundWorld::awayNoteRect() const {
    const Size canvas = canvasSize_.value();
    const Point home = homeSpotPoint();
    double x = furnitureCenterX() > kFurnitureRightShare * canvas.width ? home.x - kAwayNoteSize.width - 22
                                                                         : home.x + 26;
    x = std::min(std::max(canvas.width - kAwayNoteSize.width - 16, 16.0), std::max(x, 16.0));
    const double y = std::min(std::max(canvas.height - kAwayNoteSize.height - 32, 24.0), std::max(home.y - 10, 24.0));
    return {x, y, kAwayNoteSize.width, kAwayNoteSize.height};
}

Rect PlaygroundWorld::hangTagRect() const {
    const Size canvas = canvasSize_.value();
    const bool onTree = !isPetAwayFromDesk() && isOnTree(activity_.value().kind);
    const double height = onTree ? kHangTagHeightOnTree : kHangTagHeight;
    const Rect tree = catTreeRect();
    double x = furnitureCenterX() > kFurnitureRightShare * canvas.width ? tree.minX() - kHangTagWidth + 18
                                                                         : tree.maxX() - 18;
    x = std::min(std::max(canvas.width - kHangTagWidth - 16, 16.0), std::max(x, 16.0));
    const double y = std::min(std::max(canvas.height - height - 20, 20.0), std::max(homeSpotPoint().y - 6, 20.0));
    return {x, y, kHangTagWidth, height};
}

std::string PlaygroundWorld::hangTagFurnitureName() const {
    switch (furnitureKind()) {
        case MacFurnitureKind::dogBed: return localized("小狗窝", "剑麻统一吊牌家具名：小狗窝");
        case MacFurnitureKind::cushion: return localized("软垫", "剑麻统一吊牌家具名：软垫");
        // Tree styles with their own names come with the props issue.
        case MacFurnitureKind::catTree: return localized("猫爬架", "剑麻统一吊牌默认家具名");
    }
    return {};
}

std::string PlaygroundWorld::hangTagLocationLabel() const {
    if (!isPetHere()) return {};
    const K kind = activity_.value().kind;
    if (kind == K::perchedTop) return localized("在顶盘", "剑麻统一吊牌位置标签：在猫爬架顶盘");
    if (kind == K::perchedMid || kind == K::scratchingPost) {
        return localized("在矮台", "剑麻统一吊牌位置标签：在猫爬架矮台或抓柱");
    }
    if (isOnWindow(kind)) return localized("在窗边", "剑麻统一吊牌位置标签：在应用窗口顶边");
    if (visitingPropID_.value()) return localized("在窝里", "剑麻统一吊牌位置标签：在猫窝或摆件里");
    return localized("在地上", "剑麻统一吊牌位置标签：在桌面底边");
}

bool PlaygroundWorld::shouldShowAwayNote() const {
    return !isPlaygroundHidden() && isPetAwayFromDesk() && !isShowingWandTutorial_.value() && !spokenLine_.value() &&
           !isShowingTreeCard_.value();
}

PlaygroundAwaySummary PlaygroundWorld::awaySummary() const {
    const LocalPetView view = presence_->localView();
    const PresenceDate date = PresenceDate::fromMillis(services_.runLoop.epochMillis());
    PlaygroundAwaySummary::Inputs in;
    in.localView = view;
    in.followYouEnabled = presence_->followYouEnabled();
    in.isIncomingToThisDevice = presence_->isIncomingToThisDevice();
    in.isWaitingIncoming = isWaitingIncomingBeat_.value();
    in.continuousActiveSeconds = idleMonitor_->continuousActiveSeconds().value();
    in.followCooldownSeconds = remainingFollowHysteresis(date);
    in.now = date;
    // The store's own texts and the shared record come with the presence store; until then
    // the note and the place are worded from the local view.
    if (view.is<LocalPetView::Incoming>()) {
        in.awayNoteText = localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
    } else if (const auto* visiting = view.as<LocalPetView::VisitingFriend>()) {
        in.awayNoteText = localized("去%@家了。", "离开纸条：宠物去了某位好友家串门");
        const auto at = in.awayNoteText.find("%@");
        if (at != std::string::npos) in.awayNoteText.replace(at, 2, visiting->friendName);
    } else {
        in.awayNoteText = localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
    }
    in.locationLabel = view.is<LocalPetView::VisitingFriend>() ? localized("串门", "宠物位置标签：正在朋友家串门")
                                                               : view.placeMarkLabel(PetDeviceKind::mac);
    return PlaygroundAwaySummary::make(in, Calendar::system());
}

void PlaygroundWorld::recordRenderedRect(Published<std::optional<Rect>>& stored, std::optional<Rect> rect,
                                         bool accepted) {
    const bool counts = accepted && rect && rect->width() > kMinRenderedSidePt && rect->height() > kMinRenderedSidePt;
    if (counts) {
        if (stored.value() && nearlyEqual(*stored.value(), *rect)) return;
        if (stored.set(rect)) markHitGeometryDirty();
        return;
    }
    if (stored.set(std::nullopt)) markHitGeometryDirty();
}

void PlaygroundWorld::updateTutorialSlipRenderedRect(std::optional<Rect> rect) {
    recordRenderedRect(tutorialSlipRenderedRect_, rect, true);
}

void PlaygroundWorld::updateAwayNoteRenderedRect(std::optional<Rect> rect) {
    recordRenderedRect(awayNoteRenderedRect_, rect, shouldShowAwayNote());
}

void PlaygroundWorld::updateTreeCardRenderedRect(std::optional<Rect> rect) {
    recordRenderedRect(treeCardRenderedRect_, rect, isShowingTreeCard_.value());
}

void PlaygroundWorld::setTreeCardControlRects(std::map<std::string, Rect> rects) {
    if (isShowingTreeCard_.value()) {
        treeCardControlRects_ = std::move(rects);
    } else if (!treeCardControlRects_.empty()) {
        treeCardControlRects_.clear();
    }
}

}  // namespace nappaw
