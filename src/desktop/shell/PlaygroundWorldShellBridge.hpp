/*
 * Adapts a PlaygroundWorld to the interface the desktop panel's coordinator uses, almost wholly by
 * forwarding. Calls go straight to the world or through one of its families (touch, props, hit
 * testing, window plays, commands, tutorial), so canvas size, drag state and hovered cursor live
 * there and are read anew on each call. The last pointer activity time is the exception: the
 * bridge stores it itself. Stage points pass through unconverted, so callers must already have
 * them in canvas coordinates.
 */
#pragma once
// The real world behind the coordinator's view of it: the pointer's reactions (hover, press,
// release, secondary click), the hit check (what takes the pointer, the rects, how eagerly
// to poll) and the idle monitor's screen are the world's own.
#include <functional>
#include <memory>

#include "desktop/shell/PlaygroundShellWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/touch/Touch.hpp"
#include "world/props/Props.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

class PlaygroundWorldShellBridge final : public PlaygroundShellWorld {
public:
    // Shares ownership, so the world lives at least as long as the bridge. The pointer must not be
    // null, since the methods dereference it directly.
    explicit PlaygroundWorldShellBridge(std::shared_ptr<PlaygroundWorld> world) : world_(std::move(world)) {}

    // The reference gives no ownership: it stays valid only while the bridge or another owner
    // keeps the world alive.
    PlaygroundWorld& world() { return *world_; }
    double lastPointerActivityAt() const { return lastPointerActivityAt_; }

    void start() override { world_->start(); }
    void stop() override { world_->stop(); }
    void restartMotionDriver() override { world_->restartMotionDriver(); }
    Size canvasSize() const override { return world_->canvasSize().value(); }
    void setCanvasSize(Size size) override { world_->setCanvasSize(size); }
    Rect screenVisibleFrame() const override { return world_->screenVisibleFrame(); }
    Rect screenFullFrame() const override { return world_->screenFullFrame(); }
    void setScreenFrames(Rect visible, Rect full) override { world_->setScreenFrames(visible, full); }
    void setScreenCount(int count) override { world_->setScreenCount(count); }
    // Assigns the world's one callback slot, so a second call replaces the first listener instead
    // of adding to it. The same holds for the hit geometry callback below.
    void setOnPowerStateChanged(std::function<void()> callback) override {
        world_->onPowerStateChanged = std::move(callback);
    }
    void setOnHitGeometryChanged(std::function<void()> callback) override {
        world_->onHitGeometryChanged = std::move(callback);
    }

    void setIdleTargetScreenProvider(std::function<std::optional<DesktopScreen>()> provider) override;

    bool isPlaygroundHidden() const override { return world_->isPlaygroundHidden(); }
    bool isScreenAsleep() const override;
    bool isScreenLocked() const override;
    bool isDragUnderway() const override { return world_->isActivelyDragging(); }
    // Either kind of drag counts, a piece of furniture or a prop. The test is whether a start was
    // recorded, not what it is, so a furniture drag that began at x 0 is still a drag.
    bool isFurnitureDragActive() const override {
        return world_->propsFamily().furnitureDragStartNormalizedX().has_value() ||
               world_->propsFamily().propDragStart().has_value();
    }
    bool needsHitPolling() const override { return world_->hitTestingFamily().needsEagerPointerPolling(); }
    bool isPassThroughModeEnabled() const override { return world_->isPassThroughModeEnabled().value(); }
    bool isWandActive() const override { return world_->isWandActive(); }
    bool isManualWandActive() const override;
    bool isShowingTreeCard() const override { return world_->isShowingTreeCard().value(); }
    bool isShowingWandTutorial() const override { return world_->tutorialFamily().isShowingWandTutorial().value(); }
    bool isPetOnThisComputer() const override { return world_->isPetHere(); }
    PlaygroundHoverCursor hoveredCursor() const override { return world_->touchFamily().hoveredCursor; }
    // Writes the very field the touch family uses, so a cursor set from the panel's side is also
    // what that family reads next.
    void setHoveredCursor(PlaygroundHoverCursor cursor) override { world_->touchFamily().hoveredCursor = cursor; }
    // The interface has only this setter; the time is read back through lastPointerActivityAt() on
    // the concrete class, and is 0 until the first call.
    void setLastPointerActivityAt(double uptime) override { lastPointerActivityAt_ = uptime; }

    std::vector<Rect> interactiveRects() const override { return world_->hitTestingFamily().interactiveRects(); }
    std::vector<ArrivalHitShape> petArrivalShapes() const override {
        return world_->hitTestingFamily().petArrivalShapes();
    }
    std::vector<Rect> overlayRects() const override { return world_->hitTestingFamily().overlayRects(); }
    bool hitTest(Point p) const override { return world_->hitTestingFamily().hitTest(p); }
    bool petHitTest(Point p) const override { return world_->touchFamily().petHitTest(p); }
    bool awayNoteHitTest(Point p) const override { return world_->touchFamily().awayNoteHitTest(p); }
    bool hangTagHitTest(Point p) const override { return world_->touchFamily().hangTagHitTest(p); }
    bool catTreeHitTest(Point p) const override { return world_->touchFamily().catTreeHitTest(p); }
    bool isPointerNearPerchedWindowTop(Point p, double now) const override {
        return world_->windowPlaysFamily().isPointerNearPerchedWindowTop(p, now);
    }

    WandPollState wandPollState() const override;
    void pollWand(bool force) override { world_->wandInput().poll(force); }

    void endFurnitureDrag() override { world_->propsFamily().endFurnitureDrag(); }
    void resetHoverDetectors() override { world_->touchFamily().resetHoverDetectors(); }
    void handleMouseMoved(Point p) override { world_->touchFamily().handleMouseMoved(p); }
    void handleMouseDown(Point p) override { world_->touchFamily().handleMouseDown(p); }
    void showPassThroughHintIfNeeded() override { world_->commandsFamily().showPassThroughHintIfNeeded(); }
    void closeTreeCard() override;
    void cancelHeadPurr() override { world_->touchFamily().cancelHeadPurr(); }
    void fireImmediateScruffRelease() override { world_->touchFamily().fireImmediateScruffRelease(); }
    bool isInteractiveHit(Point p) override;
    void stopManualWand() override { world_->commandsFamily().stopManualWand(); }

private:
    std::shared_ptr<PlaygroundWorld> world_;
    double lastPointerActivityAt_ = 0;
};

}  // namespace nappaw
