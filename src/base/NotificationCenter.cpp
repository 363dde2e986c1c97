/*
 * Delivers a posted name synchronously to its observers in the order they registered, working from
 * a copy so that handlers may add or remove observers meanwhile.
 */
#include "base/NotificationCenter.hpp"

#include <algorithm>
#include <vector>

namespace nappaw {

struct NotificationCenter::Registry {
    struct Entry {
        std::size_t id;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries;
    std::size_t nextId = 0;
};

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

void NotificationCenter::post(const std::string& name) {
    // This extra reference keeps the registry alive if a handler destroys the center.
    auto registry = registry_;
    std::vector<Registry::Entry> snapshot;
    for (const auto& e : registry->entries)
        if (e.name == name) snapshot.push_back(e);
    for (const auto& e : snapshot) {
        // An observer removed by an earlier handler in this round is skipped; one added during it
        // waits for the next post.
        const bool stillThere = std::any_of(registry->entries.begin(), registry->entries.end(),
                                            [&](const Registry::Entry& x) { return x.id == e.id; });
        if (stillThere) (*e.handler)();
    }
}

Subscription NotificationCenter::observe(const std::string& name, Handler handler) {
    const std::size_t id = ++registry_->nextId;
    registry_->entries.push_back({id, name, std::make_shared<Handler>(std::move(handler))});
    // Weak, so a subscription may outlive the center and then has nothing to remove.
    std::weak_ptr<Registry> weak = registry_;
    return Subscription([weak, id] {
        if (auto r = weak.lock())
            std::erase_if(r->entries, [id](const Registry::Entry& e) { return e.id == id; });
    });
}

}  // namespace nappaw
