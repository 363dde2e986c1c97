// The wand chase: its surfaces as the world sees them (the pet's canvas, its tree, other
// applications' windows), the wand art, and the frame step that decides what the pet does
// about the wand this frame.
#include "world/wand/WandChase.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Defaults.hpp"
#include "base/RandomSource.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "platform/WindowList.hpp"
#include "props/MacPropSelection.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"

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
// Splits off the high wand. With a body of 104 points, a wand up to 130 above the line is low, one
// below 244.4 is middle, and one from 244.4 up is high.
constexpr double kChaseHighMinBodies = 2.35;
// Slightly above the 2.35 bodies of wandPerchQualifies, so a perch that just qualified isn't given
// up when the wand rises a little during the approach.
constexpr double kChaseReachMaxBodies = 2.45;
constexpr double kChaseBelowPerchBodies = 0.25;
// Lower than the height that starts a hunt, so an approach survives small dips: with a body of 104
// it can begin at 244.4 points and goes on down to 213.2.
constexpr double kChaseApproachMinBodies = 2.05;
// Sideways limits (bodies).
constexpr double kChaseLowWalkGapBodies = 0.72;
// Compared with the distance to the wand itself, while the gap limits use the wand's x clamped to
// the walkable stretch.
constexpr double kChaseLowWalkDXBodies = 1.15;
constexpr double kChaseFarWatchBodies = 1.25;
constexpr double kChaseMidWalkGapBodies = 0.45;
constexpr double kChaseSwatDXBodies = 0.85;
constexpr double kChaseGotAwayBodies = 1.55;
constexpr double kChaseTakeoffNearBodies = 0.38;
constexpr double kChaseTreeLeftBodies = 1.65;
constexpr double kChaseWindowAsideBodies = 1.15;
// Wider than the 1.45 bodies of wandPerchQualifies, again so that a perch at the limit isn't taken
// and dropped in turn.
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
// Has to equal kChaseStandLiftBodies in PlaygroundWandChase.cpp. Otherwise the pet lands at one
// height and the next frame's snap to the stand line moves it to another.
constexpr double kChaseOnWindowLiftBodies = 0.44;

// The shared test for a window the pet may use. The per-frame lookup applies it too, so a window
// that is hidden or changes layer under the pet stops being a surface.
bool admitsAsPerch(const DesktopWindow& w) {
    return w.isOnscreen && w.alpha > 0 && w.layer == window_layer::kNormal &&
           (w.kind == DesktopWindowKind::normal || w.kind == DesktopWindowKind::dialog);
}
}  // namespace

WandChase::WandChase(WorldHub& hub) : hub_(hub) {}

WandChase::~WandChase() = default;

// MARK: - Wand art

std::optional<MacWandStyle> WandChase::wandToyAssets() const {
    // Stays empty without a defaults store. wandToyStyleID counts that as stage 0, so a selected
    // cat grass is then drawn as the default wand.
    std::optional<std::int64_t> stage;
    if (hub_.services().standardDefaults) stage = hub_.services().standardDefaults->integer(kLilyStageKey);
    const std::string id = wandToyStyleID(hub_.props().value().wandID, stage);
    if (!wandStyleCatalog) return std::nullopt;
    auto style = pickWandStyle(wandStyleCatalog(), id);
    // A style whose image doesn't load yields no art at all; no other style is tried in its place.
    if (!style || !wandStyleImageLoads || !wandStyleImageLoads(style->style.assetName)) return std::nullopt;
    return style;
}

// MARK: - Surfaces

WandSurfaceFrame WandChase::wandSurfaceFrame(const Surface& surface) const {
    // Just the point the surface needs is filled in. The floor and windows are computed without
    // the tree points, and a window's geometry comes from the rect stored in its anchor, so
    // callers refresh that first.
    WandGeometryInputs in;
    in.canvas = hub_.canvasSize().value();
    in.body = hub_.petSize();
    switch (surface.kind) {
        case SurfaceKind::treeTop: in.homeSpot = hub_.homeSpotPoint(); break;
        case SurfaceKind::treeMid: in.midPerch = hub_.treeMidPerchPoint(); break;
        case SurfaceKind::window:
        case SurfaceKind::floor: break;
    }
    // The namespace is spelled out because the bare name would find this member function, which
    // hides the free one.
    return nappaw::wandSurfaceFrame(surface, in);
}

