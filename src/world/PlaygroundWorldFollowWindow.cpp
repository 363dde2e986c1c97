// Following the user to the window that stays in front. The hub's follow-window step
// decides when; this start takes the pet there: a jump onto the window's widest uncovered
// top edge when a leap or the ledge hang reaches it, otherwise a climb over the window's
// interface (an interface-stepping session toward the top, or as far as its elements go
// when the top is covered).
//
// The outcome feeds the follow planner: a follow that began (the jump asked for, or a
// staircase planned) marks the visit followed and starts the cooldown; a refusal, a missing
// permission, a vanished window or an empty plan backs off 30 s; a scan overtaken by another
// stepping start changes neither, so the hub may try again on a later tick.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "characters/PetMarkLog.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {

namespace {

using FollowFamilyKind = DirectPlayFamilyKind;
using FollowPhase = UiStepping::Session::Phase;

// The pet's centre stays this many bodies inside the canvas sides, and stands this many
// bodies above the edge it stands on.
constexpr double kFollowEdgeInsetBodies = 0.46;
constexpr double kFollowFootBelowCentreBodies = 0.44;
// The landings on the window top keep this many bodies from its ends.
constexpr double kFollowLandingMarginBodies = 0.55;
// Within this many points of the floor's standing height the pet counts as on the floor.
constexpr double kFollowOnFloorTolerancePt = 14;
constexpr double kFollowGroundInsetPt = 14;
constexpr double kFollowLeastGroundLinePt = 120;

constexpr const char* kFollowJumpMark = "陪伴「跟你换窗口」→ 跳去窗口顶边趴着 ";
constexpr const char* kFollowStepMark = "陪伴「跟你换窗口」→ 踩文字前往目标窗口 ";

MacUiExclusionRect followExclusion(const Rect& r) {
    return {.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()};
}

}  // namespace

// What the stepping route's scan carries to its result.
struct PlaygroundWorld::FollowWindowScanInputs {
    DirectPlayWindowTarget target;
    WindowPerchAnchor anchor;
    bool towardWindowTop = false;
    PlaygroundQuartzSpace space;
    double petX = 0;
    double groundLine = 0;
    double body = 0;
    std::uint64_t generation = 0;
};

// The world owns the hub that owns this family, so the reference never dangles. The
// stepping route's scan is the interface-stepping family's (its slot, its generation and
// its cancel), so this family has nothing of its own to cancel or clear.
class PlaygroundWorldFollowWindowFamily final : public DirectPlayFamily {
public:
    explicit PlaygroundWorldFollowWindowFamily(PlaygroundWorld& world) : world_(world) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& window) override {
        if (!window) return false;
        return world_.tryStartFollowWindow(window->ownerPID, window->windowID, window->screenRect,
                                           window->playgroundRect);
    }

private:
    PlaygroundWorld& world_;
};

void PlaygroundWorld::registerFollowWindowFamily() {
    directPlayFamilies_.set(FollowFamilyKind::followWindow, std::make_unique<PlaygroundWorldFollowWindowFamily>(*this));
}

bool PlaygroundWorld::tryStartFollowWindow(std::int32_t ownerPID, std::uint32_t windowID, Rect windowQuartzRect,
                                           Rect windowRect) {
    const double u = now();
    if (!directPlayGate(false) || directPlayEnvironmentBlocked()) {
        followWindowPlanner_.beginBackoff(u);
        return false;
    }
    const DirectPlayWindowTarget target{
        .ownerPID = ownerPID, .windowID = windowID, .screenRect = windowQuartzRect, .playgroundRect = windowRect};
    const Point pet = petPos_.value();
    const auto span = perchTracker_.widestUnoccludedSpan(windowID, pet.x);
    if (!span) {
        // The whole top is covered (or the tracker does not list the window): climb the
        // interface as far as it goes, resting about the window's middle.
        const WindowPerchAnchor anchor{.windowID = windowID,
                                       .windowRect = windowRect,
                                       .anchorOffsetX = windowRect.width() / 2,
                                       .restPosture = WindowRestPosture::lying};
        return launchFollowWindowStepping(target, anchor, false, u);
    }

    WindowPerchAnchor anchor = span->first;
    anchor.restPosture = WindowRestPosture::lying;
    const double s = petSize();
    const double inset = kFollowEdgeInsetBodies * s;
    const Rect& top = anchor.windowRect;
    const Point landing{std::min(std::max(inset, top.minX() + anchor.anchorOffsetX),
                                 std::max(inset, canvasSize_.value().width - inset)),
                        top.minY() - kFollowFootBelowCentreBodies * s};
    const bool reachable =
        canReachByLeaps(pet.x, pet.y, landing.x, landing.y) ||
        canUseLedgeHangClip(pet.x, pet.y, landing, services_.params.value("maxLeapRiseBodies") * s);
    if (reachable) {
        followWindowPlanner_.markTriggered(u);
        eventLog_->append(kFollowJumpMark + std::to_string(windowID));
        logLine("follow window: leap window=" + std::to_string(windowID));
        planWindowReach(anchor);
        return true;
    }
    return launchFollowWindowStepping(target, anchor, true, u);
}

