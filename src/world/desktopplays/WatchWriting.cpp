// Watching the user write. After typing and a pause (the hub's watch-writing step decides
// when) the pet comes to stand on the line the user writes on, a little beside the caret,
// facing it and looking up at it.
//
// The start picks the front application's window and launches one task that reads the
// caret and the window's interface together. The task has its own generation (the hub's
// watchWriting counter) and its own slot, independent of the stepping starts'; the stepping
// generation moves only when the session is installed. Every start ends in one planner
// outcome or none: a back-off of 30 s (refused, nothing to stand on, no caret — a focused
// password field gives none), the cooldown (a spot was planned, whether or not the session
// is installed after all), or nothing when the task was overtaken.
#include "world/desktopplays/WatchWriting.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/ScreenProbes.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using WatchFamilyKind = DirectPlayFamilyKind;
using WatchPhase = UiStepping::Session::Phase;

// The window the pet goes to is at least this big (points).
constexpr double kWatchMinWindowWidth = 200;
constexpr double kWatchMinWindowHeight = 120;
constexpr double kWatchFootBelowCentreBodies = 0.44;
constexpr double kWatchGroundInsetPt = 14;
constexpr double kWatchLeastGroundLinePt = 120;
constexpr double kWatchOnFloorTolerancePt = 14;
// The line under the pet beside the caret: at least this high, this far from the window's
// sides, this many bodies to each side of the spot.
constexpr double kWatchLeastLineHeightPt = 18;
constexpr double kWatchLineSideInsetPt = 12;
constexpr double kWatchLineHalfWidthBodies = 0.9;
// How far the line sinks under the pet: this share of its height, within these bounds.
constexpr double kWatchDepressShare = 0.3;
constexpr double kWatchLeastDepressPt = 4;
constexpr double kWatchMostDepressPt = 11;
// The staircase uses elements whose top lies at most this far above the caret line, under
// a host top at most this far above it.
constexpr double kWatchCandidateAboveLinePt = 6;
constexpr double kWatchHostTopAboveLinePt = 24;

MacUiExclusionRect watchExclusion(const Rect& r) {
    return {.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()};
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

bool watchRectFinite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.maxX()) && std::isfinite(r.maxY());
}

}  // namespace

// What the task carries from its start.
struct WatchWriting::WatchWritingScanInputs {
    DirectPlayWindowTarget window;
    PlaygroundQuartzSpace space;
    std::uint64_t generation = 0;
    double body = 0;
    double footY = 0;
    double petX = 0;
    std::vector<MacUiExclusionRect> occluders;
    std::vector<MacUiExclusionRect> exclusions;  // the cat tree
};

// The two reads, filled in whichever order they come back.
struct WatchWriting::WatchWritingScanResults {
    bool caretRead = false;
    std::optional<MacDirectCaretRect> caret;
    std::optional<MacDirectWindowUiScan> scan;
};

// The world owns both the hub that owns this entry and the family, so the reference never
// dangles. The session it installs belongs to interface stepping, which ends and clears it.
class WatchWriting::HubEntry final : public DirectPlayFamily {
public:
    explicit HubEntry(WatchWriting& watch) : watch_(watch) {}

    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        return watch_.tryStartWatchWriting();
    }
    bool scanInFlight() const override { return watch_.watchWritingScanTask_.has_value(); }
    // The hub has advanced the generation already.
    void cancel(bool /*sessionToo*/) override { watch_.watchWritingScanTask_.reset(); }

private:
    WatchWriting& watch_;
};

WatchWriting::WatchWriting(WorldHub& hub) : hub_(hub) {}

WatchWriting::~WatchWriting() = default;

void WatchWriting::registerWatchWritingFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().set(WatchFamilyKind::watchWriting, std::make_unique<HubEntry>(*this));
}

