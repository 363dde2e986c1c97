// From the top of a desktop-icon climb up to a window: the first window within a leap of the
// pet's icon whose top is above it is scanned, a staircase is planned from where the pet then
// stands to that window's top, and an interface-stepping session takes over from the climb.
// When the staircase cannot start from the icon, the climb goes on as if no window were near.
//
// The scan runs under the interface-stepping generation like every stepping start; its
// result is used only while the climb it continues is still waiting for it.
#include "world/desktopplays/UiStepping.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconPush.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {

namespace {

constexpr double kIconBridgeFootBelowCentre = 0.44;  // bodies
// A window up to this share beyond one leap's reach is still scanned (its staircase may
// start nearer); the first step itself must be within one leap.
constexpr double kIconBridgeSearchSlack = 1.15;
// The window's top must be at least this far above the pet's feet, in bodies.
constexpr double kIconBridgeMinRiseBodies = 0.55;

}  // namespace

struct UiStepping::IconBridgeScanInputs {
    WindowPerchAnchor anchor;
    PerchSpan span;
    DirectPlayWindowTarget window;
    std::uint64_t generation = 0;
    std::function<void()> fallback;
};

bool UiStepping::tryBridgeIconsToWindow(std::function<void()> fallback) {
    // The climb that asks has passed the desktop-play gate already.
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value() ||
        !hub_.directCapabilities()->uiSteppingEnabled().value())
        return false;
    if (!uiSurfaceScan_) return false;  // no scanner: nothing can be read

    const Point pet = hub_.petPos().value();
    const double body = hub_.petSize();
    const double footY = pet.y + kIconBridgeFootBelowCentre * body;
    const double reach = hub_.services().params.value("maxLeapUpDXBodies") * body * kIconBridgeSearchSlack;

    auto inputs = std::make_shared<IconBridgeScanInputs>();
    bool found = false;
    for (const DirectPlayWindowTarget& window : hub_.directPlayHubFamily().visibleWindows(false)) {
        const Rect& r = window.playgroundRect;
        const double gap = pet.x < r.minX() ? r.minX() - pet.x : pet.x > r.maxX() ? pet.x - r.maxX() : 0;
        if (gap > reach) continue;
        if (footY - r.minY() < kIconBridgeMinRiseBodies * body) continue;
        const auto anchored = hub_.perchTracker().widestUnoccludedSpan(window.windowID, pet.x);
        if (!anchored) continue;
        inputs->anchor = anchored->first;
        inputs->span = anchored->second;
        inputs->window = window;
        found = true;
        break;
    }
    if (!found) return false;

    inputs->fallback = std::move(fallback);
    inputs->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(DirectPlayFamilyKind::uiStepping);
    uiSteppingScanTask_ = inputs->generation;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const DirectPlayWindowTarget& window = inputs->window;
    logLine("bridge: start window=" + std::to_string(window.windowID));
    uiSurfaceScan_(window.ownerPID, window.screenRect, hub_.directPlayHubFamily().windowFrameExtents(window.windowID), hub_.quartzSpace(),
                   [this, world, inputs](MacDirectWindowUiScan scan) {
                       auto alive = world.lock();
                       if (!alive || uiSteppingScanTask_ != inputs->generation) return;
                       if (hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::uiStepping) != inputs->generation)
                           return;
                       finishIconBridgeScan(*inputs, scan);
                   });
    return true;
}

void UiStepping::finishIconBridgeScan(const IconBridgeScanInputs& inputs, const MacDirectWindowUiScan& scan) {
    uiSteppingScanTask_.reset();
    // The climb has moved on (or ended): nothing at all, not even the fallback.
    IconPush& iconPush = hub_.iconPushFamily();
    const IconPush::Session* climb = iconPush.iconPushSession();
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::iconPush || !climb ||
        climb->phase != IconPush::Phase::bridgingScan)
        return;

    UiStepping::Session scanned = uiSteppingScannedSurfaces(scan);
    // The pet may have moved while it waited.
    const Point pet = hub_.petPos().value();
    const double body = hub_.petSize();
    const double startX = pet.x;
    const double startFootY = pet.y + kIconBridgeFootBelowCentre * body;
    const Rect& host = inputs.anchor.windowRect;
    MacUiStaircaseRequest request =
        staircaseOnto(scanned, host, MacUiBand{.lo = inputs.span.lower, .hi = inputs.span.upper},
                      startX, startFootY, body);
    request.includeWindowTop = true;
    auto plan = MacUiSteppingPlanner::planSteps(request, hub_.services().random);

    const auto& params = hub_.services().params;
    const bool usable = plan && !plan->empty() &&
                        std::abs(plan->front().x - startX) <= params.value("maxLeapUpDXBodies") * body &&
                        startFootY - plan->front().footY <= params.value("maxLeapRiseBodies") * body;
    if (!usable) {
        logLine("bridge: fallback");
        if (inputs.fallback) inputs.fallback();
        return;
    }

    WindowPerchAnchor anchor = inputs.anchor;
    if (!plan->back().surface) {
        anchor.anchorOffsetX = plan->back().x - host.minX();
        anchor.clampAnchorOffset(body);
    }
    iconPush.endIconPushSession();
    iconPush.clearIconStepShadow();

    // The stepping session keeps no host surfaces: the host window is watched by its anchor
    // alone. The scan's password texts stay, so that no slice ever pictures one.
    UiStepping::Session session = std::move(scanned);
    session.anchor = anchor;
    session.steps = std::move(*plan);
    session.allSurfaces.clear();
    session.hostOwnerPID = 0;
    session.hostWindowQuartzRect = Rect{};
    session.lastHostWindowRect = anchor.windowRect;
    session.hadScannedSurfaces = false;
    session.phase = UiStepping::Session::Phase::leapingStep;
    session.includeWindowTop = true;
    logLine("bridge: took over window=" + std::to_string(anchor.windowID) +
            " steps=" + std::to_string(session.steps.size()));
    commitUiSteppingSession(std::move(session));
}

}  // namespace nappaw
