// The user's commands on the world: from the menu bar, the windows, the pet's menu and paper
// slips, a tap on the cat tree and the hot keys. The views only choose the command; what it
// does to the pet (is it here, must the playground show again, which line, cue and pose)
// is decided here. No command reports an error: one that cannot act says so or does nothing.
#include <algorithm>
#include <cmath>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "platform/GlobalHotKeys.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/ClipSteps.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/presence/Presence.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/props/PlaygroundTreePhysics.hpp"
#include "world/props/TreeBall.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/wand/WandChase.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// A second snack within this many seconds is refused (uptime, so a clock change cannot
// open or close the window).
constexpr double kSnackCooldownSeconds = 5.0;
// A pet fed on its furniture eats on the floor for this long before it goes home.
constexpr double kSnackFloorPauseSeconds = 5.0;
// Shorter manual wands would end before the pet could notice them.
constexpr double kMinManualWandSeconds = 0.5;
// The incoming beat of a called pet, before the walk-in of a pet from another computer.
constexpr double kCallBeatSeconds = 1.2;
// The walk-in from the screen edge: walking time plus a beat, capped; without clips, fixed.
// A tap on the tree: its wobble and the kick of its ball, pushed away from the screen's middle.
constexpr double kTreeTapStrength = 0.42;
constexpr double kTreeTapBallStrength = 0.35;
constexpr double kTreeTapDirection = 0.45;
// The first-open tip puts the pet on the floor this many bodies beside the furniture,
// inside the canvas by this share of a body.
constexpr double kFirstOpenOffsetBodies = 3;
constexpr double kCanvasMarginBodies = 0.48;

bool isWindowActivity(K kind) {
    return kind == K::windowPerched || kind == K::windowPawingEdge || kind == K::windowStrolling ||
           kind == K::windowHanging || kind == K::windowClimbingUp;
}

// The device kind of a place the presence store names.
PetDeviceKind deviceOf(MacPetLocation location) {
    switch (location) {
        case MacPetLocation::watch: return PetDeviceKind::watch;
        case MacPetLocation::otherMac: return PetDeviceKind::mac;
        case MacPetLocation::mac:
        case MacPetLocation::iphone:
        case MacPetLocation::traveling: return PetDeviceKind::iphone;
    }
    return PetDeviceKind::iphone;
}

}  // namespace

// MARK: - Shared steps

bool PlaygroundWorld::isPayloadOrStretchPrep() const {
    const Activity& a = activity_.value();
    return a.isTransit() || a.kind == K::sedentaryStretchPrep;
}

void PlaygroundWorld::wakeDirector() { director_->setPresence(PelkoPresence::awake); }

void PlaygroundWorld::acknowledgeHappily() {
    director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
    pulseSettleSquash();
}


void PlaygroundWorld::revealPlayground() {
    setManuallyHidden(false);
    if (idleMonitor_->isFullscreenOrSharing().value()) setManualOverrideFullscreen(true);
    reseatPetOnFurniture(false);
    refreshExecutionPowerState();
}

// MARK: - Presence services

bool PlaygroundWorld::isPetAwayFromDesk() const { return presenceFamily().isPetAwayFromDesk(); }

void PlaygroundWorld::scheduleArrivalTimeout(PetDeviceKind from, bool /*userCall*/, double delaySeconds) {
    // The called pet enters after the beat, unless the call came to nothing by then.
    presenceFamily().cancelPresenceTasks();
    presenceFamily().scheduleIncomingEntrance(from, PetTravelReason::call, delaySeconds);
}

// MARK: - Showing and hiding

