// Route planning of the motion conductor: a breadth-first search over (hub, facing) states
// of the motion graph, so the fewest clips win and ties go to the edge listed first.
#include <deque>
#include <set>
#include <string>

#include "motion/MotionConductor.hpp"

namespace nappaw {

namespace {

using Edge = MotionGraphData::MotionGraphEdge;

bool isStandHub(MotionHub hub) { return hub == MotionHub::standR || hub == MotionHub::standL; }

// The key leaves out the clip and the mirror flag, so edges between the same two hubs in the same
// direction share one key. usableEdges relies on this to keep a single edge per ordered hub pair.
std::string edgeKey(const Edge& edge) { return edge.from + "->" + edge.to; }

// Restores the availability switch however planning returns.
class AvailabilityOverride {
public:
    // saved_ takes the old value before the body overwrites the flag. Copying is deleted because a
    // second destructor would write the saved value back again at a later time.
    AvailabilityOverride(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~AvailabilityOverride() { flag_ = saved_; }
    AvailabilityOverride(const AvailabilityOverride&) = delete;
    AvailabilityOverride& operator=(const AvailabilityOverride&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

// An absent result means no plan could be made, while an empty list means there is nothing to
// play, so callers must keep the two apart. A perform intent that is not caller-planned ends with
// the action's own clip, even when the route before it is empty.
std::optional<std::vector<MotionClipStep>> MotionConductor::planPath(const PendingIntentKind& kind, MotionHub from,
                                                                     bool facingLeft) {
    if (const auto* goTo = std::get_if<GoToIntent>(&kind)) {
        return route(from, goTo->hub, goTo->facingLeft, facingLeft, goTo->reduceMotion);
    }
    const auto& perform = std::get<PerformIntent>(kind);
    const MotionAction& action = perform.action;
    if (action.isCallerPlanned) return callerPlannedSteps(action);

    auto path = route(from, action.startHub, action.facingLeft, facingLeft, perform.reduceMotion);
    if (!path) return std::nullopt;
    bool facingAtStart = standFacing(from, facingLeft);
    // Reduced motion empties the route, so there are no steps to follow and the facing comes from
    // the action's start hub and requested facing. Otherwise each step is applied in order to the
    // starting facing.
    if (perform.reduceMotion) {
        facingAtStart = standFacing(action.startHub, action.facingLeft.value_or(facingLeft));
    } else {
        for (const auto& step : *path) facingAtStart = motionFacingAfter(step, facingAtStart, false);
    }
    // A standing hub already names a side, so facing adds mirroring only when neither end is a
    // stand. A sit-to-sit action begun facing left is mirrored; one starting in standL with mirror
    // false is not.
    const bool mirror = action.mirror ||
                        (!isStandHub(action.startHub) && !isStandHub(action.endHub) && facingAtStart);
    path->emplace_back(MotionClipStep::Init{
        .clipID = action.clipID,
        .actionID = action.id,
        .fromHub = action.startHub,
        .toHub = action.endHub,
        .mirror = mirror,
        .loops = action.loops,
        .rate = action.rate,
        .isAirborne = action.isAirborne,
        .kind = MotionClipStep::Kind::action,
    });
    return path;
}

std::optional<std::vector<MotionClipStep>> MotionConductor::route(MotionHub from, MotionHub to,
                                                                  std::optional<bool> targetFacing, bool startFacing,
                                                                  bool reduceMotion) {
    const bool start = standFacing(from, startFacing);
    // This must come before the searches below, because usableEdges reads the flag. Under reduced
    // motion the route's clips are not played, so an unavailable clip must not make a hub
    // unreachable.
    const AvailabilityOverride ignoreAvailability(planningIgnoresClipAvailability_, reduceMotion);

    // standR implies facing right and standL facing left, so a request for standR with a left
    // facing contradicts itself and is refused before any search.
    if (targetFacing && ((to == MotionHub::standR && *targetFacing) || (to == MotionHub::standL && !*targetFacing))) {
        return std::nullopt;
    }
    if (from == to) {
        // No turn in place is searched for.
        if (targetFacing && *targetFacing != start && !reduceMotion) return std::nullopt;
        return std::vector<MotionClipStep>{};
    }

    std::optional<std::vector<MotionClipStep>> steps;
    if (to == MotionHub::crouch) {
        steps = routeToCrouch(from, start, targetFacing.value_or(start));
    } else {
        std::optional<bool> searchFacing;
        // Stands dictate the facing to search for; other hubs are constrained only if the caller
        // asked. Reduced motion drops the constraint, since only reachability counts once the
        // steps are cleared.
        if (!reduceMotion) {
            if (to == MotionHub::standL) searchFacing = true;
            else if (to == MotionHub::standR) searchFacing = false;
            else searchFacing = targetFacing;
        }
        if (auto edges = searchRoute(from, start, to, searchFacing)) steps = stepsFromEdges(*edges);
    }
    if (steps && reduceMotion) steps->clear();  // the still pose of the target stands in for the clips
    return steps;
}

std::vector<Edge> MotionConductor::usableEdges() const {
    const bool pendingReviewAllowed =
        hangClipsEnabledOverride_.value_or(pendingReview_.pendingReviewClipsEnabled());
    std::vector<Edge> usable;
    std::set<std::string> seenKeys;
    // The clip filters run before the key is recorded, so an unusable clip does not block a later
    // edge between the same hubs. With the v5 edges, losing tr.standLToSit lets the mirrored
    // tr.standRToSit serve standL to sit.
    for (const auto& edge : graphEdges_) {
        if (pendingReviewIDs_.contains(edge.clip) && !pendingReviewAllowed) continue;
        if (availableClipIDs_ && !planningIgnoresClipAvailability_ && !availableClipIDs_->contains(edge.clip)) {
            continue;
        }
        if (!seenKeys.insert(edgeKey(edge)).second) continue;
        usable.push_back(edge);
    }
    return usable;
}

// Returned edges carry the mirroring to play, which can differ from the listed flag; routeToCrouch
// and stepsFromEdges depend on that.
std::optional<std::vector<Edge>> MotionConductor::searchRoute(MotionHub from, bool startFacing, MotionHub to,
                                                              std::optional<bool> targetFacing) const {
    if (from == to) {
        if (targetFacing && *targetFacing != startFacing) return std::nullopt;
        return std::vector<Edge>{};
    }
    const auto edges = usableEdges();
    std::set<std::string> mirroredKeys;
    for (const auto& edge : edges) {
        if (edge.mirror) mirroredKeys.insert(edgeKey(edge));
    }

    struct Entry {
        MotionHub hub;
        bool facingLeft;
        std::vector<Edge> path;
    };
    std::deque<Entry> queue{{from, startFacing, {}}};
    // States are marked when queued, not when expanded, so each is queued once. Eight hubs with
    // two facings give at most 16 states, which ends the search on a cyclic graph.
    std::set<SearchState> visited{{from, startFacing}};
    while (!queue.empty()) {
        Entry entry = std::move(queue.front());
        queue.pop_front();
        for (const auto& edge : edges) {
            const auto edgeFrom = motionHubFromRawValue(edge.from);
            const auto edgeTo = motionHubFromRawValue(edge.to);
            if (!edgeFrom || !edgeTo || *edgeFrom != entry.hub) continue;
            const bool mirrored = edge.mirror;
            const bool facing = entry.facingLeft;
            bool playMirrored = mirrored;
            bool newFacing = mirrored;
            if (isStandHub(*edgeFrom) || isStandHub(*edgeTo)) {
                // A sitting pet rises only on the side it faces: facing left, it skips the
                // unmirrored edge to standR and takes the mirrored one to standL.
                if (*edgeFrom == MotionHub::sit && mirrored != facing) continue;
                if (*edgeTo == MotionHub::standR) newFacing = false;
                else if (*edgeTo == MotionHub::standL) newFacing = true;
                else if (*edgeTo == MotionHub::crouch) newFacing = *edgeFrom == MotionHub::standL || mirrored;
            } else if (mirrored != facing) {
                // A mirrored clip is never played for a right-facing pet; an unmirrored one is
                // mirrored for a left-facing pet unless a mirrored edge serves that hub pair.
                if (mirrored || mirroredKeys.contains(edgeKey(edge))) continue;
                playMirrored = true;
                newFacing = true;
            }
            const SearchState state{*edgeTo, newFacing};
            if (visited.contains(state)) continue;
            auto path = entry.path;
            Edge used = edge;
            used.mirror = playMirrored;
            path.push_back(std::move(used));
            // Arriving at the target hub with the wrong facing does not count; that state is
            // queued like the rest and the search may continue through it.
            if (*edgeTo == to && (!targetFacing || newFacing == *targetFacing)) return path;
            visited.insert(state);
            queue.push_back({*edgeTo, newFacing, std::move(path)});
        }
    }
    return std::nullopt;
}

// Goes to sit first unless already standing, then crouches directly if the facing fits. Otherwise
// it stands up, turns if needed and crouches from the target side. With the v5 edges, sit facing
// right to a left crouch plays tr.sitToStandR, tr.turnR2L and tr.standLToCrouch.
std::optional<std::vector<MotionClipStep>> MotionConductor::routeToCrouch(MotionHub from, bool startFacing,
                                                                          bool targetFacing) const {
    if (from == MotionHub::crouch) {
        if (startFacing != targetFacing) return std::nullopt;
        return std::vector<MotionClipStep>{};
    }
    const auto edges = usableEdges();
    const auto firstEdge = [&edges](MotionHub edgeFrom, MotionHub edgeTo) -> std::optional<Edge> {
        for (const auto& edge : edges) {
            if (edge.from == rawValue(edgeFrom) && edge.to == rawValue(edgeTo)) return edge;
        }
        return std::nullopt;
    };

    std::vector<Edge> collected;
    MotionHub stand = from;
    if (!isStandHub(from)) {
        bool facingAtSit = startFacing;
        if (from != MotionHub::sit) {
            const auto toSit = searchRoute(from, startFacing, MotionHub::sit, std::nullopt);
            if (!toSit) return std::nullopt;
            // For an edge ending in sit, searchRoute sets the played mirroring and the new facing
            // to the same value, so the last edge tells which way the pet sits.
            if (!toSit->empty()) facingAtSit = toSit->back().mirror;
            collected = *toSit;
        }
        if (facingAtSit == targetFacing) {
            if (auto sitToCrouch = firstEdge(MotionHub::sit, MotionHub::crouch)) {
                // firstEdge ignores mirroring, so the flag is set here to suit the facing; the
                // lambda returns a copy and the list stays as it was.
                sitToCrouch->mirror = targetFacing;
                collected.push_back(*sitToCrouch);
                return stepsFromEdges(collected);
            }
        }
        stand = facingAtSit ? MotionHub::standL : MotionHub::standR;
        const auto toStand = searchRoute(MotionHub::sit, facingAtSit, stand, facingAtSit);
        if (!toStand) return std::nullopt;
        collected.insert(collected.end(), toStand->begin(), toStand->end());
    }
    const MotionHub targetStand = targetFacing ? MotionHub::standL : MotionHub::standR;
    if (stand != targetStand) {
        const auto turn = searchRoute(stand, standFacing(stand, targetFacing), targetStand, targetFacing);
        if (!turn) return std::nullopt;
        collected.insert(collected.end(), turn->begin(), turn->end());
    }
    // The listed mirror flag is kept here, because the stand the edge starts from already fixes
    // the side.
    const auto crouchEdge = firstEdge(targetStand, MotionHub::crouch);
    if (!crouchEdge) return std::nullopt;
    collected.push_back(*crouchEdge);
    return stepsFromEdges(collected);
}

std::optional<std::vector<MotionClipStep>> MotionConductor::stepsFromEdges(const std::vector<Edge>& edges) {
    std::vector<MotionClipStep> steps;
    steps.reserve(edges.size());
    for (const auto& edge : edges) {
        const auto from = motionHubFromRawValue(edge.from);
        const auto to = motionHubFromRawValue(edge.to);
        // One unknown hub name discards the whole list, since a route with a gap could not be
        // played through.
        if (!from || !to) return std::nullopt;
        steps.emplace_back(MotionClipStep::Init{
            .clipID = edge.clip,
            .fromHub = *from,
            .toHub = *to,
            .mirror = edge.mirror,
            .rate = edge.rate.value_or(1.0),
            .settledExit = edge.settledExit,
            .kind = MotionClipStep::Kind::transition,
        });
    }
    return steps;
}

}  // namespace nappaw
