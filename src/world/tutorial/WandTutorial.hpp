#pragma once
// The wand tutorial: the paper slip that teaches the wand (shown once on the first start, a
// few more times by the idle reactions until the first catch, and on the user's asking), its
// own hiding after a while, and the reward of the first catch (a snack and a line). The family
// owns whether the slip shows and where the root view drew it, whether the tutorial is done,
// whether it was first shown and how often it came back, with their stored keys; it reaches
// the world only through WorldHub. Times are uptime seconds.
//
// Who calls it: the world's settings read and start (the stored state, the first showing),
// the commands (the tip goes with the playground), the reactions (the retries, the tip goes
// for a stretch), presence (the tip goes as the pet leaves), the wand chase (the first catch),
// and every family and gate that holds back while the slip shows; the views read the slip and
// report where they drew it. Main actor only; its timers hold the world's lifetime weakly.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class WorldHub;

class WandTutorial {
public:
    // The stored state (the standard defaults).
    static constexpr std::string_view kTutorialCompletedKey = "mac.wand.tutorialCompleted.v1";
    static constexpr std::string_view kTutorialFirstShownKey = "mac.wand.tutorialFirstShown.v1";
    static constexpr std::string_view kTutorialRetryCountKey = "mac.wand.tutorialRetryCount.v1";
    // How long the slip shows before it hides itself (seconds).
    static constexpr double kTutorialTipSeconds = 14.0;

    explicit WandTutorial(WorldHub& hub) : hub_(hub) {}
    WandTutorial(const WandTutorial&) = delete;
    WandTutorial& operator=(const WandTutorial&) = delete;

    // ---- the stored state and the first showing ----
    // Reads the stored state (a bench world, or one without defaults: done in a bench world,
    // else not yet shown).
    void readSettings();
    // The world's start: the slip shows once, a moment later, to a pet here that has never
    // seen it.
    void scheduleFirstShowing();

    // ---- the slip ----
    // Shows the slip (nothing in a bench world) and wakes the pet; it hides itself after
    // kTutorialTipSeconds.
    void showWandTutorial();
    // The slip again on the user's asking: the playground shown, the pet home and at rest.
    void replayWandTutorial();
    void hideTutorialTip();
    void setShowingWandTutorial(bool on);
    // The first catch of the wand: the tutorial is done, with a snack and a line.
    void speakWandTutorialReward();

    // ---- published state ----
    const Published<bool>& isShowingWandTutorial() const { return isShowingWandTutorial_; }
    // Where the root view drew the slip: a rectangle of 10 pt or less clears, a move below
    // 0.5 pt is ignored; a change marks the hit geometry dirty.
    const Published<std::optional<Rect>>& tutorialSlipRenderedRect() const { return tutorialSlipRenderedRect_; }
    void setTutorialSlipRenderedRect(std::optional<Rect> rect);
    const Published<bool>& tutorialCompleted() const { return tutorialCompleted_; }
    void setTutorialCompleted(bool done);
    const Published<std::int64_t>& tutorialRetryCount() const { return tutorialRetryCount_; }
    void setTutorialRetryCount(std::int64_t count);
    bool tutorialFirstShown() const { return tutorialFirstShown_; }

private:
    void writeStoredBool(std::string_view key, bool value);

    WorldHub& hub_;
    Published<bool> isShowingWandTutorial_{false};
    Published<std::optional<Rect>> tutorialSlipRenderedRect_{std::nullopt};
    Published<bool> tutorialCompleted_{false};
    Published<std::int64_t> tutorialRetryCount_{0};
    bool tutorialFirstShown_ = false;
    TimerHandle tutorialAutoHideTask_;
    TimerHandle tutorialFirstRunTask_;
};

}  // namespace nappaw
