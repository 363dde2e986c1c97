// The wand chase: its surfaces as the world sees them (the pet's canvas, its tree, other
// applications' windows), the wand art, and the frame step that decides what the pet does
// about the wand this frame.
#include <algorithm>
#include <cmath>

#include "base/Defaults.hpp"
#include "base/RandomSource.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/WindowList.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using SurfaceKind = PlaygroundWandSurface::Kind;
using ActionKind = PlaygroundWandAction::Kind;

namespace {
// A window list is outside input: at most this many windows are looked at for perches.
constexpr std::size_t kMaxWandPerchWindows = 64;
// A window top must lie this many bodies below the top of the canvas for the pet to stand.
constexpr double kChaseWindowHeadroomBodies = 0.86;
// Heights of the wand above the surface line that separate pats, pounces and perch hunting
// (bodies), and the band a perch may be reached in.
constexpr double kChaseLowMaxBodies = 1.25;
// The zones meet without a gap: at a body of 100 points, a wand up to 125 above the line is low,
// one below 235 is middle, and 235 or more is high.
constexpr double kChaseHighMinBodies = 2.35;
constexpr double kChaseReachMaxBodies = 2.45;
constexpr double kChaseBelowPerchBodies = 0.25;
// Lower than the height at which perch hunting starts, so an approach begun at 2.35 bodies
// survives a wand that dips a little and is given up only below 2.05.
constexpr double kChaseApproachMinBodies = 2.05;
// Sideways limits (bodies).
constexpr double kChaseLowWalkGapBodies = 0.72;
// Measured to the wand itself, while the gap limit above is measured to the nearest point of the
// surface; the two differ once the wand hangs past an end.
constexpr double kChaseLowWalkDXBodies = 1.15;
constexpr double kChaseFarWatchBodies = 1.25;
constexpr double kChaseMidWalkGapBodies = 0.45;
constexpr double kChaseSwatDXBodies = 0.85;
constexpr double kChaseGotAwayBodies = 1.55;
constexpr double kChaseTakeoffNearBodies = 0.38;
constexpr double kChaseTreeLeftBodies = 1.65;
constexpr double kChaseWindowAsideBodies = 1.15;
constexpr double kChaseReachAsideBodies = 1.65;
// Spacing of pats and pounces, and how long a reaction plays before the wand may cut it.
constexpr double kChasePatSpacingSeconds = 0.65;
constexpr double kChasePounceSpacingSeconds = 0.85;
constexpr double kChaseReactionMinPlaySeconds = 0.48;
// Perch anchors are fetched at most this often.
constexpr double kChasePerchScanSeconds = 0.45;
// The sky reach: first one after [2.0, 3.2] s of a high wand, then every [2.6, 4.0] s.
constexpr double kSkyReachFirstMin = 2.0;
constexpr double kSkyReachFirstMax = 3.2;
constexpr double kSkyReachNextMin = 2.6;
constexpr double kSkyReachNextMax = 4.0;
// Turn toward the wand only for offsets beyond these (points).
constexpr double kChasePatTurnPt = 4;
constexpr double kChasePounceTurnPt = 6;
// A pet further than this from its surface's stand line is put back on it (points).
constexpr double kChaseStandSnapPt = 0.5;
constexpr double kChaseOnWindowLiftBodies = 0.44;

// Both the perch search and the re-reading of a chosen window go through this test, so a window
// that goes off screen, turns fully transparent or changes layer during a chase stops being a
// perch.
bool admitsAsPerch(const DesktopWindow& w) {
    return w.isOnscreen && w.alpha > 0 && w.layer == window_layer::kNormal &&
           (w.kind == DesktopWindowKind::normal || w.kind == DesktopWindowKind::dialog);
}
}  // namespace

// MARK: - Wand art

std::optional<MacWandStyle> PlaygroundWorld::wandToyAssets() const {
    std::optional<std::int64_t> stage;
    if (services_.standardDefaults) stage = services_.standardDefaults->integer(kLilyStageKey);
    const std::string id = wandToyStyleID(props_.value().wandID, stage);
    // The catalog and the image check are hooks that may be unset. Without either, or when the
    // style's image does not load, the result is empty.
    if (!wandStyleCatalog) return std::nullopt;
    auto style = pickWandStyle(wandStyleCatalog(), id);
    if (!style || !wandStyleImageLoads || !wandStyleImageLoads(style->style.assetName)) return std::nullopt;
    return style;
}