bool PlaygroundWorld::launchFollowWindowStepping(const DirectPlayWindowTarget& target, const WindowPerchAnchor& anchor,
                                                 bool towardWindowTop, double startedAt) {
    const bool stepping = directCapabilities_ && directCapabilities_->uiSteppingEnabled().value() &&
                          directCapabilities_->accessibilityGranted().value();
    if (!stepping || !directPlayGate(false) || !directCapabilities_->accessibilityGranted().value() ||
        !uiStepping_->uiSurfaceScan()) {
        followWindowPlanner_.beginBackoff(startedAt);
        return false;
    }

    auto inputs = std::make_shared<FollowWindowScanInputs>();
    inputs->target = target;
    inputs->anchor = anchor;
    inputs->towardWindowTop = towardWindowTop;
    inputs->space = quartzSpace();
    inputs->petX = petPos_.value().x;
    inputs->groundLine = std::max(canvasSize_.value().height - kFollowGroundInsetPt, kFollowLeastGroundLinePt);
    inputs->body = petSize();
    inputs->generation = directPlayFamilies_.nextGeneration(FollowFamilyKind::uiStepping);
    // Taking the slot cancels the pending stepping scan: its result no longer finds itself there.
    uiStepping_->setUiSteppingScanTask(inputs->generation);

    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    std::shared_ptr<const FollowWindowScanInputs> shared = std::move(inputs);
    const UiStepping::UiSurfaceScan& scanWindow = uiStepping_->uiSurfaceScan();
    scanWindow(target.ownerPID, target.screenRect, windowFrameExtents(target.windowID), shared->space,
               [weak, shared](MacDirectWindowUiScan scan) {
                   if (auto self = weak.lock()) self->finishFollowWindowScan(shared, scan);
               });
    return true;
}

void PlaygroundWorld::finishFollowWindowScan(const std::shared_ptr<const FollowWindowScanInputs>& inputs,
                                             const MacDirectWindowUiScan& scan) {
    // Cancelled, or overtaken by a later stepping start: no outcome at all.
    if (!uiStepping_->uiSteppingScanIs(inputs->generation)) return;
    // The scan is over whatever follows: it is no longer in flight (a slot left set would
    // hold every later follow off).
    uiStepping_->cancelUiSteppingScan();
    if (directPlayFamilies_.generation(FollowFamilyKind::uiStepping) != inputs->generation) return;

    const std::string window = std::to_string(inputs->target.windowID);
    const auto backOff = [this, &window](const char* reason) {
        logLine("follow window: refused window=" + window + " reason=" + reason);
        followWindowPlanner_.beginBackoff(now());
    };
    if (!directPlayGate(false)) return backOff("gate");
    const auto occluders = occludersAbove(inputs->target.windowID);
    if (!occluders) return backOff("windows");

    UiStepping::Session session = UiStepping::uiSteppingScannedSurfaces(scan);
    const double s = inputs->body;
    const Rect& host = inputs->anchor.windowRect;
    const double m = kFollowLandingMarginBodies * s;
    const double a = std::max(m, host.minX() + m);
    const double b = std::min(canvasSize_.value().width - m, host.maxX() - m);
    const std::vector<MacUiExclusionRect> exclusions{followExclusion(catTreeRect())};
    const MacUiStaircaseRequest request{
        .surfaces = session.allSurfaces,
        .includeWindowTop = inputs->towardWindowTop,
        .exclusions = *occluders,
        .moreExclusions = exclusions,
        .hostMinX = host.minX(),
        .hostTopY = host.minY(),
        .hostMaxX = host.maxX(),
        .preferredLo = std::min(a, b),
        .preferredHi = std::max(a, b),
        .startX = inputs->petX,
        .startFootY = inputs->groundLine,
        .body = s,
        .stopChance = 0,
    };
    auto plan = MacUiSteppingPlanner::planSteps(request, services_.random);
    if (!plan || plan->empty()) return backOff("noPlan");

    // The follow counts as done for this visit from here on, whatever the last check says.
    followWindowPlanner_.markTriggered(now());
    eventLog_->append(kFollowStepMark + std::to_string(inputs->target.windowID));
    if (!directPlayGate(false)) return;

    const double y = locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y
                                                            : petPos_.value().y;
    const bool onFloor = std::abs(y - floorY()) <= kFollowOnFloorTolerancePt;
    const bool endsOnTop = !plan->back().surface.has_value();

    session.anchor = inputs->anchor;
    session.steps = std::move(*plan);
    session.hostOwnerPID = inputs->target.ownerPID;
    session.hostWindowQuartzRect = inputs->target.screenRect;
    session.lastHostWindowRect = host;
    session.phase = onFloor ? FollowPhase::walkToTakeoff : FollowPhase::hopToFloor;
    session.includeWindowTop = inputs->towardWindowTop && endsOnTop;
    session.startTypingOnLanding = false;
    session.isDescending = false;
    session.hasCompletedInitialRest = false;
    logLine("follow window: start window=" + std::to_string(inputs->target.windowID) +
            " steps=" + std::to_string(session.steps.size()) + " top=" + (session.includeWindowTop ? "1" : "0"));
    uiStepping_->commitUiSteppingSession(std::move(session));
}

}  // namespace nappaw
