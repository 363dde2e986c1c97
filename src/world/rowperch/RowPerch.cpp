// The pet perched on a text row of another application's window: the frame step of the
// three row-perch phases and the decision taken whenever a rest on the row runs out (rest
// awake or doze, stroll along the row, hop on further up, go down, or go home). The pure
// rules are the row perch planner's; the watch that drives a resting perch while the motion
// loop sleeps, the host following and the rescans are in RowPerchWatch.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacUiRowPerchPlanner.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/ClipSteps.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using RowPerchPhase = UiStepping::Session::Phase;
using RowPerchStagePhase = Diz77ClipStage::Phase;
using RowPerchAction = MacUiRowNextAction::Kind;

// Waits while a falling-asleep or wake-up transition still plays.
constexpr double kRowPerchTransitionWaitSeconds = 0.5;
constexpr double kRowPerchRestAfterWakeSeconds = 2;
// How long after a wake its wake-up clip may still be playing.
constexpr double kRowPerchWakeSettleSeconds = 6;
// Rests after a finished stroll, a stroll taken away, a row without a walkable span and a
// stroll that did not start.
constexpr double kRowPerchStrollDoneRestMin = 3, kRowPerchStrollDoneRestMax = 6;
constexpr double kRowPerchStrollLostRestMin = 2.5, kRowPerchStrollLostRestMax = 4.5;
constexpr double kRowPerchNoSpanRestMin = 2.5, kRowPerchNoSpanRestMax = 4.5;
constexpr double kRowPerchNoStrollRestMin = 3, kRowPerchNoStrollRestMax = 5;
// A stroll's final x may end this far outside the walkable span.
constexpr double kRowPerchSpanTolerancePt = 2;
// Least rise of a surface above the row to count as a way up.
constexpr double kRowPerchMinRiseBodies = 0.42;
// Margins of the upward band to the window's and the canvas's edges, and of the way down.
constexpr double kRowPerchUpMarginBodies = 0.55;
constexpr double kRowPerchDownMarginBodies = 0.52;
constexpr double kRowPerchFloorInsetPt = 14;
constexpr double kRowPerchLeastFloorLinePt = 120;
// The pet's feet lie this far below its centre.
constexpr double kRowPerchFeetBelowBodies = 0.44;
// Least interval of the frame step's host-window check.
constexpr double kRowPerchFrameHostCheckSeconds = 0.16;

// A dozing pet does not wake while one of these falling-asleep transitions plays.
constexpr std::array<std::string_view, 2> kRowPerchSleepTransitionClips = {"tr.sitToLoaf", "tr.loafToCurl"};
// A freshly woken pet keeps its rest while one of these plays.
constexpr std::array<std::string_view, 3> kRowPerchWakeClips = {"idle.curl", "tr.curlToSit", "wake"};

template <std::size_t N>
bool rowPerchStagePlaysOneOf(const Diz77ClipStage& stage, const std::array<std::string_view, N>& ids) {
    if (stage.phase().value() != RowPerchStagePhase::playing) return false;
    const auto head = stage.livePlayhead();
    if (!head || !head->clip) return false;
    return std::find(ids.begin(), ids.end(), std::string_view(head->clip->id)) != ids.end();
}

// The perched step: the step at the index clamped into the list; none for an empty list.
const MacUiHopStep* rowPerchStep(const UiStepping::Session& session) {
    if (session.steps.empty()) return nullptr;
    const int last = static_cast<int>(session.steps.size()) - 1;
    return &session.steps[static_cast<std::size_t>(std::clamp(session.currentStepIndex, 0, last))];
}

MacUiExclusionRect rowPerchExclusion(const Rect& r) { return {r.minX(), r.minY(), r.maxX(), r.maxY()}; }

// A new staircase from the row starts clean: the touchdown, the wave and the slices of the
// staircase that brought the pet here belong to other steps under the same indices (a fired
// touchdown at index 0 would keep the new first landing from reacting, an old slice would
// draw the old element at the new one's place).
void rowPerchBeginStaircase(UiStepping::Session& session, std::vector<MacUiHopStep> steps) {
    session.steps = std::move(steps);
    session.currentStepIndex = 0;
    session.phase = RowPerchPhase::leapingStep;
    session.touchdownFiredStepIndex.reset();
    session.touchdownAtUptime = 0;
    session.activeWaveStepIndex.reset();
    session.activeWavePlaygroundRect = {};
    session.waveElapsed = 0;
    session.waveDuration = 0;
    session.waveUsesStrip = false;
    session.prefetchedImages.clear();
    session.rowWalkTargetX.reset();
    session.rowWakeSettleDeadline.reset();
}

}  // namespace

RowPerch::RowPerch(WorldHub& hub) : hub_(hub) {}

