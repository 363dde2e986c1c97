/*
 * Keeps a hub and a facing up to date from plays reported outside the conductor.
 * recordExternalStep opens a record for the clip about to show; for a transition the hub stays put
 * until finishLegacyPlay or the next recordExternalStep settles it. noteFacingChange turns a
 * standing or held pose to its other side. Changes recorded this way raise hasExternalDivergence_,
 * which stays set until adoptConductorState overwrites the whole state.
 */
#include "motion/stage/MacStageHubMirror.hpp"

#include <cmath>

#include "motion/MotionGraphLookups.hpp"

namespace nappaw {

namespace {

constexpr double kSettledProgress = 0.95;
constexpr double kUnstartedProgress = 0.05;

// The two standing hubs dictate the facing and override the fallback; other hubs have no side and
// keep it.
bool facingOfHub(MotionHub hub, bool fallback) {
    if (hub == MotionHub::standR) return false;
    if (hub == MotionHub::standL) return true;
    return fallback;
}

MotionHub swapSides(MotionHub hub) {
    if (hub == MotionHub::standR) return MotionHub::standL;
    if (hub == MotionHub::standL) return MotionHub::standR;
    return hub;
}

}  // namespace

const ClipIDSet& MacStageHubMirror::immediateHubClipIDs() {
    static const ClipIDSet ids = {"fall.air", "fallair", "j06f", "j06", "hang.loop", "wh", "32-window-hang",
                                  "31-ledge-hang-kick", "hang.drop", "scruff"};
    return ids;
}

bool MacStageHubMirror::hubMatches(std::optional<MotionHub> hub, std::optional<MotionHub> first,
                                   std::optional<MotionHub> second) {
    // Two empty optionals compare equal, so without this check an unknown hub would match an
    // unknown candidate.
    if (!hub) return false;
    return hub == second || hub == first;
}

MacStageHubMirror::MacStageHubMirror(MotionHub hub, bool facingLeft) : currentHub_(hub), recordedFacingLeft_(facingLeft) {}

void MacStageHubMirror::adoptConductorState(MotionHub hub, bool facingLeft) {
    currentHub_ = hub;
    recordedFacingLeft_ = facingLeft;
    activeLegacy_.reset();
    lastMirror_.reset();
    hasExternalDivergence_ = false;
}

void MacStageHubMirror::recordLegacyPlay(MotionHub hub, bool facingLeft) {
    activeLegacy_.reset();
    lastMirror_.reset();
    // Normalised before the comparison: standL with facingLeft false is recorded as facing left.
    const bool facing = facingOfHub(hub, facingLeft);
    if (hub != currentHub_ || facing != recordedFacingLeft_) {
        currentHub_ = hub;
        recordedFacingLeft_ = facing;
        hasExternalDivergence_ = true;
    }
}

void MacStageHubMirror::finishLegacyPlay(std::string_view clipID, bool endedAtOrigin) {
    // The end of a clip that another play has already replaced must not move the hub.
    if (!activeLegacy_ || activeLegacy_->clipID != clipID) return;
    if (activeLegacy_->isTransition) {
        const auto hub = endedAtOrigin ? activeLegacy_->fromHub : activeLegacy_->toHub;
        if (hub) {
            currentHub_ = *hub;
            recordedFacingLeft_ = facingOfHub(*hub, recordedFacingLeft_);
        }
    }
    activeLegacy_.reset();
    hasExternalDivergence_ = true;
}

void MacStageHubMirror::noteFacingChange(bool facingLeft, bool clipNativeFacingLeft) {
    const bool mirror = facingLeft != clipNativeFacingLeft;
    // The end hubs of an open transition were looked up for its starting mirror state, so a turn
    // in the middle leaves the record alone.
    if (activeLegacy_ && activeLegacy_->isTransition) return;
    recordedFacingLeft_ = facingLeft;
    if (activeLegacy_) {
        if (mirror == activeLegacy_->mirror) {
            hasExternalDivergence_ = true;
            return;
        }
        // The same clip can rest in another hub once mirrored; without an entry for it, standL and
        // standR swap and other hubs stay.
        currentHub_ = MotionGraphData::restingHub(activeLegacy_->clipID, mirror).value_or(swapSides(currentHub_));
        activeLegacy_->mirror = mirror;
    } else if (currentHub_ == MotionHub::standR && facingLeft) {
        currentHub_ = MotionHub::standL;
    } else if (currentHub_ == MotionHub::standL && !facingLeft) {
        currentHub_ = MotionHub::standR;
    }
    lastMirror_ = mirror;
    hasExternalDivergence_ = true;
}

void MacStageHubMirror::recordExternalStep(const ExternalStep& step) {
    const bool mirror = step.nativeFacingLeft != step.worldFacingLeft;
    const bool settlesAtOnce = step.settlesAtOnce || immediateHubClipIDs().contains(step.clipID);
    const auto ends = MotionGraphData::endpoints(step.clipID, mirror);
    const auto resting = MotionGraphData::restingHub(step.clipID, mirror);

    // First settle where an open outside transition left the pet.
    if (activeLegacy_ && activeLegacy_->isTransition) {
        std::optional<MotionHub> settled;
        const bool newStartsThere =
            ends ? hubMatches(activeLegacy_->toHub, ends->first, resting) : hubMatches(activeLegacy_->toHub, {}, resting);
        if (step.continuesPreviousPlan || newStartsThere) {
            settled = activeLegacy_->toHub;
        } else if (step.outgoingProgress && std::isfinite(*step.outgoingProgress)) {
            const double progress = *step.outgoingProgress;
            if (progress >= kSettledProgress) settled = activeLegacy_->toHub;
            else if (progress <= kUnstartedProgress) settled = activeLegacy_->fromHub;
        }
        if (settled) currentHub_ = *settled;
    }
    recordedFacingLeft_ = step.worldFacingLeft;
    lastMirror_ = mirror;

    // A clip that starts and ends in one hub, or has no known endpoints, is no transition: its
    // resting hub, if known, holds from now on.
    if (!ends || ends->first == ends->second) {
        if (resting) {
            currentHub_ = *resting;
            recordedFacingLeft_ = facingOfHub(*resting, recordedFacingLeft_);
            activeLegacy_ = ActiveLegacyPlay{step.clipID, resting, resting, false, mirror};
        } else {
            activeLegacy_.reset();
        }
    } else if (settlesAtOnce) {
        currentHub_ = ends->second;
        recordedFacingLeft_ = facingOfHub(ends->second, recordedFacingLeft_);
        activeLegacy_ = ActiveLegacyPlay{step.clipID, ends->first, ends->second, false, mirror};
    } else {
        // currentHub_ is deliberately not touched here; isTransition true leaves the move to the
        // end of the clip.
        activeLegacy_ = ActiveLegacyPlay{step.clipID, ends->first, ends->second, true, mirror};
    }
    hasExternalDivergence_ = true;
}

}  // namespace nappaw
