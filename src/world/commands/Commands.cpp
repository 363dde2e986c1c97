// The user's commands on the world: from the menu bar, the windows, the pet's menu and paper
// slips, a tap on the cat tree and the hot keys. The views only choose the command; what it
// does to the pet (is it here, must the playground show again, which line, cue and pose)
// is decided here. No command reports an error: one that cannot act says so or does nothing.
#include "world/commands/Commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/Log.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/MacGlobalHotKey.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "platform/GlobalHotKeys.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/MacPetLocation.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceDate.hpp"
#include "props/MacFurnitureKind.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/ClipRequest.hpp"
#include "world/ClipSteps.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/props/Props.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/PlaygroundTreePhysics.hpp"
#include "world/props/PropRecoilState.hpp"
#include "world/props/TreeBall.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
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
// The first-open tip puts the pet on the floor this many bodies beside the furniture, kept
// off the canvas sides.
constexpr double kFirstOpenOffsetBodies = 3;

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

void Commands::wakeDirector() { hub_.director().setPresence(PelkoPresence::awake); }

void Commands::revealPlayground() {
    hub_.setManuallyHidden(false);
    if (hub_.idleMonitor().isFullscreenOrSharing().value()) hub_.setManualOverrideFullscreen(true);
    hub_.presenceFamily().snapPetToFurniture(false);
    hub_.refreshExecutionPowerState();
}

void Commands::scheduleArrivalTimeout(PetDeviceKind from, bool /*userCall*/, double delaySeconds) {
    // The called pet enters after the beat, unless the call came to nothing by then.
    hub_.presenceFamily().cancelPresenceTasks();
    hub_.presenceFamily().scheduleIncomingEntrance(from, PetTravelReason::call, delaySeconds);
}

// MARK: - Showing and hiding

void Commands::hideFromDesktop() {
    if (hub_.isBenchMode()) return;
    hub_.touchFamily().cancelActiveDrag();
    const K kind = hub_.activity().value().kind;
    if (hub_.isWindowMotionActive()) {
        hub_.resetMotionForInterrupt();
    } else if (hub_.furnitureKind() != MacFurnitureKind::catTree && (kind == K::perchedMid || kind == K::scratchingPost)) {
        // Spots only a cat tree has.
        hub_.resetMotionForInterrupt();
    }
    hub_.setManuallyHidden(true);
    hub_.setManualOverrideFullscreen(false);
    // The manual wand ends without its end reaction.
    dropManualWand();
    // A chase or its crouch ends as when the wand goes away (nothing would end it once the
    // power refresh forgets the wand), the pet resting where it is without a leap.
    hub_.setWasWandActive(false);
    hub_.wandChaseFamily().wandDidDeactivate();
    hub_.tutorialFamily().hideTutorialTip();
    closeTreeCard();
    hub_.stopMotionLoopIfIdle();
    hub_.refreshExecutionPowerState();
}

void Commands::interruptPlayForSession() {
    if (hub_.isBenchMode()) return;
    // A pet or a piece of furniture in the user's hand is let go first: the playground is about
    // to go, and a drag on a hidden panel would never see its release.
    hub_.touchFamily().cancelActiveDrag();
    // The rest is the desktop hide: window motion and the spots only a cat tree has end, the
    // playground is hidden (the full-screen override goes with it), the manual wand stops
    // without its end reaction, the tip and the card close, the loop stops when nothing moves
    // and the power state follows.
    hideFromDesktop();
}

void Commands::showFirstOpenTip() {
    if (hub_.isPlaygroundHidden()) revealPlayground();
    hub_.abortLocomotion(false);
    hub_.resetWindowMotion(false);
    const double body = hub_.petSize();
    const double cx = hub_.furnitureCenterX();
    const Size canvas = hub_.canvasSize().value();
    const double dx = cx < canvas.width / 2 ? body : -body;
    const double margin = WorldLayout::kCanvasMarginBodies * body;
    const double x = std::clamp(cx + kFirstOpenOffsetBodies * dx, margin, std::max(margin, canvas.width - margin));
    hub_.setPetPos({x, hub_.floorY()});
    wakeDirector();
    hub_.setActivity(K::returningToTree);
    hub_.kickMotionLoop();
    hub_.presenceFamily().showPetSpeech(localized("顶盘归我了！点剑麻开小窝换家具看今日进度，更多新动作也在路上。",
                                 "首次开箱落地后的剑麻操作提示"));
}

// MARK: - Calling the pet

PetDeviceKind Commands::callSourceDevice() const {
    const LocalPetView view = hub_.presence().localView();
    if (const auto* window = view.as<LocalPetView::Window>()) return window->at;
    if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) return transit->to;
    return deviceOf(hub_.presence().destinationWhenAway());
}