// Empty when the list is unavailable, the window is gone or it no longer passes admitsAsPerch.
// Callers treat all three as a lost surface.
std::optional<Rect> WandChase::wandWindowRect(std::uint32_t windowID) const {
    if (!wandWindows_ || !wandWindows_->available()) return std::nullopt;
    // Read every frame of a chase on a window: that one window, without its title.
    const auto w = wandWindows_->window(windowID, WindowText::skip);
    if (!w || !admitsAsPerch(*w)) return std::nullopt;
    return Rect{hub_.canvasPoint(w->bounds.origin), w->bounds.size};
}

// Builds one anchor per usable window with the pet standing as close to nearX as the top allows.
// With a body of 104 the left margin is 154.4: for a window starting at x 300, nearX 350 gives
// offset 50, raised to 154.4, so the pet would stand at 454.4.
std::vector<WindowPerchAnchor> WandChase::wandPerchAnchors(double nearX) const {
    std::vector<WindowPerchAnchor> anchors;
    if (!wandWindows_ || !wandWindows_->available()) return anchors;
    const auto windows = wandWindows_->windows(WindowListOptions{});
    if (!windows) return anchors;
    const double body = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    // Counts windows looked at, including rejected ones, so a long list of unusable windows can't
    // stretch the loop past the limit.
    std::size_t looked = 0;
    // Frontmost first: the list runs bottom to top.
    for (auto it = windows->rbegin(); it != windows->rend() && looked < kMaxWandPerchWindows; ++it, ++looked) {
        if (!admitsAsPerch(*it)) continue;
        WindowPerchAnchor a{.windowID = it->id,
                            .windowRect = Rect{hub_.canvasPoint(it->bounds.origin), it->bounds.size}};
        a.anchorOffsetX = nearX - a.windowRect.minX();
        // Must come before the usability test, which checks the final standing x. Windows too
        // narrow for the margins keep their offset unchanged here.
        clampAnchorOffset(a, body);
        if (isAnchorUsable(a, body, canvas.width, canvas.height)) anchors.push_back(a);
    }
    return anchors;
}

// Unlike wandPerchAnchors, this sets no offset and checks neither width nor position, so the
// result says where window tops are, not that the pet can stand on them.
std::vector<WindowPerchAnchor> WandChase::windowTopAnchors() const {
    std::vector<WindowPerchAnchor> anchors;
    if (!wandWindows_ || !wandWindows_->available()) return anchors;
    WindowListOptions options;
    options.text = WindowText::skip;
    const auto windows = wandWindows_->windows(options);
    if (!windows) return anchors;
    std::size_t looked = 0;
    for (auto it = windows->rbegin(); it != windows->rend() && looked < kMaxWandPerchWindows; ++it, ++looked) {
        if (!admitsAsPerch(*it)) continue;
        anchors.push_back(WindowPerchAnchor{.windowID = it->id,
                                            .windowRect = Rect{hub_.canvasPoint(it->bounds.origin), it->bounds.size}});
    }
    return anchors;
}

std::optional<Point> WandChase::wandWindowLandingPoint(const WindowPerchAnchor& anchor) const {
    const auto rect = wandWindowRect(anchor.windowID);
    if (!rect) return std::nullopt;
    // The given anchor may hold an old rect, since scans are cached between frames. A copy takes
    // the current rect and is clamped and tested again, and the caller's anchor stays as it was.
    WindowPerchAnchor fresh = anchor;
    fresh.windowRect = *rect;
    const double body = hub_.petSize();
    clampAnchorOffset(fresh, body);
    const Size canvas = hub_.canvasSize().value();
    if (!isAnchorUsable(fresh, body, canvas.width, canvas.height)) return std::nullopt;
    return anchorStandPoint(fresh, body);
}

