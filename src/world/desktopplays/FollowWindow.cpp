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
#include "world/desktopplays/FollowWindow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "desktopplay/DirectPlayWindowQueries.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/ScreenProbes.hpp"
#include "platform/WindowList.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using FollowFamilyKind = DirectPlayFamilyKind;
using FollowPhase = UiStepping::Session::Phase;
using K = PlaygroundActivity::Kind;

// The pet's centre stays this many bodies inside the canvas sides, and stands this many
// bodies above the edge it stands on.
constexpr double kFollowEdgeInsetBodies = 0.46;
constexpr double kFollowFootBelowCentreBodies = 0.44;
// Within this many points of the floor's standing height the pet counts as on the floor.
constexpr double kFollowOnFloorTolerancePt = 14;
constexpr double kFollowGroundInsetPt = 14;
constexpr double kFollowLeastGroundLinePt = 120;
// Input this recent (seconds) keeps the follow-window planner's dwell alive.
constexpr double kRecentInputSeconds = 1.8;

constexpr const char* kFollowJumpMark = "陪伴「跟你换窗口」→ 跳去窗口顶边趴着 ";
constexpr const char* kFollowStepMark = "陪伴「跟你换窗口」→ 踩文字前往目标窗口 ";

}  // namespace

// What the stepping route's scan carries to its result.
struct FollowWindow::FollowWindowScanInputs {
    DirectPlayWindowTarget target;
    WindowPerchAnchor anchor;
    bool towardWindowTop = false;
    PlaygroundQuartzSpace space;
    double petX = 0;
    double groundLine = 0;
    double body = 0;
    std::uint64_t generation = 0;
};

// The world owns both the hub that owns this entry and the family, so the reference never
// dangles. The stepping route's scan is the interface-stepping family's (its slot, its
// generation and its cancel), so this family has nothing of its own to cancel or clear.
class FollowWindow::HubEntry final : public DirectPlayFamily {
public:
    explicit HubEntry(FollowWindow& follow) : follow_(follow) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& window) override {
        if (!window) return false;
        return follow_.tryStartFollowWindow(window->ownerPID, window->windowID, window->screenRect,
                                            window->playgroundRect);
    }

private:
    FollowWindow& follow_;
};

FollowWindow::FollowWindow(WorldHub& hub) : hub_(hub) {}

FollowWindow::~FollowWindow() = default;

void FollowWindow::registerFollowWindowFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().set(FollowFamilyKind::followWindow, std::make_unique<HubEntry>(*this));
}

bool FollowWindow::tryStartFollowWindow(std::int32_t ownerPID, std::uint32_t windowID, Rect windowQuartzRect,
                                        Rect windowRect) {
    const double u = hub_.now();
    if (!hub_.directPlayHubFamily().directPlayGate(false) || hub_.directPlayHubFamily().directPlayEnvironmentBlocked()) {
        followWindowPlanner_.beginBackoff(u);
        return false;
    }
    const DirectPlayWindowTarget target{
        .ownerPID = ownerPID, .windowID = windowID, .screenRect = windowQuartzRect, .playgroundRect = windowRect};
    const Point pet = hub_.petPos().value();
    const auto span = hub_.perchTracker().widestUnoccludedSpan(windowID, pet.x);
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
    const double s = hub_.petSize();
    const double inset = kFollowEdgeInsetBodies * s;
    const Rect& top = anchor.windowRect;
    const Point landing{std::min(std::max(inset, top.minX() + anchor.anchorOffsetX),
                                 std::max(inset, hub_.canvasSize().value().width - inset)),
                        top.minY() - kFollowFootBelowCentreBodies * s};
    WindowPlays& windows = hub_.windowPlaysFamily();
    const bool reachable =
        hub_.leapsFamily().canReachByLeaps(pet.x, pet.y, landing.x, landing.y) ||
        windows.canUseLedgeHangClip(pet.x, pet.y, landing, hub_.services().params.value("maxLeapRiseBodies") * s);
    if (reachable) {
        followWindowPlanner_.markTriggered(u);
        hub_.eventLog().append(kFollowJumpMark + std::to_string(windowID));
        logLine("follow window: leap window=" + std::to_string(windowID));
        windows.planWindowReach(anchor);
        return true;
    }
    return launchFollowWindowStepping(target, anchor, true, u);
}

