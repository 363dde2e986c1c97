// Coming to the keyboard. The pet does not travel: it settles where it stands and the keyboard
// and mouse props fade in around it. Before that it must stand on something, leave a prop it
// rests in, remember what it was doing (to be put back afterwards), reset the stage for a new
// session, pick the clip theme, preload the typing clips and let the running motion end.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Log.hpp"
#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "props/MacPropPlacement.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/props/Props.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = TypingCompanion::Phase;
using VisitPhase = PlaygroundPropVisitSession::Phase;
using TypingYield = WorldHub::TypingYield;

// A pet this close above the floor line while strolling or pausing is put on it.
constexpr double kFloorSnapPt = 40.0;
// The first blink falls at a uniformly drawn moment in this window, counted from the session's
// start: a session that starts at 100 s blinks first between 103 and 106 s.
constexpr double kFirstBlinkMinSeconds = 3.0;
constexpr double kFirstBlinkMaxSeconds = 6.0;
// Stepping off a prop, in bodies: the least step, the step beyond half the prop, the margin
// kept from the canvas edges.
constexpr double kStepOffBodies = 0.85;
constexpr double kStepBeyondPropBodies = 0.32;
constexpr double kEdgeMarginBodies = 0.55;

}  // namespace

// Finds the floor x for a pet set down beside its prop. It tries the side facing the free floor
// spot beside the furniture first, then the opposite side, and takes the first that lies within
// the canvas margins. A rest point exactly on that spot goes right first.
double TypingCompanion::typingPropExitX(double restX, double propWidth) const {
    const double body = hub_.petSize();
    // With a body of 100, a prop 60 wide gives max(85, 30 + 32) = 85, while one 200 wide gives 100
    // + 32 = 132, so a wide prop lengthens the step and a narrow one falls back to the least step.
    const double step = std::max(kStepOffBodies * body, propWidth / 2 + kStepBeyondPropBodies * body);
    const double lo = kEdgeMarginBodies * body;
    // On a canvas narrower than 1.1 bodies the right limit would fall left of the left one;
    // raising it to lo keeps the range valid, which std::clamp below requires.
    const double hi = std::max(lo, hub_.canvasSize().value().width - lo);
    const double beside = hub_.propsFamily().floorSpotBesideFurniture(false, false, hub_.petPos().value()).x;
    const double first = restX > beside ? restX - step : restX + step;
    if (first >= lo && first <= hi) return first;
    const double other = restX > beside ? restX + step : restX - step;
    if (other >= lo && other <= hi) return other;
    // Neither side has room for the full step, so the preferred one is shortened to the margin.
    // With body 100, canvas 200, rest point 100 and step 85, the candidates 15 and 185 both miss
    // 55..145, and a first choice of 15 becomes 55.
    return std::clamp(first, lo, hi);
}

// Gives up a come-over because the pet stands on nothing, either at the start or when the settle
// finds the ground gone. The event log gets one entry until a grounded check clears the flag; the
// gate log has its own time limit.
void TypingCompanion::typingAirborneRetreat(bool forced, double t) {
    logTypingGate("airborne", t);
    if (!typingGatedAirborneLogged_) {
        typingGatedAirborneLogged_ = true;
        hub_.eventLog().append("typing: gated (airborne)");
    }
    typingTrackedRowWindowID_.reset();
    typingComeOverWasForced_ = forced;
    companion_.cancelApproach(forced);
    hub_.kickMotionLoop();
}

