#pragma once
// Runs a manual run loop's posted work until `done` holds, waiting (really) for decoder
// threads to post between rounds. Virtual time does not move; the wait is on the worker,
// bounded by a count of rounds and a deadline that only a hung worker would reach.
#include <functional>

#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {

inline bool runUntil(ManualRunLoop& loop, const std::function<bool()>& done, int maxRounds = 500) {
    for (int round = 0; round < maxRounds; ++round) {
        loop.runPending();
        if (done()) return true;
        if (!loop.waitForPost(20.0)) return false;
    }
    return false;
}

}  // namespace nappaw::test
