#pragma once
// The pet on another application's window: the jump onto its top (the reach plan and the
// approach and leap of jumpingToWindow), what the perched window does to it (the tracker's
// events: follow the window, lose the footing and hang, or fall; a typing companion on the
// window is sent away first), the perch's upkeep after a canvas change, the way down (over the
// window's interface now and then, else a hop home), and holding on to the window: the paw at
// the top edge (windowPawingEdge), the hang below it (windowHanging), the ledge route that
// catches a top a little too high, and the climb back up (windowClimbingUp: the pet's own clip,
// the recorded flow clip or the simulated climb). Each frame step reads its window once,
// synchronously, and either keeps the hold, follows the window, or lets the pet fall. The
// family owns the hang, climb and paw models, the ledge kick's deadline, the spot the pet
// stood on before its window moved off under it, the spot the perch commit placed it on, when
// the perched window last moved, when the next paw comes, and the typing companion's latch
// and shake detector on the window; it reaches the world only through WorldHub. Times are
// uptime seconds, positions playground points.
//
// Who calls it: the motion loop the four frame steps; the idle shift, the follow window and
// interface stepping's climb the reach (planWindowReach), the idle decision its leap from the
// floor (tryLeapToWindow); the perch tracker's hook the window's
// events (handlePerchEvent); the canvas change the upkeep (revalidateWindowPerch); the window
// list's desktop switch the latch (handleSpaceChanged); the ambient tick and the idle shift
// the paw (startWindowPaw, scheduleNextWindowPaw); the idle shift, the commands, the web play
// and the typing companion the way down (maybeHopDownToUi); the window reach and the follow
// window the ledge route (canUseLedgeHangClip, ledgeTakeoffPoint); the leap onto a window its
// ledge hang (startLedgeHang); the window stroll the hang (startWindowHang, setPreHangOrigin);
// the perch commit, the reset of window motion and the fall's pause on a minimised window drop
// the holds (dropWindowHolds) and set the committed spot; the flow clips read the ledge kick,
// the props the latch, the typing companion the climb, the latch and the shake detector; the
// perch commit where the pet stands on a top (windowPerchSpot), and the shell bridge the
// panel's pointer test (isPointerNearPerchedWindowTop). The family commits the perch and resets
// window motion through WorldHub, and falls through the falls family. Main actor only.
#include <cstdint>
#include <limits>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "typing/MacTypingSpaceLatch.hpp"
#include "windows/WindowClimbSimulator.hpp"
#include "windows/WindowHangSimulator.hpp"
#include "windows/WindowHorizontalShakeDetector.hpp"
#include "windows/WindowJumpArc.hpp"
#include "windows/WindowPawGesture.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {

class WorldHub;

class WindowPlays {
public:
    // A climb onto a window top played by a recorded clip (uptime seconds).
    struct FlowWindowClimbState {
        WindowPerchAnchor anchor;
        Rect originWindowRect;
        Rect lastWindowRect;
        double startedAt = 0;
        std::optional<double> playbackStartedAt;  // first seen playing
        double duration = 0;                      // seconds the clip plays
        bool isV5StageClimb = false;              // the stage's "hang.climb", else the flow clip
        friend bool operator==(const FlowWindowClimbState&, const FlowWindowClimbState&) = default;
    };

    using PerchEvent = WindowPerchTracker::PerchEvent;

    explicit WindowPlays(WorldHub& hub);
    WindowPlays(const WindowPlays&) = delete;
    WindowPlays& operator=(const WindowPlays&) = delete;

    // ---- the paw at the edge ----
    // The next paw 20 … 40 s from now; none (lying, no perch) until the next schedule.
    void scheduleNextWindowPaw();
    void clearNextWindowPaw() { nextWindowPawAt_ = std::numeric_limits<double>::infinity(); }
    double nextWindowPawAt() const { return nextWindowPawAt_; }
    void startWindowPaw();
    void stepWindowPaw(double dt);

    // ---- the ledge route and the hang ----
    // The ledge route: reachable by leaps with the rise limit raised by "ledgeReachBodies".
    bool canUseLedgeHangClip(double fromX, double fromY, Point target, double baseRiseLimitPt);
    // The floor x from which the pet jumps at the ledge.
    double ledgeTakeoffPoint(const WindowPerchAnchor& anchor) const;
    // A ledge leap landed: hang (kicking) until ledgeKickUntil, then climb.
    void startLedgeHang(const WindowPerchAnchor& anchor, double dt);
    // The pet hangs from the anchor's top (resuming: fully dropped at once); windowDelta is
    // the window's move over the last dt seconds.
    void startWindowHang(const WindowPerchAnchor& anchor, bool resuming, Point windowDelta, double dt);
    void stepWindowHang(double dt);

    // ---- the climb ----
    bool canUseFlowWindowClimb() const;
    void stepWindowClimb(double dt);

    // ---- the jump onto a window ----
    // The ordinary leap onto that window's top (a walk or a leap down first when it lies beyond
    // one leap, the ledge route when it is a little too high, a lift wait when it is higher).
    void planWindowReach(const WindowPerchAnchor& anchor);
    // The idle decision's leap from the floor onto the window top under that point.
    void tryLeapToWindow(bool onFreeStretch, Point windowTop);
    // The frame step of jumpingToWindow: the approach on the floor and the leap onto the top.
    void stepWindowPerch(double dt);
    double windowTakeoffX(const WindowPerchAnchor& anchor) const;
    // Where a leap onto the active perch lands now (below the edge when it ends hanging).
    std::optional<Point> windowPerchLandingPoint(bool endsHanging) const;
    const std::optional<PlaygroundWindowApproach>& windowApproach() const { return windowApproach_; }
    bool windowApproachWaitsForLift() const { return windowApproachWaitsForLift_; }
    bool windowApproachLedge() const { return windowApproachLedge_; }