// MARK: - Surfaces

WandSurfaceFrame PlaygroundWorld::wandSurfaceFrame(const WandSurface& surface) const {
    // Only the point that the surface's kind needs is filled in; a window brings its rectangle in
    // its own anchor.
    WandGeometryInputs in;
    in.canvas = canvasSize_.value();
    in.body = petSize();
    switch (surface.kind) {
        case SurfaceKind::treeTop: in.homeSpot = homeSpotPoint(); break;
        case SurfaceKind::treeMid: in.midPerch = treeMidPerchPoint(); break;
        case SurfaceKind::window:
        case SurfaceKind::floor: break;
    }
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it.
    return nappaw::wandSurfaceFrame(surface, in);
}

// Gives the window's current rectangle with its origin in canvas coordinates, so it compares
// directly with the pet and the wand. Empty when the list is unavailable, the window is gone or it
// no longer passes as a perch.
std::optional<Rect> PlaygroundWorld::wandWindowRect(std::uint32_t windowID) const {
    if (!wandWindows_ || !wandWindows_->available()) return std::nullopt;
    // Read every frame of a chase on a window: that one window, without its title.
    const auto w = wandWindows_->window(windowID, WindowText::skip);
    if (!w || !admitsAsPerch(*w)) return std::nullopt;
    return Rect{canvasPoint(w->bounds.origin), w->bounds.size};
}

std::vector<WindowPerchAnchor> PlaygroundWorld::wandPerchAnchors(double nearX) const {
    std::vector<WindowPerchAnchor> anchors;
    if (!wandWindows_ || !wandWindows_->available()) return anchors;
    const auto windows = wandWindows_->windows(WindowListOptions{});
    if (!windows) return anchors;
    const double body = petSize();
    const Size canvas = canvasSize_.value();
    std::size_t looked = 0;
    // Frontmost first: the list runs bottom to top.
    for (auto it = windows->rbegin(); it != windows->rend() && looked < kMaxWandPerchWindows; ++it, ++looked) {
        // A rejected window still counts toward the limit, because the loop header advances the
        // counter for it too.
        if (!admitsAsPerch(*it)) continue;
        WindowPerchAnchor a{.windowID = it->id, .windowRect = Rect{canvasPoint(it->bounds.origin), it->bounds.size}};
        // The perch is sought right under nearX: with nearX 500 and a window starting at 420 the
        // offset is 80, which the clamp then adjusts for the body. Only anchors still usable after
        // that are kept.
        a.anchorOffsetX = nearX - a.windowRect.minX();
        clampAnchorOffset(a, body);
        if (isAnchorUsable(a, body, canvas.width, canvas.height)) anchors.push_back(a);
    }
    return anchors;
}

// Unlike wandPerchAnchors, this sets no offset and does not test whether the pet fits, so an
// anchor from here is a rectangle and an id, not a proven landing place. The order is frontmost
// first.
std::vector<WindowPerchAnchor> PlaygroundWorld::windowTopAnchors() const {
    std::vector<WindowPerchAnchor> anchors;
    if (!wandWindows_ || !wandWindows_->available()) return anchors;
    const auto windows = wandWindows_->windows(WindowListOptions{.text = WindowText::skip});
    if (!windows) return anchors;
    std::size_t looked = 0;
    for (auto it = windows->rbegin(); it != windows->rend() && looked < kMaxWandPerchWindows; ++it, ++looked) {
        if (!admitsAsPerch(*it)) continue;
        anchors.push_back(WindowPerchAnchor{.windowID = it->id,
                                            .windowRect = Rect{canvasPoint(it->bounds.origin), it->bounds.size}});
    }
    return anchors;
}