RowPerch::~RowPerch() = default;

// MARK: - Frame step

void RowPerch::stepUiRowPerch(UiStepping::Session session, double /*dt*/, double now) {
    if (!followUiSteppingHost(session, now, kRowPerchFrameHostCheckSeconds)) return;
    switch (session.phase) {
        case RowPerchPhase::rowPerchWalking: {
            double rest = 0;
            if (hub_.locomotion().moveLeg == PlaygroundMoveLeg::walk) {
                const PlaygroundGroundWalkStep step = hub_.walksFamily().stepGroundWalk(now);
                if (step == PlaygroundGroundWalkStep::running) {
                    uiStepping().storeUiSteppingSession(std::move(session));
                    return;
                }
                hub_.locomotion().moveLeg.reset();
                rest = step == PlaygroundGroundWalkStep::finished
                           ? hub_.services().random.uniform(kRowPerchStrollDoneRestMin, kRowPerchStrollDoneRestMax)
                           : hub_.services().random.uniform(kRowPerchStrollLostRestMin, kRowPerchStrollLostRestMax);
            } else {
                rest = hub_.services().random.uniform(kRowPerchStrollLostRestMin, kRowPerchStrollLostRestMax);
            }
            session.rowWalkTargetX.reset();
            session.phase = RowPerchPhase::rowPerchSitting;
            session.rowRestUntil = now + rest;
            uiStepping().storeUiSteppingSession(std::move(session));
            break;
        }
        case RowPerchPhase::rowPerchSitting:
        case RowPerchPhase::rowPerchDozing:
            startRowPerchRescan(session, now);
            advanceRowPerch(std::move(session), now);
            break;
        case RowPerchPhase::hopToFloor:
        case RowPerchPhase::walkToTakeoff:
        case RowPerchPhase::leapingStep:
        case RowPerchPhase::pauseOnStep:
        case RowPerchPhase::restOnTopText:
            // Not a row perch: the stepping step keeps it.
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
    }
    scheduleRowPerchWatch(now);
    hub_.stopMotionLoopIfIdle();
}

void RowPerch::stepRowPerch(double now) {
    const auto& stored = uiStepping().uiSteppingSession();
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::uiStepping || !stored || !stored->isRowPerchPhase()) {
        return;
    }
    stepUiRowPerch(*stored, 0, now);
}

// MARK: - Decision

