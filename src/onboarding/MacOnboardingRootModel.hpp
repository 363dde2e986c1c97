#pragma once
// The state and rules behind the onboarding window's root view: which act runs, what each
// act holds, how acts are entered, left and skipped, and the acts' own timed rules (the
// unbox shake, the pet test's clicks and purrs, the mini window's jump and hang, the
// typing strokes, the custom-pet morph and the cat sitting on the finish button). The view
// draws `state()` and forwards gestures; this class owns every timer, on the run loop.
// Main actor only; the state lives exactly as long as the window.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "onboarding/OnboardingAct.hpp"
#include "onboarding/OnboardingCustomPets.hpp"
#include "onboarding/OnboardingCurves.hpp"
#include "paper/PaperInk.hpp"

namespace nappaw {

class PointerState;

// The haptic cues the onboarding plays, by the raw names of the pet's cue table.
namespace OnboardingCue {
inline constexpr std::string_view headPat = "headPat";
inline constexpr std::string_view headPurr = "headPurr";
inline constexpr std::string_view bodyTap = "bodyTap";
inline constexpr std::string_view ballFlick = "ballFlick";
inline constexpr std::string_view scruffGrab = "scruffGrab";
inline constexpr std::string_view perchHover = "perchHover";
inline constexpr std::string_view perchSnap = "perchSnap";
inline constexpr std::string_view scruffRelease = "scruffRelease";
inline constexpr std::string_view furnitureDrop = "furnitureDrop";
inline constexpr std::string_view drinkLogged = "drinkLogged";
inline constexpr std::string_view petCalled = "petCalled";
}  // namespace OnboardingCue

class MacOnboardingRootModel {
public:
    struct Setup {
        RunLoop& runLoop;
        bool forceReplay = false;
        Size windowSize{780, 680};
        // The window controller's two exits; each may close the window (and this model).
        std::function<void()> onBreakoutLaunch;
        std::function<void()> onDismissSkip;
        // Plays a cue of the pet's cue table by its raw name; `force` skips the player's
        // minimum spacing between cues.
        std::function<void(std::string_view cue, bool force)> playCue;
        // Records one "onboarding_step" usage event.
        std::function<void(std::string_view step, std::string_view action, bool replay)> trackStep;
        // Pressed buttons and modifier keys, for the purr hold and the Super-key poll.
        PointerState* pointer = nullptr;
        // Whether this application is the active one (a hold purrs only then).
        std::function<bool()> applicationIsActive;
    };

    struct State {
        OnboardingAct act = OnboardingAct::unbox;
        std::string lineText;

        // Unbox.
        bool unboxOpened = false;
        double unboxShakeProgress = 0;
        Size unboxBoxOffset;
        double unboxBoxAngle = 0;
        std::optional<Point> unboxLastDragPos;
        double unboxLastHapticTravel = 0;
        double unboxTravelTotal = 0;
        double unboxStart = 1.6;
        double unboxEnd = 7.5;
        int unboxPlayToken = 0;

        // Pet test.
        std::vector<double> petTimestamps;  // run-loop uptime of recent clicks
        std::string petClip = "raz77_slowblink";
        int petPlayToken = 0;
        bool petPassed = false;
        bool petAngryLocked = false;
        std::optional<double> petHoldPressStart;
        bool petHoldDidPurr = false;

        // Window hang.
        bool miniPerched = false;
        MiniJumpPhase miniJumpPhase = MiniJumpPhase::ground;
        Point miniJumpPos{-170, 85.6};
        bool miniHanging = false;
        bool miniDraggedEnough = false;
        Size miniOffset;
        Size miniBaseOffset;
        int hangPlayToken = 0;

        // Typing.
        std::string typingText;
        int typingTapCount = 0;
        int typingExitIndex = 0;
        double typingSegStart = 425.0 / 60;
        double typingSegEnd = 425.0 / 60;
        int typingPlayToken = 0;
        bool typingStrokeBusy = false;
        bool typingStrokeQueued = false;
        bool typingFieldFocused = false;

        // Sedentary question (its choice fields belong to the footer).
        std::string sitClip = "raz77_pat";
        int sitPlayToken = 0;

        // Future and custom pets.
        int futureBoxTaps = 0;
        double futureBoxTilt = 0;
        int customPreviewIndex = 0;
        bool customJealous = false;
        double customMorphProgress = 0;
        std::string futureCatClip = "raz77_lookaround";
        int futurePlayToken = 0;

        // Sit on the button.
        bool catBlockingButton = true;
        bool cmdPassThrough = false;
        bool simulatedPassThrough = false;
        bool scruffDragging = false;
        Size catDragOffset;
        Size catSettledOffset;

        friend bool operator==(const State&, const State&) = default;
    };

    explicit MacOnboardingRootModel(Setup setup);
    ~MacOnboardingRootModel();
    MacOnboardingRootModel(const MacOnboardingRootModel&) = delete;
    MacOnboardingRootModel& operator=(const MacOnboardingRootModel&) = delete;

    const Published<State>& state() const { return state_; }
    bool forceReplay() const { return setup_.forceReplay; }
    Size windowSize() const { return setup_.windowSize; }

    // Top bar.
    std::string actTitle() const;
    int stepNumber() const;
    bool showsBackButton() const;
    void goBack();
    void skipOnboarding();

    // Appearance.
    void rootAppeared();
    void rootDisappeared();

    // Act entries. Each stops the pending work of the act left, resets the act's fields,
    // restarts its clip and sets its entry line; entering the current act enters it afresh.
    void enterUnbox();
    void enterPetTest();
    void enterWindowHang();
    void enterTyping();
    void enterSedentaryQA();
    void enterFutureAndCustom();
    void enterSitOnButton();
    void resetActTimers();

