// Before the pet leaves what it does for its keyboard: may the current activity be
// interrupted, and does the pet stand on something (floor, tree or bed, a prop, the window it
// perches on, a text row) or is it in the air? With commit, the footing check re-reads the
// perch or row window and lets the pet fall when that window is gone.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingFootSupport.hpp"
#include "typing/MacTypingSpaceLatch.hpp"
#include "windows/PerchWindowCandidate.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/DynamicContactShadow.hpp"
#include "world/props/Props.hpp"
#include "world/PlaygroundWindowMotion.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/falls/Falls.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
namespace Foot = MacTypingFootSupport;

// Within this of the floor line the pet stands on the floor.
constexpr double kReadyFloorTolerancePt = 14;
// Spots on the tree: the pet is on a perch within this distance of it.
constexpr double kReadyTreeSpotRadiusPt = 28;
// Landing targets and window tops: feet within this height of the surface.
constexpr double kReadySurfaceHeightTolerancePt = 24;
// Landing targets count this share of a body wider on both sides.
constexpr double kReadySurfaceWidthToleranceBodies = 0.25;
// A window top counts this much wider on both sides.
constexpr double kReadyWindowSideSlackPt = 14;
// The body's centre stands this far (bodies) above the feet.
constexpr double kReadyFeetBelowBodies = 0.44;
// A refreshed window perch must leave this much (bodies) above the window for the pet.
constexpr double kReadyLeastWindowTopBodies = 0.86;
// A text row counts this much larger on every side.
constexpr double kReadyRowSlackPt = 16;

bool standsOnTarget(const InteractionSurface& surface, double x, double y, double tolerance) {
    return std::abs(surface.surfaceY - y) <= kReadySurfaceHeightTolerancePt && surface.minX - tolerance <= x &&
           x <= surface.maxX + tolerance;
}

bool grownRectContains(const Rect& r, double grow, Point p) {
    return p.x >= r.minX() - grow && p.x <= r.maxX() + grow && p.y >= r.minY() - grow && p.y <= r.maxY() + grow;
}

}  // namespace

// MARK: - Activity

bool TypingCompanion::typingActivityAllowsComeOver() {
    const K kind = hub_.activity().value().kind;
    if (kind == K::typingCompanion) return true;
    if (!checkTypingGrounded(false, std::nullopt).grounded) return false;
    // With interface stepping on, the companion may take the pet from wherever it stands (the
    // typing climb lands it on a window top or a row and hands it over there).
    if (hub_.directPlayHubFamily().isUiSteppingActive()) return true;
    return activityTraits(kind).typingComeOver;
}

// MARK: - Footing

