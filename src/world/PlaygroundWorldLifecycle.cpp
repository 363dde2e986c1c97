// Start and stop, the speech line, and the world's read-outs
// for the menu and accessibility.
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "base/Defaults.hpp"
#include "base/RandomSource.hpp"
#include "platform/GlobalHotKeys.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/Presence.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/commands/Commands.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/props/TreeBall.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {
// The ambient tick comes once a second, and the run loop may let each one slip by up to the
// tolerance beside it.
constexpr double kAmbientIntervalSeconds = 1.0;
constexpr double kAmbientToleranceSeconds = 0.15;
}  // namespace

// Every hook keeps only a weak pointer, so the callbacks stored in the stage do not keep the world
// alive, and one that fires after the world is gone does nothing (the facing hook answers false).
// weak_from_this needs a shared_ptr that already owns the world: called from the constructor, it
// would give hooks that stay silent for good.
void PlaygroundWorld::installStageHooks() {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    clipStage_->onHitFrameChanged = [weak] {
        if (auto self = weak.lock()) self->markHitGeometryDirty();
    };
    clipStage_->onPlanEnded = [weak](const Diz77ClipPlan& plan) {
        if (auto self = weak.lock()) self->clipDirectionFamily().stagePlanEnded(plan);
    };
    clipStage_->currentStageFacingLeft = [weak] {
        auto self = weak.lock();
        return self ? self->facingLeft_.value() : false;
    };
    clipStage_->onTransitionEndShift = [weak](const std::string&, double shiftPx,
                                              const std::optional<std::string>& nextClipID) {
        if (auto self = weak.lock()) self->stageTransitionEndShift(shiftPx, nextClipID);
    };
    clipStage_->onStepWillShow = [weak](const Diz77ClipStep& step) {
        if (auto self = weak.lock()) self->stageStepWillShow(step);
    };
}

// The shift arrives in clip pixels and is turned into points at the pet's present size. It moves
// the pet through walkLimitedX, so near a limit only part of it, or none, is applied.
void PlaygroundWorld::stageTransitionEndShift(double shiftPx, const std::optional<std::string>& nextClipID) {
    if (shiftPx == 0) return;
    const auto& manifest = clipStage_->catalog()->manifest;
    const double points = shiftPx * manifest.pointsPerClipPixel(petSize());
    const Point p = petPos_.value();
    // A walk whose gait takes over starts from the shifted point, unless its origin already
    // counted the shift.
    if (auto& walk = locomotion_.groundWalk;
        walk && walk->phase == PlaygroundGroundWalk::Phase::walking && nextClipID == walk->gait.clipID) {
        // Neither the position nor the origin is touched here: applying the shift again would
        // count it twice.
        if (walk->originIncludesTransitionShift) return;
        const double shifted = walkLimitedX(p.x, points);
        if (std::abs(shifted - p.x) > 0.000001) {
            setPetPos({shifted, p.y});
            walk->originX = shifted;
        }
        return;
    }
    const double shifted = walkLimitedX(p.x, points);
    // A change of a millionth of a point or less is not written. The negated comparison also
    // returns on a NaN, which would otherwise become the pet's position.
    if (!(std::abs(shifted - p.x) > 0.000001)) return;
    setPetPos({shifted, p.y});
    // A guided leap measures its travel from its start, which moves with the pet.
    if (locomotion_.leapGuidedFullClip && locomotion_.leap) locomotion_.leap->start.x += shifted - p.x;
    // A pet resting on a window keeps its new place there when the window moves next.
    if (activeWindowPerch_ && !windowPlaysFamily().windowJumpArc() && !locomotion_.leap) {
        // The offset is measured from the window's left edge: a pet shifted to 350 on a window
        // that starts at 200 gets 150.
        activeWindowPerch_->anchorOffsetX = shifted - activeWindowPerch_->windowRect.minX();
    }
}

// The order matters: the walk is advanced first, then the leap calls run, and the contact shadow
// comes last so that it works from the state they leave.
void PlaygroundWorld::stageStepWillShow(const Diz77ClipStep& step) {
    if (step.clip == "tb1") {
        setFacingLeft(false);
        treeBallFamily().rewindTreeBallHits();
    }
    walksFamily().advanceGroundWalk(step.clip);
    leapsFamily().handleLeapTakeoffFacing(step.clip);
    leapsFamily().handleGuidedLandRecoil(step.clip);
    leapsFamily().snapToGuidedHandoff();
    contactShadowFamily().updateContactShadow();
}

