#pragma once
// The world as the desktop panel's coordinator sees it: the few lifecycle and geometry
// calls that keep the panel and the world on one screen, and every question and reaction
// the click-through check and the pointer monitors put to it. Stage points are canvas
// points (origin at the top-left of the panel's content, y downward).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/ArrivalCapture.hpp"
#include "platform/ScreenList.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

class PlaygroundShellWorld {
public:
    virtual ~PlaygroundShellWorld() = default;

    // ---- lifecycle and screen ----
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void restartMotionDriver() = 0;
    virtual Size canvasSize() const = 0;
    virtual void setCanvasSize(Size size) = 0;
    virtual Rect screenVisibleFrame() const = 0;
    virtual Rect screenFullFrame() const = 0;
    virtual void setScreenFrames(Rect visible, Rect full) = 0;
    // How many screens the desktop has (the wand wakes only on the pet's screen among several).
    virtual void setScreenCount(int /*count*/) {}
    // Called on every change of the world's execution power state / of what is drawn under
    // the pointer. The coordinator installs both once.
    virtual void setOnPowerStateChanged(std::function<void()> callback) = 0;
    virtual void setOnHitGeometryChanged(std::function<void()> callback) = 0;
    // The screen the idle monitor's full-screen and mirroring checks read (the pet's); none
    // installed: the desktop's first screen. The coordinator installs it when it shows the panel.
    virtual void setIdleTargetScreenProvider(std::function<std::optional<DesktopScreen>()> /*provider*/) {}

    // ---- state the pointer check reads ----
    virtual bool isPlaygroundHidden() const = 0;
    virtual bool isScreenAsleep() const = 0;
    virtual bool isScreenLocked() const = 0;
    // The pet pressed or held by the scruff, or the furniture or a prop dragged.
    virtual bool isDragUnderway() const = 0;
    virtual bool isFurnitureDragActive() const = 0;
    virtual bool needsHitPolling() const = 0;
    virtual bool isPassThroughModeEnabled() const = 0;
    virtual bool isWandActive() const = 0;
    virtual bool isManualWandActive() const = 0;
    virtual bool isShowingTreeCard() const = 0;
    virtual bool isShowingWandTutorial() const = 0;
    // The shared pet is on this computer.
    virtual bool isPetOnThisComputer() const = 0;
    virtual PlaygroundHoverCursor hoveredCursor() const = 0;
    virtual void setHoveredCursor(PlaygroundHoverCursor cursor) = 0;
    virtual void setLastPointerActivityAt(double uptime) = 0;

    // ---- geometry, stage points ----
    // What takes clicks (pet, props, paper overlays); empty while hidden.
    virtual std::vector<Rect> interactiveRects() const = 0;
    // The paper overlays (tutorial slip, away note, hang tag, tree card).
    virtual std::vector<Rect> overlayRects() const = 0;
    virtual bool hitTest(Point stagePoint) const = 0;
    virtual bool petHitTest(Point stagePoint) const = 0;
    virtual bool awayNoteHitTest(Point stagePoint) const = 0;
    virtual bool hangTagHitTest(Point stagePoint) const = 0;
    virtual bool catTreeHitTest(Point stagePoint) const = 0;
    virtual bool isPointerNearPerchedWindowTop(Point stagePoint, double now) const = 0;
    // Where the pet's own pixels take clicks, as shapes a pointer backend can test without
    // the world; empty whenever the pet takes none.
    virtual std::vector<ArrivalHitShape> petArrivalShapes() const = 0;

    // ---- the wand key, polled by the check while the wand monitor has no timer ----
    struct WandPollState {
        bool isStarted = false;
        bool isSuspended = false;
        bool hasOwnPollTimer = false;
        WandInputMonitor::ModifierKey modifierKey = WandInputMonitor::ModifierKey::option;
        bool isModifierHeld = false;
        std::optional<double> modifierPressedSince;
    };
    virtual WandPollState wandPollState() const = 0;
    virtual void pollWand(bool force) = 0;

    // ---- reactions ----
    virtual void endFurnitureDrag() = 0;
    virtual void resetHoverDetectors() = 0;
    virtual void handleMouseMoved(Point stagePoint) = 0;
    virtual void handleMouseDown(Point stagePoint) = 0;
    virtual void showPassThroughHintIfNeeded() = 0;
    virtual void closeTreeCard() = 0;
    virtual void cancelHeadPurr() = 0;
    virtual void fireImmediateScruffRelease() = 0;
    // A secondary press at a stage point; true when the world takes it.
    virtual bool isInteractiveHit(Point stagePoint) = 0;
    virtual void stopManualWand() = 0;
};

}  // namespace nappaw
