// The speech line and the presence lines: the bubble's one line, the arrival and time-out
// lines, the snack flash, and the first wand tip with its reward.
#include <string_view>
#include <utility>

#include "base/Published.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/WorldHub.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

// MARK: - The line in the bubble

void Presence::dropSpokenLine() {
    hub_.setSpokenLine(std::nullopt);
    hub_.setSpokenLineIsSleepy(false);
    hub_.setSpokenLineOpacity(1.0);
}

void Presence::showPetSpeech(std::string text) {
    if (hub_.isShowingWandTutorial().value()) return;
    speechDismissTask_.cancel();
    hub_.setSpokenLineIsSleepy(false);
    hub_.setSpokenLineOpacity(1.0);
    hub_.setSpokenLine(text);
    // Only its own line: a line that replaced this one is cleared by its own timer.
    speechDismissTask_ =
        hub_.services().runLoop.schedule(kSpeechSeconds, [this, life = hub_.lifetime(), text = std::move(text)] {
            const auto held = life.lock();
            if (!held) return;
            if (hub_.spokenLine().value() != text) return;
            dropSpokenLine();
        });
}

void Presence::clearPetSpeech() {
    speechDismissTask_.cancel();
    dropSpokenLine();
}

// MARK: - Presence lines

void Presence::speakArrivalLine(PetTravelReason reason) {
    if (hub_.awaitingArrivalForStretch()) {
        showPetSpeech(localized("来了，铺垫子。", "宠物台词：被叫过来一起拉伸落定后"));
    } else if (reason == PetTravelReason::stretchDone || pendingRewardGreeting_) {
        pendingRewardGreeting_ = false;
        flashSnack();
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
        // The reward line never names how many snacks there are.
        showPetSpeech(localized("站够了。我叼了点零食回爬架。",
                                "宠物台词：完成站立或拉伸后带着零食回到猫爬架（不显示数量）"));
    } else {
        showPetSpeech(localized("爬架还在老地方。我趴会儿。", "宠物台词：回到电脑猫爬架上"));
    }
    hub_.arrivalDidSettle();
}

std::string Presence::timeoutLine(PetDeviceKind failedTarget) {
    switch (failedTarget) {
        case PetDeviceKind::watch:
            return localized("手腕那边没连上。我先在爬架上盯着你，起来走两步。", "宠物台词：跳去手表超时退回爬架");
        case PetDeviceKind::iphone:
            return localized("手机小窝没开门。我先回爬架趴着。", "宠物台词：回手机小窝超时退回爬架");
        case PetDeviceKind::mac:
        case PetDeviceKind::windows: break;
    }
    return localized("那边没应我。我回爬架待着。", "宠物台词：去另一台电脑超时退回爬架");
}

void Presence::flashSnack() {
    snackFlashTask_.cancel();
    hub_.setFeedingSnack(true);
    snackFlashTask_ = hub_.services().runLoop.schedule(kSnackFlashSeconds, [this, life = hub_.lifetime()] {
        if (const auto held = life.lock()) hub_.setFeedingSnack(false);
    });
}

// MARK: - The first wand tip

void Presence::showWandTutorialTip() {
    if (hub_.isBenchMode()) return;
    hub_.setSpokenLine(std::nullopt);
    hub_.setShowingWandTutorial(true);
    hub_.director().setPresence(PelkoPresence::awake);
    // The built-in cat has its own greeting pose; every other skin pokes up for a moment.
    if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) {
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    }
    hub_.kickMotionLoop();
    hub_.tutorialAutoHideTask() =
        hub_.services().runLoop.schedule(kTutorialTipSeconds, [this, life = hub_.lifetime()] {
            const auto held = life.lock();
            if (!held) return;
            hub_.setShowingWandTutorial(false);
            hub_.stopMotionLoopIfIdle();
        });
}

void Presence::speakWandTutorialReward() {
    if (hub_.isBenchMode() || hub_.tutorialCompleted().value()) return;
    hub_.setTutorialCompleted(true);
    hub_.hideTutorialTip();
    // Seen before it is added, so the world does not greet this snack as a new one.
    hub_.setLastObservedSnacksCount(hub_.presence().snacksCount() + 1);
    hub_.presence().addSnack();
    std::string_view key = "Alt";
    switch (hub_.wandInput().modifierKey().value()) {
        case WandModifierKey::option: key = "Alt"; break;
        case WandModifierKey::control: key = "Ctrl"; break;
        case WandModifierKey::command: key = "Super"; break;
        case WandModifierKey::shift: key = "Shift"; break;
    }
    showPetSpeech(localizedFormat("抓到了！下次还按 %@ 叫我。", "宠物台词：首次逗猫棒教程扑中完成奖励", {key}));
}

}  // namespace nappaw
