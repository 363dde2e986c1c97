// The wand tutorial's slip, its stored state and the reward of the first catch.
#include "world/tutorial/WandTutorial.hpp"

#include <string>
#include <string_view>

#include "base/Defaults.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/SkinCatalog.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/PaperRectRecord.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The first slip waits this long after the start.
constexpr double kTutorialDelaySeconds = 0.85;

}  // namespace

// MARK: - Stored state

void WandTutorial::readSettings() {
    // Three cases: a bench world counts as done and already shown, so neither the first showing
    // nor the reward runs. A world without defaults starts at not done, not shown and zero
    // retries, and keeps its progress in memory only. Otherwise the stored values load, where a
    // missing key reads as false or 0, as on a first run.
    const Defaults* defaults = hub_.services().standardDefaults;
    if (hub_.isBenchMode() || !defaults) {
        // A bench world measures motion, never the first-run tutorial.
        tutorialCompleted_.set(hub_.isBenchMode());
        tutorialFirstShown_ = hub_.isBenchMode();
        tutorialRetryCount_.set(0);
        return;
    }
    tutorialCompleted_.set(defaults->boolValue(kTutorialCompletedKey).value_or(false));
    tutorialFirstShown_ = defaults->boolValue(kTutorialFirstShownKey).value_or(false);
    tutorialRetryCount_.set(defaults->integer(kTutorialRetryCountKey).value_or(0));
}

void WandTutorial::writeStoredBool(std::string_view key, bool value) {
    if (hub_.isBenchMode() || !hub_.services().standardDefaults) return;
    hub_.services().standardDefaults->setBool(key, value);
}

// The conditions are tested here and again when the timer fires, since the pet may leave or the
// tutorial may be completed during the 0.85 s wait.
void WandTutorial::scheduleFirstShowing() {
    if (!hub_.isPetHere() || tutorialCompleted_.value() || tutorialFirstShown_) return;
    tutorialFirstRunTask_ = hub_.services().runLoop.schedule(kTutorialDelaySeconds, [this, life = hub_.lifetime()] {
        // The timer can outlive the world, so no member may be touched before this lock succeeds;
        // holding it keeps the lifetime token alive through the callback.
        const auto held = life.lock();
        if (!held) return;
        if (!hub_.isPetHere() || tutorialCompleted_.value()) return;
        // Marked only once the slip is really about to show. If the pet had left by then, the flag
        // stays false and a later start tries again.
        tutorialFirstShown_ = true;
        writeStoredBool(kTutorialFirstShownKey, true);
        showWandTutorial();
    });
}

void WandTutorial::setTutorialCompleted(bool done) {
    tutorialCompleted_.set(done);
    writeStoredBool(kTutorialCompletedKey, done);
}

void WandTutorial::setTutorialRetryCount(std::int64_t count) {
    tutorialRetryCount_.set(count);
    if (!hub_.isBenchMode() && hub_.services().standardDefaults) {
        hub_.services().standardDefaults->setInteger(kTutorialRetryCountKey, count);
    }
}

// MARK: - The slip

void WandTutorial::setShowingWandTutorial(bool on) {
    const bool old = isShowingWandTutorial_.value();
    isShowingWandTutorial_.set(on);
    // Tested apart from the change check below, so a rectangle reported after the slip was already
    // hidden is still dropped at the next hide.
    if (!on && tutorialSlipRenderedRect_.value()) {
        tutorialSlipRenderedRect_.set(std::nullopt);
        hub_.markHitGeometryDirty();
    }
    if (on != old) {
        hub_.refreshExecutionPowerState();
        hub_.markHitGeometryDirty();
    }
}

void WandTutorial::setTutorialSlipRenderedRect(std::optional<Rect> rect) {
    if (recordRenderedRect(tutorialSlipRenderedRect_, rect, true)) hub_.markHitGeometryDirty();
}

void WandTutorial::showWandTutorial() {
    if (hub_.isBenchMode()) return;
    hub_.setSpokenLine(std::nullopt);
    setShowingWandTutorial(true);
    hub_.director().setPresence(PelkoPresence::awake);
    // The built-in cat has its own greeting pose; every other skin pokes up for a moment.
    if (hub_.clipSkinID() != SkinCatalog::kDefaultSkinID) {
        hub_.director().send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    }
    // The loop may be stopped while the pet rests; the auto-hide below lets it stop again if
    // nothing else needs it.
    hub_.kickMotionLoop();
    tutorialAutoHideTask_ = hub_.services().runLoop.schedule(kTutorialTipSeconds, [this, life = hub_.lifetime()] {
        const auto held = life.lock();
        if (!held) return;
        setShowingWandTutorial(false);
        hub_.stopMotionLoopIfIdle();
    });
}

// Does not look at the completed flag, so the slip can be replayed after the first catch.
void WandTutorial::replayWandTutorial() {
    if (hub_.isPlaygroundHidden()) hub_.commandsFamily().revealPlayground();
    if (!hub_.isPetHere()) {
        hub_.presenceFamily().cancelPresenceTasks();
        // Posted, so the pet is brought home only after this call has returned, with the motion
        // reset and the slip already showing.
        hub_.services().runLoop.post([this, life = hub_.lifetime()] {
            if (const auto held = life.lock()) hub_.presence().bringPetHome();
        });
        hub_.resetMotionForInterrupt();
    } else if (hub_.isWindowMotionActive() || hub_.activity().value().kind != K::perchedTop) {
        hub_.resetMotionForInterrupt();
    }
    showWandTutorial();
}

void WandTutorial::hideTutorialTip() {
    // Without the cancel, a slip hidden at 5 s and shown again at 10 s would be closed by the old
    // timer at 14 s, after only 4 s.
    tutorialAutoHideTask_.cancel();
    setShowingWandTutorial(false);
}

// MARK: - The reward

void WandTutorial::speakWandTutorialReward() {
    if (hub_.isBenchMode() || tutorialCompleted_.value()) return;
    // Set before the reward is given, so every later catch returns at the check above and the
    // snack is given once.
    setTutorialCompleted(true);
    hideTutorialTip();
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
    // The key name fills the %@ in the line, so it names the modifier now in use: with control
    // set, the pet says Ctrl.
    hub_.presenceFamily().showPetSpeech(localizedFormat("抓到了！下次还按 %@ 叫我。", "宠物台词：首次逗猫棒教程扑中完成奖励", {key}));
}

}  // namespace nappaw
