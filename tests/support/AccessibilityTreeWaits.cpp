/*
 * Searches another application's accessibility tree for its web document and wakes the Qt event
 * loop when a read made on the tree's queue has finished.
 */
#include "support/AccessibilityTreeWaits.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>

namespace nappaw::testing {

void wakeMainLoop() {
    // The empty call is queued, so it becomes an event for the main thread whichever thread posts
    // it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

AccessibleElement findFirst(AccessibilityTree& tree, AccessibleElement root, AccessibleRole role, int limit) {
    std::deque<AccessibleElement> queue{root};
    // The limit counts elements taken from the queue, which also ends the search in a tree that
    // loops back on itself.
    for (int visited = 0; !queue.empty() && visited < limit; ++visited) {
        const AccessibleElement e = queue.front();
        queue.pop_front();
        if (tree.role(e) == role) return e;
        const int n = tree.childCount(e).value_or(0);
        for (int i = 0; i < n; ++i) {
            if (const auto child = tree.childAt(e, i)) queue.push_back(child);
        }
    }
    return {};
}

std::optional<PublishedDocument> publishedDocument(AccessibilityTree& tree, std::int32_t pid, int limit) {
    const AccessibleElement app = tree.application(pid);
    if (!app) return std::nullopt;
    for (const AccessibleWindow& w : tree.windows(app)) {
        const AccessibleElement doc = findFirst(tree, w.element, AccessibleRole::webArea, limit);
        if (!doc) continue;
        // A document without extents is passed over and the next window is tried.
        if (const auto box = tree.extents(doc)) return PublishedDocument{doc, *box};
    }
    return std::nullopt;
}

}  // namespace nappaw::testing