TypingCompanion::TypingFooting TypingCompanion::checkTypingGrounded(bool commit,
                                                                    std::optional<std::uint32_t> rowWindowID) {
    const K kind = hub_.activity().value().kind;
    const PlaygroundLocomotionState& loco = hub_.locomotion();
    const WindowPlays& windows = hub_.windowPlaysFamily();
    const bool inMotion =
        loco.leap || loco.leapGuidedFullClip || loco.moveLeg == PlaygroundMoveLeg::leap ||
        (kind == K::propVisit && hub_.propsFamily().propVisitSession() &&
         hub_.propsFamily().propVisitSession()->phase == PlaygroundPropVisitSession::Phase::exiting) ||
        windows.windowJumpArc() || windows.windowClimbSim() || windows.flowWindowClimb() ||
        loco.pendingGuidedHandoffTarget ||
        (hub_.iconStrollFamily().desktopIconSession() &&
         hub_.iconStrollFamily().desktopIconSession()->phase.kind ==
             DesktopIconStrollSession::Phase::Kind::hopToFloor);
    bool airborneByActivity = hub_.fall().fallLandUntil.has_value() || hub_.fallsFamily().isMinimizePauseRunning();
    switch (kind) {
        case K::falling:
        case K::hopping:
        case K::jumpingToWindow:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::scruffHeld:
        // Interface stepping has no row-perch session yet: the pet counts as in the air.
        case K::uiStepping: airborneByActivity = true; break;
        default: break;
    }

    std::string_view clipID;
    const auto live = hub_.clipStage().livePlayhead();
    if (live && live->clip) {
        clipID = live->clip->id;
    } else if (const auto& plan = hub_.clipStage().activePlan(); plan && !plan->steps.empty()) {
        clipID = plan->steps.front().clip;
    }

    const double size = hub_.petSize();
    const Point pet = hub_.petPos().value();
    Foot::Supports supports;
    const double y = loco.pendingGuidedHandoffTarget ? loco.pendingGuidedHandoffTarget->y : pet.y;
    supports.floor = std::abs(y - hub_.floorY()) <= kReadyFloorTolerancePt;
    // The window checks run whatever else holds: with commit they refresh or drop the perch.
    supports.windowPerch = typingWindowPerchSupport(commit);
    supports.textRow = typingTextRowSupport(commit, rowWindowID);
    if (!supports.floor && !supports.windowPerch && !supports.textRow) {
        const std::vector<InteractionSurface> targets = hub_.fallsFamily().fallLandingSurfaces();
        const Point drawn = hub_.renderedFootPoint();
        const double tolerance = kReadySurfaceWidthToleranceBodies * size;
        supports.treeOrBed = isOnTreeOrBedSpot(targets, drawn.x, drawn.y, tolerance);
        supports.prop = !supports.treeOrBed && isOnPropSpot(targets, drawn.x, drawn.y, tolerance);
    }
    const Foot::Footing footing = Foot::footSupport(inMotion, airborneByActivity, clipID, supports);
    return {footing.grounded, footing.label};
}

bool TypingCompanion::typingWindowPerchSupport(bool commit) {
    if (!hub_.activeWindowPerch()) return false;
    const double size = hub_.petSize();
    const Point pet = hub_.petPos().value();
    const auto onWindow = [&](const Rect& r) {
        const double standLine = r.minY() - kReadyFeetBelowBodies * size;
        return std::abs(pet.y - standLine) <= kReadySurfaceHeightTolerancePt &&
               r.minX() - kReadyWindowSideSlackPt <= pet.x && pet.x <= r.maxX() + kReadyWindowSideSlackPt;
    };
    const WindowPerchAnchor perch = *hub_.activeWindowPerch();
    if (!onWindow(perch.windowRect)) return false;
    if (!commit) return true;

    const double t = hub_.now();
    const K kind = hub_.activity().value().kind;
    const bool typing = kind == K::typingCompanion || companion_.isActive();
    const PerchWindowSnapshot snapshot = hub_.perchTracker().windowSnapshot(perch.windowID, hub_.quartzSpace());
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::visible: {
            hub_.windowPlaysFamily().typingSpaceLatch().windowBecameFront(perch.windowID, t);
            WindowPerchAnchor fresh = perch;
            fresh.windowRect = snapshot.rect;
            fresh.anchorOffsetX = pet.x - snapshot.rect.minX();
            fresh.clampAnchorOffset(size);
            const Size canvas = hub_.canvasSize().value();
            if (onWindow(fresh.windowRect) && fresh.isUsable(size, canvas.width, canvas.height) &&
                fresh.windowRect.minY() >= kReadyLeastWindowTopBodies * size) {
                hub_.setActiveWindowPerch(fresh);
                return true;
            }
            break;
        }
        case PerchWindowSnapshot::Kind::minimized:
            if (typing && hub_.windowPlaysFamily().typingSpaceLatch().disposition(perch.windowID, t) ==
                              MacTypingSpaceLatch::MinimizedDisposition::latchedOffSpace) {
                return true;
            }
            break;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::closedOrHidden: break;
    }

    if (kind != K::windowPerched && kind != K::windowStrolling && kind != K::windowPawingEdge &&
        kind != K::typingCompanion) {
        return false;
    }
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::minimized:
            hub_.windowPlaysFamily().typingSpaceLatch().clear();
            hub_.fallsFamily().abortWindowMotionToFall();
            break;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::closedOrHidden:
            if (!hub_.windowPlaysFamily().typingSpaceLatch().latchedWindowID || *hub_.windowPlaysFamily().typingSpaceLatch().latchedWindowID == perch.windowID) {
                hub_.windowPlaysFamily().typingSpaceLatch().clear();
            }
            hub_.fallsFamily().fallOffWindow(false, false, Point{});
            break;
        case PerchWindowSnapshot::Kind::visible: hub_.fallsFamily().fallOffWindow(false, false, Point{}); break;
    }
    return false;
}

