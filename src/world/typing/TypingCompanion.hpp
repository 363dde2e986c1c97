#pragma once
// The typing companion: when the user types, the pet comes to its keyboard and mouse props
// where it stands and types along. The family owns the companion's decisions and its input
// monitor, the per-sample poll that decides whether the pet may come over, the come-over,
// the companion's events as work on the typing stage, the stage itself (its phase, the frame
// ranges it plays from the decoded typing frames, the keys loop and its layers, the mouse
// scrub, the props' fade) and the sleepy reactions to typing. It reaches the world only
// through WorldHub. Times are uptime seconds, positions playground points.
//
// Who calls it: the motion loop its poll and its frame step while the activity is
// typingCompanion or the stage shows, and whether it keeps the loop busy; the clip direction
// the end of its plans; the desktop-play hub, the props and the web play its hub side
// (engaged, approaching, busy, abort, the stage's end, the input monitor); the window perch
// its send-away and teardown; interface stepping the forced come-over from a text row and
// the typing climb's hand-over; the ambient tick the session gap line; the app the desktop's
// input. Main actor only.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "typing/MacMouseScrubTracker.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "typing/MacTypingInputMonitor.hpp"
#include "typing/layers/MacTypingTheme.hpp"
#include "typing/layers/TypingLayerClocks.hpp"
#include "world/PlaygroundActivity.hpp"

namespace nappaw {

class InputActivitySource;
class PointerState;
class WorldHub;
struct Diz77TypingManifest;
struct InteractionSurface;
struct PerchWindowSnapshot;

class TypingCompanion {
public:
    using Activity = PlaygroundActivity;

    // The typing stage's phase.
    enum class Phase : std::uint8_t {
        none,
        fadingInProps,           // the props fade in after the pet arrived
        pawsOnPlaying,           // the paws-on segment plays
        active,                  // keys loop, mouse scrub, key taps and paw segments
        switchingMode,           // a keys-to-mouse or mouse-to-keys segment plays
        returningScrubToCenter,  // the scrub glides to its centre before switching to keys
        retractingToKeys,        // in mouse mode the paw comes back to the keys first
        retractingPaws,          // the paws come off the keyboard
        fadingOutProps,          // the props fade out; the stage ends when they are gone
    };
    // One frame range of a typing clip, played by the stage itself.
    struct FramePlayback {
        enum class Kind : std::uint8_t { pawSegment, pawsOn, blink, switchToMouse, switchToKeys, retractToKeys, retractPaws };
        std::string clipID;
        int startFrame = 0;  // lower bound of the range
        int endFrame = 0;    // upper bound
        double currentFrame = 0;
        double remainingFrames = 0;
        bool reverse = false;  // plays from endFrame down to startFrame
        double fps = 60;
        double rate = 1;
        Kind kind = Kind::pawsOn;
        int pawSeq = 0;  // pawSegment: the companion's paw sequence number when it started
        friend bool operator==(const FramePlayback&, const FramePlayback&) = default;
        // The switches and retractions: a clip of theirs with no tail frames of its own plays
        // with the live tail layer beneath it.
        static bool playsUnderLiveTail(Kind kind);
    };
    // What the footing check found.
    struct TypingFooting {
        bool grounded = false;
        std::string_view label;  // "grounded" or "airborne"
    };
    // The stir's frames of a curl clip of that many frames.
    struct TypingStirRange {
        std::int64_t from = 0;
        std::int64_t to = 0;
    };
    static constexpr double kTypingWakeSafetySeconds = 5.5;

    explicit TypingCompanion(WorldHub& hub);
    ~TypingCompanion();
    TypingCompanion(const TypingCompanion&) = delete;
    TypingCompanion& operator=(const TypingCompanion&) = delete;

    // ---- the typing stage ----
    // The frame step and the ways out.
    void stepTypingStage(double dt, double now);
    // Ends typing from outside (plays suspended or stopped, the activity changed, a climb).
    void finishTypingStage(std::string_view reason, bool immediate, bool keepActivity);
    // Sends the pet home after typing (down to the floor first when it stands above it).
    void returnFromTypingSpot();
    // Themes whose keys and mouse clips the loaded typing manifest has; [original] at least.
    std::vector<MacTypingTheme> availableTypingThemes() const;
    void logTypingLayerEvents(const std::vector<TypingLayerEvent>& events, double now);