void PlaygroundWorld::hideFromDesktop() {
    if (isBenchMode()) return;
    cancelActiveDrag();
    const K kind = activity_.value().kind;
    if (isWindowMotionActive()) {
        resetMotionForInterrupt();
    } else if (furnitureKind() != MacFurnitureKind::catTree && (kind == K::perchedMid || kind == K::scratchingPost)) {
        // Spots only a cat tree has.
        resetMotionForInterrupt();
    }
    setManuallyHidden(true);
    setManualOverrideFullscreen(false);
    // The manual wand ends without its end reaction.
    manualWandExpiryTask_.cancel();
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
    setManualWandUntil(std::nullopt);
    // A chase or its crouch ends as when the wand goes away (nothing would end it once the
    // power refresh forgets the wand), the pet resting where it is without a leap.
    wasWandActive_ = false;
    wandChaseFamily_->wandDidDeactivate();
    hideTutorialTip();
    closeTreeCard();
    stopMotionLoopIfIdle();
    refreshExecutionPowerState();
}

void PlaygroundWorld::replayWandTutorial() {
    if (isPlaygroundHidden()) revealPlayground();
    if (!isPetHere()) {
        presenceFamily().cancelPresenceTasks();
        services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->bringPetHome(); }));
        resetMotionForInterrupt();
    } else if (isWindowMotionActive() || activity_.value().kind != K::perchedTop) {
        resetMotionForInterrupt();
    }
    showWandTutorial();
}

void PlaygroundWorld::showFirstOpenTip() {
    if (isPlaygroundHidden()) revealPlayground();
    abortLocomotion(false);
    resetWindowMotion(false);
    const double body = petSize();
    const double cx = furnitureCenterX();
    const Size canvas = canvasSize_.value();
    const double dx = cx < canvas.width / 2 ? body : -body;
    const double margin = kCanvasMarginBodies * body;
    const double x = std::clamp(cx + kFirstOpenOffsetBodies * dx, margin, std::max(margin, canvas.width - margin));
    setPetPos({x, floorY()});
    wakeDirector();
    setActivity(K::returningToTree);
    kickMotionLoop();
    showPetSpeech(localized("顶盘归我了！点剑麻开小窝换家具看今日进度，更多新动作也在路上。",
                            "首次开箱落地后的剑麻操作提示"));
}

// MARK: - Calling the pet

PetDeviceKind PlaygroundWorld::callSourceDevice() const {
    const LocalPetView view = presence_->localView();
    if (const auto* window = view.as<LocalPetView::Window>()) return window->at;
    if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) return transit->to;
    return deviceOf(presence_->destinationWhenAway());
}

bool PlaygroundWorld::callPetOver() {
    if (isPlaygroundHidden()) revealPlayground();
    closeTreeCard();
    if (isPetHere() && !isWaitingIncomingBeat_.value()) {
        showPetSpeech(localized("我就在猫爬架上。", "宠物台词：已经在这台电脑上时又被叫过来"));
        return false;
    }
    const LocalPetView view = presence_->localView();
    if (const auto* visit = view.as<LocalPetView::VisitingFriend>()) {
        // The friend's name comes from the server: it fills the format, it is never the format.
        if (!visit->friendName.empty()) {
            showPetSpeech(localizedFormat("正在%@家串门，等会儿自己回来。", "宠物台词：在某位好友家串门时被叫过来",
                                          {visit->friendName}));
        } else {
            showPetSpeech(
                localized("正在朋友家串门，等会儿自己回来。", "宠物台词：在朋友家串门时被叫过来（无好友名）"));
        }
        return false;
    }
    if (presence_->isPetTravelingOrLeaving() || isWaitingIncomingBeat_.value() || isPayloadOrStretchPrep()) {
        return presenceFamily().isPetComingHere();
    }
    computerFollowGate_.needsIdleRearm = false;
    computerFollowGate_.sawAwayOrIdleSinceLock = false;
    computerFollowGate_.lastAttemptedVersion.reset();
    const PetDeviceKind from = callSourceDevice();
    playHaptic(MacHapticCue::petCalled, false);
    presence_->callPetHere();
    double delay = kCallBeatSeconds;
    if (from == PetDeviceKind::mac) delay += presenceFamily().walkInDuration();
    scheduleArrivalTimeout(from, true, delay);
    return true;
}

