// The one-second ambient tick: housekeeping of the catalog, the stage and the motion clock,
// the manual wand's end, the follow-you bookkeeping of the shared pet, and at most one idle
// behaviour of a pet that rests here.
#include <array>
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/ambient/IdleShift.hpp"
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

// One idle behaviour of a pet that rests here, offered the tick at uptime t; true: it took the
// tick, and no later behaviour runs in it.
using IdleBehaviour = bool (*)(PlaygroundWorld&, double t);
}  // namespace

void PlaygroundWorld::ambientTick() {
    clipDirectionFamily().syncClipCatalogWithSkin();
    clipStage_->stopIfOverdue(kStallGraceSeconds);
    const double t = now();
    checkMotionClock(t);
    if (const auto until = manualWandUntil_.value(); until && *until <= t) commandsFamily().stopManualWand();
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
    // The idle behaviours in the order the tick offers itself to them; the first that takes the
    // tick ends it.
    static constexpr std::array<IdleBehaviour, 6> kIdleBehaviours{
        // The wand tutorial's slip keeps the loop running (it takes nothing).
        [](PlaygroundWorld& w, double) {
            if (w.tutorialFamily().isShowingWandTutorial().value()) w.kickMotionLoop();
            return false;
        },
        // The desktop's plays, through their hub.
        [](PlaygroundWorld& w, double) { return w.directPlayHubFamily().tickDirectPlays(); },
        // Cursor play's chance.
        [](PlaygroundWorld& w, double at) {
            if (!w.cursorPlayFamily().rollCursorPlay()) return false;
            w.typingCompanionFamily().logTypingSessionGap("cursorPlay", at);
            return true;
        },
        // The idle clips' direction (it takes nothing).
        [](PlaygroundWorld& w, double at) {
            w.clipDirectionFamily().updateIdleClipDirector(at);
            w.clipDirectionFamily().updateMicroIdle();
            w.clipDirectionFamily().updateIdleClip();
            return false;
        },
        // A paw at the window's edge, from a pet awake on it.
        [](PlaygroundWorld& w, double at) {
            const K kind = w.activity_.value().kind;
            if (!(kind == K::windowPerched && w.director_->presence().value() != PelkoPresence::dozing &&
                  !w.tutorialFamily().isShowingWandTutorial().value() && !w.isWandActive() &&
                  !w.clipStage_->isPlayingOrPreparing() && at >= w.windowPlaysFamily().nextWindowPawAt())) {
                return false;
            }
            w.typingCompanionFamily().logTypingSessionGap("windowPat", at);
            w.windowPlaysFamily().startWindowPaw();
            return true;
        },
        // The idle shift once it is due, its next one drawn first.
        [](PlaygroundWorld& w, double at) {
            if (!(w.activity_.value().isRestingPerch() && at >= w.idleShiftFamily().nextIdleShiftAt() &&
                  !w.clipStage_->isPlayingOrPreparing())) {
                return false;
            }
            w.idleShiftFamily().scheduleNextIdleShift();
            w.typingCompanionFamily().logTypingSessionGap("cycleSpot", at);
            w.idleShiftFamily().idleShift();
            return true;
        },
    };
    for (const IdleBehaviour behaviour : kIdleBehaviours) {
        if (behaviour(*this, t)) return;
    }
}

}  // namespace nappaw