// The pet is placed and woken in both modes. Bench mode then returns early, without the hot key,
// wand input, idle monitor, ambient timer or tutorial.
void PlaygroundWorld::start() {
    setPetPos(homeSpotPoint());
    director_->setPresence(PelkoPresence::awake);
    if (isBenchMode()) {
        refreshExecutionPowerState();
        return;
    }
    // Made only when none is held, so a second start does not register the key twice.
    if (!passThroughHotKey_ && services_.hotKeys) {
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        passThroughHotKey_ = MacGlobalHotKey::make(*services_.hotKeys, hotkey::kKeyCodeX,
                                                   hotkey::kControl | hotkey::kOption, [weak] {
                                                       if (auto self = weak.lock()) self->commandsFamily().togglePassThrough();
                                                   });
    }
    wandInput_->start();
    idleMonitor_->start();
    // The typing companion's and layers' numbers from the tuning; the monitors follow.
    typingCompanionFamily().reloadTypingTuning();
    // The cooldown is worked out against epoch time, not against the uptime that the motion steps
    // use.
    hysteresisRemainingSeconds_.set(
        presenceFamily().followCooldownRemaining(PresenceDate::fromMillis(services_.runLoop.epochMillis())));
    // The pointer location is read only after the wand input has been started above; the wand
    // point and the gaze both begin from it.
    wandWindowPoint_.set(canvasPoint(wandInput_->mouseScreenLocation));
    gazeFamily().updatePetGaze(wandInput_->mouseScreenLocation);
    refreshExecutionPowerState();
    // Its own task, after the start: the answer is not waited for.
    services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->evaluateTravelAtStart(); }));
    // Cancelled before it is scheduled, so a repeated start leaves one ambient timer running and
    // not two.
    ambientTimer_.cancel();
    ambientTimer_ = services_.runLoop.scheduleRepeating(
        kAmbientIntervalSeconds, weakly([](PlaygroundWorld& self) { self.ambientTick(); }), kAmbientToleranceSeconds);
    tutorialFamily().scheduleFirstShowing();
}

// Undoes start and also cancels the delayed returns and waits of the families, which would
// otherwise still fire on a stopped world.
void PlaygroundWorld::stop() {
    commandsFamily().dropManualWand();
    if (passThroughHotKey_) {
        passThroughHotKey_->unregister();
        // The pointer is emptied as well as unregistered, because start makes a new key only when
        // it finds none.
        passThroughHotKey_.reset();
    }
    clipStage_->stop();
    driver_.stop();
    ambientTimer_.cancel();
    iconStrollFamily().cancelStrollReduceMotionReturn();
    settlingFamily().cancelGroundPauseReturn();
    presenceFamily().cancelPresenceTasks();
    clipDirectionFamily().cancelStageIdleWaits();
    perchTracker_->setMode(WindowPerchTracker::TrackingMode::inactive(), std::nullopt);
    perchTracker_->dropFallCandidates();
    directPlayHubFamily().stopAllDirectPlays();
    // Bench mode never started the wand input or the idle monitor, so they are left alone.
    if (isBenchMode()) return;
    wandInput_->stop();
    idleMonitor_->stop();
}

// Takes changed tuning into a running world: values derived from it are dropped or reloaded, and
// the pet is placed on the furniture again. The revision is raised last, so whoever reacts to it
// finds the rest already applied.
void PlaygroundWorld::applyMotionParams() {
    cursorPlayFamily().applyMotionParams();
    walksFamily().forgetWalkGait();  // the gait reads tuning values
    markHitGeometryDirty();
    presenceFamily().snapPetToFurniture(false);
    typingCompanionFamily().reloadTypingTuning();
    revision_.set(revision_.value() + 1);
}

// The dot is filled only when the pet is here, the playground is visible and no incoming beat is
// awaited. The name follows it either way.
std::string PlaygroundWorld::statusDotLabel() const {
    const bool shown = isPetHere() && !isPlaygroundHidden() && !isWaitingIncomingBeat_.value();
    return std::string(shown ? "●" : "○") + " " + presence_->petName();
}

// Two groups of window activities have a phrase of their own; any other activity, a jump towards a
// window included, is described as being in the playground.
std::string PlaygroundWorld::accessibilityDescription() const {
    const K kind = activity_.value().kind;
    if (kind == K::windowPerched || kind == K::windowPawingEdge || kind == K::windowStrolling) {
        return presence_->petName() + "，停在窗口顶边";
    }
    if (kind == K::windowHanging || kind == K::windowClimbingUp) return presence_->petName() + "，扒在窗口边沿";
    return presence_->petName() + "，在桌面游乐场";
}

}  // namespace nappaw
