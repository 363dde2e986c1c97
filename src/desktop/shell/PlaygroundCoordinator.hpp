#pragma once
// The owner of the desktop playground's panel: shows it on the screen under the pointer,
// keeps it on that screen at the size of its work area, hides and shows it as the world
// asks, and decides, for every pointer event and on a 1/30 s (relaxed 1/20 s) timer,
// whether the panel takes clicks or lets them fall through to the windows below, which
// cursor shows and whether the panel fades to a ghost over another application's window.
//
// Main actor only. Built through make() and owned by a shared_ptr; every closure it hands
// out (world callbacks, hit providers, timers, monitors) holds it weakly.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "desktop/shell/MacExternalDragPassThroughTracker.hpp"
#include "desktop/shell/PlaygroundPanelPort.hpp"
#include "desktop/shell/PlaygroundShellWorld.hpp"
#include "platform/GlobalPointerMonitor.hpp"
#include "platform/PointerState.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "platform/ScreenList.hpp"
#include "platform/WindowList.hpp"

namespace nappaw {

struct PlaygroundCoordinatorServices {
    RunLoop& runLoop;
    ScreenList& screens;
    PointerState& pointer;
    WindowList& windows;
    GlobalPointerMonitor& globalPointer;
    ReduceMotionSetting& reduceMotion;
    PlaygroundPanelHost& panelHost;
    PlaygroundCursorPort& cursor;
    std::int32_t ownPID = 0;  // windows of this process never count as behind the panel
};

// An event the toolkit delivered to one of this application's own windows.
struct LocalPointerEvent {
    enum class Kind : std::uint8_t { leftDown, leftUp, rightDown, otherDown, mouseMoved, leftDragged, keyDown, flagsChanged };
    Kind kind = Kind::mouseMoved;
    bool onPanel = false;         // the event's window is the panel
    Point locationInWindow;       // the window's own top-left coordinates
    std::uint32_t modifiers = 0;  // pointer::kShift .. kCommand
    bool isEscapeKey = false;     // keyDown only
    std::uint32_t serverTime = 0; // presses and releases: the display server's time (ms), 0 unknown
};

class PlaygroundCoordinator : public std::enable_shared_from_this<PlaygroundCoordinator> {
    struct Token {};

public:
    // ---- constants ----
    static constexpr double kFastHitCheckSeconds = 1.0 / 30;
    // A fast check may wait this long (a frame of a 60 Hz screen) to run in the wake-up of
    // another timer, the pet's frame tick or motion clock, instead of waking the thread itself.
    static constexpr double kFastHitCheckShareSeconds = 1.0 / 60;
    static constexpr double kRelaxedHitCheckSeconds = 1.0 / 20;
    // While the pointer stands still away from everything (moves and the world's changes
    // check at once): only a pointer moved without a device (warped) waits this long.
    static constexpr double kRestingHitCheckSeconds = 0.25;
    // The resting checks are due on the quarter seconds of uptime and may wait this long for
    // the wake-up of another timer: the pet's resting clock ticks on the tenths of a second
    // (the sixths while it dozes), so each meets one of its ticks and costs no wake-up of its
    // own, and the eyes' resting poll and the typing watch run in the same wake-ups.
    static constexpr double kRestingHitCheckShareSeconds = 0.09;
    // The relaxed check may move by this share of its interval, so it shares its wake-up
    // with the other timers of that rate.
    static constexpr double kHitCheckToleranceShare = 0.05;
    // A check takes the pointer's last reading while no input has come since and the
    // reading is younger than this; otherwise it asks the server. While the pet moves under
    // a still pointer (a clip, a walk) the checks of each frame and of the fast timer then
    // share one question in this long, instead of one each 1/30 s, and a pointer a program
    // moved (which makes no input) is found within this and one check. While the checks
    // rest, readings may be as old as kRestingPointerAgeSeconds.
    static constexpr double kStillPointerReuseSeconds = 0.15;
    // A timed check may read the answer to a question an earlier one sent ahead, while no
    // input has come since: it travelled while the thread slept, so the check waits on no
    // round trip. At most kStillPointerReuseSeconds old, and at rest as old as the longest
    // two resting checks lie apart: a pointer a program moved is found within two of them.
    static constexpr double kRestingPointerAgeSeconds = kRestingHitCheckSeconds + kRestingHitCheckShareSeconds;
    static constexpr double kGhostAlpha = 0.08;
    static constexpr double kNormalAlpha = 1.0;
    static constexpr double kAlphaTolerance = 0.01;
    static constexpr double kGhostFadeInSeconds = 0.14;
    static constexpr double kGhostFadeOutSeconds = 0.18;
    static constexpr double kGhostLeaveDelaySeconds = 0.12;
    static constexpr double kOverlayMarginPt = 18;
    static constexpr double kGhostOverlayMarginPt = 30;
    static constexpr double kAboveHoverMarginPt = 60;
    static constexpr double kExternalDragDistancePt = 8;
    static constexpr double kBehindCacheSeconds = 0.055;
    static constexpr double kBehindCacheDistancePt = 8;
    static constexpr double kFrameTolerancePt = 0.5;
    static constexpr Rect kFallbackFrame{0, 0, 1440, 860};