// The anchor may come from an earlier scan, so its rectangle is read again and its offset clamped
// anew; the landing point thus follows a window that moved. Empty when the window is gone or can
// no longer hold the pet.
std::optional<Point> PlaygroundWorld::wandWindowLandingPoint(const WindowPerchAnchor& anchor) const {
    const auto rect = wandWindowRect(anchor.windowID);
    if (!rect) return std::nullopt;
    WindowPerchAnchor fresh = anchor;
    fresh.windowRect = *rect;
    const double body = petSize();
    clampAnchorOffset(fresh, body);
    const Size canvas = canvasSize_.value();
    if (!isAnchorUsable(fresh, body, canvas.width, canvas.height)) return std::nullopt;
    return anchorStandPoint(fresh, body);
}

// Looks sideways only; tickWandChase checks the height itself. With a body of 100 and a window
// span of 200 to 600, the wand has left below 85 or above 715. A tree perch is a single spot, so
// minX alone counts there, and the floor is never left.
bool PlaygroundWorld::wandLeftSurface(const WandSurface& surface, double minX, double maxX) const {
    const double x = wandWindowPoint_.value().x;
    const double body = petSize();
    switch (surface.kind) {
        case SurfaceKind::treeTop:
        case SurfaceKind::treeMid: return std::abs(x - minX) > kChaseTreeLeftBodies * body;
        case SurfaceKind::floor: return false;
        case SurfaceKind::window:
            return x < minX - kChaseWindowAsideBodies * body || x > maxX + kChaseWindowAsideBodies * body;
    }
    return false;
}

bool PlaygroundWorld::isWandReachable(const WandSurface& from) const {
    const WandSurfaceFrame g = wandSurfaceFrame(from);
    const Point wand = wandWindowPoint_.value();
    const double body = petSize();
    // Canvas y grows downward, so h is positive for a wand above the line. With a body of 100 and
    // a line at 400, wand heights from y 155 to y 425 are in reach.
    const double h = g.lineY - wand.y;
    if (h < -kChaseBelowPerchBodies * body || h > kChaseReachMaxBodies * body) return false;
    // The difference from the clamped value is zero inside the span and otherwise the distance
    // past its nearer end.
    if (std::abs(wand.x - std::clamp(wand.x, g.minX, g.maxX)) > kChaseReachAsideBodies * body) return false;
    if (from.kind == SurfaceKind::window) return wandWindowLandingPoint(from.anchor).has_value();
    return true;
}

// MARK: - Frame step

