// The row perch's own clock. A pet perched on another application's text row mostly sits
// still, so the motion loop stops; the watch keeps the perch alive meanwhile: each tick
// follows the host window (the pet, its anchor and every planned geometry ride along; a
// window that goes away or is resized a lot drops the pet), rescans the window now and then
// to find the row again (a moved row is followed, a row lost twice in a row drops the pet)
// and lets the row perch decide when a rest runs out.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiRowPerchPlanner.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {

namespace {

using WatchPhase = UiStepping::Session::Phase;

// Tick intervals: sitting, dozing, and while the host window moves.
constexpr double kRowWatchSittingSeconds = 0.1;
constexpr double kRowWatchDozingSeconds = 1.0 / 6;
constexpr double kRowWatchMovingSeconds = 1.0 / 60;
// A running timer whose interval is this close to the wanted one is kept; also the
// tolerance while the window moves.
constexpr double kRowWatchIntervalSlackSeconds = 0.002;
// Tolerance share of the interval otherwise, so the system can coalesce wake-ups.
constexpr double kRowWatchToleranceShare = 0.2;
// A moved window keeps the fast ticks this long.
constexpr double kRowWatchMovingHoldSeconds = 0.45;
// Smallest move of the window that is followed.
constexpr double kRowWatchLeastMovePt = 0.5;
// A change of width or height beyond this ends the perch: the layout is no longer trusted.
constexpr double kRowWatchMaxResizePt = 36;
// Least interval between two rescans of the host window.
constexpr double kRowRescanIntervalSeconds = 1.5;
// Misses in a row that end the perch (one is a transient scan failure).
constexpr int kRowRescanMaxMisses = 2;

bool rowWatchRests(WatchPhase phase) {
    return phase == WatchPhase::rowPerchSitting || phase == WatchPhase::rowPerchDozing;
}

MacUiSurfaceRect rowWatchMoved(MacUiSurfaceRect s, double dx, double dy) {
    s.left += dx;
    s.right += dx;
    s.top += dy;
    s.bottom += dy;
    return s;
}

Rect rowWatchMoved(const Rect& r, double dx, double dy) {
    return {r.minX() + dx, r.minY() + dy, r.width(), r.height()};
}

}  // namespace

// MARK: - The timer

void RowPerch::scheduleRowPerchWatch(double now) {
    const auto& session = uiStepping().uiSteppingSession();
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::uiStepping || !session ||
        !rowWatchRests(session->phase)) {
        stopRowPerchWatch();
        return;
    }
    const bool moving = now < watchMovingUntil_;
    const double interval = moving                                          ? kRowWatchMovingSeconds
                            : session->phase == WatchPhase::rowPerchDozing ? kRowWatchDozingSeconds
                                                                            : kRowWatchSittingSeconds;
    if (watchTimer_.active() && std::abs(watchInterval_ - interval) <= kRowWatchIntervalSlackSeconds) {
        return;
    }
    watchTimer_.cancel();
    watchInterval_ = interval;
    const double tolerance = moving ? kRowWatchIntervalSlackSeconds : kRowWatchToleranceShare * interval;
    // Timers fire on the main run loop; the block holds the world weakly (the world owns this
    // family: while the world lives, so does the family).
    std::weak_ptr<const void> world = hub_.lifetime();
    watchTimer_ = hub_.services().runLoop.scheduleRepeating(
        interval,
        [this, world] {
            if (auto alive = world.lock()) rowPerchWatchTick();
        },
        tolerance);
}

void RowPerch::stopRowPerchWatch() {
    watchTimer_.cancel();
    watchInterval_ = 0;
    watchMovingUntil_ = 0;
    rescanTask_.reset();
}