bool WatchWriting::tryStartWatchWriting() {
    const double u = hub_.now();
    const auto fail = [this, u](const char* reason) {
        logLine(std::string("watch writing: refused reason=") + reason);
        watchWritingPlanner_.beginShortCooldown(u);
        return false;
    };
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return fail("gate");
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return fail("permission");
    if (hub_.directPlayHubFamily().directPlayEnvironmentBlocked()) return fail("environment");
    // Without a reader of the caret and the window nothing could be read.
    if (!hub_.uiSteppingFamily().uiSurfaceScan() || (!caretScan_ && !hub_.directPlayHubFamily().desktopScanner()) || !hub_.directPlayHubFamily().directPlayProbes())
        return fail("readers");

    const std::optional<std::int32_t> front = hub_.directPlayHubFamily().directPlayProbes()->frontmostPID();
    if (!front || *front <= 0 || *front == hub_.directPlayHubFamily().directPlayProbes()->ownPID()) return fail("front");
    std::optional<DirectPlayWindowTarget> window;
    for (const DirectPlayWindowTarget& w : hub_.directPlayHubFamily().visibleWindows(true)) {
        if (w.ownerPID != *front) continue;
        if (w.playgroundRect.width() >= kWatchMinWindowWidth && w.playgroundRect.height() >= kWatchMinWindowHeight) {
            window = w;
            break;
        }
    }
    if (!window) return fail("window");
    auto occluders = hub_.directPlayHubFamily().occludersAbove(window->windowID);
    if (!occluders) return fail("windows");

    auto inputs = std::make_shared<WatchWritingScanInputs>();
    inputs->window = *window;
    inputs->space = hub_.quartzSpace();
    inputs->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(WatchFamilyKind::watchWriting);
    inputs->body = hub_.petSize();
    const Point pet = hub_.petPos().value();
    inputs->footY = pet.y + kWatchFootBelowCentreBodies * inputs->body;
    inputs->petX = pet.x;
    inputs->occluders = std::move(*occluders);
    inputs->exclusions = {watchExclusion(hub_.catTreeRect())};
    // Taking the slot cancels a pending task: its reads no longer find themselves there.
    watchWritingScanTask_ = inputs->generation;

    std::shared_ptr<const WatchWritingScanInputs> shared = std::move(inputs);
    auto results = std::make_shared<WatchWritingScanResults>();
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const auto finishWhenBoth = [this, world, shared, results] {
        if (!results->caretRead || !results->scan) return;
        if (auto alive = world.lock()) finishWatchWritingScan(shared, results->caret, *results->scan);
    };
    auto caretDone = [results, finishWhenBoth](std::optional<MacDirectCaretRect> caret) {
        results->caret = std::move(caret);
        results->caretRead = true;
        finishWhenBoth();
    };
    auto scanDone = [results, finishWhenBoth](MacDirectWindowUiScan scan) {
        results->scan = std::move(scan);
        finishWhenBoth();
    };
    // Both reads start together; the task decides once both have answered.
    if (caretScan_) {
        caretScan_(window->ownerPID, shared->space, std::move(caretDone));
    } else {
        hub_.directPlayHubFamily().desktopScanner()->scanFocusedCaretRect(window->ownerPID, shared->space, std::move(caretDone));
    }
    const UiStepping::UiSurfaceScan& scanWindow = hub_.uiSteppingFamily().uiSurfaceScan();
    scanWindow(window->ownerPID, window->screenRect, hub_.directPlayHubFamily().windowFrameExtents(window->windowID), shared->space,
               std::move(scanDone));
    return true;
}

void WatchWriting::finishWatchWritingScan(const std::shared_ptr<const WatchWritingScanInputs>& inputs,
                                             const std::optional<MacDirectCaretRect>& caret,
                                             const MacDirectWindowUiScan& scan) {
    // Cancelled, or overtaken by a later start: no outcome at all.
    if (watchWritingScanTask_ != inputs->generation) return;
    // Whichever way the task ends, it is no longer pending.
    watchWritingScanTask_.reset();
    if (hub_.directPlayHubFamily().directPlayFamilies().generation(WatchFamilyKind::watchWriting) != inputs->generation) return;
    applyWatchWritingScan(*inputs, caret, scan);
}

