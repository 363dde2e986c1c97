// The interface-stepping starts: the nearby hop of the idle picker, the scan that reads the
// candidate windows one after another, and the commit that installs a planned session.
//
// A start launches one scan under a fresh generation of the hub's interface-stepping
// counter; its result is applied only while that scan is still the pending one, the counter
// still holds the value, and the desktop-play gate agrees again.
#include "world/desktopplays/UiStepping.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/rowperch/RowPerch.hpp"

namespace nappaw {

namespace {

using UiStartKind = PlaygroundActivity::Kind;
using UiStartFamily = DirectPlayFamilyKind;

// A nearby hop reads at most this many windows.
constexpr std::size_t kUiStartMaxCandidates = 4;
// Smaller windows are passed over (they still hide the windows behind them).
constexpr double kUiStartMinWindowWidth = 160;
constexpr double kUiStartMinWindowHeight = 100;
// Reach of the nearby hop beyond the longer of the two leap reaches, in bodies.
constexpr double kUiStartReachMarginBodies = 0.6;
constexpr double kUiStartFootBelowCentre = 0.44;
// A staircase's landings on a window top keep this many bodies from its and the canvas's sides.
constexpr double kWindowTopLandingMarginBodies = 0.55;

MacUiExclusionRect uiStartExclusion(const Rect& r) {
    return {.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()};
}

}  // namespace

// The nearby hop's scan of its candidates, one after another.
struct UiStepping::UiHopCandidate {
    DirectPlayWindowTarget window;
    std::vector<MacUiExclusionRect> inFront;
};
struct UiStepping::UiHopScanInputs {
    std::vector<UiHopCandidate> candidates;
    PlaygroundQuartzSpace space;
    double petX = 0;
    double footY = 0;
    double body = 0;
    std::vector<MacUiExclusionRect> exclusions;  // the cat tree
    double stopChance = 0;
    bool force = false;
    std::uint64_t generation = 0;
};

// Scanned surfaces of a known kind become planner surfaces in scan order; their Quartz
// rectangles are kept (a later equal surface overwrites); the password texts are kept so
// that no slice of them is ever captured.
UiStepping::Session UiStepping::uiSteppingScannedSurfaces(const MacDirectWindowUiScan& scan) {
    UiStepping::Session scanned;
    scanned.allSurfaces.reserve(scan.surfaces.size());
    for (const MacDirectUiSurface& surface : scan.surfaces) {
        const auto kind = macUiSurfaceKindFromRaw(surface.kind);
        if (!kind) continue;
        const MacUiSurfaceRect rect = MacUiSurfaceRect::fromRect(surface.playgroundRect, *kind);
        scanned.allSurfaces.push_back(rect);
        scanned.setQuartzRect(rect, surface.quartzRect);
    }
    for (const MacDirectSecureTextRect& secure : scan.secureTexts)
        scanned.hostSecureTextQuartzRects.push_back(secure.quartzRect);
    scanned.hadScannedSurfaces = !scanned.allSurfaces.empty();
    return scanned;
}

MacUiBand UiStepping::windowTopLandingBand(const Rect& host, double canvasWidth, double body) {
    const double margin = kWindowTopLandingMarginBodies * body;
    const double a = std::max(host.minX() + margin, margin);
    const double b = std::min(canvasWidth - margin, host.maxX() - margin);
    return {.lo = std::min(a, b), .hi = std::max(a, b)};
}

MacUiStaircaseRequest UiStepping::staircaseOnto(const Session& session, const Rect& host, MacUiBand band,
                                                double startX, double startFootY, double body) {
    return {
        .surfaces = session.allSurfaces,
        .includeWindowTop = false,
        .exclusions = {},
        .moreExclusions = {},
        .hostMinX = host.minX(),
        .hostTopY = host.minY(),
        .hostMaxX = host.maxX(),
        .preferredLo = std::min(band.lo, band.hi),
        .preferredHi = std::max(band.lo, band.hi),
        .startX = startX,
        .startFootY = startFootY,
        .body = body,
        .stopChance = 0,
    };
}

bool UiStepping::startNearbyUiHop(bool force) {
    if (!hub_.directPlayHubFamily().directPlayGate(force)) return false;
    if (hub_.directPlayHubFamily().directPlayEnvironmentBlocked()) return false;
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return false;
    if (!uiSurfaceScan_) return false;  // no scanner: nothing can be read

    const double t = hub_.now();
    const bool throttled = !uiRowPerchPlanner_.shouldScan(t);
    uiRowPerchPlanner_.markScanned(t);
    if (!force && throttled) return false;

    const Point pet = hub_.petPos().value();
    const double body = hub_.petSize();
    const auto& params = hub_.services().params;
    const double reach = std::max(params.value("maxLeapUpDXBodies") * body, params.value("maxLeapDownDXBodies") * body) +
                         kUiStartReachMarginBodies * body;

    auto inputs = std::make_shared<UiHopScanInputs>();
    std::vector<MacUiExclusionRect> passed;
    for (const DirectPlayWindowTarget& window : hub_.directPlayHubFamily().visibleWindows(true)) {
        if (inputs->candidates.size() >= kUiStartMaxCandidates) break;
        const Rect& r = window.playgroundRect;
        const bool bigEnough = r.width() >= kUiStartMinWindowWidth && r.height() >= kUiStartMinWindowHeight;
        const bool resting = !force && uiRowPerchPlanner_.isWindowCoolingDown(window.windowID, t);
        const double gap = pet.x < r.minX() ? r.minX() - pet.x : pet.x > r.maxX() ? pet.x - r.maxX() : 0;
        if (bigEnough && !resting && gap <= reach) inputs->candidates.push_back({window, passed});
        passed.push_back(uiStartExclusion(r));
    }
    if (inputs->candidates.empty()) return false;

    inputs->space = hub_.quartzSpace();
    inputs->petX = pet.x;
    inputs->footY = pet.y + kUiStartFootBelowCentre * body;
    inputs->body = body;
    inputs->exclusions = {uiStartExclusion(hub_.catTreeRect())};
    inputs->stopChance = params.value("uiHopStopChance");
    inputs->force = force;
    inputs->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(UiStartFamily::uiStepping);
    uiSteppingScanTask_ = inputs->generation;
    scanNextUiHopCandidate(std::move(inputs), 0);
    return true;
}

void UiStepping::scanNextUiHopCandidate(std::shared_ptr<UiHopScanInputs> inputs, std::size_t index) {
    // Cancelled, or overtaken by a later start: the scan ends without effect.
    if (uiSteppingScanTask_ != inputs->generation) return;
    if (index >= inputs->candidates.size() ||
        hub_.directPlayHubFamily().directPlayFamilies().generation(UiStartFamily::uiStepping) != inputs->generation) {
        finishUiHopScan(*inputs, std::nullopt, {}, {});
        return;
    }
    const DirectPlayWindowTarget window = inputs->candidates[index].window;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    uiSurfaceScan_(window.ownerPID, window.screenRect, hub_.directPlayHubFamily().windowFrameExtents(window.windowID), inputs->space,
                   [this, world, inputs, index](MacDirectWindowUiScan scan) {
                       auto alive = world.lock();
                       if (!alive || uiSteppingScanTask_ != inputs->generation) return;
                       UiStepping::Session scanned = uiSteppingScannedSurfaces(scan);
                       const UiHopCandidate& candidate = inputs->candidates[index];
                       const Rect& host = candidate.window.playgroundRect;
                       const auto& params = hub_.services().params;
                       const MacUiNearbyHopRequest request{
                           .surfaces = scanned.allSurfaces,
                           .exclusions = candidate.inFront,
                           .moreExclusions = inputs->exclusions,
                           .hostMinX = host.minX(),
                           .hostTopY = host.minY(),
                           .hostMaxX = host.maxX(),
                           .x = inputs->petX,
                           .footY = inputs->footY,
                           .body = inputs->body,
                           .maxRiseBodies = params.value("maxLeapRiseBodies"),
                           .upReachBodies = params.value("maxLeapUpDXBodies"),
                           .downMaxDropBodies = params.value("uiHopDownMaxRiseBodies"),
                           .downReachBodies = params.value("maxLeapDownDXBodies"),
                           .stopChance = inputs->stopChance,
                       };
                       auto plan = MacUiSteppingPlanner::planNearbyHop(request, hub_.services().random);
                       if (plan && !plan->empty()) {
                           finishUiHopScan(*inputs, index, std::move(*plan), std::move(scanned));
                           return;
                       }
                       scanNextUiHopCandidate(inputs, index + 1);
                   });
}

void UiStepping::finishUiHopScan(const UiHopScanInputs& inputs, std::optional<std::size_t> candidate,
                                      std::vector<MacUiHopStep> plan, UiStepping::Session scanned) {
    if (uiSteppingScanTask_ != inputs.generation) return;
    // The scan is over whatever follows: it is no longer in flight.
    uiSteppingScanTask_.reset();
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(UiStartFamily::uiStepping) != inputs.generation) return;
    if (!hub_.directPlayHubFamily().directPlayGate(inputs.force)) return;
    if (!candidate || plan.empty()) return;

