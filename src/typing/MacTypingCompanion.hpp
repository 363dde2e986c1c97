#pragma once
// The typing companion's decision model. Fed one input sample at a time (key activity tick,
// mouse buttons, mouse event count, cursor), it decides when the pet comes to its keyboard
// and mouse props, which paw action each key press or mouse gesture gets, when the paws move
// between keyboard and mouse, rest, and leave, and how long the pet stays away afterwards.
// It draws nothing: the world's typing stage turns its events into clips and reports back
// (arrival, a finished mode switch, a finished paw action, the end of leaving).
//
// The two paw cursors live here too: the keys loop (which frame of the keys clip's loop the
// paws show, following the typing cadence and gliding to a rest frame in pauses) and the
// mouse key taps (a paw lifted from the mouse and pressed down per key), both stepped by the
// stage once per motion frame.
//
// A plain object on the main actor. Times are uptime seconds; an unset time is NaN and every
// comparison with it fails; an absent deadline (cooldown end, quiet end) is minus infinity.
// Distances are screen points.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "typing/MacTypingParams.hpp"
#include "typing/MacTypingTypes.hpp"
#include "typing/layers/MacTypingTheme.hpp"

namespace nappaw {

class RandomSource;

struct MacTypingLoopStepResult {
    double frame = 0;       // the cursor
    int displayFrame = 0;   // the frame to show
    double rate = 0;
    bool stopped = true;
    bool settling = false;
    MacTypingLoopPhase loopPhase = MacTypingLoopPhase::hoverWait;

    friend bool operator==(const MacTypingLoopStepResult&, const MacTypingLoopStepResult&) = default;
};

struct MacMouseTapKeyStepResult {
    bool active = false;
    int displayFrame = 0;
    double rate = 0;
    bool finished = false;  // a tap completed in this step and nothing follows
    int startedTapCount = 0;
    int completedTapCount = 0;
    double lastTapStartDelaySeconds = 0;

    friend bool operator==(const MacMouseTapKeyStepResult&, const MacMouseTapKeyStepResult&) = default;
};

class MacTypingCompanion final {
public:
    enum class InternalState : std::uint8_t { off, approach, settle, session, switching, leaving, cooldown };
    enum class PawAction : std::uint8_t { strike, tap, press, pushL, pushR };

    explicit MacTypingCompanion(const MacTypingParams& params = MacTypingParams::defaults());

    // ---- tuning ----
    const MacTypingParams& params() const { return params_; }
    // New tuning replaces the old whole (clamped as on creation); the state stays.
    void setParams(const MacTypingParams& params);

    // ---- one input sample ----
    // keyTick: the input monitor's key activity tick (a change is a key); mouseEvents: mouse
    // events since the previous sample; allowComeOver: the world lets the pet come now;
    // x, y: the cursor in screen points.
    MacTypingEventList step(std::uint32_t keyTick, bool leftDown, bool rightDown, std::int64_t mouseEvents,
                            bool allowComeOver, double now, double x, double y);

    // ---- state ----
    MacTypingPhase phase() const;
    InternalState state() const { return state_; }
    // Approach, settle, session, switching or leaving (the companion is engaged).
    bool isActive() const;
    // Active, or before the end of the quiet period after a session.
    bool isBusy(double now) const;
    double quietRemaining(double now) const;
    // Seconds from the end of the last session's input to now, once the quiet period is over
    // and the companion is idle; none above 600 s. Clears the origin whenever it answers.
    std::optional<double> takeNextActionDelay(double now);
    bool isTypingStreakReady(double now) const;
    bool isSleepStreakReady(double now) const;
    // Idle (off or cooldown) with a key within the larger of the two streak gaps.
    bool isKeyStreakWarm(double now) const;
    // The greatest finite double while no input was seen.
    double secondsSinceLastInput(double now) const;
    double cooldownRemaining(double now) const;

