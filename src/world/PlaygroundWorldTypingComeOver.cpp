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
#include "world/PlaygroundWorld.hpp"
#include "world/cursorplay/CursorPlay.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = PlaygroundWorld::DirectTypingStagePhase;
using VisitPhase = PlaygroundPropVisitSession::Phase;

// A pet this close above the floor line while strolling or pausing is put on it.
constexpr double kFloorSnapPt = 40.0;
constexpr double kFirstBlinkMinSeconds = 3.0;
constexpr double kFirstBlinkMaxSeconds = 6.0;
// Stepping off a prop, in bodies: the least step, the step beyond half the prop, the margin
// kept from the canvas edges.
constexpr double kStepOffBodies = 0.85;
constexpr double kStepBeyondPropBodies = 0.32;
constexpr double kEdgeMarginBodies = 0.55;

}  // namespace

double PlaygroundWorld::typingPropExitX(double restX, double propWidth) const {
    const double body = petSize();
    const double step = std::max(kStepOffBodies * body, propWidth / 2 + kStepBeyondPropBodies * body);
    const double lo = kEdgeMarginBodies * body;
    const double hi = std::max(lo, canvasSize_.value().width - lo);
    const double beside = floorSpotBesideFurniture(false, false, petPos_.value()).x;
    const double first = restX > beside ? restX - step : restX + step;
    if (first >= lo && first <= hi) return first;
    const double other = restX > beside ? restX + step : restX - step;
    if (other >= lo && other <= hi) return other;
    return std::clamp(first, lo, hi);
}

void PlaygroundWorld::typingAirborneRetreat(bool forced, double t) {
    logTypingGate("airborne", t);
    if (!typingGatedAirborneLogged_) {
        typingGatedAirborneLogged_ = true;
        eventLog_->append("typing: gated (airborne)");
    }
    typingTrackedRowWindowID_.reset();
    typingComeOverWasForced_ = forced;
    typingCompanion_.cancelApproach(forced);
    kickMotionLoop();
}