// Tells whether the wand has moved too far sideways to stay up here. Tree levels have a single
// standing point, so minX serves as the centre; windows allow 1.15 bodies beyond either end of the
// stretch; the floor can't be left this way.
bool WandChase::wandLeftSurface(const Surface& surface, double minX, double maxX) const {
    const double x = hub_.wandWindowPoint().value().x;
    const double body = hub_.petSize();
    switch (surface.kind) {
        case SurfaceKind::treeTop:
        case SurfaceKind::treeMid: return std::abs(x - minX) > kChaseTreeLeftBodies * body;
        case SurfaceKind::floor: return false;
        case SurfaceKind::window:
            return x < minX - kChaseWindowAsideBodies * body || x > maxX + kChaseWindowAsideBodies * body;
    }
    return false;
}

bool WandChase::isWandReachable(const Surface& from) const {
    const WandSurfaceFrame g = wandSurfaceFrame(from);
    const Point wand = hub_.wandWindowPoint().value();
    const double body = hub_.petSize();
    // Canvas y grows downward, so a wand above the line gives a positive h. With a body of 104, h
    // must lie between -26 and 254.8, and the wand at most 171.6 points aside.
    const double h = g.lineY - wand.y;
    if (h < -kChaseBelowPerchBodies * body || h > kChaseReachMaxBodies * body) return false;
    if (std::abs(wand.x - std::clamp(wand.x, g.minX, g.maxX)) > kChaseReachAsideBodies * body) return false;
    // The geometry above used the anchor's stored rect; this asks the live window whether there is
    // still a place to land.
    if (from.kind == SurfaceKind::window) return wandWindowLandingPoint(from.anchor).has_value();
    return true;
}

// MARK: - Frame step