void WatchWriting::applyWatchWritingScan(const WatchWritingScanInputs& inputs,
                                            const std::optional<MacDirectCaretRect>& caret,
                                            const MacDirectWindowUiScan& scan) {
    const double v = hub_.now();
    const auto backOff = [this, v, &inputs](const char* reason) {
        logLine("watch writing: refused window=" + std::to_string(inputs.window.windowID) + " reason=" + reason);
        watchWritingPlanner_.beginShortCooldown(v);
    };
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return backOff("gate");
    // A secure field (a password) or no focused text gives no caret.
    if (!caret) return backOff("noCaret");

    const Rect& W = inputs.window.playgroundRect;
    const Rect& C = caret->playgroundRect;
    const double s = inputs.body;
    if (!watchRectFinite(W) || !watchRectFinite(C) || !std::isfinite(s) || !(W.width() > 0) || !(s > 0))
        return backOff("rects");
    const auto spot = MacWatchWritingPlanner::spot({.caretLeft = C.minX(),
                                                    .caretTop = C.minY(),
                                                    .caretRight = C.maxX(),
                                                    .caretBottom = C.maxY(),
                                                    .spanMinX = W.minX(),
                                                    .spanMaxX = W.maxX(),
                                                    .petSize = s});
    if (!spot) return backOff("spot");
    const double x = spot->standX;
    const double b = spot->standFootY;

    // The line beside the caret the pet lands on.
    const double h = std::max(C.height(), kWatchLeastLineHeightPt);
    MacUiHopStep beside;
    beside.x = x;
    beside.footY = b;
    beside.surface = MacUiSurfaceRect{.left = std::max(W.minX() + kWatchLineSideInsetPt, x - kWatchLineHalfWidthBodies * s),
                                      .top = b,
                                      .right = std::min(x + kWatchLineHalfWidthBodies * s, W.maxX() - kWatchLineSideInsetPt),
                                      .bottom = b + h,
                                      .kind = MacUiSurfaceKind::textLine};
    beside.depressPt = std::min(std::max(kWatchDepressShare * h, kWatchLeastDepressPt), kWatchMostDepressPt);
    beside.useStripWave = true;

    UiStepping::Session session = UiStepping::uiSteppingScannedSurfaces(scan);
    const auto& params = hub_.services().params;
    const double rise = inputs.footY - b;
    const bool direct = std::abs(x - inputs.petX) <= params.value("maxLeapDownDXBodies") * s &&
                        rise <= params.value("maxLeapRiseBodies") * s &&
                        -rise <= params.value("uiHopDownMaxRiseBodies") * s;
    std::vector<MacUiHopStep> plan;
    if (direct) {
        plan.push_back(beside);
    } else {
        std::vector<MacUiSurfaceRect> candidates;
        for (const MacUiSurfaceRect& surface : session.allSurfaces)
            if (surface.top >= b - kWatchCandidateAboveLinePt) candidates.push_back(surface);
        const MacUiStaircaseRequest request{
            .surfaces = candidates,
            .includeWindowTop = false,
            .exclusions = inputs.occluders,
            .moreExclusions = inputs.exclusions,
            .hostMinX = W.minX(),
            .hostTopY = std::max(W.minY(), b - kWatchHostTopAboveLinePt),
            .hostMaxX = W.maxX(),
            .preferredLo = std::max(W.minX(), x - s),
            .preferredHi = std::min(x + s, W.maxX()),
            .startX = inputs.petX,
            .startFootY = std::max(hub_.canvasSize().value().height - kWatchGroundInsetPt, kWatchLeastGroundLinePt),
            .body = s,
            .stopChance = 0,
        };
        auto staircase = MacUiSteppingPlanner::planSteps(request, hub_.services().random);
        if (!staircase || staircase->empty()) return backOff("noPlan");
        plan = std::move(*staircase);
        const MacUiHopStep& last = plan.back();
        // The last element is near enough the spot: one more hop lands beside the caret;
        // otherwise the pet ends below or beside it.
        if (std::abs(last.x - x) <= params.value("maxLeapUpDXBodies") * s &&
            std::abs(last.footY - b) <= params.value("maxLeapRiseBodies") * s) {
            plan.push_back(beside);
        }
    }

    // Closed for the cooldown from here, whether or not the session is installed below.
    watchWritingPlanner_.beginCooldown(v, params.value("watchWritingCooldownSeconds"));
    // The session's generation: a stepping scan still pending is stale from now on.
    hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(WatchFamilyKind::uiStepping);
    hub_.setFacingLeft(!spot->faceRight);
    hub_.setPetGaze({.normalizedX = spot->gazeNormalizedX, .normalizedY = spot->gazeNormalizedY});
    if (!direct && !hub_.directPlayHubFamily().directPlayGate(false)) return;

    WatchPhase phase = WatchPhase::leapingStep;
    if (!direct) {
        const double y = hub_.locomotion().pendingGuidedHandoffTarget ? hub_.locomotion().pendingGuidedHandoffTarget->y
                                                                : hub_.petPos().value().y;
        phase = std::abs(y - hub_.floorY()) <= kWatchOnFloorTolerancePt ? WatchPhase::walkToTakeoff : WatchPhase::hopToFloor;
    }
    session.anchor = WindowPerchAnchor{.windowID = inputs.window.windowID,
                                       .windowRect = W,
                                       .anchorOffsetX = x - W.minX(),
                                       .restPosture = WindowRestPosture::sitting};
    session.steps = std::move(plan);
    session.hostOwnerPID = inputs.window.ownerPID;
    session.hostWindowQuartzRect = inputs.window.screenRect;
    session.lastHostWindowRect = W;
    session.phase = phase;
    session.includeWindowTop = false;
    session.startTypingOnLanding = false;
    session.isDescending = false;
    session.hasCompletedInitialRest = false;
    logLine("watch writing: start window=" + std::to_string(inputs.window.windowID) +
            " steps=" + std::to_string(session.steps.size()) + " direct=" + (direct ? "1" : "0") +
            " facing=" + (spot->faceRight ? "right" : "left"));
    hub_.uiSteppingFamily().commitUiSteppingSession(std::move(session));
    watchWritingArrivalFacing_.reset();
    if (hub_.uiSteppingFamily().uiSteppingSession())
        watchWritingArrivalFacing_ = WatchWritingArrivalFacing{
            .generation = hub_.uiSteppingFamily().uiSteppingSession()->generation,
            .facingLeft = !spot->faceRight,
            .gaze = {.normalizedX = spot->gazeNormalizedX, .normalizedY = spot->gazeNormalizedY}};
}