bool Commands::callPetOver() {
    if (hub_.isPlaygroundHidden()) revealPlayground();
    closeTreeCard();
    if (hub_.isPetHere() && !hub_.isWaitingIncomingBeat().value()) {
        hub_.presenceFamily().showPetSpeech(localized("我就在猫爬架上。", "宠物台词：已经在这台电脑上时又被叫过来"));
        return false;
    }
    const LocalPetView view = hub_.presence().localView();
    if (const auto* visit = view.as<LocalPetView::VisitingFriend>()) {
        // The friend's name comes from the server: it fills the format, it is never the format.
        if (!visit->friendName.empty()) {
            hub_.presenceFamily().showPetSpeech(localizedFormat("正在%@家串门，等会儿自己回来。", "宠物台词：在某位好友家串门时被叫过来",
                                               {visit->friendName}));
        } else {
            hub_.presenceFamily().showPetSpeech(
                localized("正在朋友家串门，等会儿自己回来。", "宠物台词：在朋友家串门时被叫过来（无好友名）"));
        }
        return false;
    }
    if (hub_.presence().isPetTravelingOrLeaving() || hub_.isWaitingIncomingBeat().value() ||
        hub_.isPayloadOrStretchPrep()) {
        return hub_.presenceFamily().isPetComingHere();
    }
    ComputerFollowGate& gate = hub_.computerFollowGate();
    gate.needsIdleRearm = false;
    gate.sawAwayOrIdleSinceLock = false;
    gate.lastAttemptedVersion.reset();
    const PetDeviceKind from = callSourceDevice();
    hub_.playHaptic(MacHapticCue::petCalled, false);
    hub_.presence().callPetHere();
    double delay = kCallBeatSeconds;
    if (from == PetDeviceKind::mac) delay += hub_.presenceFamily().walkInDuration();
    scheduleArrivalTimeout(from, true, delay);
    return true;
}

void Commands::summonForStretch() {
    closeTreeCard();
    hub_.presenceFamily().cancelIncomingBeat();
    hub_.setWaitingIncomingBeat(false);
    hub_.setNeedsVisibleArrival(false);
    if (hub_.activity().value().isArrival()) {
        hub_.abortLocomotion(false);
        hub_.locomotion().moveLeg.reset();
        const Point home = hub_.homeSpotPoint();
        hub_.settleAtSpot(K::perchedTop, true, home.x, home.y);
    }
    if (!hub_.isPetHere()) {
        ComputerFollowGate& gate = hub_.computerFollowGate();
        gate.needsIdleRearm = false;
        gate.sawAwayOrIdleSinceLock = false;
        gate.lastAttemptedVersion.reset();
        hub_.playHaptic(MacHapticCue::petCalled, false);
        hub_.presence().summonPetHere();
    } else if (hub_.presence().localView().is<LocalPetView::Incoming>()) {
        hub_.services().runLoop.post([this, life = hub_.lifetime()] {
            if (const auto held = life.lock()) hub_.presence().recordIncomingSummon();
        });
    }
}

bool Commands::canSendPetToPhone() const {
    return hub_.isPetHere() && hub_.presence().followYouEnabled() && hub_.presence().hasOtherDevice();
}

void Commands::sendPetToPhone() {
    if (canSendPetToPhone()) hub_.presence().sendPetToPhone();
}

void Commands::returnToTree() {
    closeTreeCard();
    const K kind = hub_.activity().value().kind;
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden() || hub_.isPayloadOrStretchPrep() ||
        PlaygroundActivity::isOnFurnitureSpot(kind))
        return;
    hub_.playHaptic(MacHapticCue::petCalled, false);
    hub_.settlingFamily().cancelGroundPauseReturn();
    hub_.cursorPlayFamily().dropSessionAndPose();
    // A pet resting in a prop jumps out by itself and then goes home.
    const auto& visit = hub_.propsFamily().propVisitSession();
    if (kind == K::propVisit && visit && visit->phase == PlaygroundPropVisitSession::Phase::resting &&
        hub_.propsFamily().hasPropVisitRestTask() && !hub_.isReduceMotion()) {
        hub_.propsFamily().leavePropVisit(false, false);
        return;
    }
    hub_.propsFamily().endPropVisit();
    wakeDirector();
    if (isWindowActivity(kind)) {
        hub_.windowPlaysFamily().maybeHopDownToUi();
    } else {
        hub_.abortLocomotion(false);
        hub_.locomotion().moveLeg.reset();
        hub_.setActivity(K::returningToTree);
        hub_.kickMotionLoop();
    }
    hub_.refreshExecutionPowerState();
}

// MARK: - Drinks and snacks