void PlaygroundWorld::typingComeOver(bool preserveCurrentSpot, bool forced, std::optional<std::uint32_t> rowWindowID,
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
    if (activity_.value().kind == K::propVisit && propVisitSession_) {
        const PropVisitSession session = *propVisitSession_;
        std::optional<double> propWidth;
        for (const MacPropPlacement& placement : propPlacements()) {
            if (placement.id == session.propID) propWidth = placement.rect.size.width;
        }
        if (session.rest.frontCoverFraction <= 0 && !propWidth) {
            endPropVisit();
        } else if (isReduceMotion() || session.phase != VisitPhase::resting || !propWidth) {
            // Set down beside the prop at once (where it stood, when it is gone).
            const double x = propWidth ? typingPropExitX(session.restPoint.x, *propWidth) : petPos_.value().x;
            setPetPos({x, floorY()});
            endPropVisit();
        } else {
            // Vault out first; the companion comes over again once the pet is out.
            eventLog_->append("typing: vaulting out of enclosed prop (" + session.propID + ") before keyboard");
            leavePropVisit(false, true);
            typingTrackedRowWindowID_.reset();
            typingPreserveCurrentSpot_ = false;
            typingComeOverWasForced_ = forced;
            typingCompanion_.cancelApproach(forced);
            kickMotionLoop();
            directTypingMonitor().setExternallyDriven(driver_.hasLink() || driver_.hasFallbackTimer());
            kickMotionLoop();
            return;
        }
    } else if (visitingPropID_.value() || propVisitSession_ || propVisitRestTask_.active()) {
        endPropVisit();
    }

    // 3. The theme, avoiding the last one.
    currentTypingTheme_ = MacTypingCompanion::chooseTheme(lastTypingTheme_, availableTypingThemes(), services_.random);
    lastTypingTheme_ = currentTypingTheme_;

    // 4. Where the pet came from, to be put back afterwards.
    const Activity from = activity_.value();
    if (preserveCurrentSpot) {
        if (activeWindowPerch_) {
            typingOriginActivity_ = Activity(K::windowPerched);
            typingTrackedRowWindowID_.reset();
        } else {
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
                typingOriginActivity_ = Activity(activeWindowPerch_ ? K::windowPerched : K::groundPaused);
                break;
            case K::desktopIconStroll:
            case K::propVisit:
            case K::returningToTree:
            case K::waitingForLift:
            case K::cursorPlay:
            case K::groundPaused: {
                typingOriginActivity_ = Activity(K::groundPaused);
                const Point p = petPos_.value();
                if (std::abs(p.y - floorY()) <= kFloorSnapPt) setPetPos({p.x, floorY()});
                break;
            }
            default: typingOriginActivity_ = isUiSteppingActive() ? from : Activity(K::perchedTop); break;
        }
    }

    // 5. A fresh stage.
    typingOriginFacingLeft_ = facingLeft_.value();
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
    nextTypingBlinkAt_ = t + services_.random.uniform(kFirstBlinkMinSeconds, kFirstBlinkMaxSeconds);
    typingLoopCursorFrame_ = 0;
    const std::string_view keysClip = keysClipID(currentTypingTheme_);
    const std::string_view mouseClip = mouseClipID(currentTypingTheme_);
    if (const auto& catalog = clipStage_->catalog(); catalog && catalog->manifest.typingManifest) {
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

    clipStage_->preloadTyping(keysClip, mouseClip);

    // Other desktop work ends.
    cancelDirectScanTasks();
    clearDirectPlayEffects();
    clearDockBounceOverlay();

    // The settle waits for the running motion to end.
    const std::uint64_t generation = ++typingEntryGeneration_;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    const auto settle = [weak, generation, forced] {
        if (auto self = weak.lock()) self->beginTypingSettle(generation, forced);
    };
    const auto& plan = clipStage_->activePlan();
    if (clipStage_->phase().value() == Diz77ClipStagePhase::playing && clipStage_->isVideoVisible().value() && plan &&
        plan->kind == Diz77ClipPlan::Kind::ambient && !locomotion_.groundWalk && !locomotion_.leap) {
        switch (yieldConductorActionForTyping([settle](const MotionCompletion&) { settle(); })) {
            case TypingYield::accepted: return;  // the conductor reports when the pet sits
            case TypingYield::notHandled: break;
            case TypingYield::exitUnderway:
                if (clipStage_->interruptAtNextExit(SeamlessInterruptPriority::system, false, settle)) return;
                break;
        }
    }
    abortLocomotion(false);
    beginTypingSettle(generation, forced);
}

void PlaygroundWorld::beginTypingSettle(std::uint64_t generation, bool forced) {
    const K kind = activity_.value().kind;
    if (generation != typingEntryGeneration_ || typingCompanion_.phase() != MacTypingPhase::approach ||
        kind == K::typingCompanion || kind == K::uiStepping || isPlaygroundHidden()) {
        return;
    }
    const double t = now();
    if (!checkTypingGrounded(true, typingTrackedRowWindowID_).grounded) {
        typingAirborneRetreat(forced, t);
        return;
    }
    typingGatedAirborneLogged_ = false;
    setFacingLeft(false);
    cursorPlay_->dropSession();
    if (typingOriginActivity_.kind == K::groundPaused) activeWindowPerch_.reset();
    director_->setPresence(PelkoPresence::awake);
    typingPropsOpacity_.set(0.01);
    typingSettleStartedAt_ = t;
    setActivity(Activity(K::typingCompanion));
    typingStepPhase_ = StagePhase::fadingInProps;
    kickMotionLoop();
    directTypingMonitor().setExternallyDriven(driver_.hasLink() || driver_.hasFallbackTimer());
    kickMotionLoop();
    const auto events = typingCompanion_.arrive(t);
    if (!events.empty()) handleTypingEvents(events, t);
}

}  // namespace nappaw
