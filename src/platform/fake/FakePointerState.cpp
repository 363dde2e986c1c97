/*
 * Answers pointer questions from the snapshot the test set. The two variants note their age limit
 * and then go through query, so queries counts them as well, even while unavailable.
 */
#include "platform/fake/FakePointerState.hpp"

namespace nappaw {

std::optional<PointerSnapshot> FakePointerState::query() {
    ++queries;
    if (!isAvailable) return std::nullopt;
    return snapshot;
}

std::optional<PointerSnapshot> FakePointerState::queryReusing(double maxReuseSeconds) {
    ++reusingQueries;
    lastReuseSeconds = maxReuseSeconds;
    return query();
}

std::optional<PointerSnapshot> FakePointerState::queryAhead(double maxAgeSeconds) {
    ++aheadQueries;
    lastAheadAgeSeconds = maxAgeSeconds;
    return query();
}

}  // namespace nappaw
