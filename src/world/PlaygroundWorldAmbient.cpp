// The one-second ambient tick: housekeeping of the catalog, the stage and the motion clock,
// the manual wand's end, the follow-you bookkeeping of the shared pet, and at most one idle
// behaviour of a pet that rests here.
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/commands/Commands.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using Outcome = PlaygroundFollowProbe::Outcome;

namespace {
// A stage plan running this much longer than it should is stalled.
constexpr double kStallGraceSeconds = 6.0;

PresenceDate presenceNow(const RunLoop& loop) { return PresenceDate::fromMillis(loop.epochMillis()); }
}  // namespace

void PlaygroundWorld::ambientTick() {
    clipDirection_->syncClipCatalogWithSkin();
    clipStage_->stopIfOverdue(kStallGraceSeconds);
    const double t = now();
    checkMotionClock(t);
    if (const auto until = manualWandUntil_.value(); until && *until <= t) commands_->stopManualWand();
    if (!keepFollowBookkeeping(t)) return;
    runIdleBehaviours(t);
}

bool PlaygroundWorld::keepFollowBookkeeping(double t) {
    const PresenceDate date = presenceNow(services_.runLoop);
    hysteresisRemainingSeconds_.set(presenceFamily().followCooldownRemaining(date));

    const PlaygroundFollowProbe::Inputs in = followProbeInputs(date);
    if (isPetHere()) {
        const std::int64_t score = PlaygroundFollowProbe::activityScore(in);
        if (score != presence_->localActiveScore() ||
            t - lastFollowProbeAt_ >= PlaygroundFollowProbe::kReportHeartbeatSeconds) {
            lastFollowProbeAt_ = t;
            presence_->recordLocalActivity(score, date);
        }
    }
    switch (PlaygroundFollowProbe::step(computerFollowGate_, in)) {
        case Outcome::idleBehaviours: return true;
        case Outcome::endTick: return false;
        case Outcome::requestFollow: {
            lastFollowProbeAt_ = t;
            const double continuous = in.continuousActiveSeconds;
            const bool fullscreen = in.fullscreenOrSharing;
            // A task of its own, as a request to the presence would be; it holds the world weakly.
            services_.runLoop.post(weakly([continuous, fullscreen](PlaygroundWorld& self) {
                std::weak_ptr<PlaygroundWorld> weak = self.weak_from_this();
                self.presence_->requestComputerFollow(
                    continuous, fullscreen, [weak](std::optional<TravelStartResult> result) {
                        auto world = weak.lock();
                        if (!world || !result) return;
                        const auto* skipped = result->skipReason();
                        if (skipped && skipped->reason == TravelStartResult::SkipReason::Case::hysteresisActive) {
                            world->hysteresisRemainingSeconds_.set(skipped->remainingSeconds);
                        }
                    });
            }));
            return false;
        }
    }
    return false;
}

PlaygroundFollowProbe::Inputs PlaygroundWorld::followProbeInputs(PresenceDate date) const {
    const LocalPetView view = presence_->localView();
    const Activity& a = activity_.value();
    PlaygroundFollowProbe::Inputs in;
    in.viewIsHere = view.is<LocalPetView::Here>();
    in.viewIsWindow = view.is<LocalPetView::Window>();
    in.screenAsleep = idleMonitor_->isScreenAsleep().value();
    in.screenLocked = idleMonitor_->isScreenLocked().value();
    in.fullscreenOrSharing = idleMonitor_->isFullscreenOrSharing().value();
    in.playgroundHidden = isPlaygroundHidden();
    in.coarse = idleMonitor_->usingCoarseFallback().value();
    in.followYouEnabled = presence_->followYouEnabled();
    in.idleSeconds = idleMonitor_->idleSeconds().value();
    in.continuousActiveSeconds = idleMonitor_->continuousActiveSeconds().value();
    if (const auto arrived = presence_->lastArrivedAt()) in.secondsSinceLastArrival = secondsBetween(*arrived, date);
    in.stateVersion = presence_->stateVersion();
    in.locationIsHere = isPetHere();
    in.travelingOrLeaving = presence_->isPetTravelingOrLeaving();
    in.waitingIncomingBeat = isWaitingIncomingBeat_.value();
    in.activityAllowsFollow = !a.hasPayload() && a.kind != K::sedentaryStretchPrep;
    return in;
}


void PlaygroundWorld::runIdleBehaviours(double t) {
    const auto restsHere = [this] {
        const Activity& a = activity_.value();
        return isPetHere() && !isPlaygroundHidden() && !a.hasPayload() && a.kind != K::sedentaryStretchPrep &&
               !isPetPointerDown_ && !locomotion_.minimizePauseActive;
    };
    if (!restsHere()) return;
    if (tutorial_->isShowingWandTutorial().value()) kickMotionLoop();
    if (directPlayHub_->tickDirectPlays()) return;
    if (cursorPlay_->rollCursorPlay()) {
        typing_->logTypingSessionGap("cursorPlay", t);
        return;
    }
    clipDirection_->updateIdleClipDirector(t);
    clipDirection_->updateMicroIdle();
    clipDirection_->updateIdleClip();
    const K kind = activity_.value().kind;
    if (kind == K::windowPerched && director_->presence().value() != PelkoPresence::dozing &&
        !tutorial_->isShowingWandTutorial().value() && !isWandActive() && !clipStage_->isPlayingOrPreparing() &&
        t >= windowPlays_->nextWindowPawAt()) {
        typing_->logTypingSessionGap("windowPat", t);
        windowPlays_->startWindowPaw();
        return;
    }
    if (activity_.value().isRestingPerch() && t >= nextIdleShiftAt_ && !clipStage_->isPlayingOrPreparing()) {
        scheduleNextIdleShift();
        typing_->logTypingSessionGap("cycleSpot", t);
        idleShift();
    }
}

}  // namespace nappaw
