/*
 * Hands out a clip's paw strikes in frame order, using a cursor so that each fires once until the
 * owner rewinds it.
 */
#include "world/props/TreeBallHitTracker.hpp"

#include <algorithm>
#include <utility>

namespace nappaw {

std::vector<TreeBallHitTracker::Hit> TreeBallHitTracker::defaultHits() {
    return {{40, 5.4}, {60, 3.6}, {202, 5.6}, {236, 4.6}, {260, 4.0}};
}

TreeBallHitTracker::TreeBallHitTracker() : TreeBallHitTracker(defaultHits()) {}

TreeBallHitTracker::TreeBallHitTracker(std::vector<Hit> list) : hits(std::move(list)) {
    // The cursor stops at the first hit not yet reached, so an unsorted list would hold back
    // earlier hits behind a later one.
    std::ranges::stable_sort(hits, {}, &Hit::frame);
}

std::optional<double> TreeBallHitTracker::consume(double frame) {
    double sum = 0;
    // A jump to frame 61 from the start passes the hits at 40 and 60 and returns 5.4 + 3.6 = 9.0.
    while (nextIndex < hits.size() && hits[nextIndex].frame <= frame) {
        sum += hits[nextIndex].impulse;
        ++nextIndex;
    }
    if (sum > 0) return sum;
    return std::nullopt;
}

}  // namespace nappaw