void RowPerch::rowPerchWatchTick() {
    const double t = hub_.now();
    const auto& stored = uiStepping().uiSteppingSession();
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::uiStepping || !stored ||
        !rowWatchRests(stored->phase)) {
        stopRowPerchWatch();
        return;
    }
    // Hidden, asleep or locked: the next row perch frame step arms the watch again.
    const MacIdleMonitor& idle = hub_.idleMonitor();
    if (hub_.isPlaygroundHidden() || idle.isScreenAsleep().value() || idle.isScreenLocked().value()) {
        stopRowPerchWatch();
        return;
    }
    UiStepping::Session session = *stored;
    if (!followUiSteppingHost(session, t, 0)) return;
    startRowPerchRescan(session, t);
    advanceRowPerch(std::move(session), t);
    scheduleRowPerchWatch(t);
}

// MARK: - Following the host window

bool RowPerch::followUiSteppingHost(UiStepping::Session& session, double now, double minInterval) {
    if (session.anchor.windowID == 0) return true;
    if (minInterval > 0 && now - session.lastHostWatchAt < minInterval) return true;
    session.lastHostWatchAt = now;
    const PerchWindowSnapshot snapshot =
        hub_.perchTracker().windowSnapshot(session.anchor.windowID, hub_.quartzSpace());
    if (snapshot.kind != PerchWindowSnapshot::Kind::visible) {
        dropFromRowPerch();
        return false;
    }
    const Rect& r = snapshot.rect;
    if (session.lastHostWindowRect.isEmpty()) {
        session.lastHostWindowRect = r;
        return true;
    }
    const Rect& last = session.lastHostWindowRect;
    if (std::abs(r.width() - last.width()) > kRowWatchMaxResizePt ||
        std::abs(r.height() - last.height()) > kRowWatchMaxResizePt) {
        dropFromRowPerch();
        return false;
    }
    const double dx = r.minX() - last.minX();
    const double dy = r.minY() - last.minY();
    if (std::abs(dx) <= kRowWatchLeastMovePt && std::abs(dy) <= kRowWatchLeastMovePt) return true;

    watchMovingUntil_ = now + kRowWatchMovingHoldSeconds;
    const Point pet = hub_.petPos().value();
    hub_.setPetPos({pet.x + dx, pet.y + dy});
    session.anchor.windowRect = r;
    session.lastHostWindowRect = r;
    session.hostWindowQuartzRect = rowWatchMoved(session.hostWindowQuartzRect, dx, dy);
    for (MacUiHopStep& step : session.steps) {
        step.x += dx;
        step.footY += dy;
        if (step.surface) step.surface = rowWatchMoved(*step.surface, dx, dy);
    }
    for (MacUiSurfaceRect& surface : session.allSurfaces) surface = rowWatchMoved(surface, dx, dy);
    // The scanned Quartz rectangles ride along too, so later steps still find their slices.
    for (auto& [surface, quartz] : session.quartzBySurface) {
        surface = rowWatchMoved(surface, dx, dy);
        quartz = rowWatchMoved(quartz, dx, dy);
    }
    // Password texts move with the window: slices must keep clear of where they are now.
    for (Rect& secure : session.hostSecureTextQuartzRects) secure = rowWatchMoved(secure, dx, dy);
    if (session.rowWalkTargetX) *session.rowWalkTargetX += dx;
    // A stroll under way places the pet from its own origin every frame: it moves as well,
    // or the next frame would pull the pet back to where the window was.
    if (session.phase == WatchPhase::rowPerchWalking && hub_.locomotion().groundWalk) {
        PlaygroundGroundWalk& walk = *hub_.locomotion().groundWalk;
        walk.originX += dx;
        walk.finalX += dx;
        if (walk.walkEndX) *walk.walkEndX += dx;
    }
    return true;
}

// MARK: - Rescans of the row

