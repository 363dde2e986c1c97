#pragma once
// Posture changes over the built-in v5 transition edges: which posture actions lead from
// one posture to another, the shortest chain of transition clips between two hubs, and the
// two composite routes leaps need (into a standing side, into the crouch jumps start from).
#include <optional>
#include <string_view>
#include <vector>

#include "motion/MotionGraphData.hpp"
#include "motion/PetBasePosture.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

enum class ActionSuppression : std::uint8_t { none, suppressed };
enum class RouteMotion : std::uint8_t { full, reduced };

namespace PostureTransitionRouter {

// The 18 v5 edges in their typed form (rate 1.0, no swap frame); built once.
const std::vector<MotionGraphEdge>& defaultEdges();

std::vector<PostureTransitionAction> actions(PetBasePosture current, PetBasePosture wanted,
                                             ActionSuppression suppression);

// Fewest clips from start to target; ties go to the edge listed first. Pending-review clips
// are left out while `pendingReview` is off; `available` (when given) keeps only its clips.
// Empty when start equals target, under reduced motion, or when no route exists.
std::vector<MotionGraphEdge> route(MotionHub start, MotionHub target, const ClipIDSet* available,
                                   const V5PendingReviewSwitch& pendingReview, RouteMotion motion,
                                   const std::vector<MotionGraphEdge>& edges);

// route() over the default edges; empty when start equals target, none when unreachable.
std::optional<std::vector<MotionGraphEdge>> path(MotionHub start, MotionHub target, const ClipIDSet* available,
                                                 const V5PendingReviewSwitch& pendingReview);

// Into the standing hub of the wanted facing.
std::vector<MotionGraphEdge> standRoute(MotionHub start, bool facingLeft, bool wantFacingLeft,
                                        const ClipIDSet* available, const V5PendingReviewSwitch& pendingReview,
                                        RouteMotion motion);
// Into crouch, ending on the wanted side.
std::vector<MotionGraphEdge> crouchRoute(MotionHub start, bool facingLeft, bool wantFacingLeft,
                                         const ClipIDSet* available, const V5PendingReviewSwitch& pendingReview,
                                         RouteMotion motion);

std::optional<MotionGraphEdge> findEdge(std::string_view clipID, MotionHub start, MotionHub end);

bool isContiguous(const std::vector<MotionGraphEdge>& edges);
bool sameHub(std::optional<MotionHub> a, std::optional<MotionHub> b);
// The world plays the first crouch-route step of "tr.sitToCrouch" from frame 0.
bool startsAtFirstFrame(std::string_view clipID, bool isFirstCrouchStep);

struct SettlePoint {
    int frame = 0;
    double seconds = 0;
    friend bool operator==(const SettlePoint&, const SettlePoint&) = default;
};
// The whole frame a fractional playhead settles on, and how long playing there takes at
// the rate (at most longestSeconds).
SettlePoint settleFrame(double position, double rate, double longestSeconds);

}  // namespace PostureTransitionRouter

}  // namespace nappaw
