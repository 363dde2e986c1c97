#pragma once
// The white-lily panel without Qt: the story's handlers (the redeem, "不卖", the claim, the
// place button, the vase that dodges the pointer, the grab hint) and its timed beats, as
// changes of one published state. Each change comes with the curve the view animates it
// with (`lastAnimation()` while observers are told). The beats run on the run loop; the
// panel keeps at most one stored beat (beat 1, the cat-grass entrance or the celebration).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "festivals/lily/LilyAnimation.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class Defaults;

// Everything the panel draws that changes while it is open.
struct LilyPanelState {
    LilyEasterEggStage visualStage = LilyEasterEggStage::initial;
    std::int64_t dodgeCount = 0;
    bool isPlayingBeat1 = false;
    bool isTransitioningToBeat3 = false;
    std::int64_t displayBalanceOffset = 0;
    bool showFlyingFish = false;
    Size flyingFishOffset;  // from the stage centre
    bool showRefundCaption = false;
    Size vaseOffset;  // from vaseCenter
    double vaseRotation = 0;  // degrees about the vase's bottom centre
    double vaseOpacity = 1;
    bool showPetals = false;
    double petalProgress = 0;
    double cardShakeX = 0;
    Point vaseCenter{88, 66};
    bool showGrabHint = false;
    double buttonShakeX = 0;
    double catGrassSlideX = 0;
    double catGrassScaleX = 1;
    double catGrassScaleY = 1;
    double catGrassHopY = 0;  // negative is up
    double catGrassOpacity = 1;
    bool flashDone = false;
    friend bool operator==(const LilyPanelState&, const LilyPanelState&) = default;
};

// What the owner passes; read afresh whenever it hands new ones.
struct LilyPanelInputs {
    std::string petName;
    std::int64_t realFishBalance = 0;
    bool catGrassPlaced = false;
    bool canAddAccessory = true;
    bool reduceMotion = false;
    Size stageSize{176, 112};
    Point vaseDefaultCenter{88, 66};
    friend bool operator==(const LilyPanelInputs&, const LilyPanelInputs&) = default;
};

struct LilyPanelCallbacks {
    std::function<void(LilyEasterEggStage)> setStage;  // the owner's stage, moved by the story
    std::function<void()> onClaimCatGrass;
    std::function<void()> onPlaceCatGrass;
    std::function<void(const std::string&)> onPreviewLine;
    std::function<void(MacHapticCue)> playCue;  // always forced
};

// The row under the line: the main button, or once claimed the place button or the status.
enum class LilyButtonRow { mainButton, placeButton, swappedStatus };

class LilyPanel {
public:
    // stage: the owner's stored stage; storedDodges: the stored dodge count. `suite` is the
    // lily store and must outlive the panel, as must `runLoop`.
    LilyPanel(RunLoop& runLoop, Defaults& suite, LilyEasterEggStage stage, std::optional<std::int64_t> storedDodges,
              LilyPanelInputs inputs, LilyPanelCallbacks callbacks);
    ~LilyPanel();
    LilyPanel(const LilyPanel&) = delete;
    LilyPanel& operator=(const LilyPanel&) = delete;

    const Published<LilyPanelState>& state() const { return state_; }
    // The curve of the change observers are being told about.
    const LilyAnimation& lastAnimation() const { return lastAnimation_; }
    const LilyPanelInputs& inputs() const { return inputs_; }
    void setInputs(LilyPanelInputs inputs);
    LilyEasterEggStage stage() const { return stage_; }

    // Derived for the view.
    std::int64_t shownBalance() const;
    bool showsPricePill() const;
    bool showsTag() const;
    bool showsGrabHint() const;
    bool showsReminder() const;
    bool showsVase() const;
    bool showsCatGrass() const;
    bool mainButtonEnabled() const;
    LilyButtonRow buttonRow() const;
    std::string currentLine() const;
    std::optional<std::string> mainButtonTitle() const;
    bool canDodge() const;

    // The card appeared (starts the grab-hint timer) or left the view hierarchy.
    void shown();
    void hidden();

    // Handlers.
    void mainButtonTapped();
    void buyTapped();
    void notForSaleTapped();
    void claimCatGrassTapped();
    void placeCatGrassTapped();
    void vaseTapped();
    // The pointer over the stage, in stage points; none when it left.
    void hoverChanged(std::optional<Point> location);
    void dodgeVase(Point from);
    void cancelAnimation();

    // For tests and the view's task bookkeeping.
    bool hasStoredTask() const;
    std::int64_t notForSaleTapCount() const { return notForSaleTapCount_; }
    bool hasAttemptedGrab() const { return hasAttemptedGrab_; }

    static constexpr double kDodgeRadius = 40;
    static constexpr double kDodgeRearmSeconds = 0.26;
    static constexpr double kGrabHintDelaySeconds = 10;

private:
    struct Task;
    using TaskPtr = std::shared_ptr<Task>;

    void change(const LilyAnimation& animation, const std::function<void(LilyPanelState&)>& edit);
    void writeStage(LilyEasterEggStage stage);
    void cue(MacHapticCue cue);
    void reportLine(const std::string& line);
    double now() const { return runLoop_.uptimeSeconds(); }

    TaskPtr startTask(bool stored);
    void pause(const TaskPtr& task, double seconds, std::function<void()> next);
    void cancelTask(const TaskPtr& task);
    void finish(const TaskPtr& task);

    void playBeat1(const TaskPtr& task, LilyEasterEggStage stage, int step);
    void playBeat1ReducedMotion(const TaskPtr& task, LilyEasterEggStage stage, int step);
    void shake(const TaskPtr& task, bool card, std::size_t index, std::function<void()> done);
    void transitionToBeat3();
    void playBeat3Entrance(const TaskPtr& task, int step);
    void playClaimCelebration(const TaskPtr& task, int step);
    void restoreVaseOpacityAfterDodge();
    void settleVaseRotationAfterDodge();
    void restartGrabHintTimer();

    RunLoop& runLoop_;
    Defaults& suite_;
    LilyEasterEggStage stage_;
    LilyPanelInputs inputs_;
    LilyPanelCallbacks callbacks_;
    Published<LilyPanelState> state_;
    LilyAnimation lastAnimation_;

    double lastDodgeAt_ = -std::numeric_limits<double>::infinity();
    double beat2EnteredAt_;
    bool hasAttemptedGrab_ = false;
    std::int64_t notForSaleTapCount_ = 0;

    bool isShown_ = false;
    TaskPtr animationTask_;
    std::vector<TaskPtr> tasks_;  // every running sequence, stored or not
    TimerHandle grabHintTimer_;
    std::shared_ptr<bool> alive_;
};

}  // namespace nappaw