bool FollowWindow::launchFollowWindowStepping(const DirectPlayWindowTarget& target, const WindowPerchAnchor& anchor,
                                              bool towardWindowTop, double startedAt) {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    UiStepping& stepping = hub_.uiSteppingFamily();
    const bool enabled = capabilities && capabilities->uiSteppingEnabled().value() &&
                         capabilities->accessibilityGranted().value();
    if (!enabled || !hub_.directPlayHubFamily().directPlayGate(false) || !capabilities->accessibilityGranted().value() ||
        !stepping.uiSurfaceScan()) {
        followWindowPlanner_.beginBackoff(startedAt);
        return false;
    }

    auto inputs = std::make_shared<FollowWindowScanInputs>();
    inputs->target = target;
    inputs->anchor = anchor;
    inputs->towardWindowTop = towardWindowTop;
    inputs->space = hub_.quartzSpace();
    inputs->petX = hub_.petPos().value().x;
    inputs->groundLine = std::max(hub_.canvasSize().value().height - kFollowGroundInsetPt, kFollowLeastGroundLinePt);
    inputs->body = hub_.petSize();
    inputs->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(FollowFamilyKind::uiStepping);
    // Taking the slot cancels the pending stepping scan: its result no longer finds itself there.
    stepping.setUiSteppingScanTask(inputs->generation);

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    std::shared_ptr<const FollowWindowScanInputs> shared = std::move(inputs);
    const UiStepping::UiSurfaceScan& scanWindow = stepping.uiSurfaceScan();
    scanWindow(target.ownerPID, target.screenRect, hub_.directPlayHubFamily().windowFrameExtents(target.windowID), shared->space,
               [this, world, shared](MacDirectWindowUiScan scan) {
                   if (auto alive = world.lock()) finishFollowWindowScan(shared, scan);
               });
    return true;
}

void FollowWindow::finishFollowWindowScan(const std::shared_ptr<const FollowWindowScanInputs>& inputs,
                                          const MacDirectWindowUiScan& scan) {
    UiStepping& stepping = hub_.uiSteppingFamily();
    // Cancelled, or overtaken by a later stepping start: no outcome at all.
    if (!stepping.uiSteppingScanIs(inputs->generation)) return;
    // The scan is over whatever follows: it is no longer in flight (a slot left set would
    // hold every later follow off).
    stepping.cancelUiSteppingScan();
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(FollowFamilyKind::uiStepping) != inputs->generation) return;

    const std::string window = std::to_string(inputs->target.windowID);
    const auto backOff = [this, &window](const char* reason) {
        logLine("follow window: refused window=" + window + " reason=" + reason);
        followWindowPlanner_.beginBackoff(hub_.now());
    };
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return backOff("gate");
    const auto occluders = hub_.directPlayHubFamily().occludersAbove(inputs->target.windowID);
    if (!occluders) return backOff("windows");

    UiStepping::Session session = UiStepping::uiSteppingScannedSurfaces(scan);
    const Rect& host = inputs->anchor.windowRect;
    const std::vector<MacUiExclusionRect> exclusions{MacUiExclusionRect::fromRect(hub_.catTreeRect())};
    MacUiStaircaseRequest request = UiStepping::staircaseOnto(
        session, host, UiStepping::windowTopLandingBand(host, hub_.canvasSize().value().width, inputs->body),
        inputs->petX, inputs->groundLine, inputs->body);
    request.includeWindowTop = inputs->towardWindowTop;
    request.exclusions = *occluders;
    request.moreExclusions = exclusions;
    auto plan = MacUiSteppingPlanner::planSteps(request, hub_.services().random);
    if (!plan || plan->empty()) return backOff("noPlan");

    // The follow counts as done for this visit from here on, whatever the last check says.
    followWindowPlanner_.markTriggered(hub_.now());
    hub_.eventLog().append(kFollowStepMark + std::to_string(inputs->target.windowID));
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return;

    const PlaygroundLocomotionState& locomotion = hub_.locomotion();
    const double y = locomotion.pendingGuidedHandoffTarget ? locomotion.pendingGuidedHandoffTarget->y
                                                           : hub_.petPos().value().y;
    const bool onFloor = std::abs(y - hub_.floorY()) <= kFollowOnFloorTolerancePt;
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
    stepping.commitUiSteppingSession(std::move(session));
}

