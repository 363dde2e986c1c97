// The climb to a window top: instead of one big leap the pet climbs the window's own
// interface and, for the window the idle leap would take, the desktop icons below it. One
// start reads the window and the icons at once; when both answers are in, a staircase from
// the floor to the top is planned and committed as an interface-stepping session.
#include "world/desktopplays/UiStepping.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using ClimbFamily = DirectPlayFamilyKind;

// The leap's window is climbed only when its top stands this high above the ground (bodies).
constexpr double kClimbMinTopRiseBodies = 0.95;
// Otherwise the first window at least this large is climbed (points).
constexpr double kClimbFallbackMinWidth = 260;
constexpr double kClimbFallbackMinHeight = 220;
// A pet this close to its standing height on the floor is on the floor (points).
constexpr double kClimbOnFloorTolerance = 14;

double climbGroundLine(Size canvas) { return std::max(canvas.height - 14, 120.0); }

}  // namespace

// What the climb's scan carries from the start to the joined answers.
struct UiStepping::DesktopHopScan {
    DirectPlayWindowTarget window;
    WindowPerchAnchor anchor;
    bool fromCandidate = false;
    bool includeDesktopIcons = false;
    std::vector<Rect> occludingRects;
    PlaygroundQuartzSpace space;
    double petX = 0;
    double groundLine = 0;
    double body = 0;
    bool force = false;
    std::uint64_t generation = 0;
    // The two answers; the scan goes on once both are in.
    std::optional<MacDirectWindowUiScan> windowScan;
    std::optional<std::vector<MacDirectDesktopIcon>> icons;
};

UiStepping::Session::Phase UiStepping::climbFirstPhase() const {
    const double y = hub_.locomotion().pendingGuidedHandoffTarget ? hub_.locomotion().pendingGuidedHandoffTarget->y
                                                            : hub_.petPos().value().y;
    return std::abs(y - hub_.floorY()) <= kClimbOnFloorTolerance ? UiStepping::Session::Phase::walkToTakeoff
                                                            : UiStepping::Session::Phase::hopToFloor;
}

bool UiStepping::startDesktopHop(bool force) {
    if (!hub_.directPlayHubFamily().directPlayGate(force)) return false;
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return false;
    if (!uiSurfaceScan_) return false;  // no scanner: nothing can be read

    const std::vector<DirectPlayWindowTarget> windows = hub_.directPlayHubFamily().visibleWindows(true);
    const double body = hub_.petSize();
    const double petX = hub_.petPos().value().x;
    const double groundLine = climbGroundLine(hub_.canvasSize().value());

    auto scan = std::make_shared<DesktopHopScan>();
    bool found = false;
    if (const auto candidate = hub_.perchTracker().candidates(std::nullopt, petX);
        candidate && groundLine - candidate->windowRect.minY() >= kClimbMinTopRiseBodies * body) {
        const auto listed = std::ranges::find(windows, candidate->windowID, &DirectPlayWindowTarget::windowID);
        if (listed != windows.end()) {
            scan->window = *listed;
            scan->anchor = *candidate;
            scan->fromCandidate = true;
            found = true;
        }
    }
    if (!found) {
        const auto large = std::ranges::find_if(windows, [](const DirectPlayWindowTarget& w) {
            return w.playgroundRect.width() >= kClimbFallbackMinWidth &&
                   w.playgroundRect.height() >= kClimbFallbackMinHeight;
        });
        if (large == windows.end()) return false;
        scan->window = *large;
        scan->anchor = WindowPerchAnchor{.windowID = large->windowID,
                                         .windowRect = large->playgroundRect,
                                         .anchorOffsetX = large->playgroundRect.width() / 2,
                                         .restPosture = WindowRestPosture::sitting};
        scan->fromCandidate = false;
    }
    scan->includeDesktopIcons = scan->fromCandidate && (hub_.directCapabilities()->desktopIconPlayEnabled().value() ||
                                                        hub_.directCapabilities()->uiSteppingEnabled().value());
    for (const DirectPlayWindowTarget& window : hub_.directPlayHubFamily().visibleWindows(false))
        scan->occludingRects.push_back(window.playgroundRect);
    scan->space = hub_.quartzSpace();
    scan->petX = petX;
    scan->groundLine = groundLine;
    scan->body = body;
    scan->force = force;
    scan->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(ClimbFamily::uiStepping);
    uiSteppingScanTask_ = scan->generation;

    // Both reads start now; whichever answers last carries the scan on. Without icons to
    // read, or no scanner for them, the icon answer is in (empty) before anything starts.
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const DirectPlayHub::DesktopIconsScan iconsScan =
        scan->includeDesktopIcons ? hub_.directPlayHubFamily().activeDesktopIconsScan() : DirectPlayHub::DesktopIconsScan{};
    const bool readIcons = static_cast<bool>(iconsScan);
    if (!readIcons) scan->icons.emplace();
    uiSurfaceScan_(scan->window.ownerPID, scan->window.screenRect, hub_.directPlayHubFamily().windowFrameExtents(scan->window.windowID),
                   scan->space, [this, world, scan](MacDirectWindowUiScan result) {
                       auto alive = world.lock();
                       if (!alive) return;
                       scan->windowScan = std::move(result);
                       if (scan->icons) finishDesktopHopScan(scan);
                   });
    auto iconsDone = [this, world, scan](std::vector<MacDirectDesktopIcon> icons) {
        auto alive = world.lock();
        if (!alive) return;
        scan->icons = std::move(icons);
        if (scan->windowScan) finishDesktopHopScan(scan);
    };
    if (!readIcons) return true;
    iconsScan(scan->space, scan->occludingRects, std::move(iconsDone));
    return true;
}