void WandChase::tickWandChase(double dt, double now) {
    hub_.setSwingTilt(0);
    // The step edits a copy of the session, and every path out ends in store(). A return without
    // it would lose the frame's changes.
    Session session;
    bool existed = false;
    if (session_) {
        session = *session_;
        existed = true;
    } else {
        session = Session::fresh(nearestLandingSpot(hub_.activity().value(), hub_.activeWindowPerch()));
    }
    const auto store = [&] {
        // Something in the step may have ended the chase; a new activity owns no session.
        const K kind = hub_.activity().value().kind;
        // The session is moved from here, so nothing may read it after store(). If a call in the
        // step switched to another activity, the copy is dropped instead of reviving the chase.
        if (kind == K::wandChasing || kind == K::wandPouncePrep) session_ = std::move(session);
    };
    const auto resetGaze = [&] { hub_.clearPetGaze(); };
    const auto leave = [&] {
        leaveWandSurface(session, hub_.wandWindowPoint().value().x);
        store();
    };

    // Comes before all surface checks: in flight the pet is off its old surface, and the snap to
    // the stand line below would pull it out of the leap.
    if (existed && session.action.kind == ActionKind::leaping) {
        stepWandLeap(session, dt);
        store();
        return;
    }

    // Has to run before the frame is computed, because it writes the window's current rect into
    // the session. That is how the pet follows a window that moves up or down.
    if (!keepWandSurfaceValid(session)) return leave();

    const double body = hub_.petSize();
    const WandSurfaceFrame f = wandSurfaceFrame(session.surface);
    {
        Point p = hub_.petPos().value();
        if (std::abs(p.y - f.standY) > kChaseStandSnapPt) p.y = f.standY;
        // Keeps the pet inside the stretch even when it shrinks, for example after a window is
        // resized. Surfaces without walking pin it to minX.
        p.x = f.canWalk ? std::clamp(p.x, f.minX, f.maxX) : f.minX;
        if (!(p == hub_.petPos().value())) hub_.setPetPos(p);
    }
    const Point wand = hub_.wandWindowPoint().value();
    const double height = f.lineY - wand.y;
    // Above the floor, the pet gives up its place once the wand sinks more than a quarter body
    // below the line or drifts too far aside.
    if (session.surface.kind != SurfaceKind::floor &&
        (wand.y > f.lineY + kChaseBelowPerchBodies * body || wandLeftSurface(session.surface, f.minX, f.maxX))) {
        return leave();
    }

    // Clears a settling flag that has no running clip behind it. Left set, it would make the next
    // test return every frame and freeze the chase.
    if (hub_.locomotion().isSettlingSitDown &&
        !(hub_.clipStage().phase().value() != Diz77ClipStage::Phase::idle && hub_.clipStage().activePlan())) {
        hub_.locomotion().isSettlingSitDown = false;
    }
    if (hub_.clipStage().pendingInterrupt() || hub_.locomotion().isSettlingSitDown) return store();

    // Read again because the snap above may have moved the pet.
    const Point pet = hub_.petPos().value();
    const double wandDX = wand.x - pet.x;
    const double wandDY = wand.y - pet.y;
    const double targetX = std::clamp(wand.x, f.minX, f.maxX);
    // Distance to the nearest reachable x, not to the wand. With a stretch of 50 to 750, the pet
    // at 740 and the wand at 900, gap is 10 while wandDX is 160.
    const double gap = std::abs(targetX - pet.x);
    const bool onFloor = session.surface.kind == SurfaceKind::floor;

    const auto dropWalkInPlace = [&] {
        if (hub_.locomotion().groundWalk) {
            // The drawn foot point can differ from petPos during a walk. It is taken over while
            // the walk still exists; aborting first could make the pet jump.
            hub_.setPetPos(hub_.visibleFootPoint());
            hub_.abortLocomotion(false);
        }
    };

    switch (session.action.kind) {
        case ActionKind::playingReaction: {
            resetGaze();
            if (session.action.clipID == "wp" && std::abs(wandDX) <= kChaseSwatDXBodies * body &&
                height <= kChaseReachMaxBodies * body && now - lastSwatAt_ > kChasePatSpacingSeconds) {
                wandSwatHaptic(now);
            }
            if (hub_.clipStage().activePlan() && now < session.action.endsAt) {
                // A wand that got away cuts the reaction, but not in its first 0.48 s. With a body
                // of 104 and a start at 10.0, a wand 170 points aside is ignored at 10.3 and ends
                // the clip at 10.5.
                if (now - session.action.startedAt >= kChaseReactionMinPlaySeconds &&
                    std::abs(wandDX) > kChaseGotAwayBodies * body) {
                    session.action = Action::idleGaze();
                    conductorPlay(SeamlessInterruptPriority::user);
                }
                return store();
            }
            // The time is up but a clip may still be planned, so it is stopped. The break then
            // lets the height bands below pick the next action in this same frame.
            if (hub_.clipStage().activePlan()) hub_.stopPlannedClips();
            session.action = Action::idleGaze();
            break;
        }
        case ActionKind::approachingPerch: {
            // Copied, because session.action is overwritten below while the target is still
            // needed.
            const Surface target = session.action.target;
            const double takeoffX = session.action.takeoffX;
            // The approach is checked anew each frame: the wand may have dropped, or the target
            // window may have moved or closed.
            if (onFloor && height >= kChaseApproachMinBodies * body && isWandReachable(target)) {
                resetGaze();
                const Point drawn = hub_.visibleFootPoint();
                if (std::abs(takeoffX - pet.x) <= kChaseTakeoffNearBodies * body ||
                    canLeapToWandSurface(target, drawn.x, drawn.y)) {
                    dropWalkInPlace();
                    // If the leap can't start, the pet goes idle and a later frame can choose a
                    // perch again.
                    session.action = startWandLeap(target) ? Action::leaping(target) : Action::idleGaze();
                    return store();
                }
                wandWalk(f, false, session, takeoffX, dt, now);
                return store();
            }
            dropWalkInPlace();
            session.action = Action::idleGaze();
            return store();
        }
        case ActionKind::walking:
        case ActionKind::idleGaze:
        // Walking and idling carry nothing to finish, so the bands below decide afresh. A leap
        // doesn't get this far, as it returned above.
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
        session.action = Action::idleGaze();
        store();
    };

    if (height <= kChaseLowMaxBodies * body) {
        // Low wand: pats.
        if (f.canWalk && (gap > kChaseLowWalkGapBodies * body || std::abs(wandDX) > kChaseLowWalkDXBodies * body))
            return walk();
        if (!f.canWalk && gap > kChaseFarWatchBodies * body) return watch();
        if (settleWandWalk(false, session, now)) {
            resetGaze();
            if (std::abs(wandDX) > kChasePatTurnPt) hub_.setFacingLeft(wandDX < 0);
            if (now - lastSwatAt_ <= kChasePatSpacingSeconds) {
                session.action = Action::idleGaze();
            } else {
                std::string_view kind = "pat";
                if (f.canWalk) {
                    // Starts with "po" in a new session, then alternates. Surfaces without walking
                    // play "pat" and leave the alternation untouched.
                    kind = session.preferPatNext ? "pat" : "po";
                    session.preferPatNext = !session.preferPatNext;
                }
                playWandReaction(kind, true, session, now);
            }
        }
        return store();
    }
    // Strictly below, so a wand at exactly 2.35 bodies counts as high.
    if (height < kChaseHighMinBodies * body) {
        // Middle wand: pounces.
        if (f.canWalk && gap > kChaseMidWalkGapBodies * body) return walk();
        if (!f.canWalk && gap > kChaseFarWatchBodies * body) return watch();
        if (settleWandWalk(false, session, now)) {
            if (std::abs(wandDX) > kChasePounceTurnPt) hub_.setFacingLeft(wandDX < 0);
            if (now - lastSwatAt_ <= kChasePounceSpacingSeconds) return watch();
            resetGaze();
            // The pounce plays even with the wand further aside; the flag tells whether it is
            // within 0.85 bodies.
            playWandReaction("wp", std::abs(wandDX) <= kChaseSwatDXBodies * body, session, now);
        }
        return store();
    }
    // High wand: perch hunting, else the sky reach.
    if (onFloor && !hub_.isReduceMotion()) {
        // Listing windows is the costly part, so its result is kept for 0.45 s. The choice among
        // the cached anchors is still made every frame.
        if (now - session.lastPerchScanAt >= kChasePerchScanSeconds) {
            session.lastPerchScanAt = now;
            session.cachedWindowAnchors = wandPerchAnchors(wand.x);
        }
        if (const auto choice = chooseWandPerch(session.cachedWindowAnchors)) {
            const Point drawn = hub_.visibleFootPoint();
            if (std::abs(pet.x - choice->takeoffX) <= kChaseTakeoffNearBodies * body ||
                canLeapToWandSurface(choice->surface, drawn.x, drawn.y)) {
                dropWalkInPlace();
                resetGaze();
                // When the leap doesn't start, control falls through to the walk and sky reach
                // below instead of ending the frame.
                if (startWandLeap(choice->surface)) {
                    session.action = Action::leaping(choice->surface);
                    return store();
                }
            } else {
                session.standGraceUntil = 0;
                session.action = Action::approachingPerch(choice->surface, choice->takeoffX);
                wandWalk(f, false, session, choice->takeoffX, dt, now);
                return store();
            }
        }
    }
    if (f.canWalk && gap > kChaseMidWalkGapBodies * body) return walk();
    if (settleWandWalk(false, session, now)) {
        gazeAtWand(wandDX, wandDY);
        // The first settled frame under a high wand just sets the time. At 100 s with a draw of
        // 2.5 the reach comes at 102.5, and the following one is due between 105.1 and 106.5.
        if (session.nextSkyReachAt <= 0) {
            session.nextSkyReachAt = now + hub_.services().random.uniform(kSkyReachFirstMin, kSkyReachFirstMax);
            session.action = Action::idleGaze();
        } else if (session.nextSkyReachAt <= now) {
            session.nextSkyReachAt = now + hub_.services().random.uniform(kSkyReachNextMin, kSkyReachNextMax);
            resetGaze();
            playWandReaction("wp", false, session, now);
        } else {
            session.action = Action::idleGaze();
        }
    }
    store();
}