double FollowWindow::hubSecondsSinceLastInput() const {
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    if (!input) return std::numeric_limits<double>::infinity();
    const InputActivity activity = input->activity();
    double last = -std::numeric_limits<double>::infinity();
    if (activity.lastKeyPressAt) last = std::max(last, *activity.lastKeyPressAt);
    if (activity.lastMouseEventAt) last = std::max(last, *activity.lastMouseEventAt);
    return hub_.now() - last;
}

std::optional<DirectPlayWindowTarget> FollowWindow::hubFrontWindow() const {
    WindowList* windowList = hub_.directPlayHubFamily().directPlayWindows();
    ScreenProbes* probes = hub_.directPlayHubFamily().directPlayProbes();
    if (!windowList || !probes) return std::nullopt;
    // Only another program's window can be in front: with none, there is nothing to list.
    const std::optional<std::int32_t> frontPID = probes->frontmostPID();
    if (!frontPID || *frontPID == probes->ownPID()) return std::nullopt;
    // The record reads the windows' places, layers and processes, never their titles.
    WindowListOptions options;
    options.text = WindowText::skip;
    const auto windows = windowList->windows(options);
    if (!windows) return std::nullopt;
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    const DirectPlayScreenFrames frames{.quartzFullFrame = space.quartzFullFrame,
                                        .quartzVisibleFrame = space.quartzVisibleFrame};
    const auto record = frontWindowRecord(*windows, frames, frontPID, probes->ownPID());
    if (!record) return std::nullopt;
    return DirectPlayWindowTarget{.ownerPID = record->ownerPID,
                                  .windowID = record->windowID,
                                  .screenRect = record->quartzRect,
                                  .playgroundRect = record->playgroundRect};
}

void FollowWindow::tellFollowPlannerNoWindow(double t) {
    if (!std::isfinite(t)) return;
    const auto& params = hub_.services().params;
    followWindowPlanner_.update(MacFollowWindowTick{.frontWindowId = 0,
                                                    .petWindowId = std::nullopt,
                                                    .inputNow = false,
                                                    .eligible = false,
                                                    .now = t,
                                                    .frontWindowWidth = 0,
                                                    .petSize = hub_.petSize(),
                                                    .dwellSeconds = params.value("followWindowDwellSeconds"),
                                                    .cooldownSeconds = params.value("followWindowCooldownSeconds")});
}

bool FollowWindow::tickFollowWindow(double t) {
    const std::optional<DirectPlayWindowTarget> front = hubFrontWindow();
    const bool recentInput = [&] {
        const double since = hubSecondsSinceLastInput();
        return std::isfinite(since) && since <= kRecentInputSeconds;
    }();
    TypingCompanion& typing = hub_.typingCompanionFamily();
    const K kind = hub_.activity().value().kind;
    const bool blocked = hub_.directPlayHubFamily().directPlayEnvironmentBlocked() || typing.hubCompanionEngaged() ||
                         kind == K::typingCompanion || typing.hubCompanionBusy(t) ||
                         hub_.directPlayHubFamily().directPlayFamilies().scanInFlight(FollowFamilyKind::uiStepping) ||
                         !hub_.directPlayHubFamily().isRestingForDirectPlay() ||
                         hub_.director().presence().value() == PelkoPresence::dozing ||
                         hub_.tutorialFamily().isShowingWandTutorial().value() || hub_.isWandActive() ||
                         hub_.clipStage().isPlayingOrPreparing() || hub_.isReduceMotion();
    if (!std::isfinite(t)) return false;
    std::optional<std::int64_t> perched;
    if (const auto id = hub_.directPlayHubFamily().perchedWindowID()) perched = static_cast<std::int64_t>(*id);
    const auto& params = hub_.services().params;
    const bool go = followWindowPlanner_.update(
        MacFollowWindowTick{.frontWindowId = front ? static_cast<std::int64_t>(front->windowID) : 0,
                            .petWindowId = perched,
                            .inputNow = recentInput,
                            .eligible = !blocked,
                            .now = t,
                            .frontWindowWidth = front ? front->playgroundRect.width() : 0,
                            .petSize = params.value("petSizePt") * hub_.petProfile().sizeScale,
                            .dwellSeconds = params.value("followWindowDwellSeconds"),
                            .cooldownSeconds = params.value("followWindowCooldownSeconds")});
    if (!go || !front) return false;
    typing.hubNoteNextTypingAction("followWindow", t);
    if (DirectPlayFamily* follow = hub_.directPlayHubFamily().directPlayFamilies().get(FollowFamilyKind::followWindow))
        follow->start(t, front);
    return true;
}

}  // namespace nappaw