void RowPerch::advanceRowPerch(UiStepping::Session session, double now) {
    // The rest goes on: nothing is decided, but what the caller followed or stamped is kept.
    if (now < session.rowRestUntil) {
        uiStepping().storeUiSteppingSession(std::move(session));
        return;
    }
    switch (session.phase) {
        case RowPerchPhase::rowPerchDozing: {
            const PelkoPresence presence = hub_.director().presence().value();
            const RowPerchStagePhase stage = hub_.clipStage().phase().value();
            if (presence == PelkoPresence::dozing &&
                (stage == RowPerchStagePhase::preparing ||
                 rowPerchStagePlaysOneOf(hub_.clipStage(), kRowPerchSleepTransitionClips))) {
                session.rowRestUntil = now + kRowPerchTransitionWaitSeconds;
                uiStepping().storeUiSteppingSession(std::move(session));
                return;
            }
            const bool hadSleep = presence == PelkoPresence::dozing && stage != RowPerchStagePhase::idle;
            hub_.settlingFamily().cancelDozeAfterYawn();
            hub_.director().setPresence(PelkoPresence::awake);
            std::optional<double> deadline;
            if (hadSleep) {
                switch (hub_.settlingFamily().requestWakeToSit()) {
                    case PlaygroundSettleStepResult::started: deadline = now + kRowPerchWakeSettleSeconds; break;
                    case PlaygroundSettleStepResult::notStarted: break;
                    case PlaygroundSettleStepResult::unavailable:
                        if (hub_.canPlayCatalogClips() && playRowPerchOneOffClip("tr.curlToSit", "wake")) {
                            deadline = now + kRowPerchWakeSettleSeconds;
                        }
                        break;
                }
            }
            session.phase = RowPerchPhase::rowPerchSitting;
            session.rowRestUntil = now + kRowPerchRestAfterWakeSeconds;
            session.rowWakeSettleDeadline = deadline;
            uiStepping().storeUiSteppingSession(std::move(session));
            scheduleRowPerchWatch(now);
            return;
        }
        case RowPerchPhase::rowPerchSitting: break;
        case RowPerchPhase::hopToFloor:
        case RowPerchPhase::walkToTakeoff:
        case RowPerchPhase::leapingStep:
        case RowPerchPhase::pauseOnStep:
        case RowPerchPhase::restOnTopText:
        case RowPerchPhase::rowPerchWalking:
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
    }

    // Sitting. A wake-up clip still playing keeps the pet where it is.
    if (session.rowWakeSettleDeadline && *session.rowWakeSettleDeadline > now) {
        const bool waking = hub_.clipStage().phase().value() == RowPerchStagePhase::preparing ||
                            rowPerchStagePlaysOneOf(hub_.clipStage(), kRowPerchWakeClips);
        if (waking) {
            session.rowRestUntil = now + kRowPerchTransitionWaitSeconds;
            uiStepping().storeUiSteppingSession(std::move(session));
            return;
        }
    }
    session.rowWakeSettleDeadline.reset();

    const double body = hub_.petSize();
    const Point pet = hub_.petPos().value();
    const double feetY = pet.y + kRowPerchFeetBelowBodies * body;
    // The row: the perched surface, or on the window top the window's width at the feet.
    MacUiSurfaceRect row;
    const MacUiHopStep* perched = rowPerchStep(session);
    if (perched && perched->surface) {
        row = *perched->surface;
    } else {
        const Rect& window = session.anchor.windowRect;
        row = {window.minX(), feetY, window.maxX(), feetY, MacUiSurfaceKind::textLine};
    }
    const double line = row.top;
    const MacMotionParamsStore& params = hub_.services().params;
    const double maxRise = params.value("maxLeapRiseBodies") * body;
    bool canContinueUp = false;
    for (const MacUiSurfaceRect& surface : session.allSurfaces) {
        const double rise = line - surface.top;
        if (rise >= kRowPerchMinRiseBodies * body && rise <= maxRise) {
            canContinueUp = true;
            break;
        }
    }
    const MacUiRowNextAction action = MacUiRowPerchPlanner::nextAction(
        {.row = row,
         .footX = pet.x,
         .body = body,
         .canContinueUp = canContinueUp,
         .favorDescend = true,
         .hasCompletedInitialRest = session.hasCompletedInitialRest,
         .tuning = {.dozeChance = params.value("uiHopRestDozeChance"),
                    .restMinSeconds = params.value("uiHopRestMinSeconds"),
                    .restMaxSeconds = params.value("uiHopRestMaxSeconds"),
                    .rowWalkChance = params.value("uiHopRowWalkChance")}},
        hub_.services().random);

    switch (action.kind) {
        case RowPerchAction::restAwake:
        case RowPerchAction::restAndDoze: {
            const bool doze = action.kind == RowPerchAction::restAndDoze;
            session.phase = doze ? RowPerchPhase::rowPerchDozing : RowPerchPhase::rowPerchSitting;
            session.hasCompletedInitialRest = true;
            session.rowRestUntil = now + action.value;
            uiStepping().storeUiSteppingSession(std::move(session));
            if (doze) hub_.settlingFamily().startSleepWithYawn();
            scheduleRowPerchWatch(now);
            hub_.stopMotionLoopIfIdle();
            return;
        }
        case RowPerchAction::walkAlongRow: {
            const auto span = MacUiRowPerchPlanner::walkSpan(row.left, row.right, body);
            if (!span) {
                session.rowRestUntil =
                    now + hub_.services().random.uniform(kRowPerchNoSpanRestMin, kRowPerchNoSpanRestMax);
                uiStepping().storeUiSteppingSession(std::move(session));
                return;
            }
            const double x = std::clamp(action.value, span->lo, span->hi);
            PlaygroundGroundWalkRequest request;
            request.targetX = x;
            request.keepsY = true;
            request.rateMultiplier = 1;
            const bool started = hub_.walksFamily().startGroundWalk(request);
            const auto& walk = hub_.locomotion().groundWalk;
            if (started && walk && walk->finalX >= span->lo - kRowPerchSpanTolerancePt &&
                walk->finalX <= span->hi + kRowPerchSpanTolerancePt) {
                stopRowPerchWatch();
                session.phase = RowPerchPhase::rowPerchWalking;
                session.rowWalkTargetX = walk->finalX;
                hub_.locomotion().moveLeg = PlaygroundMoveLeg::walk;
                uiStepping().storeUiSteppingSession(std::move(session));
                hub_.kickMotionLoop();
                return;
            }
            // The stroll would leave the row (or did not start): look around instead.
            if (walk) hub_.abortLocomotion(false);
            session.rowWalkTargetX.reset();
            session.phase = RowPerchPhase::rowPerchSitting;
            session.rowRestUntil =
                now + hub_.services().random.uniform(kRowPerchNoStrollRestMin, kRowPerchNoStrollRestMax);
            uiStepping().storeUiSteppingSession(std::move(session));
            if (hub_.canPlayCatalogClips()) playRowPerchOneOffClip("act.lookaround", "lookaround");
            return;
        }
        case RowPerchAction::continueUp: {
            const auto occluders = hub_.directPlayHubFamily().occludersAbove(session.anchor.windowID);
            if (!occluders) {
                dropFromRowPerch();
                return;
            }
            const std::array<MacUiExclusionRect, 1> tree = {rowPerchExclusion(hub_.catTreeRect())};
            const Rect& window = session.anchor.windowRect;
            const double canvasWidth = hub_.canvasSize().value().width;
            const double m = kRowPerchUpMarginBodies * body;
            const double lo = std::max(window.minX() + m, m);
            const double hi = std::min(window.maxX() - m, canvasWidth - m);
            MacUiStaircaseRequest request;
            request.surfaces = session.allSurfaces;
            request.includeWindowTop = false;
            request.exclusions = *occluders;
            request.moreExclusions = tree;
            request.hostMinX = window.minX();
            request.hostTopY = window.minY();
            request.hostMaxX = window.maxX();
            request.preferredLo = std::min(lo, hi);
            request.preferredHi = std::max(lo, hi);
            request.startX = pet.x;
            request.startFootY = feetY;
            request.body = body;
            request.stopChance = params.value("uiHopStopChance");
            auto steps = MacUiSteppingPlanner::planSteps(request, hub_.services().random);
            const double reach = params.value("maxLeapUpDXBodies") * body;
            if (!steps || steps->empty() || std::abs(steps->front().x - pet.x) > reach) {
                leaveRowPerchHome();
                return;
            }
            stopRowPerchWatch();
            rowPerchBeginStaircase(session, std::move(*steps));
            session.hasCompletedInitialRest = false;
            uiStepping().storeUiSteppingSession(std::move(session));
            if (const auto& stored = uiStepping().uiSteppingSession()) uiStepping().prefetchStepSlice(0, *stored);
            hub_.kickMotionLoop();
            return;
        }
        case RowPerchAction::descendOrReturn: {
            const auto occluders = hub_.directPlayHubFamily().occludersAbove(session.anchor.windowID);
            if (!occluders) {
                dropFromRowPerch();
                return;
            }
            const std::array<MacUiExclusionRect, 1> tree = {rowPerchExclusion(hub_.catTreeRect())};
            const Rect& window = session.anchor.windowRect;
            const Size canvas = hub_.canvasSize().value();
            std::optional<std::vector<MacUiHopStep>> steps;
            const double u = hub_.services().random.nextUnit();
            if (params.value("uiHopDownChance") > u) {
                const double margin = kRowPerchDownMarginBodies * body;
                MacUiDescentRequest request;
                request.surfaces = session.allSurfaces;
                request.exclusions = *occluders;
                request.moreExclusions = tree;
                request.hostMinX = window.minX();
                request.hostTopY = window.minY();
                request.hostMaxX = window.maxX();
                request.startX = pet.x;
                request.startFootY = feetY;
                request.targetFootY = std::max(canvas.height - kRowPerchFloorInsetPt, kRowPerchLeastFloorLinePt);
                request.preferredLo = margin;
                request.preferredHi = std::max(margin, canvas.width - margin);
                request.body = body;
                request.maxDropBodies = params.value("uiHopDownMaxRiseBodies");
                request.reachBodies = params.value("maxLeapDownDXBodies");
                steps = MacUiSteppingPlanner::planDescent(request, hub_.services().random);
            }
            if (!steps || steps->size() < 2) {
                leaveRowPerchHome();
                return;
            }
            stopRowPerchWatch();
            rowPerchBeginStaircase(session, std::move(*steps));
            session.allowRowPerch = false;
            session.isDescending = true;
            uiStepping().storeUiSteppingSession(std::move(session));
            if (const auto& stored = uiStepping().uiSteppingSession()) uiStepping().prefetchStepSlice(0, *stored);
            hub_.kickMotionLoop();
            return;
        }
    }
}

// MARK: - Ways off the row

void RowPerch::dropFromRowPerch() {
    stopRowPerchWatch();
    uiStepping().endUiSteppingSession();
    hub_.fallsFamily().fallOffWindow(false, false, {0, 0});
}

void RowPerch::leaveRowPerchHome() {
    stopRowPerchWatch();
    uiStepping().endUiSteppingSession();
    hub_.typingCompanionFamily().returnFromTypingSpot();
}

bool RowPerch::playRowPerchOneOffClip(std::string_view clipID, std::string_view legacyID) {
    if (!hub_.canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = hub_.catalogClipInfo(clipID, legacyID);
    if (!clip) return false;
    const Diz77ClipStep step = wholeClipOnceStep(*clip);
    return hub_.requestClip(Diz77ClipPlan::Kind::ambient, {step}, {},
                       ClipRequestStart::play(SeamlessInterruptPriority::ambient));
}

}  // namespace nappaw