void PlaygroundWorld::tickWandChase(double dt, double now) {
    setSwingTilt(0);
    // The step works on a copy, because calls made on the way may end the chase and drop the
    // stored session.
    WandChaseSession session;
    bool existed = false;
    if (wandChase_) {
        session = *wandChase_;
        existed = true;
    } else {
        session = WandChaseSession::fresh(nearestLandingSpot(activity_.value(), activeWindowPerch_));
    }
    // Every way out of the step below goes through this, directly or by leave, walk or watch; a
    // return without it would lose the frame's changes. The session is moved from, so nothing may
    // read it afterwards.
    const auto store = [&] {
        // Something in the step may have ended the chase; a new activity owns no session.
        const K kind = activity_.value().kind;
        if (kind == K::wandChasing || kind == K::wandPouncePrep) wandChase_ = std::move(session);
    };
    const auto resetGaze = [&] {
        if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    };
    const auto leave = [&] {
        leaveWandSurface(session, wandWindowPoint_.value().x);
        store();
    };

    // In the air the session's surface is still the one the pet took off from. The checks and the
    // snap to the stand line below would pull the pet back to it, so a leap frame ends here.
    if (existed && session.action.kind == ActionKind::leaping) {
        stepWandLeap(session, dt);
        store();
        return;
    }

    // Comes before the frame is computed, since it refreshes the window's rectangle that the stand
    // line and the span are taken from.
    if (!keepWandSurfaceValid(session)) return leave();

    const double body = petSize();
    const WandSurfaceFrame f = wandSurfaceFrame(session.surface);
    {
        // Keeps the pet on a surface that moved: a window that sinks takes the pet's y along, and
        // with a span of 200 to 600 a pet at 620 is put at 600. Where it cannot walk, minX is its
        // only place.
        Point p = petPos_.value();
        if (std::abs(p.y - f.standY) > kChaseStandSnapPt) p.y = f.standY;
        p.x = f.canWalk ? std::clamp(p.x, f.minX, f.maxX) : f.minX;
        if (!(p == petPos_.value())) setPetPos(p);
    }
    const Point wand = wandWindowPoint_.value();
    const double height = f.lineY - wand.y;
    // A wand well below a perch or too far to its side makes the pet come off it. The floor is
    // exempt, as there is nothing lower to go to.
    if (session.surface.kind != SurfaceKind::floor &&
        (wand.y > f.lineY + kChaseBelowPerchBodies * body || wandLeftSurface(session.surface, f.minX, f.maxX))) {
        return leave();
    }

    // A sit-down counts as running only while the stage plays a plan. Without this reset a flag
    // left over from a finished one would hold the chase at the check below in every frame.
    if (locomotion_.isSettlingSitDown &&
        !(clipStage_->phase().value() != Diz77ClipStage::Phase::idle && clipStage_->activePlan())) {
        locomotion_.isSettlingSitDown = false;
    }
    if (clipStage_->pendingInterrupt() || locomotion_.isSettlingSitDown) return store();

    const Point pet = petPos_.value();
    const double wandDX = wand.x - pet.x;
    const double wandDY = wand.y - pet.y;
    // The nearest point to the wand on this surface. With a span of 200 to 600, the pet at 600 and
    // the wand at 680, the gap is 0 although the wand is still 80 away.
    const double targetX = std::clamp(wand.x, f.minX, f.maxX);
    const double gap = std::abs(targetX - pet.x);
    const bool onFloor = session.surface.kind == SurfaceKind::floor;

    // The drawn foot point becomes the position before the walk is aborted, so the pet stops where
    // it is seen.
    const auto dropWalkInPlace = [&] {
        if (locomotion_.groundWalk) {
            setPetPos(visibleFootPoint());
            abortLocomotion(false);
        }
    };

    // A reaction or an approach under way normally decides the whole frame. A reaction that has
    // just ended goes on to the height zones in the same frame; walking and gazing are chosen
    // afresh there each time.
    switch (session.action.kind) {
        case ActionKind::playingReaction: {
            resetGaze();
            // The wand can swing into reach after the clip has begun, so the hit is tested during
            // play as well, with the spacing keeping one pass from counting repeatedly.
            if (session.action.clipID == "wp" && std::abs(wandDX) <= kChaseSwatDXBodies * body &&
                height <= kChaseReachMaxBodies * body && now - lastSwatAt_ > kChasePatSpacingSeconds) {
                wandSwatHaptic(now);
            }
            if (clipStage_->activePlan() && now < session.action.endsAt) {
                // With a body of 100, a wand 200 points away does not cut the reaction 0.3 s after
                // its start, but does at 0.5 s.
                if (now - session.action.startedAt >= kChaseReactionMinPlaySeconds &&
                    std::abs(wandDX) > kChaseGotAwayBodies * body) {
                    session.action = WandAction::idleGaze();
                    conductorPlay(SeamlessInterruptPriority::user);
                }
                return store();
            }
            // A plan that outlasts the reaction's planned end is stopped, so that the next choice
            // starts from a free stage.
            if (clipStage_->activePlan()) stopPlannedClips();
            session.action = WandAction::idleGaze();
            break;
        }
        // The perch chosen earlier is kept without a new scan, but its reachability is tested
        // again in each frame. A wand that sinks or moves out of reach ends the approach, and the
        // next frame chooses anew.
        case ActionKind::approachingPerch: {
            const WandSurface target = session.action.target;
            const double takeoffX = session.action.takeoffX;
            if (onFloor && height >= kChaseApproachMinBodies * body && isWandReachable(target)) {
                resetGaze();
                const Point drawn = visibleFootPoint();
                // The leap may start before the takeoff point is reached, if it is already
                // possible from where the pet is drawn.
                if (std::abs(takeoffX - pet.x) <= kChaseTakeoffNearBodies * body ||
                    canLeapToWandSurface(target, drawn.x, drawn.y)) {
                    dropWalkInPlace();
                    session.action = startWandLeap(target) ? WandAction::leaping(target) : WandAction::idleGaze();
                    return store();
                }
                wandWalk(f, false, session, takeoffX, dt, now);
                return store();
            }
            dropWalkInPlace();
            session.action = WandAction::idleGaze();
            return store();
        }
        case ActionKind::walking:
        case ActionKind::idleGaze:
        case ActionKind::leaping: break;
    }

    const auto walk = [&] {
        session.standGraceUntil = 0;
        resetGaze();
        wandWalk(f, !onFloor, session, targetX, dt, now);
        store();
    };
    const auto watch = [&] {
        gazeAtWand(wandDX, wandDY);
        session.action = WandAction::idleGaze();
        store();
    };

    if (height <= kChaseLowMaxBodies * body) {
        // Low wand: pats.
        if (f.canWalk && (gap > kChaseLowWalkGapBodies * body || std::abs(wandDX) > kChaseLowWalkDXBodies * body))
            return walk();
        if (!f.canWalk && gap > kChaseFarWatchBodies * body) return watch();
        // No pat starts until the walk has settled; until then the frame only keeps the session.
        if (settleWandWalk(false, session, now)) {
            resetGaze();
            if (std::abs(wandDX) > kChasePatTurnPt) setFacingLeft(wandDX < 0);
            if (now - lastSwatAt_ <= kChasePatSpacingSeconds) {
                session.action = WandAction::idleGaze();
            } else {
                std::string_view kind = "pat";
                // Where the pet can walk, the two reactions alternate; on a tree perch it is a pat
                // each time.
                if (f.canWalk) {
                    kind = session.preferPatNext ? "pat" : "po";
                    session.preferPatNext = !session.preferPatNext;
                }
                playWandReaction(kind, true, session, now);
            }
        }
        return store();
    }
    if (height < kChaseHighMinBodies * body) {
        // Middle wand: pounces.
        if (f.canWalk && gap > kChaseMidWalkGapBodies * body) return walk();
        if (!f.canWalk && gap > kChaseFarWatchBodies * body) return watch();
        if (settleWandWalk(false, session, now)) {
            if (std::abs(wandDX) > kChasePounceTurnPt) setFacingLeft(wandDX < 0);
            if (now - lastSwatAt_ <= kChasePounceSpacingSeconds) return watch();
            resetGaze();
            // The second argument is true only for a wand within 0.85 bodies sideways, so a pounce
            // can also play as a miss. The sky reach below passes false outright.
            playWandReaction("wp", std::abs(wandDX) <= kChaseSwatDXBodies * body, session, now);
        }
        return store();
    }
    // High wand: perch hunting, else the sky reach.
    if (onFloor && !isReduceMotion()) {
        // The window list is read at this interval, while the choice among the cached anchors is
        // made in every frame, so it still follows the wand.
        if (now - session.lastPerchScanAt >= kChasePerchScanSeconds) {
            session.lastPerchScanAt = now;
            session.cachedWindowAnchors = wandPerchAnchors(wand.x);
        }
        if (const auto choice = chooseWandPerch(session.cachedWindowAnchors)) {
            const Point drawn = visibleFootPoint();
            if (std::abs(pet.x - choice->takeoffX) <= kChaseTakeoffNearBodies * body ||
                canLeapToWandSurface(choice->surface, drawn.x, drawn.y)) {
                dropWalkInPlace();
                resetGaze();
                // A leap that does not start falls through to the walk or the sky reach below,
                // still in this frame.
                if (startWandLeap(choice->surface)) {
                    session.action = WandAction::leaping(choice->surface);
                    return store();
                }
            } else {
                session.standGraceUntil = 0;
                session.action = WandAction::approachingPerch(choice->surface, choice->takeoffX);
                wandWalk(f, false, session, choice->takeoffX, dt, now);
                return store();
            }
        }
    }
    // Also the path of a pet already on a perch, or under reduced motion: neither hunts for a
    // perch here.
    if (f.canWalk && gap > kChaseMidWalkGapBodies * body) return walk();
    if (settleWandWalk(false, session, now)) {
        gazeAtWand(wandDX, wandDY);
        // Zero means no reach has been drawn yet, so the first settled frame only sets the time.
        // At 100.0 with a draw of 2.6, the reach plays from 102.6, and the following one is drawn
        // from that moment.
        if (session.nextSkyReachAt <= 0) {
            session.nextSkyReachAt = now + services_.random.uniform(kSkyReachFirstMin, kSkyReachFirstMax);
            session.action = WandAction::idleGaze();
        } else if (session.nextSkyReachAt <= now) {
            session.nextSkyReachAt = now + services_.random.uniform(kSkyReachNextMin, kSkyReachNextMax);
            resetGaze();
            playWandReaction("wp", false, session, now);
        } else {
            session.action = WandAction::idleGaze();
        }
    }
    store();
}