void WatchWriting::holdWatchWritingFacingOnArrival(const UiStepping::Session& session) {
    if (!watchWritingArrivalFacing_ || watchWritingArrivalFacing_->generation != session.generation) return;
    if (session.currentStepIndex + 1 != static_cast<int>(session.steps.size())) return;
    const WatchWritingArrivalFacing facing = *watchWritingArrivalFacing_;
    watchWritingArrivalFacing_.reset();
    hub_.setFacingLeft(facing.facingLeft);
    hub_.setPetGaze(facing.gaze);
}

bool WatchWriting::tickWatchWriting(double t, bool /*settledOnRowPerch*/) {
    TypingCompanion& typing = hub_.typingCompanionFamily();
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    // Keys pressed anywhere on the desktop: the typing companion's monitor counts them only
    // while the companion is switched on, the desktop's input source whenever it listens, so
    // either count moving is a key (the sum of two growing counters changes with each).
    std::uint32_t tick = typing.hubKeyInputTick();
    if (input) tick += static_cast<std::uint32_t>(input->activity().keyPresses);
    const std::uint32_t previous = lastWatchWritingKeyTick_;
    lastWatchWritingKeyTick_ = tick;
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    const bool blocked = !capabilities || !capabilities->isUiSteppingActive() ||
                         hub_.directPlayHubFamily().directPlayFamilies().scanInFlight(WatchFamilyKind::watchWriting) ||
                         hub_.directPlayHubFamily().directPlayEnvironmentBlocked() || typing.hubCompanionEngaged() ||
                         !hub_.directPlayHubFamily().quietPeriodPassed(t) || !hub_.directPlayHubFamily().isRestingForDirectPlay() ||
                         hub_.director().presence().value() == PelkoPresence::dozing ||
                         hub_.tutorialFamily().isShowingWandTutorial().value() || hub_.isWandActive() ||
                         hub_.clipStage().isPlayingOrPreparing() || hub_.isReduceMotion();
    if (!std::isfinite(t)) return false;
    const double pause = std::max(finiteOr(hub_.services().params.value("watchWritingPauseSeconds"), 20.0), 1.0);
    if (!watchWritingPlanner_.shouldStartWatch(tick != previous, !blocked, t, pause)) return false;
    watchWritingPlanner_.hasTyped = false;
    typing.hubNoteNextTypingAction("watchWriting", t);
    if (DirectPlayFamily* watch = hub_.directPlayHubFamily().directPlayFamilies().get(WatchFamilyKind::watchWriting))
        watch->start(t, std::nullopt);
    return true;
}

}  // namespace nappaw