    static std::shared_ptr<PlaygroundCoordinator> make(const PlaygroundCoordinatorServices& services,
                                                       PlaygroundShellWorld& world);
    PlaygroundCoordinator(Token, const PlaygroundCoordinatorServices& services, PlaygroundShellWorld& world);
    ~PlaygroundCoordinator();
    PlaygroundCoordinator(const PlaygroundCoordinator&) = delete;
    PlaygroundCoordinator& operator=(const PlaygroundCoordinator&) = delete;

    // ---- showing the panel and following screens ----
    // Creates the panel, shows it and starts the world; later calls do nothing.
    void showPanel();
    void syncPanelVisibility();
    // Told on every visibility sync (the Dock-bounce overlay hides with the playground).
    std::function<void()> onPanelVisibilitySync;
    std::optional<DesktopScreen> targetScreen();
    void applyScreenFrames(const DesktopScreen& screen);
    std::optional<DesktopScreen> screenUnderMouse() const;

    // ---- click-through ----
    // timed: run by the check's timer, whose checks may read the pointer a beat late.
    void hitCheckTick(bool timed = false);
    void scheduleHitCheckTimer();
    void stopHitCheckTimer();
    // The timers' check: posted, so it runs after the work of the wake-up that brought it.
    void queueHitCheckTick(bool timed);
    void applyCursor(PlaygroundHoverCursor cursor);
    void setDesktopGhostPassThrough(bool on, bool immediate);
    void updateGhostLeave(bool endNow, double now);
    // The key that lets clicks through the playground (a pointer::k… flag): the command key
    // (Super), or Control while the command key summons the wand.
    std::uint32_t passThroughKey() const;
    // Given the modifier flags down now.
    bool isPassThroughModifierHeld(std::uint32_t modifiers) const;
    bool isOtherWindowBehind(Point mouse, double now);
    bool queryWindowBehind(Point mouse);
    bool queryWindowAbove(Point mouse);

    // ---- pointer monitors ----
    void installPointerMonitors();
    void removePointerMonitors();
    void handleGlobalPointerEvent(const GlobalPointerEvent& event);
    // True when the event is consumed (the toolkit must not deliver it further).
    bool handleLocalPointerEvent(const LocalPointerEvent& event);
    // The toolkit's own event delivery reports here only while the monitors are installed.
    bool isLocalPointerMonitorInstalled() const { return localMonitorInstalled_; }