void RowPerch::startRowPerchRescan(UiStepping::Session& session, double now) {
    if (!rowWatchRests(session.phase) || session.anchor.windowID == 0 || session.hostOwnerPID <= 0 ||
        !session.hadScannedSurfaces) {
        return;
    }
    if (rescanTask_ || !hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value() ||
        now - session.lastRowRescanAt < kRowRescanIntervalSeconds || !uiStepping().uiSurfaceScan()) {
        return;
    }
    session.lastRowRescanAt = now;
    const std::uint64_t task = ++rescanTokens_;
    rescanTask_ = task;
    const std::uint64_t generation = session.generation;
    const std::uint32_t windowID = session.anchor.windowID;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const UiStepping::UiSurfaceScan& scanWindow = uiStepping().uiSurfaceScan();
    scanWindow(session.hostOwnerPID, session.hostWindowQuartzRect, hub_.directPlayHubFamily().windowFrameExtents(windowID),
               hub_.quartzSpace(),
               [this, world, task, generation, windowID](MacDirectWindowUiScan scan) {
                   auto alive = world.lock();
                   if (!alive) return;
                   std::vector<MacUiSurfaceRect> fresh;
                   fresh.reserve(scan.surfaces.size());
                   for (const MacDirectUiSurface& surface : scan.surfaces) {
                       if (const auto kind = macUiSurfaceKindFromRaw(surface.kind)) {
                           fresh.push_back(MacUiSurfaceRect::fromRect(surface.playgroundRect, *kind));
                       }
                   }
                   std::vector<Rect> secure;
                   secure.reserve(scan.secureTexts.size());
                   for (const MacDirectSecureTextRect& text : scan.secureTexts) secure.push_back(text.quartzRect);
                   applyRowPerchRescan(task, generation, windowID, std::move(fresh), std::move(secure));
               });
}

void RowPerch::applyRowPerchRescan(std::uint64_t task, std::uint64_t generation, std::uint32_t windowID,
                                          std::vector<MacUiSurfaceRect> fresh, std::vector<Rect> secureQuartzRects) {
    // Cancelled (the watch stopped, perhaps a newer rescan runs): the result is dropped.
    if (rescanTask_ != task) return;
    rescanTask_.reset();
    const auto& stored = uiStepping().uiSteppingSession();
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::uiStepping || !stored ||
        stored->generation != generation || !rowWatchRests(stored->phase) || stored->anchor.windowID != windowID) {
        return;
    }
    UiStepping::Session session = *stored;
    // The password texts as the window shows them now: a later staircase captures around them.
    session.hostSecureTextQuartzRects = std::move(secureQuartzRects);
    if (session.steps.empty()) {
        uiStepping().storeUiSteppingSession(std::move(session));
        return;
    }
    const int last = static_cast<int>(session.steps.size()) - 1;
    MacUiHopStep& perched = session.steps[static_cast<std::size_t>(std::clamp(session.currentStepIndex, 0, last))];
    if (!perched.surface) {
        uiStepping().storeUiSteppingSession(std::move(session));
        return;
    }

    const double body = hub_.petSize();
    const std::array<MacUiExclusionRect, 1> more = {MacUiExclusionRect::fromRect(hub_.catTreeRect())};
    const std::vector<MacUiSurfaceRect> candidates =
        MacUiSteppingPlanner::landingCandidates(fresh, {}, more, body);
    const Point pet = hub_.petPos().value();
    const Rect& window = session.anchor.windowRect;
    const MacUiRowReconcileResult result =
        MacUiRowPerchPlanner::reconcile(*perched.surface, candidates, pet.x, window.minY(), window.maxY(), body,
                                        MacUiRowPerchPlanner::kReconcileVerticalFactor);
    switch (result.kind) {
        case MacUiRowReconcileResult::Kind::unchanged:
            session.consecutiveRescanMisses = 0;
            perched.x = pet.x;
            perched.footY = result.row.top;
            perched.surface = result.row;
            session.allSurfaces = std::move(fresh);
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
        case MacUiRowReconcileResult::Kind::follow:
            session.consecutiveRescanMisses = 0;
            hub_.setPetPos({result.footX, pet.y + result.dy});
            perched.x = result.footX;
            perched.footY = result.row.top;
            perched.surface = result.row;
            session.allSurfaces = std::move(fresh);
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
        case MacUiRowReconcileResult::Kind::lost:
            session.consecutiveRescanMisses += 1;
            if (session.consecutiveRescanMisses >= kRowRescanMaxMisses) {
                dropFromRowPerch();
                return;
            }
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
    }
}

}  // namespace nappaw