void WandChase::stepWandLeap(Session& session, double dt) {
    hub_.clearPetGaze();
    const LeapStepResult result = hub_.leapsFamily().stepLeap(dt);
    switch (result) {
        case LeapStepResult::flying: return;
        case LeapStepResult::arrived: {
            hub_.abortLocomotion(false);
            // Copied before the action is reset two lines below, which would wipe the target.
            const Surface target = session.action.target;
            session.surface = target;
            session.action = Action::idleGaze();
            const double x = hub_.petPos().value().x;
            switch (target.kind) {
                case SurfaceKind::floor:
                    hub_.setActiveWindowPerch(std::nullopt);
                    hub_.setPetPos({x, hub_.floorY()});
                    return;
                case SurfaceKind::treeTop:
                    hub_.setActiveWindowPerch(std::nullopt);
                    hub_.setPetPos(hub_.homeSpotPoint());
                    return;
                case SurfaceKind::treeMid:
                    hub_.setActiveWindowPerch(std::nullopt);
                    hub_.setPetPos(hub_.treeMidPerchPoint());
                    return;
                case SurfaceKind::window: {
                    WindowPerchAnchor anchor = target.anchor;
                    // The window may have moved during the flight. If it can't be read any more,
                    // the old rect serves for this frame and the next validity check makes the pet
                    // leave.
                    if (const auto rect = wandWindowRect(anchor.windowID)) anchor.windowRect = *rect;
                    const double body = hub_.petSize();
                    // The offset follows from where the pet came down, not from where the leap was
                    // aimed.
                    anchor.anchorOffsetX = x - anchor.windowRect.minX();
                    clampAnchorOffset(anchor, body);
                    anchor.restPosture = WindowRestPosture::sitting;
                    hub_.setActiveWindowPerch(anchor);
                    session.surface = Surface::window(anchor);
                    hub_.setPetPos({x, anchor.windowRect.minY() - kChaseOnWindowLiftBodies * body});
                    return;
                }
            }
            return;
        }
        case LeapStepResult::stopped:
            // A leap that was stopped puts the pet on the floor below its current x, so session
            // and position agree again.
            hub_.abortLocomotion(false);
            hub_.setActiveWindowPerch(std::nullopt);
            hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});
            session.surface = Surface::floor();
            session.action = Action::idleGaze();
            return;
    }
}