bool Commands::playDrinkClip() {
    if (!hub_.canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = hub_.catalogClipInfo("act.pat", "drink");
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
    if (!hub_.mayPlayClipKind(plan.kind) || !hub_.clipStage().canPlay(plan)) return false;
    return hub_.requestClip(plan.kind, plan.steps, options,
                            ClipRequestStart::interrupt(SeamlessInterruptPriority::user));
}

DrinkDayTally Commands::drinkLogged(DrinkSource source, std::int64_t amountML, bool useDefaultAmount) {
    DrinkDayTally record;
    if (!hub_.isBenchMode()) {
        record = hub_.presence().recordDrink(source, amountML, useDefaultAmount,
                                             PresenceDate::fromMillis(hub_.services().runLoop.epochMillis()),
                                             Calendar::system());
        hub_.idleMonitor().lastDrinkOrReminderAt = hub_.now();
        hub_.idleMonitor().drinkSnoozedUntil.reset();
        // A drink reminder still on show has been answered.
        hub_.withdrawShownDrinkReminder();
    }
    if (hub_.isPetHere() && !hub_.isPlaygroundHidden()) {
        wakeDirector();
        if (!playDrinkClip()) hub_.acknowledgeHappily();
        if (source == DrinkSource::water) {
            const WaterUnit unit = hub_.reactionsFamily().preferredDrinkUnit();
            const std::string value = waterAmountText(unit, record.waterML) + " " + std::string(waterUnitLabel(unit));
            hub_.presenceFamily().showPetSpeech(localizedFormat("今天 %@ 了。算你乖。", "宠物台词：Mac 记喝水后的回应", {value}));
        } else {
            hub_.presenceFamily().showPetSpeech(drinkPetLine(source));
        }
    }
    return record;
}

void Commands::feedSnack() {
    if (!hub_.isPetHere()) {
        hub_.presenceFamily().showPetSpeech(localized("先叫我过来，再给我吃。", "宠物台词：不在本机时尝试喂零食"));
        return;
    }
    const double t = hub_.now();
    if (lastSnackFedAt_ && t - *lastSnackFedAt_ < kSnackCooldownSeconds) {
        hub_.presenceFamily().showPetSpeech(localized("刚咽下去，慢一点。", "宠物台词：连续喂零食冷却提示"));
        return;
    }
    lastSnackFedAt_ = t;
    if (hub_.isPlaygroundHidden()) revealPlayground();
    const K kind = hub_.activity().value().kind;
    if (PlaygroundActivity::isOnFurnitureSpot(kind)) {
        hub_.settlingFamily().setDownOnFloor(kSnackFloorPauseSeconds);
    } else if (kind == K::groundPaused) {
        hub_.settlingFamily().scheduleGroundPauseReturn(kSnackFloorPauseSeconds);
    }
    if (!hub_.isBenchMode()) {
        hub_.services().runLoop.post([this, life = hub_.lifetime()] {
            if (const auto held = life.lock()) hub_.presence().recordSnackFed();
        });
    }
    hub_.presenceFamily().flashSnack();
    hub_.playHaptic(MacHapticCue::drinkLogged, false);
    hub_.acknowledgeHappily();
    hub_.presenceFamily().showPetSpeech(localized("吃完了，味道不错。", "宠物台词：喂完零食后的回应"));
}

// MARK: - Manual wand

bool Commands::isManualWandActive() const {
    const auto until = hub_.manualWandUntil().value();
    return until && *until > hub_.now();
}

void Commands::startManualWand(double seconds) {
    if (hub_.isBenchMode()) return;
    if (hub_.isPlaygroundHidden()) revealPlayground();
    if (!hub_.isPetHere() && !hub_.presence().isPetTravelingOrLeaving() && !hub_.isPayloadOrStretchPrep()) callPetOver();
    const double length = seconds >= kMinManualWandSeconds ? seconds : kMinManualWandSeconds;
    manualWandExpiryTask_.cancel();
    const double until = hub_.now() + length;
    // Each wand asks for Escape again, even one ending when a refused one would have.
    manualWandEscapeRefusedFor_.reset();
    hub_.setManualWandUntil(until);
    // Only the task of the wand still running stops it: a restart moves the end date.
    manualWandExpiryTask_ = hub_.services().runLoop.schedule(std::round(length * 1000) / 1000,
                                                            [this, until, life = hub_.lifetime()] {
                                                                const auto held = life.lock();
                                                                if (!held) return;
                                                                if (hub_.manualWandUntil().value() != until) return;
                                                                stopManualWand();
                                                            });
    hub_.wandInput().poll(true);
    hub_.gazeFamily().wandDidActivate();
    hub_.refreshExecutionPowerState();
}

void Commands::dropManualWand() {
    manualWandExpiryTask_.cancel();
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
    hub_.setManualWandUntil(std::nullopt);
}

void Commands::stopManualWand() {
    manualWandExpiryTask_.cancel();
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
    if (!hub_.manualWandUntil().value()) return;
    hub_.setManualWandUntil(std::nullopt);
    hub_.setWasWandActive(hub_.isWandActive());
    hub_.wandChaseFamily().wandDidDeactivate();
    hub_.refreshExecutionPowerState();
    hub_.markHitGeometryDirty();
}

void Commands::setManualWandEscapeHotKey(bool active) {
    if (!hub_.isBenchMode() && active) {
        if (manualWandEscapeHotKey_ || !hub_.services().hotKeys) return;
        // A refused key leaves the wand without its Escape; it is not asked for again while
        // this wand runs, since the power state is refreshed often.
        if (manualWandEscapeRefusedFor_ == hub_.manualWandUntil().value()) return;
        manualWandEscapeHotKey_ =
            MacGlobalHotKey::make(*hub_.services().hotKeys, hotkey::kKeyCodeEscape, 0, [this, life = hub_.lifetime()] {
                if (const auto held = life.lock()) stopManualWand();
            });
        if (manualWandEscapeHotKey_) {
            manualWandEscapeRefusalLogged_ = false;
            return;
        }
        // Another program holds Escape: said once, until a later wand gets the key.
        manualWandEscapeRefusedFor_ = hub_.manualWandUntil().value();
        if (!manualWandEscapeRefusalLogged_) {
            manualWandEscapeRefusalLogged_ = true;
            logLine("wand: another program holds Escape; this wand ends on its own time, the next one asks again");
        }
        return;
    }
    if (auto key = std::move(manualWandEscapeHotKey_)) key->unregister();
}

// MARK: - Pass-through

void Commands::togglePassThrough() {
    const bool on = !hub_.isPassThroughModeEnabled().value();
    hub_.setPassThroughModeEnabled(on);
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden()) return;
    hub_.presenceFamily().showPetSpeech(on ? localized("我先变透明，不挡你干活（再按 Ctrl+Alt+X 叫我回来）。", "宠物台词：开启专注防挡穿透模式")
                          : localized("我回来了，随时可以摸我。", "宠物台词：关闭专注防挡穿透模式"));
}

