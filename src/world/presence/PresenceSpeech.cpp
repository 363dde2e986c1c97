// The speech line and the presence lines: the bubble's one line, the arrival and time-out
// lines and the snack flash.
#include <string_view>
#include <utility>

#include "base/Published.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/WorldHub.hpp"
#include "world/presence/Presence.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw {

// MARK: - The line in the bubble

void Presence::dropSpokenLine() {
    hub_.setSpokenLine(std::nullopt);
    hub_.setSpokenLineIsSleepy(false);
    hub_.setSpokenLineOpacity(1.0);
}

void Presence::showPetSpeech(std::string text) {
    if (hub_.tutorialFamily().isShowingWandTutorial().value()) return;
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
    if (hub_.stretchCallFamily().awaitingArrivalForStretch()) {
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
    hub_.stretchCallFamily().arrivalDidSettle();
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

}  // namespace nappaw