    const DirectPlayWindowTarget& window = inputs.candidates[*candidate].window;
    const double t = hub_.now();
    uiRowPerchPlanner_.coolDownWindow(window.windowID, t, hub_.services().params.value("uiHopNearbyCooldownSeconds"));

    UiStepping::Session session = std::move(scanned);
    session.anchor = WindowPerchAnchor{.windowID = window.windowID,
                                       .windowRect = window.playgroundRect,
                                       .anchorOffsetX = plan.back().x - window.playgroundRect.minX(),
                                       .restPosture = WindowRestPosture::sitting};
    session.steps = std::move(plan);
    session.hostOwnerPID = window.ownerPID;
    session.hostWindowQuartzRect = window.screenRect;
    session.lastHostWindowRect = window.playgroundRect;
    session.phase = UiStepping::Session::Phase::leapingStep;
    session.includeWindowTop = false;
    commitUiSteppingSession(std::move(session));
}

void UiStepping::commitUiSteppingSession(UiStepping::Session session) {
    // Ending the window motion suspends the desktop plays (and so advances the stepping
    // generation once more): the session takes the generation that holds afterwards.
    hub_.resetWindowMotion(false);
    hub_.rowPerchFamily().stopRowPerchWatch();
    hub_.director().setPresence(PelkoPresence::awake);

    if (!session.isDescending) {
        const MacUiHopStep* last = session.steps.empty() ? nullptr : &session.steps.back();
        session.allowRowPerch = !last || !last->surface || !isDesktopItem(last->surface->kind);
    }
    const double t = hub_.now();
    session.lastHostWatchAt = t;
    session.lastRowRescanAt = t;
    session.prefetchedImages.clear();
    session.isDemo = false;
    session.generation = hub_.directPlayHubFamily().directPlayFamilies().generation(UiStartFamily::uiStepping);
    uiSteppingSession_ = std::move(session);

    hub_.setActivity(UiStartKind::uiStepping);
    if (uiSteppingSession_) prefetchStepSlice(uiSteppingSession_->currentStepIndex, *uiSteppingSession_);
    hub_.kickMotionLoop();
}

}  // namespace nappaw