    // ---- the perched window ----
    // The reaction to the perched window's events: follow it, hang, or fall; a typing
    // companion on the window is sent away first.
    void handlePerchEvent(const PerchEvent& event);
    // After a canvas change (both sides over 100 pt): keeps the window perch valid or drops it.
    void revalidateWindowPerch();
    // The desktop switched (the window list's "Space changed"): the typing latch notes it.
    void handleSpaceChanged();
    // The typing companion's hold on a perched window, and the shake that sends it away.
    MacTypingSpaceLatch& typingSpaceLatch() { return typingSpaceLatch_; }
    WindowHorizontalShakeDetector& typingPerchShakeDetector() { return typingPerchShakeDetector_; }
    // Where the pet's centre stands on an anchor's top (kept 0.46 bodies inside the canvas).
    Point windowPerchSpot(const WindowPerchAnchor& anchor) const;
    // The panel's pointer test near a perched window (now: uptime): the band around its top
    // edge, the whole panel shortly after the window moved, and the hang, climb and leap onto it.
    bool isNearPerchedWindowTop(double x, double y, double now) const;
    bool isPointerNearPerchedWindowTop(Point p, double now) const { return isNearPerchedWindowTop(p.x, p.y, now); }
    // The spot the perch commit (or a follow of the window) placed the pet on.
    std::optional<Point> perchedCommittedSpot() const { return perchedCommittedSpot_; }
    void setPerchedCommittedSpot(std::optional<Point> spot) { perchedCommittedSpot_ = spot; }

    // ---- down from a window ----
    // Over the window's interface now and then, else hops home.
    void maybeHopDownToUi();
    // Home onto the tree's top in one leap when it lies within reach, else to the floor first.
    void hopHomeFromWindow();
    // The x of the floor hop toward homeX: about half the way, within a body or so.
    double floorHopX(double homeX) const;

    // ---- what the rest of the window family shares ----
    // Ends every hold: the jump arc, the hang, the spot before it, the climbs and the paw.
    void dropWindowHolds();
    // A jump arc, a hang, a climb or a paw is under way.
    bool hasWindowHold() const {
        return windowJumpArc_ || windowHangSim_ || windowClimbSim_ || flowWindowClimb_ || windowPawGesture_;
    }
    // Where the pet stood before its window moved off under it, and when (none, 0: no spot).
    void setPreHangOrigin(std::optional<Point> spot, double startedAt) {
        preHangOriginSpot_ = spot;
        preHangStartedAt_ = startedAt;
    }
    std::optional<Point> preHangOriginSpot() const { return preHangOriginSpot_; }
    // When the perched window last moved (the panel's pointer test keeps it interactive).
    double lastPerchedWindowMoveAt() const { return lastPerchedWindowMoveAt_; }
    void setLastPerchedWindowMoveAt(double uptime) { lastPerchedWindowMoveAt_ = uptime; }

    const std::optional<WindowJumpArc>& windowJumpArc() const { return windowJumpArc_; }
    const std::optional<WindowHangSimulator>& windowHangSim() const { return windowHangSim_; }
    const std::optional<WindowClimbSimulator>& windowClimbSim() const { return windowClimbSim_; }
    const std::optional<FlowWindowClimbState>& flowWindowClimb() const { return flowWindowClimb_; }
    const std::optional<WindowPawGesture>& windowPawGesture() const { return windowPawGesture_; }
    const Published<std::optional<double>>& ledgeKickUntil() const { return ledgeKickUntil_; }

private:
    // The climb once a hang's window rests: the stage's clip, the flow clip or the simulation.
    void startWindowClimb(const WindowPerchAnchor& anchor, const WindowHangSimulator& hang);
    void stepTimedWindowClimb(double dt);
    void stepSimulatedWindowClimb(double dt);
    // The pet sits on the anchor's top facing right, upright (the timed climbs' pose).
    void placeOnWindowTopForClimb(const WindowPerchAnchor& anchor);
    void fallOffWindow();
    // The left button is held (the pointer's own reading; none: not held).
    bool isLeftMouseDown() const;
    // The motion reset after a canvas change, and the power state it leaves.
    void resetMotionAfterCanvasChange();

    WorldHub& hub_;
    double nextWindowPawAt_ = std::numeric_limits<double>::infinity();
    double lastPerchedWindowMoveAt_ = -std::numeric_limits<double>::infinity();
    std::optional<WindowJumpArc> windowJumpArc_;
    std::optional<WindowHangSimulator> windowHangSim_;
    std::optional<Point> preHangOriginSpot_;
    double preHangStartedAt_ = 0;  // 0: none
    std::optional<WindowClimbSimulator> windowClimbSim_;
    std::optional<FlowWindowClimbState> flowWindowClimb_;
    std::optional<WindowPawGesture> windowPawGesture_;
    Published<std::optional<double>> ledgeKickUntil_{std::nullopt};
    std::optional<Point> perchedCommittedSpot_;
    std::optional<PlaygroundWindowApproach> windowApproach_;
    bool windowApproachWaitsForLift_ = false;
    bool windowApproachLedge_ = false;
    MacTypingSpaceLatch typingSpaceLatch_;
    WindowHorizontalShakeDetector typingPerchShakeDetector_;
};

}  // namespace nappaw