// Advances the leap by one frame. On arrival the target becomes the session's surface and the pet
// is set exactly on it; a stopped leap ends on the floor below. The caller stores the session.
void PlaygroundWorld::stepWandLeap(WandChaseSession& session, double dt) {
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    const LeapStepResult result = stepLeap(dt);
    switch (result) {
        case LeapStepResult::flying: return;
        case LeapStepResult::arrived: {
            abortLocomotion(false);
            // Copied before the action is replaced, because the target lives inside the action.
            const WandSurface target = session.action.target;
            session.surface = target;
            session.action = WandAction::idleGaze();
            const double x = petPos_.value().x;
            switch (target.kind) {
                case SurfaceKind::floor:
                    activeWindowPerch_.reset();
                    setPetPos({x, floorY()});
                    return;
                case SurfaceKind::treeTop:
                    activeWindowPerch_.reset();
                    setPetPos(homeSpotPoint());
                    return;
                case SurfaceKind::treeMid:
                    activeWindowPerch_.reset();
                    setPetPos(treeMidPerchPoint());
                    return;
                case SurfaceKind::window: {
                    WindowPerchAnchor anchor = target.anchor;
                    // The window may have moved during the flight. If it is gone, the old
                    // rectangle serves for this frame, and keepWandSurfaceValid reports the loss
                    // in the next one.
                    if (const auto rect = wandWindowRect(anchor.windowID)) anchor.windowRect = *rect;
                    const double body = petSize();
                    anchor.anchorOffsetX = x - anchor.windowRect.minX();
                    clampAnchorOffset(anchor, body);
                    anchor.restPosture = WindowRestPosture::sitting;
                    activeWindowPerch_ = anchor;
                    session.surface = WandSurface::window(anchor);
                    // With a body of 100 and a window top at 300, the pet's y becomes 256.
                    setPetPos({x, anchor.windowRect.minY() - kChaseOnWindowLiftBodies * body});
                    return;
                }
            }
            return;
        }
        case LeapStepResult::stopped:
            abortLocomotion(false);
            activeWindowPerch_.reset();
            setPetPos({petPos_.value().x, floorY()});
            session.surface = WandSurface::floor();
            session.action = WandAction::idleGaze();
            return;
    }
}