void UiStepping::finishDesktopHopScan(const std::shared_ptr<DesktopHopScan>& scan) {
    // Cancelled, or overtaken by a later start: the answers are dropped.
    if (uiSteppingScanTask_ != scan->generation) return;
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(ClimbFamily::uiStepping) != scan->generation) return;
    uiSteppingScanTask_.reset();

    const double t = hub_.now();
    // A refused climb still refreshes the icon cache.
    if (!scan->icons->empty()) {
        hub_.directPlayHubFamily().setCachedDesktopIcons(*scan->icons);
        hub_.directPlayHubFamily().setLastDesktopIconsScanAt(t);
    }
    if (!hub_.directPlayHubFamily().directPlayGate(scan->force)) return;

    UiStepping::Session session = uiSteppingScannedSurfaces(*scan->windowScan);
    for (const MacDirectDesktopIcon& icon : *scan->icons) {
        const MacUiSurfaceRect rect = MacUiSurfaceRect::fromRect(
            icon.playgroundRect, icon.isFolder ? MacUiSurfaceKind::desktopFolder : MacUiSurfaceKind::desktopIcon);
        session.allSurfaces.push_back(rect);
        session.setQuartzRect(rect, icon.quartzRect);
    }
    session.hadScannedSurfaces = !session.allSurfaces.empty();

    const Rect& host = scan->anchor.windowRect;

    // The window left the screen meanwhile: nothing to climb, and no leap either.
    const auto occluders = hub_.directPlayHubFamily().occludersAbove(scan->anchor.windowID);
    if (!occluders) return;
    const std::vector<MacUiExclusionRect> exclusions{MacUiExclusionRect::fromRect(hub_.catTreeRect())};
    MacUiStaircaseRequest request = UiStepping::staircaseOnto(
        session, host, windowTopLandingBand(host, hub_.canvasSize().value().width, scan->body), scan->petX,
        scan->groundLine, scan->body);
    request.includeWindowTop = scan->fromCandidate;
    request.exclusions = *occluders;
    request.moreExclusions = exclusions;
    request.stopChance = scan->force ? 0.0 : hub_.services().params.value("uiHopStopChance");
    auto plan = MacUiSteppingPlanner::planSteps(request, hub_.services().random);
    if (!plan || plan->empty()) {
        // No staircase to the window the idle leap had chosen: the ordinary leap instead.
        if (scan->fromCandidate) {
            logLine("climb: leap window=" + std::to_string(scan->anchor.windowID));
            hub_.windowPlaysFamily().planWindowReach(scan->anchor);
        }
        return;
    }
    if (!hub_.directPlayHubFamily().directPlayGate(scan->force)) return;

    session.anchor = scan->anchor;
    session.steps = std::move(*plan);
    session.hostOwnerPID = scan->window.ownerPID;
    session.hostWindowQuartzRect = scan->window.screenRect;
    session.lastHostWindowRect = scan->anchor.windowRect;
    session.includeWindowTop = scan->fromCandidate && !session.steps.back().surface;
    session.phase = climbFirstPhase();
    logLine("climb: start window=" + std::to_string(scan->anchor.windowID) +
            " steps=" + std::to_string(session.steps.size()) + " top=" + (session.includeWindowTop ? "1" : "0"));
    commitUiSteppingSession(std::move(session));
}

}  // namespace nappaw
