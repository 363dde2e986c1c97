#pragma once
// Capturing completions of server calls.
#include <optional>
#include <utility>

#include "server/FriendsClient.hpp"

namespace nappaw::testing {

template <class T>
struct Captured {
    std::optional<ServerResult<T>> result;
    int calls = 0;

    ServerCompletion<T> completion() {
        return [this](ServerResult<T> r) {
            ++calls;
            result = std::move(r);
        };
    }
    bool done() const { return result.has_value(); }
    const ServerCallError& error() const { return result->error(); }
};

}  // namespace nappaw::testing
