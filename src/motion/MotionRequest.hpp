#pragma once
// The values behaviours use to ask the motion conductor for motion and to learn how it
// went, and the step records the conductor hands to its stage. Plain values, main actor.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motion/MotionHub.hpp"
#include "motion/PostureReversalDecision.hpp"
#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

struct MotionFrameRange {
    int start = 0;
    std::optional<int> end{};  // none: to the clip's last frame

    friend bool operator==(const MotionFrameRange&, const MotionFrameRange&) = default;
};

enum class MotionClipStepKind : std::uint8_t { transition, action, physical };

std::string_view rawValue(MotionClipStepKind kind);
std::optional<MotionClipStepKind> motionClipStepKindFromRawValue(std::string_view text);

// One clip the conductor asks the stage to play. The rate is clamped to 0.8 … 2.5.
struct MotionClipStep {
    using Kind = MotionClipStepKind;

    struct Init {
        std::string clipID{};
        std::optional<std::string> actionID{};
        MotionHub fromHub = MotionHub::sit;
        MotionHub toHub = MotionHub::sit;
        bool mirror = false;
        bool loops = false;
        double rate = 1;
        std::optional<int> settledExit{};
        bool isAirborne = false;
        Kind kind = Kind::transition;
        std::optional<MotionFrameRange> frameRange{};
        bool isCallerPlanned = false;
    };

    explicit MotionClipStep(Init init);

    std::string clipID;
    std::optional<std::string> actionID;  // the action's id; none for route and physical steps
    MotionHub fromHub;
    MotionHub toHub;
    bool mirror;
    bool loops;
    double rate;
    std::optional<int> settledExit;  // a transition has settled into toHub after this frame
    bool isAirborne;
    Kind kind;
    std::optional<MotionFrameRange> frameRange;  // caller-planned steps only
    bool isCallerPlanned;

    friend bool operator==(const MotionClipStep&, const MotionClipStep&) = default;
};

// One clip of a chain a caller planned itself. The rate is kept as given.
struct MotionClipSegment {
    std::string clipID{};
    MotionFrameRange frames{};
    bool loops = false;
    double rate = 1;
    MotionHub fromHub = MotionHub::sit;
    MotionHub toHub = MotionHub::sit;
    bool facingLeft = false;  // the facing the clip is played with
    bool isAirborne = false;

    friend bool operator==(const MotionClipSegment&, const MotionClipSegment&) = default;
};

struct MotionAction {
    struct Init {
        std::optional<std::string> id{};  // none: the clip id
        std::string clipID{};
        MotionHub startHub = MotionHub::sit;
        std::optional<MotionHub> endHub{};  // none: startHub
        std::optional<bool> facingLeft{};
        bool mirror = false;
        bool loops = false;
        double rate = 1;
        std::optional<bool> isAirborne{};  // none: true when either hub is fallAir
        std::optional<double> maxWaitSeconds{};
        bool boundedDefaultWait = false;  // an omitted wait becomes 30 s instead of no limit
    };

    explicit MotionAction(Init init);

    // A caller-planned action spanning the segments.
    static MotionAction fromSegments(std::string id, std::vector<MotionClipSegment> segments,
                                     std::optional<bool> facingLeft);
    // The empty caller-planned action: stop conductor playback and leave the pet at hub.
    static MotionAction plannedStop(std::string id, MotionHub hub, std::optional<bool> facingLeft);
    // Below 0 → 0; above 30, infinite or not a number → 30; omitted → 30 or no limit.
    static std::optional<double> normalizedMaxWait(std::optional<double> seconds, bool boundedDefaultWait);

    std::string id;
    std::string clipID;
    MotionHub startHub;
    MotionHub endHub;
    std::optional<bool> facingLeft;
    bool mirror;
    bool loops;
    double rate;
    bool isAirborne;
    std::optional<double> maxWaitSeconds;
    bool isCallerPlanned = false;
    std::vector<MotionClipSegment> segments;

    friend bool operator==(const MotionAction&, const MotionAction&) = default;

private:
    MotionAction() = default;
};

// A cut the pet undergoes whatever is planned (a fall, a drag by the scruff).
struct MotionPhysicalPreempt {
    struct Init {
        MotionHub hub = MotionHub::sit;
        std::optional<bool> facingLeft{};
        std::optional<std::string> clipID{};
        bool mirror = false;
        bool loops = false;
        double rate = 1;
        std::optional<bool> isAirborne{};  // none: true exactly at fallAir
        bool holdsStage = false;
        std::string reason{};
    };

    explicit MotionPhysicalPreempt(Init init);

    MotionHub hub;
    std::optional<bool> facingLeft;
    std::optional<std::string> clipID;
    bool mirror;
    bool loops;
    double rate;
    bool isAirborne;
    bool holdsStage;
    std::string reason;

    friend bool operator==(const MotionPhysicalPreempt&, const MotionPhysicalPreempt&) = default;
};