void PlaygroundWorld::summonForStretch() {
    closeTreeCard();
    presenceFamily().cancelIncomingBeat();
    setWaitingIncomingBeat(false);
    needsVisibleArrival_ = false;
    if (activity_.value().isArrival()) {
        abortLocomotion(false);
        locomotion_.moveLeg.reset();
        const Point home = homeSpotPoint();
        settleAtSpot(K::perchedTop, true, home.x, home.y);
    }
    if (!isPetHere()) {
        computerFollowGate_.needsIdleRearm = false;
        computerFollowGate_.sawAwayOrIdleSinceLock = false;
        computerFollowGate_.lastAttemptedVersion.reset();
        playHaptic(MacHapticCue::petCalled, false);
        presence_->summonPetHere();
    } else if (presence_->localView().is<LocalPetView::Incoming>()) {
        services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->recordIncomingSummon(); }));
    }
}

bool PlaygroundWorld::canSendPetToPhone() const {
    return isPetHere() && presence_->followYouEnabled() && presence_->hasOtherDevice();
}

void PlaygroundWorld::sendPetToPhone() {
    if (canSendPetToPhone()) presence_->sendPetToPhone();
}

void PlaygroundWorld::returnToTree() {
    closeTreeCard();
    const K kind = activity_.value().kind;
    if (!isPetHere() || isPlaygroundHidden() || isPayloadOrStretchPrep() || PlaygroundActivity::isOnFurnitureSpot(kind))
        return;
    playHaptic(MacHapticCue::petCalled, false);
    groundPauseReturnTask_.cancel();
    cursorPlay_->dropSessionAndPose();
    // A pet resting in a prop jumps out by itself and then goes home.
    if (kind == K::propVisit && propVisitSession_ &&
        propVisitSession_->phase == PlaygroundPropVisitSession::Phase::resting && propVisitRestTask_.active() &&
        !isReduceMotion()) {
        leavePropVisit(false, false);
        return;
    }
    endPropVisit();
    wakeDirector();
    if (isWindowActivity(kind)) {
        windowPlays_->maybeHopDownToUi();
    } else {
        abortLocomotion(false);
        locomotion_.moveLeg.reset();
        setActivity(K::returningToTree);
        kickMotionLoop();
    }
    refreshExecutionPowerState();
}

// MARK: - Drinks and snacks

