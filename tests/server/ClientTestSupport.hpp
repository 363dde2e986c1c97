#pragma once
// Capturing completions of server calls; every error's text goes to the secret watch.
#include <optional>
#include <utility>

#include "server/FriendsClient.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw::testing {

template <class T>
struct Captured {
    std::optional<ServerResult<T>> result;
    int calls = 0;

    ServerCompletion<T> completion() {
        return [this](ServerResult<T> r) {
            ++calls;
            if (!r) SecretWatch::shared().text("server call error", describe(r.error()));
            result = std::move(r);
        };
    }
    bool done() const { return result.has_value(); }
    const ServerCallError& error() const { return result->error(); }
};

}  // namespace nappaw::testing
