#pragma once
// Waiting on a backend thread's posts without sleeping.
#include <functional>

#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::testing {

// Runs the loop's posted work until pred holds or about ten seconds pass; poke (when
// given) is repeated every half second of waiting.
inline bool pumpUntil(ManualRunLoop& loop, const std::function<bool()>& pred,
                      const std::function<void()>& poke = {}) {
    for (int i = 0; i < 100 && !pred(); ++i) {
        if (poke && i % 5 == 0) poke();
        loop.waitForPost(0.1);
        loop.runPending();
    }
    return pred();
}

}  // namespace nappaw::testing