// Ends in one of three ways: a retreat when airborne, an early return while the pet vaults out of
// a prop, or a prepared session handed to beginTypingSettle, at once or when the running clip
// ends. The first two return before the theme and session state are touched.
void TypingCompanion::typingComeOver(bool preserveCurrentSpot, bool forced, std::optional<std::uint32_t> rowWindowID,
                                     double t) {
    // 1. The pet must stand on something.
    const std::optional<std::uint32_t> row = preserveCurrentSpot ? rowWindowID : std::nullopt;
    if (!checkTypingGrounded(true, row).grounded) {
        typingPreserveCurrentSpot_ = false;
        typingAirborneRetreat(forced, t);
        return;
    }
    typingGatedAirborneLogged_ = false;

    // 2. Leave a prop visit.
    if (hub_.activity().value().kind == K::propVisit && hub_.propsFamily().propVisitSession()) {
        const PlaygroundPropVisitSession session = *hub_.propsFamily().propVisitSession();
        std::optional<double> propWidth;
        for (const MacPropPlacement& placement : hub_.propsFamily().propPlacements()) {
            if (placement.id == session.propID) propWidth = placement.rect.size.width;
        }
        // With nothing covering the pet and the prop no longer placed, there is nothing to step
        // clear of, so the visit ends and the pet keeps its position.
        if (session.rest.frontCoverFraction <= 0 && !propWidth) {
            hub_.propsFamily().endPropVisit();
        } else if (hub_.isReduceMotion() || session.phase != VisitPhase::resting || !propWidth) {
            // Set down beside the prop at once (where it stood, when it is gone).
            const double x = propWidth ? typingPropExitX(session.restPoint.x, *propWidth) : hub_.petPos().value().x;
            hub_.setPetPos({x, hub_.floorY()});
            hub_.propsFamily().endPropVisit();
        } else {
            // Vault out first; the companion comes over again once the pet is out.
            hub_.eventLog().append("typing: vaulting out of enclosed prop (" + session.propID + ") before keyboard");
            // The spot and row are forgotten here because the vault moves the pet; only the forced
            // flag is kept for the next attempt.
            hub_.propsFamily().leavePropVisit(false, true);
            typingTrackedRowWindowID_.reset();
            typingPreserveCurrentSpot_ = false;
            typingComeOverWasForced_ = forced;
            companion_.cancelApproach(forced);
            hub_.kickMotionLoop();
            directTypingMonitor().setExternallyDriven(hub_.motionLoopTicks());
            hub_.kickMotionLoop();
            return;
        }
    } else if (hub_.propsFamily().visitingPropID().value() || hub_.propsFamily().propVisitSession() ||
               hub_.propsFamily().hasPropVisitRestTask()) {
        // Also clears what is left of a visit when the activity has already changed: a visited id,
        // a session or a pending rest task.
        hub_.propsFamily().endPropVisit();
    }

    // 3. The theme, avoiding the last one.
    currentTypingTheme_ = MacTypingCompanion::chooseTheme(lastTypingTheme_, availableTypingThemes(), hub_.services().random);
    lastTypingTheme_ = currentTypingTheme_;

    // 4. Where the pet came from, to be put back afterwards.
    const Activity from = hub_.activity().value();
    if (preserveCurrentSpot) {
        if (hub_.activeWindowPerch()) {
            typingOriginActivity_ = Activity(K::windowPerched);
            typingTrackedRowWindowID_.reset();
        } else {
            // The row window is remembered only in this case, and the settle checks the ground
            // against it again.
            typingOriginActivity_ = Activity(K::returningToTree);
            typingTrackedRowWindowID_ = rowWindowID;
        }
    } else {
        typingTrackedRowWindowID_.reset();
        switch (from.kind) {
            case K::perchedTop:
            case K::perchedMid:
            case K::scratchingPost: typingOriginActivity_ = from; break;
            case K::windowPerched:
            case K::windowPawingEdge:
            case K::windowStrolling:
                // If the perch is gone by now, the origin becomes groundPaused, which in turn
                // makes the settle clear the active perch.
                typingOriginActivity_ = Activity(hub_.activeWindowPerch() ? K::windowPerched : K::groundPaused);
                break;
            case K::desktopIconStroll:
            case K::propVisit:
            case K::returningToTree:
            case K::waitingForLift:
            case K::cursorPlay:
            case K::groundPaused: {
                typingOriginActivity_ = Activity(K::groundPaused);
                const Point p = hub_.petPos().value();
                // The distance counts in both directions: with the floor at 800, a pet at 765 is
                // put on it, while one at 750 stays where it is.
                if (std::abs(p.y - hub_.floorY()) <= kFloorSnapPt) hub_.setPetPos({p.x, hub_.floorY()});
                break;
            }
            default: typingOriginActivity_ = hub_.directPlayHubFamily().isUiSteppingActive() ? from : Activity(K::perchedTop); break;
        }
    }

    // 5. A fresh stage.
    typingOriginFacingLeft_ = hub_.facingLeft().value();
    typingActivePawSeq_.reset();
    typingScrubTracker_.reset();
    typingFramePlayback_.reset();
    typingFadeOutStartedAt_.reset();
    typingPendingReturnToKeys_ = false;
    typingPendingRetractAfterMouse_ = false;
    typingOnLoopSegment_ = false;
    typingLayeredActive_ = false;
    typingLayersFallbackLogged_ = false;
    typingLayerTailFadeActive_ = false;
    typingBlinking_ = false;
    typingHoverWaitStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    typingPrevLoopPhase_ = MacTypingLoopPhase::hoverWait;
    typingSessionStartedAt_ = t;
    nextTypingBlinkAt_ = t + hub_.services().random.uniform(kFirstBlinkMinSeconds, kFirstBlinkMaxSeconds);
    // Frame 0 stays in force when the manifest, the keys clip or its loop segment is missing.
    typingLoopCursorFrame_ = 0;
    const std::string_view keysClip = keysClipID(currentTypingTheme_);
    const std::string_view mouseClip = mouseClipID(currentTypingTheme_);
    if (const auto& catalog = hub_.clipStage().catalog(); catalog && catalog->manifest.typingManifest) {
        const auto& segments = catalog->manifest.typingManifest->segmentsByClipID;
        if (const auto clip = segments.find(keysClip); clip != segments.end()) {
            if (const auto loop = clip->second.find("loop"); loop != clip->second.end()) {
                typingLoopCursorFrame_ = static_cast<double>(loop->second.from);
            }
        }
    }

    CategoryLogger::typing().log("typing: comeOver (from=" + from.description() + ", origin=" +
                                 typingOriginActivity_.description() + ", theme=" +
                                 std::string(rawValue(currentTypingTheme_)) + ")");

    hub_.clipStage().typingOverlay().preloadTyping(keysClip, mouseClip);

    // Other desktop work ends.
    hub_.directPlayHubFamily().cancelDirectScanTasks();
    hub_.directPlayHubFamily().clearDirectPlayEffects();
    hub_.directPlayHubFamily().clearDockBounceOverlay();

    // The settle waits for the running motion to end.
    const std::uint64_t generation = ++typingEntryGeneration_;
    // May run long after this call. The lifetime lock drops it once the world is gone, and the
    // captured generation drops it once a newer come-over has begun: a callback holding 7 does
    // nothing when the counter reads 8.
    const auto settle = [this, life = hub_.lifetime(), generation, forced] {
        if (auto world = life.lock()) beginTypingSettle(generation, forced);
    };
    const auto& plan = hub_.clipStage().activePlan();
    // Only a visible ambient clip without a walk or leap is allowed to finish; any other motion is
    // aborted below and the settle follows immediately.
    if (hub_.clipStage().phase().value() == Diz77ClipStagePhase::playing && hub_.clipStage().isVideoVisible().value() && plan &&
        plan->kind == Diz77ClipPlan::Kind::ambient && !hub_.locomotion().groundWalk && !hub_.locomotion().leap) {
        switch (hub_.yieldConductorActionForTyping([settle](const MotionCompletion&) { settle(); })) {
            case TypingYield::accepted: return;  // the conductor reports when the pet sits
            case TypingYield::notHandled: break;
            case TypingYield::exitUnderway:
                // When the stage accepts, settle runs at the clip's exit; when it refuses, control
                // falls through to the abort, so the come-over is not left waiting.
                if (hub_.clipStage().interruptAtNextExit(SeamlessInterruptPriority::system, false, settle)) return;
                break;
        }
    }
    hub_.abortLocomotion(false);
    beginTypingSettle(generation, forced);
}