struct MotionStagePlaybackState {
    std::string clipID;
    double currentFrame = 0;
    SeamlessClipTiming timing;
    bool canReversePlayback = false;
    bool isLooping = false;
    std::optional<std::uint64_t> generation;  // none when the stage cannot tell

    friend bool operator==(const MotionStagePlaybackState&, const MotionStagePlaybackState&) = default;
};

struct MotionExitCommand {
    enum class Kind : std::uint8_t {
        waitNaturalExit,            // frame = exitFrame
        fastForwardToExit,          // frame = exitFrame, rate
        retractBackward,            // frame = targetFrame, rate
        reverseTransitionToOrigin,  // frame = targetFrame, rate
        finishTransitionForward,    // frame = targetFrame, rate
    };

    Kind kind = Kind::waitNaturalExit;
    int frame = 0;
    double payloadRate = 0;  // 0 for waitNaturalExit

    static constexpr MotionExitCommand waitNaturalExit(int exitFrame) { return {Kind::waitNaturalExit, exitFrame, 0}; }
    static constexpr MotionExitCommand fastForwardToExit(int exitFrame, double rate) {
        return {Kind::fastForwardToExit, exitFrame, rate};
    }
    static constexpr MotionExitCommand retractBackward(int targetFrame, double rate) {
        return {Kind::retractBackward, targetFrame, rate};
    }
    static constexpr MotionExitCommand reverseTransitionToOrigin(int targetFrame, double rate) {
        return {Kind::reverseTransitionToOrigin, targetFrame, rate};
    }
    static constexpr MotionExitCommand finishTransitionForward(int targetFrame, double rate) {
        return {Kind::finishTransitionForward, targetFrame, rate};
    }

    // 1.0 for a natural wait, else the payload's rate.
    double rate() const { return kind == Kind::waitNaturalExit ? 1.0 : payloadRate; }
    bool playsBackward() const { return kind == Kind::retractBackward || kind == Kind::reverseTransitionToOrigin; }

    friend bool operator==(const MotionExitCommand&, const MotionExitCommand&) = default;
};

struct MotionCompletion {
    enum class Kind : std::uint8_t { completed, interrupted, preempted, cancelled, expired, unreachable, stageUnavailable };

    Kind kind = Kind::completed;
    MotionHub hub = MotionHub::sit;  // where the pet is; meaningful for `completed` only

    static constexpr MotionCompletion completed(MotionHub hub) { return {Kind::completed, hub}; }
    static constexpr MotionCompletion interrupted() { return {Kind::interrupted}; }
    static constexpr MotionCompletion preempted() { return {Kind::preempted}; }
    static constexpr MotionCompletion cancelled() { return {Kind::cancelled}; }
    static constexpr MotionCompletion expired() { return {Kind::expired}; }
    static constexpr MotionCompletion unreachable() { return {Kind::unreachable}; }
    static constexpr MotionCompletion stageUnavailable() { return {Kind::stageUnavailable}; }

    friend bool operator==(const MotionCompletion& a, const MotionCompletion& b) {
        return a.kind == b.kind && (a.kind != Kind::completed || a.hub == b.hub);
    }
};

using MotionCompletionHandler = std::function<void(const MotionCompletion&)>;

enum class MotionConductorPhase : std::uint8_t { idle, transitioning, performing, exiting, physicalHold };

std::string_view rawValue(MotionConductorPhase phase);
std::optional<MotionConductorPhase> motionConductorPhaseFromRawValue(std::string_view text);

struct MotionDispatchResult {
    enum class Status : std::uint8_t {
        alreadyAtTarget,
        started,
        exitingThenRun,
        deferredUntilLanded,
        rejected,
        unreachable,
        stageUnavailable,
    };

    Status status = Status::rejected;
    MotionHub fromHub = MotionHub::sit;
    MotionHub targetHub = MotionHub::sit;
    std::vector<MotionClipStep> plannedSteps;
    std::optional<SeamlessInterruptDecision> interruptDecision;
    std::optional<PostureReversalDecision> reversalDecision;
    std::optional<MotionExitCommand> exitCommand;

    friend bool operator==(const MotionDispatchResult&, const MotionDispatchResult&) = default;

    // Whether the conductor took the request on (now, after an exit or after a landing).
    static constexpr bool accepted(Status status) {
        switch (status) {
            case Status::alreadyAtTarget:
            case Status::started:
            case Status::exitingThenRun:
            case Status::deferredUntilLanded: return true;
            case Status::rejected:
            case Status::unreachable:
            case Status::stageUnavailable: return false;
        }
        return false;
    }
};

std::string_view rawValue(MotionDispatchResult::Status status);
std::optional<MotionDispatchResult::Status> motionDispatchStatusFromRawValue(std::string_view text);

// "ambient", "system", "user", "physical".
std::string_view caseName(SeamlessInterruptPriority priority);

}  // namespace nappaw