// Keeps the session's surface and activeWindowPerch_ in step: off a window the perch is dropped,
// on one both receive the same refreshed anchor. When it returns false neither has been changed,
// and the caller makes the pet leave.
bool PlaygroundWorld::keepWandSurfaceValid(WandChaseSession& session) {
    if (session.surface.kind != SurfaceKind::window) {
        if (activeWindowPerch_) activeWindowPerch_.reset();
        return true;
    }
    const auto rect = wandWindowRect(session.surface.anchor.windowID);
    if (!rect) return false;
    WindowPerchAnchor anchor = session.surface.anchor;
    anchor.windowRect = *rect;
    const double body = petSize();
    // The offset follows from the pet's place, not the reverse, so a window dragged sideways
    // slides along beneath the pet until an edge reaches it.
    anchor.anchorOffsetX = petPos_.value().x - rect->minX();
    clampAnchorOffset(anchor, body);
    const Size canvas = canvasSize_.value();
    // A window pushed up too far is lost as a perch even if the anchor is usable: with a body of
    // 100 its top must lie at 86 or lower on the canvas.
    if (!isAnchorUsable(anchor, body, canvas.width, canvas.height) ||
        rect->minY() < kChaseWindowHeadroomBodies * body) {
        return false;
    }
    activeWindowPerch_ = anchor;
    session.surface = WandSurface::window(anchor);
    return true;
}

}  // namespace nappaw