    // The act panel's colour for the current act and progress.
    PaperColor actPanelTint() const;

    // Main buttons: a forced cue, then the step.
    void petTestMainAction();         // petCalled, then the window-hang act
    void typingMainAction();          // petCalled, then the sedentary question
    void futureAndCustomMainAction(); // petCalled, then the sit-on-button act
    void finishAndLaunch();           // drinkLogged, then onBreakoutLaunch
    bool petTestMainEnabled() const { return state_->petPassed; }
    bool typingMainEnabled() const { return state_->typingTapCount >= 5; }

    // For the footers, which keep their own choices (OnboardingFooterModel): a forced cue,
    // the pet's line, and an interval choice shown by the sedentary question's clip and
    // line (nothing outside that act).
    void playForcedCue(std::string_view name) { cue(name); }
    void say(std::string line);
    void showSitChoice(std::string_view clip, std::string line);

    // Unbox.
    static constexpr double kUnboxFullTravel = 820;
    void unboxDragChanged(Size translation, Point location);
    void unboxDragEnded(Size translation);
    void unboxDraggingChanged(bool isDragging);
    void openBox();
    std::string unboxProgressText() const;
    // The unboxing clip reached the end of its segment / was clicked.
    void unboxClipSegmentEnded();
    void unboxClipClicked();
    // The sealed box as drawn at a wall-clock time: its drag pose plus the idle knock,
    // without the knock while the stage's clock is paused (reduce motion, a drag under way
    // or a drag position still held).
    bool sealedBoxClockRuns(bool reduceMotion, bool isBoxDragging) const;
    SealedBoxKnock displayedBoxPose(std::int64_t epochMillis, bool reduceMotion, bool isBoxDragging) const;

    // Pet test. The view keeps the head-rub tracking and reports when it fires.
    static bool petHeadZoneContains(Point p, double side);
    static double petClipSide(Size windowSize) { return windowSize.height >= 640 ? 310 : 230; }
    void petRubFiredWhileHovering();
    void petDragChanged();  // every pointer event of a press
    void petRubFiredWhilePressing();
    void petDragEnded();
    void petTap();

    // Window hang.
    void startMiniJump();
    void miniDragChanged(Size translation);
    void miniDragEnded();
    void miniDraggingChanged(bool isDragging);
    void descendFromMini(std::function<void()> completion);
    double miniPetY() const;
    bool miniFooterEnabled() const;
    // The mini window's idle shake at a wall-clock time (larger while the cat sits on it);
    // zero while the stage's clock is paused.
    bool miniWindowClockRuns(bool reduceMotion, bool isMiniDragging) const;
    MiniWindowShake displayedMiniShake(std::int64_t epochMillis, bool reduceMotion, bool isMiniDragging) const;
    // The mini window's title-bar hint.
    std::string miniTitleHint() const;
    // The cat's clip on the stage of the window-hang act, first match of its state.
    struct MiniPetClip {
        std::string_view name;  // extension "mov"
        Size frame;
        double rate = 1;
        std::optional<double> segmentStart;
        std::optional<double> segmentEnd;
        bool loops = false;
        friend bool operator==(const MiniPetClip&, const MiniPetClip&) = default;
    };
    MiniPetClip miniPetClip() const;

    // Typing.
    static constexpr std::array<int, 17> kTypingStrokeFrames{110, 128, 137, 154, 173, 188, 203, 212, 227,
                                                             238, 246, 258, 272, 287, 296, 313, 325};
    // The footer field's text; a different text counts as one keystroke.
    void typingTextChanged(std::string text);
    void typingKeystroke();
    void typingStrokeDone();
    void focusTypingField();
    void typingFieldFocusChanged(bool focused);

    // Future and custom pets.
    // The sample the preview shows (customPreviewIndex modulo the samples).
    const CustomPreviewSample& customSample() const;
    void tapSpoilerBox();
    void tapCustomCard();
    void startCustomMorph();

    // Sit on the button.
    static constexpr double kGiveUpDistance = 95;
    bool seatedPetSeeThrough() const;
    double seatedPetOpacity() const { return seatedPetSeeThrough() ? 0.09 : 1; }
    void modifierPollTick();
    void toggleSimulatedPassThrough();
    void scruffDragChanged(Size translation);
    void scruffDragEnded(Size translation);
    // The pass-through row of the last act's footer.
    static std::string passThroughHint();
    std::string passThroughToggleTitle() const;

private:
    void commit();
    void setAct(OnboardingAct act);
    void cue(std::string_view name, bool force = true);
    void track(OnboardingAct act, std::string_view action);
    void later(double seconds, std::function<void()> fn);
    void updateUnboxLine();
    void passPetTest(std::string_view tag);
    void holdPurrStep();
    void endHoldLoop();
    void miniJumpTick(Point target, double start);
    void miniDescendTick(Point from, double landingX, double start, const std::function<void()>& completion);
    void playNextTypingStroke();
    void customMorphTick(double start);

    Setup setup_;
    State s_;
    Published<State> state_;
    TimerHandle modPollTimer_;
    TimerHandle miniJumpTimer_;
    TimerHandle customMorphTimer_;
    TimerHandle petHoldPurrTimer_;
    std::vector<TimerHandle> delayed_;
};

// The act panel's tint for a state (see MacOnboardingRootModel::actPanelTint).
PaperColor onboardingActPanelTint(const MacOnboardingRootModel::State& state);

}  // namespace nappaw
