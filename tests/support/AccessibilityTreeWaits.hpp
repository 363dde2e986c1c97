#pragma once
// Reading another application's accessibility tree from a test. The backend wants its reads
// on the tree's own queue; the test waits for them on the Qt event loop, looking again
// while the application has not published what it asked for yet (bounded, never a sleep).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/AccessibilityTree.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw::testing {

struct TreeReadOptions {
    // Set on the tree before each read when given (a browser drawing in software on a
    // loaded machine answers slowly); the tree's own setting otherwise.
    std::optional<double> messageTimeoutSeconds;
    int timeoutMs = 20000;
};

// Wakes the Qt event loop the test waits in; work done on the tree's thread is announced
// by no Qt event of its own.
void wakeMainLoop();

// Runs fn on the tree's queue again (one read in flight at a time) until it answers or
// time runs out; the answer.
template <typename T>
std::optional<T> pollTree(AccessibilityTree& tree, std::function<std::optional<T>()> fn, TreeReadOptions options = {}) {
    struct Slot {
        std::atomic<bool> done{false};
        std::optional<T> value;
    };
    std::shared_ptr<Slot> slot;
    std::optional<T> found;
    runEventLoopUntil(
        [&] {
            if (slot && slot->done) {
                if (slot->value) {
                    found = slot->value;
                    return true;
                }
                slot.reset();
            }
            if (!slot) {
                slot = std::make_shared<Slot>();
                tree.submit([s = slot, fn, &tree, timeout = options.messageTimeoutSeconds] {
                    if (timeout) tree.setMessageTimeout(*timeout);
                    s->value = fn();
                    s->done = true;
                    wakeMainLoop();
                });
            }
            return false;
        },
        options.timeoutMs);
    return found;
}

// Runs fn once on the tree's queue; its result, or nothing when it did not finish in time.
template <typename F>
auto readOnTree(AccessibilityTree& tree, F fn, TreeReadOptions options = {}) -> std::optional<decltype(fn())> {
    using R = decltype(fn());
    return pollTree<R>(tree, [fn]() mutable { return std::optional<R>(fn()); }, options);
}

// On the tree's queue: breadth first from root, bounded, the first element of the role.
AccessibleElement findFirst(AccessibilityTree& tree, AccessibleElement root, AccessibleRole role, int limit = 4000);

struct PublishedDocument {
    AccessibleElement element;
    Rect extents;
};

// On the tree's queue: the application's web document with its on-screen rectangle, once
// the browser has published it (the first window holding one).
std::optional<PublishedDocument> publishedDocument(AccessibilityTree& tree, std::int32_t pid, int limit = 4000);

}  // namespace nappaw::testing