    // The stage's pieces.
    bool startTypingSegment(std::string_view clipID, std::string_view segmentName, FramePlayback::Kind kind,
                            double rate, int pawSeq = 0);
    bool playTypingSegmentAsClip(std::string_view clipID, std::string_view segmentName, bool holdLastFrame, double rate);
    void finishTypingPlayback(const FramePlayback& playback, double now);
    // The end of a typing clip plan (the fallback when frames are not decoded).
    void finishTypingPlan();
    void enterTypingKeysRest(double now);
    bool enterTypingLoop(double now);
    bool activateTypingLayers(std::string_view keysClipID, bool typing, double now);
    void startMouseScrub();
    void showMouseScrubFrame(int frame);
    void beginTypingRetract(double now);
    void finishScrubReturn(double now);
    void beginPropsFadeOut(double now);
    // Returns every stage field to idle and voids pending come-over settles and sleep wakes.
    void teardownTypingStage(bool immediate);
    // May the pet keep typing on this text row's window?
    bool isTypingRowWindowValid(const PerchWindowSnapshot& snapshot, std::uint32_t windowID, double now);
    bool isTypingWindowPerchIntact(const Activity& activity);

    // Readiness: may the current activity be interrupted, and does the pet stand on something?
    bool typingActivityAllowsComeOver();
    // commit: re-read the perch or row window and let the pet fall when it is gone.
    TypingFooting checkTypingGrounded(bool commit, std::optional<std::uint32_t> rowWindowID);
    bool isOnTreeOrBedSpot(const std::vector<InteractionSurface>& targets, double drawnX, double drawnY,
                           double tolerance) const;
    bool isOnPropSpot(const std::vector<InteractionSurface>& targets, double drawnX, double drawnY,
                      double tolerance) const;

    // Read by the views, the hub and tests.
    const Published<double>& typingPropsOpacity() const { return typingPropsOpacity_; }
    Phase typingStepPhase() const { return typingStepPhase_; }
    const std::optional<FramePlayback>& typingFramePlayback() const { return typingFramePlayback_; }
    MacTypingTheme currentTypingTheme() const { return currentTypingTheme_; }
    bool typingLayeredActive() const { return typingLayeredActive_; }
    double typingLoopCursorFrame() const { return typingLoopCursorFrame_; }
    int typingLastPresentedLoopFrame() const { return typingLastPresentedLoopFrame_; }
    std::uint64_t typingEntryGeneration() const { return typingEntryGeneration_; }
    const Activity& typingOriginActivity() const { return typingOriginActivity_; }
    std::optional<std::uint32_t> typingTrackedRowWindowID() const { return typingTrackedRowWindowID_; }
    double nextTypingBlinkAt() const { return nextTypingBlinkAt_; }

