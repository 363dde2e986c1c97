/*
 * Turns motion requests into normalized values: constructors fill in omitted fields and clamp
 * playback rates, and two factories build caller-planned actions that planPath hands over without
 * a route search. The name tables serve both directions of the text conversion for step kinds,
 * phases and statuses.
 */
#include "motion/MotionRequest.hpp"

#include <array>
#include <cmath>

namespace nappaw {

namespace {

constexpr double kMaxWaitSeconds = 30;

// Each table must follow the order of its enum, since the value is the index when writing and the
// index is cast back to the enum when reading. Inserting an enumerator without its name would
// shift the later ones.
constexpr std::array<std::string_view, 3> kStepKindNames = {"transition", "action", "physical"};
constexpr std::array<std::string_view, 5> kPhaseNames = {"idle", "transitioning", "performing", "exiting",
                                                         "physicalHold"};
constexpr std::array<std::string_view, 7> kStatusNames = {"alreadyAtTarget", "started",    "exitingThenRun",
                                                          "deferredUntilLanded", "rejected", "unreachable",
                                                          "stageUnavailable"};
constexpr std::array<std::string_view, 4> kPriorityNames = {"ambient", "system", "user", "physical"};

template <class Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(MotionClipStepKind kind) { return kStepKindNames[static_cast<std::size_t>(kind)]; }
std::optional<MotionClipStepKind> motionClipStepKindFromRawValue(std::string_view text) {
    return fromName<MotionClipStepKind>(kStepKindNames, text);
}

std::string_view rawValue(MotionConductorPhase phase) { return kPhaseNames[static_cast<std::size_t>(phase)]; }
std::optional<MotionConductorPhase> motionConductorPhaseFromRawValue(std::string_view text) {
    return fromName<MotionConductorPhase>(kPhaseNames, text);
}

std::string_view rawValue(MotionDispatchResult::Status status) {
    return kStatusNames[static_cast<std::size_t>(status)];
}
std::optional<MotionDispatchResult::Status> motionDispatchStatusFromRawValue(std::string_view text) {
    return fromName<MotionDispatchResult::Status>(kStatusNames, text);
}

std::string_view caseName(SeamlessInterruptPriority priority) {
    return kPriorityNames[static_cast<std::size_t>(priority)];
}

MotionClipStep::MotionClipStep(Init init)
    : clipID(std::move(init.clipID)),
      actionID(std::move(init.actionID)),
      fromHub(init.fromHub),
      toHub(init.toHub),
      mirror(init.mirror),
      loops(init.loops),
      rate(clampedClipRate(init.rate)),
      settledExit(init.settledExit),
      isAirborne(init.isAirborne),
      kind(init.kind),
      frameRange(init.frameRange),
      isCallerPlanned(init.isCallerPlanned) {}

// An omitted id falls back to the clip id, so id has to be initialized before clipID is moved
// from; members initialize in declaration order, not in the order written here. Without an
// explicit choice, an action counts as airborne if either end is fallAir.
MotionAction::MotionAction(Init init)
    : id(init.id.value_or(init.clipID)),
      clipID(std::move(init.clipID)),
      startHub(init.startHub),
      endHub(init.endHub.value_or(init.startHub)),
      facingLeft(init.facingLeft),
      mirror(init.mirror),
      loops(init.loops),
      rate(clampedClipRate(init.rate)),
      isAirborne(init.isAirborne.value_or(init.startHub == MotionHub::fallAir ||
                                          init.endHub.value_or(init.startHub) == MotionHub::fallAir)),
      maxWaitSeconds(normalizedMaxWait(init.maxWaitSeconds, init.boundedDefaultWait)) {}

// An absent wait stays absent unless the bounded default is requested, which gives 30. Given
// values end up within 0 to 30: 45 becomes 30, -5 becomes 0, and NaN or either infinity becomes
// 30.
std::optional<double> MotionAction::normalizedMaxWait(std::optional<double> seconds, bool boundedDefaultWait) {
    if (!seconds) return boundedDefaultWait ? std::optional<double>(kMaxWaitSeconds) : std::nullopt;
    if (!std::isfinite(*seconds) || *seconds > kMaxWaitSeconds) return kMaxWaitSeconds;
    if (*seconds < 0) return 0.0;
    return *seconds;
}

// The action summarizes its segments: clip, rate and start hub come from the first, end hub and
// looping from the last. An empty list gives an action that starts and ends in sit. isAirborne
// stays false even if a segment touches fallAir.
MotionAction MotionAction::fromSegments(std::string id, std::vector<MotionClipSegment> segments,
                                        std::optional<bool> facingLeft) {
    MotionAction action;
    action.id = std::move(id);
    action.mirror = false;
    action.isAirborne = false;
    action.isCallerPlanned = true;
    if (segments.empty()) {
        action.clipID = "";
        action.startHub = MotionHub::sit;
        action.endHub = MotionHub::sit;
        action.rate = 1.0;
        action.loops = false;
        action.facingLeft = facingLeft;
        return action;
    }
    const MotionClipSegment& first = segments.front();
    action.clipID = first.clipID;
    action.rate = clampedClipRate(first.rate);
    action.startHub = first.fromHub;
    action.endHub = segments.back().toHub;
    action.loops = segments.back().loops;
    // An explicit facing wins, even when it is false, because the test asks whether the optional
    // holds a value.
    action.facingLeft = facingLeft ? facingLeft : std::optional<bool>(first.facingLeft);
    // The move comes last because first refers into the vector being moved.
    action.segments = std::move(segments);
    return action;
}

// Starts and ends in the same hub and carries no segments, so it describes staying in place.
MotionAction MotionAction::plannedStop(std::string id, MotionHub hub, std::optional<bool> facingLeft) {
    MotionAction action;
    action.id = std::move(id);
    action.clipID = "";
    action.startHub = hub;
    action.endHub = hub;
    action.facingLeft = facingLeft;
    action.mirror = false;
    action.loops = false;
    action.rate = 1.0;
    action.isAirborne = false;
    action.isCallerPlanned = true;
    return action;
}

// Airborne defaults to whether the hub is fallAir; an explicit value overrides that.
MotionPhysicalPreempt::MotionPhysicalPreempt(Init init)
    : hub(init.hub),
      facingLeft(init.facingLeft),
      clipID(std::move(init.clipID)),
      mirror(init.mirror),
      loops(init.loops),
      rate(clampedClipRate(init.rate)),
      isAirborne(init.isAirborne.value_or(init.hub == MotionHub::fallAir)),
      holdsStage(init.holdsStage),
      reason(std::move(init.reason)) {}

}  // namespace nappaw