    // ---- the world's and the stage's calls ----
    // Off or in cooldown: come over at the next chance regardless of the streak.
    void forceComeOver();
    // The approach goes back to off; reForce then forces the next come-over.
    void cancelApproach(bool reForce);
    // The pet reached the props: approach becomes settle.
    MacTypingEventList arrive(double now);
    // The stage is still moving (approach or leaving): holds the watchdog off.
    void noteStageProgress(double now);
    // The switch animation finished: the session goes on in the new mode.
    MacTypingEventList completeModeSwitch();
    // The stage finished paw action number seq.
    MacTypingEventList pawActionFinished(int seq, double now);
    // The playing paw action is over: the queued one starts, or a due reminder makes the pet leave.
    MacTypingEventList emitPawAction(double now);
    // A reminder wants to show: in a session it is held back (true) until the pet leaves.
    bool deferReminder(double now);
    // Leaving finished on the stage.
    MacTypingEventList retract(double now);
    MacTypingEventList abort(const std::string& reason, double now);
    void reset();

    // Of the given themes (duplicates ignored), one other than `avoid` drawn uniformly;
    // original without candidates; the only candidate when there is one.
    static MacTypingTheme chooseTheme(std::optional<MacTypingTheme> avoid, std::span<const MacTypingTheme> candidates,
                                      RandomSource& random);

    // ---- read-only views ----
    MacTypingMode currentMode() const { return currentMode_; }
    MacTypingMode pendingMode() const { return pendingMode_; }
    bool isResting() const { return resting_; }
    bool isPawPlaying() const { return playing_.has_value(); }
    bool hasQueuedPaw() const { return queued_.has_value(); }
    std::optional<PawAction> playingPaw() const { return playing_; }
    std::optional<PawAction> queuedPaw() const { return queued_; }
    int currentPawSeq() const { return currentPawSeq_; }
    double currentStreakStart() const { return currentStreakStart_; }
    int currentStreakKeyCount() const { return currentStreakKeyCount_; }
    double currentSleepStreakStart() const { return currentSleepStreakStart_; }
    int currentSleepStreakKeyCount() const { return currentSleepStreakKeyCount_; }
    double lastKeyAt() const { return lastKeyAt_; }
    double lastInputAt() const { return lastInputAt_; }
    double mouseRunDistanceDip() const { return mouseRunDistanceDip_; }
    bool forced() const { return forced_; }
    double cooldownUntil() const { return cooldownUntil_; }
    // Start of the current state, read by the watchdogs.
    double phaseSince() const { return phaseSince_; }
    double typingQuietUntil() const { return typingQuietUntil_; }
    double pendingNextActionOriginAt() const { return pendingNextActionOriginAt_; }
    double reminderSince() const { return reminderSince_; }
    bool reminderPending() const { return reminderPending_; }
    const std::optional<std::string>& lastAbortReason() const { return lastAbortReason_; }
    std::span<const double> keyTimes() const { return keyTimes_; }

    // ---- keys loop ----
    // Run by step after the state logic while in a keys-mode session.
    void updateLoopRate(bool key, double now, double dt);
    void resetLoop();
    // One motion frame of the keys loop over loopFrom...loopTo (either order) with the clip's
    // exit frames (empty: the range's ends), the stage's cursor, the clip's fps.
    MacTypingLoopStepResult loopStep(int loopFrom, int loopTo, std::span<const int> exitFrames, double cursor,
                                     double fps, double dt, double now);
    double typingIntensity() const { return typingIntensity_; }
    double smoothedLoopRate() const { return smoothedLoopRate_; }
    bool loopSettling() const { return loopSettling_; }
    bool loopStoppedAtExit() const { return loopStoppedAtExit_; }
    MacTypingLoopPhase loopPhase() const { return loopPhase_; }
    // Seconds after the last key before the loop glides to rest: 0.12 ... 0.35.
    double pauseWindow() const;