    // ---- the entry ----
    // The companion's decisions (one for the world's life).
    MacTypingCompanion& typingCompanion() { return companion_; }
    const MacTypingCompanion& typingCompanion() const { return companion_; }
    // Always present: until the app attaches the desktop's input it watches nothing and the
    // companion never comes.
    MacTypingInputMonitor& directTypingMonitor();
    // The desktop's key and mouse activity (must outlive the world); the app attaches it once,
    // before start(). The monitor's own samples then reach typingWakeRoll.
    void attachTypingInput(InputActivitySource& source);
    // The motion loop's fresh sample each frame while the companion works or the stage shows.
    void pollTypingInputForFrame();
    // One input sample: readiness gates, the companion's step, the wake roll of a dozing pet,
    // the events and the sampling rate.
    void typingWakeRoll(const MacTypingInputSnapshot& sample);
    // The text row's forced come-over; true when the companion comes or is already there.
    bool requestTypingComeOver(bool preserveCurrentSpot, std::optional<std::uint32_t> rowWindowID);
    // Ends the wake-up transition and lets the companion come over.
    void finishTypingSleepWake();
    // How long after a typing session the next ambient action began (dropped past 600 s).
    void logNextTypingAction(std::string_view action, double now);
    // The ambient tick's gap line after a typing session ("cursorPlay", "windowPat",
    // "cycleSpot"): the same report, for an uptime that is a number.
    void logTypingSessionGap(std::string_view reason, double uptime);
    // "typing: gated (...)", the same reason at most every 5 s.
    void logTypingGate(std::string_view reason, double now);
    void handleTypingEvents(std::span<const MacTypingEvent> events, double now);
    void typingComeOver(bool preserveCurrentSpot, bool forced, std::optional<std::uint32_t> rowWindowID, double now);
    // The roll missed: a closed-eye stir and, after 0.25 s, the sleepy line. The roll hit: the
    // wake-up clip, then typing (at the latest after kTypingWakeSafetySeconds).
    void typingSleepStay();
    void typingSleepWake();
    // The world's plan-ended handling of the typing stage's plans, the wake into typing and the
    // sleep-stay stir; true when the plan was the typing companion's.
    bool typingPlanDidEnd(Diz77ClipPlan::Kind kind);
    static TypingStirRange typingSleepStirRange(std::int64_t frameCount);
    // The wake-up clip's step; none without a wake or yawn clip.
    std::optional<Diz77ClipStep> typingWakeStep() const;
    bool isTypingSleepWaking() const { return typingSleepWaking_; }
    bool isTypingSleepStayReacting() const { return typingSleepStayReacting_; }
    std::uint64_t typingSleepWakeGeneration() const { return typingSleepWakeGeneration_; }
    bool isTypingSleepStayLinePending() const { return typingSleepStayBubbleTask_.active(); }

    // ---- the motion loop ----
    // The companion keeps the loop at full rate while it works or the stage shows.
    bool typingKeepsLoopBusy() const;
    // While the companion works the motion tick drives the typing samples; a stopped loop
    // hands them back to the monitor's own timer.
    void driveTypingMonitorWithLoop();
    void releaseTypingMonitor();

    // ---- the window perch ----
    bool isTypingCompanionEngaged() const;
    // Ends the companion's session (when it has one) and tears the typing stage down.
    void sendTypingCompanionAway(std::string_view reason);

    // ---- the desktop-play hub ----
    bool hubCompanionEngaged() const;
    bool hubCompanionApproaching() const;
    double hubTypingQuietUntil() const;
    bool hubCompanionBusy(double now) const;
    void hubAbortCompanion(std::string_view reason, double now);
    bool hubTypingStageShown() const;
    void hubFinishTypingStage(std::string_view reason, bool immediately, bool keepActivity);
    void hubTeardownTypingStage(bool immediately);
    void hubNoteNextTypingAction(std::string_view action, double now);
    // The typing input monitor: wanted, started at the watch rate, driven by the motion loop
    // while the companion is engaged, stopped.
    void hubRefreshTypingMonitor(bool active);
    void hubStopTypingMonitor();
    std::uint32_t hubKeyInputTick() const;
    // At start and when the tuning changes: the companion's and the typing layers' numbers
    // from the tuning store, then the monitors.
    void reloadTypingTuning();

private:
    struct TypingBaseReadiness {
        bool ready = false;
        bool onMac = false;
        bool hidden = false;
        bool wand = false;
        bool transit = false;
        bool enabled = false;
        std::string skinID;
    };

    // The frame step's parts.
    void stepTypingPlayback(double dt, double now);
    void stepTypingKeysLoop(double dt, double now);
    void stepTypingMouse(double dt, double now);
    bool stepTypingTap(double dt, double now);  // false: no usable tap segment
    void stepTypingScrubReturn(double dt, double now);
    void stepTypingFadeOut(double dt, double now);
    void endTypingFadeOut();
    // The pieces' shared steps.
    void finishTypingPawSegment(int seq, double now);
    void startTypingRetractPaws(double now);
    bool typingWindowPerchSupport(bool commit);
    bool typingTextRowSupport(bool commit, std::optional<std::uint32_t> rowWindowID);
    const Diz77TypingManifest* typingManifest() const;
    double typingClipFps(std::string_view clipID) const;  // 60 when the catalog lacks the clip
    std::span<const int> typingLoopExitFrames(std::string_view keysClipID);
    void scheduleNextTypingBlink(double now);
    void noteTypingStageProgress(double now);  // keeps the companion's watchdogs quiet
    void resetTypingPerchShakeDetector();
    // The input monitor back on its own timer at the watch rate.
    void releaseTypingMonitorFromStage();
    void restoreTypingWatchRate();
    double typingPointerScreenX();
    // Clears what the stage shows: props, playback, scrub, layers, loop and phase.
    void clearTypingStageShow();