bool PlaygroundWorld::playDrinkClip() {
    if (!canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = catalogClipInfo("act.pat", "drink");
    if (!clip) return false;
    const Diz77ClipStep step = wholeClipOnceStep(*clip);
    const ClipPlanOptions options{.underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true,
                                  .holdsLastFrame = false};
    Diz77ClipPlan plan;
    plan.kind = Diz77ClipPlan::Kind::ambient;
    plan.steps = {step};
    plan.underlay = options.underlay;
    plan.holdState = options.holdState;
    plan.endsInSit = options.endsInSit;
    plan.holdsLastFrame = options.holdsLastFrame;
    if (!mayPlayClipKind(plan.kind) || !clipStage_->canPlay(plan)) return false;
    return requestClip(plan.kind, plan.steps, options, ClipRequestStart::interrupt(SeamlessInterruptPriority::user));
}

DrinkDayTally PlaygroundWorld::drinkLogged(DrinkSource source, std::int64_t amountML, bool useDefaultAmount) {
    DrinkDayTally record;
    if (!isBenchMode()) {
        record = presence_->recordDrink(source, amountML, useDefaultAmount,
                                        PresenceDate::fromMillis(services_.runLoop.epochMillis()), Calendar::system());
        idleMonitor_->lastDrinkOrReminderAt = now();
        idleMonitor_->drinkSnoozedUntil.reset();
        // A drink reminder still on show has been answered.
        if (withdrawDrinkNotification) withdrawDrinkNotification();
    }
    if (isPetHere() && !isPlaygroundHidden()) {
        wakeDirector();
        if (!playDrinkClip()) acknowledgeHappily();
        if (source == DrinkSource::water) {
            const WaterUnit unit = reactions_->preferredDrinkUnit();
            const std::string value = waterAmountText(unit, record.waterML) + " " + std::string(waterUnitLabel(unit));
            showPetSpeech(localizedFormat("今天 %@ 了。算你乖。", "宠物台词：Mac 记喝水后的回应", {value}));
        } else {
            showPetSpeech(drinkPetLine(source));
        }
    }
    return record;
}

void PlaygroundWorld::feedSnack() {
    if (!isPetHere()) {
        showPetSpeech(localized("先叫我过来，再给我吃。", "宠物台词：不在本机时尝试喂零食"));
        return;
    }
    const double t = now();
    if (lastSnackFedAt_ && t - *lastSnackFedAt_ < kSnackCooldownSeconds) {
        showPetSpeech(localized("刚咽下去，慢一点。", "宠物台词：连续喂零食冷却提示"));
        return;
    }
    lastSnackFedAt_ = t;
    if (isPlaygroundHidden()) revealPlayground();
    const K kind = activity_.value().kind;
    if (PlaygroundActivity::isOnFurnitureSpot(kind)) {
        setDownOnFloor(kSnackFloorPauseSeconds);
    } else if (kind == K::groundPaused) {
        scheduleGroundPauseReturn(kSnackFloorPauseSeconds);
    }
    if (!isBenchMode()) services_.runLoop.post(weakly([](PlaygroundWorld& self) { self.presence_->recordSnackFed(); }));
    presenceFamily().flashSnack();
    playHaptic(MacHapticCue::drinkLogged, false);
    acknowledgeHappily();
    showPetSpeech(localized("吃完了，味道不错。", "宠物台词：喂完零食后的回应"));
}

// MARK: - Manual wand

bool PlaygroundWorld::isManualWandActive() const {
    const auto until = manualWandUntil_.value();
    return until && *until > now();
}

void PlaygroundWorld::startManualWand(double seconds) {
    if (isBenchMode()) return;
    if (isPlaygroundHidden()) revealPlayground();
    if (!isPetHere() && !presence_->isPetTravelingOrLeaving() && !isPayloadOrStretchPrep()) callPetOver();
    const double length = seconds >= kMinManualWandSeconds ? seconds : kMinManualWandSeconds;
    manualWandExpiryTask_.cancel();
    const double until = now() + length;
    // Each wand asks for Escape again, even one ending when a refused one would have.
    manualWandEscapeRefusedFor_.reset();
    setManualWandUntil(until);
    // Only the task of the wand still running stops it: a restart moves the end date.
    manualWandExpiryTask_ = services_.runLoop.schedule(std::round(length * 1000) / 1000,
                                                       weakly([until](PlaygroundWorld& self) {
                                                           if (self.manualWandUntil_.value() != until) return;
                                                           self.stopManualWand();
                                                       }));
    wandInput_->poll(true);
    wandDidActivate();
    refreshExecutionPowerState();
}

void PlaygroundWorld::stopManualWand() {
    manualWandExpiryTask_.cancel();
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
    if (!manualWandUntil_.value()) return;
    setManualWandUntil(std::nullopt);
    wasWandActive_ = isWandActive();
    wandChaseFamily_->wandDidDeactivate();
    refreshExecutionPowerState();
    markHitGeometryDirty();
}

void PlaygroundWorld::setManualWandEscapeHotKey(bool active) {
    if (!isBenchMode() && active) {
        if (manualWandEscapeHotKey_ || !services_.hotKeys) return;
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        // A refused key leaves the wand without its Escape; it is not asked for again while
        // this wand runs, since the power state is refreshed often.
        if (manualWandEscapeRefusedFor_ == manualWandUntil_.value()) return;
        manualWandEscapeHotKey_ = MacGlobalHotKey::make(*services_.hotKeys, hotkey::kKeyCodeEscape, 0, [weak] {
            if (auto self = weak.lock()) self->stopManualWand();
        });
        if (manualWandEscapeHotKey_) {
            manualWandEscapeRefusalLogged_ = false;
            return;
        }
        // Another program holds Escape: said once, until a later wand gets the key.
        manualWandEscapeRefusedFor_ = manualWandUntil_.value();
        if (!manualWandEscapeRefusalLogged_) {
            manualWandEscapeRefusalLogged_ = true;
            logLine("wand: another program holds Escape; this wand ends on its own time, the next one asks again");
        }
        return;
    }
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
}

// MARK: - Pass-through

void PlaygroundWorld::togglePassThrough() {
    const bool on = !isPassThroughModeEnabled_.value();
    setPassThroughModeEnabled(on);
    if (!isPetHere() || isPlaygroundHidden()) return;
    showPetSpeech(on ? localized("我先变透明，不挡你干活（再按 Ctrl+Alt+X 叫我回来）。", "宠物台词：开启专注防挡穿透模式")
                     : localized("我回来了，随时可以摸我。", "宠物台词：关闭专注防挡穿透模式"));
}

void PlaygroundWorld::showPassThroughHintIfNeeded() {
    // Shown once per user: without a place to remember that, never.
    Defaults* defaults = services_.standardDefaults;
    if (isBenchMode() || !defaults || defaults->boolOr(kPassThroughHintShownKey, false) ||
        isShowingWandTutorial_.value() || spokenLine_.value() || !isPetHere()) {
        return;
    }
    defaults->setBool(kPassThroughHintShownKey, true);
    // The pass-through key is Super, or Ctrl when Super makes the wand.
    const std::string_view key = wandInput_->modifierKey().value() == WandModifierKey::command ? "Ctrl" : "Super";
    showPetSpeech(localizedFormat("挡住字了？按住 %@ 移过来就变淡穿透（Ctrl+Alt+X 可长开）。", "首次防挡穿透轻提示纸条",
                                  {key}));
}

// MARK: - Tutorial slip and tree card

void PlaygroundWorld::hideTutorialTip() {
    tutorialAutoHideTask_.cancel();
    setShowingWandTutorial(false);
}

void PlaygroundWorld::openTreeCard() {
    if (isPlaygroundHidden()) return;
    if (isPetAwayFromDesk()) {
        hysteresisRemainingSeconds_.set(
            presenceFamily().followCooldownRemaining(PresenceDate::fromMillis(services_.runLoop.epochMillis())));
    }
    playHaptic(MacHapticCue::petCalled, false);
    setShowingTreeCard(true);
}

void PlaygroundWorld::closeTreeCard() {
    if (isShowingTreeCard_.value()) setShowingTreeCard(false);
}

void PlaygroundWorld::tapTree() {
    if (isReduceMotion() || furnitureKind() != MacFurnitureKind::catTree) return;
    const double direction = furnitureCenterX() > canvasSize_.value().width / 2 ? -kTreeTapDirection : kTreeTapDirection;
    auto& tree = treeBallFamily();
    tree.treePhysics().treeRecoil.impulse = PropRecoilState::Impulse::treeTap(kTreeTapStrength, direction);
    if (tree.treeHasBall()) tree.treePhysics().treeBallPendulum.kick(kTreeTapBallStrength, direction);
    kickMotionLoop();
}

void PlaygroundWorld::handleTreeTap() {
    if (isBenchMode() || isPlaygroundHidden()) return;
    if (isShowingTreeCard_.value()) {
        closeTreeCard();
        return;
    }
    if (!isPetAwayFromDesk()) tapTree();
    openTreeCard();
}

}  // namespace nappaw