    // ---- mouse key taps ----
    // A key in mouse mode with the cursor still: one more tap to show.
    void noteTapKey(double now);
    void resetTap();
    // One motion frame of the taps over tapFrom...tapTo (either order).
    MacMouseTapKeyStepResult tapKeyStep(int tapFrom, int tapTo, bool pingPong, double fps, double dt, double now);
    bool isTapActive() const { return tapPhase_ != MacTypingTapPhase::idle || tapPendingCount_ > 0; }
    MacTypingTapPhase tapPhase() const { return tapPhase_; }
    int tapPendingCount() const { return tapPendingCount_; }
    int tapStartedCount() const { return tapStartedCount_; }
    int tapCompletedCount() const { return tapCompletedCount_; }
    double tapLastStartDelay() const { return tapLastStartDelay_; }
    int tapPeakFrame() const { return tapPeakFrame_; }

private:
    void beginApproach(double now, MacTypingEventList& out);
    void sessionStep(bool key, bool pressEdge, bool moved, bool mouseActivity, double dx, double now,
                     MacTypingEventList& out);
    void startSwitch(MacTypingMode target, double now);
    void queuePaw(PawAction action, double now, MacTypingEventList& out);
    void startPaw(PawAction action, double now, MacTypingEventList& out);
    void emitPawActionInto(double now, MacTypingEventList& out);
    void beginLeaving(double now, MacTypingEventList& out);
    void finishSession(double cooldownSeconds, double now, MacTypingEventList& out);
    void abortInto(const std::string& reason, double now, MacTypingEventList& out);
    void clearPawActions();
    void clearStreaks();
    void clearMouseRun();
    void enterCooldownOrOff(double cooldownSeconds, double now);
    bool streakReady(double start, int count, double gap, double now) const;
    bool idleAndPastCooldown(double now) const;
    void finishSwitch(double at);

    double loopUpperRate() const;
    double loopLowerRate() const;
    double targetLoopRate() const;
    double easedLoopRate(double dt) const;
    double tapRateCap() const;
    double tapRateForStart() const;
    int tapLiftPeak(int lo, int hi, double fps) const;
    bool tapCadenceFast() const;
    // Takes the oldest waiting key: lifting from lo at the tap rate.
    void startTap(int lo, bool impulse, double now);

    // Field order follows the model's description.
    MacTypingParams params_;
    InternalState state_ = InternalState::off;
    MacTypingMode currentMode_ = MacTypingMode::keys;
    MacTypingMode pendingMode_ = MacTypingMode::mouse;
    bool resting_ = false;
    double lastTime_;
    double lastX_ = 0;
    double lastY_ = 0;
    std::uint32_t lastTick_ = 0;
    bool lastDown_ = false;
    double lastInputAt_;
    double currentStreakStart_;
    int currentStreakKeyCount_ = 0;
    double currentSleepStreakStart_;
    int currentSleepStreakKeyCount_ = 0;
    double lastKeyAt_;
    double mouseRunStart_;
    double mouseRunDistanceDip_ = 0;
    double lastMouseAt_;
    double lastMouseMovedAt_;
    std::vector<double> keyTimes_;
    double lastPushAt_;
    double cooldownUntil_;
    bool forced_ = false;
    double settleAt_ = 0;
    double modeSince_ = 0;
    double phaseSince_ = 0;
    double reminderSince_;
    bool reminderPending_ = false;
    double lastSessionActivityAt_;
    double typingQuietUntil_;
    double pendingNextActionOriginAt_;
    std::optional<PawAction> playing_;
    std::optional<PawAction> queued_;
    bool strikeWasRight_ = false;
    double pawSince_ = 0;
    int currentPawSeq_ = 0;

    // keys loop
    std::vector<double> recentKeyIntervals_;
    double lastLoopKeyAt_;
    double typingIntensity_ = 0;
    double smoothedLoopRate_ = 0;
    bool loopKeyImpulsePending_ = false;
    bool loopWakeFromRest_ = false;
    bool loopStoppedAtExit_ = true;
    bool loopSettling_ = false;
    std::optional<int> loopTargetExit_;
    MacTypingLoopPhase loopPhase_ = MacTypingLoopPhase::hoverWait;
    double loopHoverAnchorFrame_;
    double loopHoverElapsed_ = 0;

    // mouse key taps
    std::vector<double> tapRecentIntervals_;
    double lastTapKeyAt_;
    MacTypingTapPhase tapPhase_ = MacTypingTapPhase::idle;
    double tapCursor_ = 0;
    int tapPeakFrame_ = 0;
    double tapRate_ = 2.0;
    bool tapKeyImpulsePending_ = false;
    int tapPendingCount_ = 0;
    std::vector<double> tapPendingTimestamps_;
    int tapStartedCount_ = 0;
    int tapCompletedCount_ = 0;
    double tapLastStartDelay_ = 0;

    std::optional<std::string> lastAbortReason_;

    // Scratch for loopStep's exit frames (kept to avoid allocating per frame).
    std::vector<int> exitScratch_;
};

}  // namespace nappaw