    // The entry's steps.
    TypingBaseReadiness typingBaseReadiness() const;
    static std::string typingFixed(double value, int decimals);
    bool isTypingSwitchOn() const;
    bool isTypingDirectorDozing() const;
    double typingWatchInterval() const;
    bool typingClipHasSegment(std::string_view clipID, std::string_view segment) const;
    void typingNextPawAction(int seqAtStart, double now);
    void typingPawSegmentFailed(double now);
    double typingPropExitX(double restX, double propWidth) const;
    void typingAirborneRetreat(bool forced, double now);
    void beginTypingSettle(std::uint64_t generation, bool forced);
    // A closure that does nothing once the world is gone.
    std::function<void()> weakly(std::function<void()> fn) const;

    WorldHub& hub_;

    // The stage. The Space latch and the perch shake detector are the window perch's; the
    // held-back sedentary minutes the reactions'.
    Published<double> typingPropsOpacity_{0.0};  // 0...1
    TypingLayerClocks typingLayerClocks_;
    bool typingLayeredActive_ = false;
    bool typingLayersFallbackLogged_ = false;
    bool typingLayerTailFadeActive_ = false;
    double typingHoverWaitStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    std::uint32_t typingPrevLayerKeyTick_ = 0;
    double typingSessionStartedAt_ = std::numeric_limits<double>::quiet_NaN();
    MacTypingTheme currentTypingTheme_ = MacTypingTheme::original;
    std::optional<MacTypingTheme> lastTypingTheme_;
    std::optional<int> typingActivePawSeq_;
    double typingSettleStartedAt_ = 0;
    std::optional<double> typingFadeOutStartedAt_;
    bool typingPendingReturnToKeys_ = false;
    bool typingPendingRetractAfterMouse_ = false;
    std::uint64_t typingLastMouseEventCount_ = 0;
    double typingWakeRolledStreakStart_ = std::numeric_limits<double>::quiet_NaN();
    bool typingSleepWaking_ = false;
    std::uint64_t typingSleepWakeGeneration_ = 0;
    bool typingSleepStayReacting_ = false;
    TimerHandle typingSleepStayBubbleTask_;
    Phase typingStepPhase_ = Phase::none;
    std::uint64_t typingEntryGeneration_ = 0;  // bumps with every come-over and teardown
    Activity typingOriginActivity_{Activity::Kind::perchedTop};
    bool typingOriginFacingLeft_ = true;
    double typingLoopCursorFrame_ = 0;
    int typingLastPresentedLoopFrame_ = -1;
    bool typingOnLoopSegment_ = false;
    double typingLastSafeCursorX_ = 0;
    double typingLastSafeCursorY_ = 0;
    double nextTypingBlinkAt_ = std::numeric_limits<double>::infinity();
    bool typingBlinking_ = false;
    std::optional<FramePlayback> typingFramePlayback_;
    bool typingComeOverWasForced_ = false;
    bool typingPreserveCurrentSpot_ = false;
    std::optional<std::uint32_t> typingTrackedRowWindowID_;
    double lastTypingRowWindowCheckAt_ = 0;
    bool typingGatedAirborneLogged_ = false;
    double lastTypingDiagLogAt_ = 0;
    std::string lastTypingDiagReason_;
    MacTypingLoopPhase typingPrevLoopPhase_ = MacTypingLoopPhase::hoverWait;
    std::optional<MacMouseScrubTracker> typingScrubTracker_;
    // The keys clip's exit frames, kept so the loop step allocates nothing per frame.
    std::string typingLoopExitsClipID_;
    std::vector<int> typingLoopExits_;

    // The entry.
    MacTypingCompanion companion_;
    // The monitor's pointer when the world was given none; declared first, so it outlives it.
    std::unique_ptr<PointerState> ownTypingPointer_;
    PointerState* typingPointer_ = nullptr;
    std::unique_ptr<MacTypingInputMonitor> monitor_;
    TimerHandle typingSleepWakeSafetyTask_;
};

}  // namespace nappaw
