// The step down from a window: the pet leaving a window top climbs down over the window's
// interface to the floor instead of jumping. While the window is read the pet stays perched;
// a descent that cannot be planned hands over to the caller's ordinary way down, and one
// whose answer came too late does so only while the pet still sits free where it sat.
#include "world/desktopplays/UiStepping.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
#include "world/typing/TypingCompanion.hpp"
#include "typing/MacTypingCompanion.hpp"

namespace nappaw {

namespace {

using DescendKind = PlaygroundActivity::Kind;
using DescendFamily = DirectPlayFamilyKind;

// Without a perch (forced), a window this wide whose top stands this high is stepped down.
constexpr double kDescendMinWindowWidth = 240;
constexpr double kDescendMinTopRiseBodies = 1.4;
// The landing on the floor keeps this far from the canvas's sides (bodies).
constexpr double kDescendFloorMarginBodies = 0.52;
constexpr double kDescendFootBelowCentre = 0.44;
// A plan of a single step is no descent (it is the hop down itself).
constexpr std::size_t kDescendMinSteps = 2;

double descendGroundLine(Size canvas) { return std::max(canvas.height - 14, 120.0); }

MacUiExclusionRect descendExclusion(const Rect& r) {
    return {.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()};
}

}  // namespace

// What the descent's scan carries from the start to the answer.
struct UiStepping::DescentScan {
    DirectPlayWindowTarget window;
    std::vector<MacUiExclusionRect> occluders;
    std::vector<MacUiExclusionRect> exclusions;  // the cat tree
    PlaygroundQuartzSpace space;
    double startX = 0;
    double startFootY = 0;
    double groundLine = 0;
    double floorLo = 0;
    double floorHi = 0;
    double body = 0;
    bool virtualStart = false;
    std::function<void()> fallback;
    bool force = false;
    std::uint64_t generation = 0;
};

bool UiStepping::startDownwardUiStepping(bool force, std::optional<std::uint32_t> windowID,
                                              std::function<void()> fallback) {
    if (!hub_.directPlayHubFamily().directPlayGate(force)) return false;
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return false;
    if (!uiSurfaceScan_) return false;  // no scanner: nothing can be read

    const double body = hub_.petSize();
    const double groundLine = descendGroundLine(hub_.canvasSize().value());
    const std::vector<DirectPlayWindowTarget> windows = hub_.directPlayHubFamily().visibleWindows(true);
    const std::optional<WindowPerchAnchor>& perch = hub_.activeWindowPerch();
    const std::optional<std::uint32_t> wanted = windowID ? windowID
                                                : perch  ? std::optional(perch->windowID)
                                                         : std::nullopt;
    std::vector<DirectPlayWindowTarget>::const_iterator target;
    if (wanted) {
        target = std::ranges::find(windows, *wanted, &DirectPlayWindowTarget::windowID);
    } else if (force) {
        target = std::ranges::find_if(windows, [&](const DirectPlayWindowTarget& w) {
            return w.playgroundRect.width() >= kDescendMinWindowWidth &&
                   groundLine - w.playgroundRect.minY() >= kDescendMinTopRiseBodies * body;
        });
    } else {
        return false;  // not perched and no window named: nothing to step down from
    }
    if (target == windows.end()) return false;
    auto occluders = hub_.directPlayHubFamily().occludersAbove(target->windowID);
    if (!occluders) return false;

    auto scan = std::make_shared<DescentScan>();
    scan->window = *target;
    scan->occluders = std::move(*occluders);
    scan->exclusions = {descendExclusion(hub_.catTreeRect())};
    scan->space = hub_.quartzSpace();
    scan->virtualStart = !wanted;
    if (scan->virtualStart) {
        scan->startX = target->playgroundRect.midX();
        scan->startFootY = target->playgroundRect.minY();
    } else {
        const Point pet = hub_.petPos().value();
        scan->startX = pet.x;
        scan->startFootY = pet.y + kDescendFootBelowCentre * body;
    }
    const double width = hub_.canvasSize().value().width;
    scan->groundLine = groundLine;
    scan->floorLo = kDescendFloorMarginBodies * body;
    scan->floorHi = std::max(scan->floorLo, width - kDescendFloorMarginBodies * body);
    scan->body = body;
    scan->fallback = std::move(fallback);
    scan->force = force;
    scan->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(DescendFamily::uiStepping);
    uiSteppingScanTask_ = scan->generation;

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    uiSurfaceScan_(scan->window.ownerPID, scan->window.screenRect, hub_.directPlayHubFamily().windowFrameExtents(scan->window.windowID),
                   scan->space, [this, world, scan](MacDirectWindowUiScan result) {
                       if (auto alive = world.lock()) finishDescentScan(*scan, result);
                   });
    return true;
}

void UiStepping::finishDescentScan(const DescentScan& scan, const MacDirectWindowUiScan& result) {
    // Overtaken or cancelled: the pet may still hop down the ordinary way if nothing else
    // took it meanwhile.
    if (uiSteppingScanTask_ != scan.generation ||
        hub_.directPlayHubFamily().directPlayFamilies().generation(DescendFamily::uiStepping) != scan.generation) {
        runDescentFallback(scan.fallback, scan.window.windowID, "overtaken");
        return;
    }
    uiSteppingScanTask_.reset();
    if (!hub_.directPlayHubFamily().directPlayGate(scan.force)) {
        runDescentFallback(scan.fallback, scan.window.windowID, "refused");
        return;
    }

    UiStepping::Session session = uiSteppingScannedSurfaces(result);
    const Rect& host = scan.window.playgroundRect;
    const auto& params = hub_.services().params;
    const MacUiDescentRequest request{
        .surfaces = session.allSurfaces,
        .exclusions = scan.occluders,
        .moreExclusions = scan.exclusions,
        .hostMinX = host.minX(),
        .hostTopY = host.minY(),
        .hostMaxX = host.maxX(),
        .startX = scan.startX,
        .startFootY = scan.startFootY,
        .targetFootY = scan.groundLine,
        .preferredLo = scan.floorLo,
        .preferredHi = scan.floorHi,
        .body = scan.body,
        .maxDropBodies = params.value("uiHopDownMaxRiseBodies"),
        .reachBodies = params.value("maxLeapDownDXBodies"),
    };
    auto plan = MacUiSteppingPlanner::planDescent(request, hub_.services().random);
    if (!plan || plan->size() < kDescendMinSteps) {
        // Nothing to step on: the ordinary way down at once.
        if (scan.fallback) {
            logLine("step down: fallback window=" + std::to_string(scan.window.windowID) + " reason=noPlan surfaces=" +
                    std::to_string(session.allSurfaces.size()));
            scan.fallback();
        }
        return;
    }

    if (scan.virtualStart) hub_.setPetPos({scan.startX, scan.startFootY - kDescendFootBelowCentre * scan.body});
    session.anchor = WindowPerchAnchor{.windowID = scan.window.windowID,
                                       .windowRect = host,
                                       .anchorOffsetX = scan.startX - host.minX(),
                                       .restPosture = WindowRestPosture::sitting};
    session.steps = std::move(*plan);
    session.hostOwnerPID = scan.window.ownerPID;
    session.hostWindowQuartzRect = scan.window.screenRect;
    session.lastHostWindowRect = host;
    session.phase = UiStepping::Session::Phase::leapingStep;
    session.allowRowPerch = false;
    session.isDescending = true;
    session.includeWindowTop = false;
    logLine("step down: start window=" + std::to_string(scan.window.windowID) +
            " steps=" + std::to_string(session.steps.size()));
    commitUiSteppingSession(std::move(session));
}

void UiStepping::runDescentFallback(const std::function<void()>& fallback, std::uint32_t windowID,
                                         std::string_view why) {
    using S = MacTypingCompanion::InternalState;
    if (!fallback) return;
    if (hub_.activity().value().kind != DescendKind::windowPerched) return;
    if (!hub_.activeWindowPerch() || hub_.activeWindowPerch()->windowID != windowID) return;
    if (hub_.isWandActive()) return;
    if (hub_.isPetPointerDown()) return;
    if (hub_.isPlaygroundHidden()) return;
    const S state = hub_.typingCompanionFamily().typingCompanion().state();
    if (state != S::off && state != S::cooldown) return;
    logLine("step down: fallback window=" + std::to_string(windowID) + " reason=" + std::string(why));
    fallback();
}

}  // namespace nappaw