void TypingCompanion::beginTypingSettle(std::uint64_t generation, bool forced) {
    const K kind = hub_.activity().value().kind;
    // The world may have changed while the clip ran out, so a stale generation, an ended approach,
    // a session already on stage, UI stepping or a hidden playground makes this a silent no-op.
    if (generation != typingEntryGeneration_ || companion_.phase() != MacTypingPhase::approach ||
        kind == K::typingCompanion || kind == K::uiStepping || hub_.isPlaygroundHidden()) {
        return;
    }
    const double t = hub_.now();
    // The ground is checked again because the motion that just ended may have moved the pet.
    if (!checkTypingGrounded(true, typingTrackedRowWindowID_).grounded) {
        typingAirborneRetreat(forced, t);
        return;
    }
    typingGatedAirborneLogged_ = false;
    // The facing to restore was saved in typingOriginFacingLeft_ during the come-over, before this
    // overwrites it.
    hub_.setFacingLeft(false);
    hub_.cursorPlayFamily().dropSession();
    if (typingOriginActivity_.kind == K::groundPaused) hub_.setActiveWindowPerch(std::nullopt);
    hub_.director().setPresence(PelkoPresence::awake);
    typingPropsOpacity_.set(0.01);
    typingSettleStartedAt_ = t;
    hub_.setActivity(Activity(K::typingCompanion));
    typingStepPhase_ = StagePhase::fadingInProps;
    hub_.kickMotionLoop();
    directTypingMonitor().setExternallyDriven(hub_.motionLoopTicks());
    hub_.kickMotionLoop();
    // Arrival comes last, so its events are handled with the activity, step phase and settle time
    // already in place.
    const auto events = companion_.arrive(t);
    if (!events.empty()) handleTypingEvents(events, t);
}

}  // namespace nappaw