bool WandChase::keepWandSurfaceValid(Session& session) {
    if (session.surface.kind != SurfaceKind::window) {
        // The hub's perch must not outlive the window surface it described.
        if (hub_.activeWindowPerch()) hub_.setActiveWindowPerch(std::nullopt);
        return true;
    }
    const auto rect = wandWindowRect(session.surface.anchor.windowID);
    if (!rect) return false;
    // Worked on as a copy, so a failed check leaves the session's anchor as it was for the leaving
    // step.
    WindowPerchAnchor anchor = session.surface.anchor;
    anchor.windowRect = *rect;
    const double body = hub_.petSize();
    // Taken from the pet's x, so a window sliding sideways passes beneath the pet: if its left
    // edge goes from 200 to 230 with the pet at 500, the offset drops from 300 to 270.
    anchor.anchorOffsetX = hub_.petPos().value().x - rect->minX();
    clampAnchorOffset(anchor, body);
    const Size canvas = hub_.canvasSize().value();
    if (!isAnchorUsable(anchor, body, canvas.width, canvas.height) ||
        rect->minY() < kChaseWindowHeadroomBodies * body) {
        return false;
    }
    // Hub and session get the same anchor together; updating one alone would leave them describing
    // different places.
    hub_.setActiveWindowPerch(anchor);
    session.surface = Surface::window(anchor);
    return true;
}

}  // namespace nappaw