void Commands::showPassThroughHintIfNeeded() {
    // Shown once per user: without a place to remember that, never.
    Defaults* defaults = hub_.services().standardDefaults;
    if (hub_.isBenchMode() || !defaults || defaults->boolOr(kPassThroughHintShownKey, false) ||
        hub_.tutorialFamily().isShowingWandTutorial().value() || hub_.spokenLine().value() || !hub_.isPetHere()) {
        return;
    }
    defaults->setBool(kPassThroughHintShownKey, true);
    // The pass-through key is Super, or Ctrl when Super makes the wand.
    const std::string_view key = hub_.wandInput().modifierKey().value() == WandModifierKey::command ? "Ctrl" : "Super";
    hub_.presenceFamily().showPetSpeech(localizedFormat("挡住字了？按住 %@ 移过来就变淡穿透（Ctrl+Alt+X 可长开）。",
                                       "首次防挡穿透轻提示纸条", {key}));
}

// MARK: - Tree card

void Commands::openTreeCard() {
    if (hub_.isPlaygroundHidden()) return;
    if (hub_.presenceFamily().isPetAwayFromDesk()) {
        hub_.setHysteresisRemainingSeconds(
            hub_.presenceFamily().followCooldownRemaining(PresenceDate::fromMillis(hub_.services().runLoop.epochMillis())));
    }
    hub_.playHaptic(MacHapticCue::petCalled, false);
    hub_.setShowingTreeCard(true);
}

void Commands::closeTreeCard() {
    if (hub_.isShowingTreeCard().value()) hub_.setShowingTreeCard(false);
}

void Commands::tapTree() {
    if (hub_.isReduceMotion() || hub_.furnitureKind() != MacFurnitureKind::catTree) return;
    const double direction =
        hub_.furnitureCenterX() > hub_.canvasSize().value().width / 2 ? -kTreeTapDirection : kTreeTapDirection;
    auto& tree = hub_.treeBallFamily();
    tree.treePhysics().treeRecoil.impulse = PropRecoilState::Impulse::treeTap(kTreeTapStrength, direction);
    if (tree.treeHasBall()) tree.treePhysics().treeBallPendulum.kick(kTreeTapBallStrength, direction);
    hub_.kickMotionLoop();
}

void Commands::handleTreeTap() {
    if (hub_.isBenchMode() || hub_.isPlaygroundHidden()) return;
    if (hub_.isShowingTreeCard().value()) {
        closeTreeCard();
        return;
    }
    if (!hub_.presenceFamily().isPetAwayFromDesk()) tapTree();
    openTreeCard();
}

}  // namespace nappaw
