/*
 * Plans chains of transition clips between hubs with a breadth-first search over an edge list.
 * path runs that search on the default edges and tells unreachable apart from already there.
 * standRoute and crouchRoute join several paths, going through sit when the pet is not on a stand
 * hub, and return an empty chain if a leg is missing. Smaller helpers look up edges, check chains
 * and round a playhead to a whole frame.
 */
#include "motion/PostureTransitionRouter.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace nappaw::PostureTransitionRouter {

namespace {

bool isStandHub(MotionHub hub) { return hub == MotionHub::standR || hub == MotionHub::standL; }
MotionHub standHub(bool facingLeft) { return facingLeft ? MotionHub::standL : MotionHub::standR; }

// The pending-review gate, then the caller's availability.
bool clipUsable(std::string_view clipID, const ClipIDSet* available, const V5PendingReviewSwitch& pendingReview) {
    if (V5MotionCatalog::pendingReviewIDs().contains(clipID) && !pendingReview.pendingReviewClipsEnabled()) {
        return false;
    }
    return available == nullptr || available->contains(clipID);
}

void append(std::vector<MotionGraphEdge>& to, const std::vector<MotionGraphEdge>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

// The table is built on the first call and then shared, so the returned reference stays valid for
// later callers.
const std::vector<MotionGraphEdge>& defaultEdges() {
    static const std::vector<MotionGraphEdge> edges = [] {
        std::vector<MotionGraphEdge> out;
        for (const auto& data : MotionGraphData::v5Edges()) {
            const auto from = motionHubFromRawValue(data.from);
            const auto to = motionHubFromRawValue(data.to);
            if (!from || !to) continue;  // the built-in data names only valid hubs
            out.emplace_back(data.clip, *from, *to, data.mirror, 1.0);
        }
        return out;
    }();
    return edges;
}

// Only sit and stand can be reached by actions. An empty list therefore means already there,
// suppressed, or no action for the pair, such as sit to loaf.
std::vector<PostureTransitionAction> actions(PetBasePosture current, PetBasePosture wanted,
                                             ActionSuppression suppression) {
    using A = PostureTransitionAction;
    using P = PetBasePosture;
    if (current == wanted || suppression == ActionSuppression::suppressed) return {};
    switch (current) {
        case P::sit: return wanted == P::stand ? std::vector{A::standUp} : std::vector<A>{};
        case P::stand: return wanted == P::sit ? std::vector{A::sitDown} : std::vector<A>{};
        case P::loaf:
            if (wanted == P::stand) return {A::loafToSit, A::standUp};
            if (wanted == P::sit) return {A::loafToSit};
            return {};
        case P::curl:
            if (wanted == P::stand) return {A::wake, A::standUp};
            if (wanted == P::sit) return {A::wake};
            return {};
        case P::airborne:
        case P::held: return {};
    }
    return {};
}

std::vector<MotionGraphEdge> route(MotionHub start, MotionHub target, const ClipIDSet* available,
                                   const V5PendingReviewSwitch& pendingReview, RouteMotion motion,
                                   const std::vector<MotionGraphEdge>& edges) {
    if (start == target || motion == RouteMotion::reduced) return {};

    // Filtering once up front spares the search repeated set lookups. The pointers refer to the
    // caller's edges, which outlive this call, and keep their listed order, on which tie-breaking
    // depends.
    std::vector<const MotionGraphEdge*> usable;
    for (const auto& edge : edges) {
        if (clipUsable(edge.clipID, available, pendingReview)) usable.push_back(&edge);
    }

    struct Entry {
        MotionHub hub;
        std::vector<MotionGraphEdge> path;
    };
    std::deque<Entry> queue{{start, {}}};
    // Hubs are marked when queued, not when taken out, so the first chain to reach a hub is kept
    // and cycles cannot loop forever.
    std::set<MotionHub> visited{start};
    while (!queue.empty()) {
        Entry entry = std::move(queue.front());
        queue.pop_front();
        for (const MotionGraphEdge* edge : usable) {
            if (edge->startHub != entry.hub || visited.contains(edge->endHub)) continue;
            auto next = entry.path;
            next.push_back(*edge);
            // Returning on discovery still gives the shortest chain, because the queue holds hubs
            // in order of clip count.
            if (edge->endHub == target) return next;
            visited.insert(edge->endHub);
            queue.push_back({edge->endHub, std::move(next)});
        }
    }
    return {};
}

std::optional<std::vector<MotionGraphEdge>> path(MotionHub start, MotionHub target, const ClipIDSet* available,
                                                 const V5PendingReviewSwitch& pendingReview) {
    // route returns an empty chain both for equal hubs and for no route; settling equality first
    // lets the empty result below mean unreachable.
    if (start == target) return std::vector<MotionGraphEdge>{};
    auto found = route(start, target, available, pendingReview, RouteMotion::full, defaultEdges());
    if (found.empty()) return std::nullopt;
    return found;
}

// Off a stand hub, the pet first stands up on the side it faces and then turns. From loaf, facing
// right and wanting left, the legs are loaf to sit, sit to standR, and standR to standL. On a
// stand hub, the hub itself gives the side and facingLeft is not used.
std::vector<MotionGraphEdge> standRoute(MotionHub start, bool facingLeft, bool wantFacingLeft,
                                        const ClipIDSet* available, const V5PendingReviewSwitch& pendingReview,
                                        RouteMotion motion) {
    const MotionHub target = standHub(wantFacingLeft);
    if (start == target || motion == RouteMotion::reduced) return {};
    std::vector<MotionGraphEdge> result;
    MotionHub from = start;
    if (!isStandHub(start)) {
        // When start is already sit, this is a present but empty path, so the check below passes
        // and nothing is appended.
        const auto toSit = path(start, MotionHub::sit, available, pendingReview);
        const auto toStand = path(MotionHub::sit, standHub(facingLeft), available, pendingReview);
        if (!toSit || !toStand) return {};
        append(result, *toSit);
        append(result, *toStand);
        from = standHub(facingLeft);
    }
    const auto rest = path(from, target, available, pendingReview);
    if (!rest) return {};
    append(result, *rest);
    return result;
}

std::vector<MotionGraphEdge> crouchRoute(MotionHub start, bool facingLeft, bool wantFacingLeft,
                                         const ClipIDSet* available, const V5PendingReviewSwitch& pendingReview,
                                         RouteMotion motion) {
    if (start == MotionHub::crouch || motion == RouteMotion::reduced) return {};
    std::vector<MotionGraphEdge> result;
    MotionHub from = start;
    if (!isStandHub(start)) {
        const auto toSit = path(start, MotionHub::sit, available, pendingReview);
        if (!toSit) return {};
        append(result, *toSit);
        // With no turn needed, a single clip leads from sit straight into crouch, mirrored for a
        // left-facing pet. Otherwise the pet must stand up and turn first, since the turn is made
        // between the stand hubs.
        if (wantFacingLeft == facingLeft && (available == nullptr || clipUsable("tr.sitToCrouch", available, pendingReview))) {
            result.emplace_back("tr.sitToCrouch", MotionHub::sit, MotionHub::crouch, facingLeft, 1.0);
            return result;
        }
        const auto toStand = path(MotionHub::sit, standHub(facingLeft), available, pendingReview);
        if (!toStand) return {};
        append(result, *toStand);
        from = standHub(facingLeft);
    }
    const MotionHub wantedStand = standHub(wantFacingLeft);
    const auto toSide = path(from, wantedStand, available, pendingReview);
    if (!toSide) return {};
    append(result, *toSide);

    std::optional<MotionGraphEdge> crouchEdge;
    if (wantFacingLeft && (available == nullptr || clipUsable("tr.standLToCrouch", available, pendingReview))) {
        crouchEdge = findEdge("tr.standLToCrouch", MotionHub::standL, MotionHub::crouch);
    } else if (available == nullptr || clipUsable("tr.standRToCrouch", available, pendingReview)) {
        // This clip can also serve the left side: the lookup then asks for an edge that starts at
        // standL, and finds none unless the default edges list one.
        crouchEdge = findEdge("tr.standRToCrouch", wantedStand, MotionHub::crouch);
    }
    // Giving up the whole chain keeps callers from getting a route that stops at a stand hub short
    // of crouch.
    if (!crouchEdge) return {};
    result.push_back(*crouchEdge);
    return result;
}

// The hubs are part of the key because one clip id may appear on edges with different hubs.
std::optional<MotionGraphEdge> findEdge(std::string_view clipID, MotionHub start, MotionHub end) {
    for (const auto& edge : defaultEdges()) {
        if (edge.clipID == clipID && edge.startHub == start && edge.endHub == end) return edge;
    }
    return std::nullopt;
}

// Empty and single-edge chains count as contiguous.
bool isContiguous(const std::vector<MotionGraphEdge>& edges) {
    for (std::size_t i = 1; i < edges.size(); ++i) {
        if (edges[i].startHub != edges[i - 1].endHub) return false;
    }
    return true;
}

// Two absent hubs are not the same, unlike with a plain comparison of optionals.
bool sameHub(std::optional<MotionHub> a, std::optional<MotionHub> b) { return a && b && *a == *b; }

bool startsAtFirstFrame(std::string_view clipID, bool isFirstCrouchStep) {
    return isFirstCrouchStep && clipID == "tr.sitToCrouch";
}

// Position 12.4 at rate 24 settles on frame 13 after 0.6 / 24 = 0.025 seconds, while 12.99 lies
// within the snap distance and gives frame 13 with no wait.
SettlePoint settleFrame(double position, double rate, double longestSeconds) {
    constexpr double kSnapFrames = 0.02;
    constexpr double kSlowestRate = 0.5;
    constexpr double kShortestWait = 0.01;
    if (!std::isfinite(position)) return {0, 0};  // no playhead to settle from
    const double nearest = std::round(position);
    if (std::abs(position - nearest) <= kSnapFrames) return {static_cast<int>(nearest), 0};
    const double next = std::floor(position) + 1;
    // The comparison is false for NaN, so NaN, zero and negative rates all use the lower bound,
    // and the division below can neither hit zero nor give a negative wait. The limit on the next
    // line is guarded the same way.
    const double effectiveRate = rate >= kSlowestRate ? rate : kSlowestRate;
    const double longest = longestSeconds >= kShortestWait ? longestSeconds : kShortestWait;
    return {static_cast<int>(next), std::min((next - position) / effectiveRate, longest)};
}

}  // namespace nappaw::PostureTransitionRouter
