// The speech line and the presence lines: the bubble's one line, the arrival and time-out
// lines, the snack flash, and the first wand tip with its reward.
#include "world/PlaygroundWorldPresenceSpeech.hpp"

#include <string_view>
#include <utility>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

// MARK: - The line in the bubble

void PlaygroundWorldPresenceSpeech::showPetSpeech(std::string text) {
    PlaygroundWorld& w = world_;
    if (w.isShowingWandTutorial_.value()) return;
    w.speechDismissTask_.cancel();
    w.spokenLineIsSleepy_.set(false);
    w.spokenLineOpacity_.set(1.0);
    w.setSpokenLine(text);
    // Only its own line: a line that replaced this one is cleared by its own timer.
    w.speechDismissTask_ =
        w.services_.runLoop.schedule(kSpeechSeconds, w.weakly([text = std::move(text)](PlaygroundWorld& self) {
            if (self.spokenLine_.value() != text) return;
            self.setSpokenLine(std::nullopt);
            self.spokenLineIsSleepy_.set(false);
            self.spokenLineOpacity_.set(1.0);
        }));
}

void PlaygroundWorldPresenceSpeech::clearPetSpeech() {
    PlaygroundWorld& w = world_;
    w.speechDismissTask_.cancel();
    w.setSpokenLine(std::nullopt);
    w.spokenLineIsSleepy_.set(false);
    w.spokenLineOpacity_.set(1.0);
}

// MARK: - Presence lines

void PlaygroundWorldPresenceSpeech::speakArrivalLine(PetTravelReason reason) {
    PlaygroundWorld& w = world_;
    if (w.isAwaitingArrivalForStretch && w.isAwaitingArrivalForStretch()) {
        showPetSpeech(localized("来了，铺垫子。", "宠物台词：被叫过来一起拉伸落定后"));
    } else if (reason == PetTravelReason::stretchDone || w.pendingRewardGreeting_) {
        w.pendingRewardGreeting_ = false;
        flashSnack();
        w.director_->send(CharacterEvent::simple(CharacterEvent::Kind::happy));
        // The reward line never names how many snacks there are.
        showPetSpeech(localized("站够了。我叼了点零食回爬架。",
                                "宠物台词：完成站立或拉伸后带着零食回到猫爬架（不显示数量）"));
    } else {
        showPetSpeech(localized("爬架还在老地方。我趴会儿。", "宠物台词：回到电脑猫爬架上"));
    }
    w.arrivalDidSettle();
}

std::string PlaygroundWorldPresenceSpeech::timeoutLine(PetDeviceKind failedTarget) {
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

void PlaygroundWorldPresenceSpeech::flashSnack() {
    PlaygroundWorld& w = world_;
    w.snackFlashTask_.cancel();
    w.setFeedingSnack(true);
    w.snackFlashTask_ = w.services_.runLoop.schedule(
        kSnackFlashSeconds, w.weakly([](PlaygroundWorld& self) { self.setFeedingSnack(false); }));
}

// MARK: - The first wand tip

void PlaygroundWorldPresenceSpeech::showWandTutorialTip() {
    PlaygroundWorld& w = world_;
    if (w.isBenchMode()) return;
    w.setSpokenLine(std::nullopt);
    w.setShowingWandTutorial(true);
    w.director_->setPresence(PelkoPresence::awake);
    // The built-in cat has its own greeting pose; every other skin pokes up for a moment.
    if (w.clipSkinID() != SkinCatalog::kDefaultSkinID) {
        w.director_->send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    }
    w.kickMotionLoop();
    w.tutorialAutoHideTask_ = w.services_.runLoop.schedule(kTutorialTipSeconds, w.weakly([](PlaygroundWorld& self) {
        self.setShowingWandTutorial(false);
        self.stopMotionLoopIfIdle();
    }));
}

void PlaygroundWorldPresenceSpeech::speakWandTutorialReward() {
    PlaygroundWorld& w = world_;
    if (w.isBenchMode() || w.tutorialCompleted_.value()) return;
    w.setTutorialCompleted(true);
    w.hideTutorialTip();
    // Seen before it is added, so the world does not greet this snack as a new one.
    w.lastObservedSnacksCount_ = w.presence_->snacksCount() + 1;
    w.presence_->addSnack();
    std::string_view key = "Alt";
    switch (w.wandInput_->modifierKey().value()) {
        case WandModifierKey::option: key = "Alt"; break;
        case WandModifierKey::control: key = "Ctrl"; break;
        case WandModifierKey::command: key = "Super"; break;
        case WandModifierKey::shift: key = "Shift"; break;
    }
    showPetSpeech(localizedFormat("抓到了！下次还按 %@ 叫我。", "宠物台词：首次逗猫棒教程扑中完成奖励", {key}));
}

}  // namespace nappaw