bool TypingCompanion::typingTextRowSupport(bool commit, std::optional<std::uint32_t> rowWindowID) {
    // Interface stepping has no row-perch session yet; the row the pet types on stands in.
    const std::optional<std::uint32_t> row = rowWindowID ? rowWindowID : typingTrackedRowWindowID_;
    if (!row) return false;
    if (!commit) return true;
    const double t = hub_.now();
    const PerchWindowSnapshot snapshot = hub_.perchTracker().windowSnapshot(*row, hub_.quartzSpace());
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::visible: {
            hub_.windowPlaysFamily().typingSpaceLatch().windowBecameFront(*row, t);
            const Point pet = hub_.petPos().value();
            return grownRectContains(snapshot.rect, kReadyRowSlackPt,
                                     {pet.x, pet.y + kReadyFeetBelowBodies * hub_.petSize()});
        }
        case PerchWindowSnapshot::Kind::minimized:
            return (hub_.activity().value().kind == K::typingCompanion || companion_.isActive()) &&
                   hub_.windowPlaysFamily().typingSpaceLatch().disposition(*row, t) == MacTypingSpaceLatch::MinimizedDisposition::latchedOffSpace;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::closedOrHidden: return false;
    }
    return false;
}

// MARK: - Spots

bool TypingCompanion::isOnTreeOrBedSpot(const std::vector<InteractionSurface>& targets, double drawnX, double drawnY,
                                        double tolerance) const {
    const K kind = hub_.activity().value().kind;
    const K origin = typingOriginActivity_.kind;
    const auto is = [&](K k) { return kind == k || (kind == K::typingCompanion && origin == k); };
    const Point pet = hub_.petPos().value();
    const auto near = [&](Point spot) { return std::hypot(pet.x - spot.x, pet.y - spot.y) <= kReadyTreeSpotRadiusPt; };
    if (is(K::perchedTop) && near(hub_.homeSpotPoint())) return true;
    if (hub_.treeHasDistinctMidPerch() && is(K::perchedMid) && near(hub_.treeMidPerchPoint())) return true;
    if (is(K::scratchingPost) && std::abs(pet.y - hub_.treePostSpotPoint().y) <= kReadyTreeSpotRadiusPt) return true;
    return std::any_of(targets.begin(), targets.end(), [&](const InteractionSurface& target) {
        return (target.id == "tree.top" || target.id == "tree.mid" || target.id == "furniture.bed") &&
               standsOnTarget(target, drawnX, drawnY, tolerance);
    });
}

bool TypingCompanion::isOnPropSpot(const std::vector<InteractionSurface>& targets, double drawnX, double drawnY,
                                   double tolerance) const {
    if (hub_.activity().value().kind == K::propVisit &&
        (!hub_.propsFamily().propVisitSession() ||
         hub_.propsFamily().propVisitSession()->phase != PlaygroundPropVisitSession::Phase::resting)) {
        return false;
    }
    return std::any_of(targets.begin(), targets.end(), [&](const InteractionSurface& target) {
        return target.id.starts_with("prop.") && standsOnTarget(target, drawnX, drawnY, tolerance);
    });
}

}  // namespace nappaw