    // ---- read-outs ----
    PlaygroundPanelPort* panel() const { return panel_.get(); }
    std::optional<std::uint32_t> anchorDisplayID() const { return anchorDisplayID_; }
    std::optional<std::uint32_t> worldDisplayID() const { return worldDisplayID_; }
    bool isLeftMouseCapturedByPanel() const { return isLeftMouseCapturedByPanel_; }
    bool isDesktopGhostPassThrough() const { return isDesktopGhostPassThrough_; }
    const MacExternalDragPassThroughTracker& externalDragTracker() const { return externalDragTracker_; }
    std::optional<double> activeHitCheckInterval() const { return activeHitCheckInterval_; }
    PlaygroundHoverCursor appliedCursor() const { return appliedCursor_; }
    bool hasGlobalPointerMonitor() const { return static_cast<bool>(globalMonitor_); }

private:
    void stopPointerTracking();
    std::optional<PointerSnapshot> pointerNow() const;
    Point stagePoint(Point mouse) const;
    bool isInGhostArea(Point stage) const;
    bool ghostMayStart() const;
    // The playground takes a click at this stage point: an interactive rectangle's drawn pixels.
    bool takesClicksAt(Point stage) const;
    void ghostOn();
    void idleExit();
    void capture();
    void passThrough();
    void hoverDecision(const PointerSnapshot& pointer, double now);
    void decideHit(bool timed);
    // While the panel lets clicks through, the pointer backend gets the pet's shapes, so
    // that a move onto the pet makes the panel take clicks before this check hears of it.
    // `goingThrough`: the panel is about to let them through.
    void armArrivalCapture(bool goingThrough = false);
    void externalPressDecision(const PointerSnapshot& pointer, double now);
    // Nothing the timer could notice soon is going on: the pointer stood still since the
    // check before, away from everything that takes clicks, with no button or key down and
    // no drag, ghost or world asking for checks. Moves, presses and changes of the world's
    // hit geometry run the check themselves, and bring the timer's rate back.
    bool mayRestHitCheck() const;
    std::optional<DesktopScreen> screenForDisplayID(std::uint32_t id) const;
    std::optional<DesktopScreen> panelScreen() const;
    void setWorldDisplayID(std::optional<std::uint32_t> id);
    template <class F>
    std::function<void()> weakly(F fn);

    PlaygroundCoordinatorServices services_;
    PlaygroundShellWorld& world_;

    std::unique_ptr<PlaygroundPanelPort> panel_;
    std::optional<std::uint32_t> anchorDisplayID_;
    std::optional<std::uint32_t> worldDisplayID_;
    bool isLeftMouseCapturedByPanel_ = false;
    // The server time of the last press one of this application's windows took: the desktop
    // monitor's report of that same press is not another application's.
    std::uint32_t lastOwnPressServerTime_ = 0;
    std::optional<ArrivalCapture> armedArrival_;  // as last handed to the backend
    // The last hit check found the left button down.
    bool hitCheckSawLeftDown_ = false;
    // The pointer as the last hit check read it, and whether it was where the check before found it.
    std::optional<PointerSnapshot> lastCheckedPointer_;
    bool pointerStillAtLastCheck_ = false;
    bool isDesktopGhostPassThrough_ = false;
    MacExternalDragPassThroughTracker externalDragTracker_;
    std::optional<double> ghostLeaveStartedAt_;
    double lastBehindCheckAt_ = -std::numeric_limits<double>::infinity();
    Point lastBehindCheckPoint_;
    bool lastBehindResult_ = false;
    PlaygroundHoverCursor appliedCursor_ = PlaygroundHoverCursor::arrow;
    Subscription screenObserver_;
    Subscription globalMonitor_;
    bool localMonitorInstalled_ = false;
    TimerHandle hitCheckTimer_;
    std::optional<double> activeHitCheckInterval_;
};

template <class F>
std::function<void()> PlaygroundCoordinator::weakly(F fn) {
    std::weak_ptr<PlaygroundCoordinator> weak = weak_from_this();
    return [weak, fn = std::move(fn)]() mutable {
        if (auto self = weak.lock()) fn(*self);
    };
}

}  // namespace nappaw
