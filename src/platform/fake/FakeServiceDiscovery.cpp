/*
 * Plays a service network as a plain list of entries. Publishing, announcing and withdrawing
 * change the list and then call changed, which posts a fresh result list to each open browse of
 * that type. Every operation shares an open flag with its handle; closing the handle clears the
 * flag, and a posted callback checks it before running, so nothing is delivered after a cancel.
 */
#include "platform/fake/FakeServiceDiscovery.hpp"

#include <algorithm>
#include <utility>

namespace nappaw {

DiscoveryHandle FakeServiceDiscovery::publish(std::string name, std::string type, std::uint16_t port,
                                              Published published) {
    auto open = std::make_shared<bool>(true);
    if (!available_) {
        runLoop_.post([open, published = std::move(published)] {
            if (*open) published(std::unexpected(ServiceDiscoveryError::unavailable));
        });
        return DiscoveryHandle([open] { *open = false; });
    }
    // A taken name gets a number, as the daemon does.
    const std::string base = name;
    // Numbers are added to the base name, so they do not pile up: with "Cam" and "Cam #2" taken,
    // the next is "Cam #3". The same name under another type is no clash.
    for (int n = 2; std::ranges::any_of(entries_, [&](const Entry& e) { return e.name == name && e.type == type; });
         ++n)
        name = base + " #" + std::to_string(n);
    // Browses are notified from here, so their results are posted ahead of the publisher's own
    // confirmation.
    announce(Entry{name, type, port, "127.0.0.1", 1, DiscoveredService::Family::ipv4, true});
    runLoop_.post([open, published = std::move(published)] {
        if (*open) published({});
    });
    // Captures the name after any renaming, so the right entry is withdrawn. It also captures
    // this, so the object must still exist when the handle is closed.
    return DiscoveryHandle([this, open, name, type] {
        *open = false;
        withdraw(name, type);
    });
}

DiscoveryHandle FakeServiceDiscovery::browse(std::string type, Results results) {
    auto open = std::make_shared<bool>(true);
    // Stored even while unavailable, so the browse gets results from the first change after
    // availability returns.
    browses_.push_back(Browse{type, std::move(results), open});
    if (available_) {
        runLoop_.post([this, open, results = browses_.back().results, type] {
            // The list is read when the task runs, so it includes services announced since browse
            // was called.
            if (*open) results(resultsFor(type));
        });
    }
    return DiscoveryHandle([open] { *open = false; });
}

DiscoveryHandle FakeServiceDiscovery::resolve(const DiscoveredService& service, Resolved resolved) {
    ++resolvesAsked_;
    auto open = std::make_shared<bool>(true);
    if (holdResolves_) {
        // Only the flag is kept, which is enough for resolvesWaiting to count the request until
        // its handle closes it.
        heldResolves_.push_back(PendingResolve{open});
        return DiscoveryHandle([open] { *open = false; });
    }
    std::expected<ResolvedService, ServiceDiscoveryError> result =
        std::unexpected(available_ ? ServiceDiscoveryError::notFound : ServiceDiscoveryError::unavailable);
    if (available_) {
        // There is no early exit, so of several entries with the same name and type the latest one
        // wins.
        for (const auto& e : entries_)
            if (e.name == service.name && e.type == service.type) result = ResolvedService{{e.address}, e.port};
    }
    runLoop_.post([open, resolved = std::move(resolved), result = std::move(result)] {
        if (*open) resolved(result);
    });
    return DiscoveryHandle([open] { *open = false; });
}

void FakeServiceDiscovery::announce(Entry entry) {
    const auto type = entry.type;
    entries_.push_back(std::move(entry));
    changed(type);
}

void FakeServiceDiscovery::withdraw(const std::string& name, const std::string& type) {
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name && e.type == type; });
    // Runs even if nothing matched, so browses of the type then get an unchanged list again.
    changed(type);
}

std::size_t FakeServiceDiscovery::resolvesWaiting() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(heldResolves_, [](const PendingResolve& r) { return *r.open; }));
}

std::size_t FakeServiceDiscovery::activeBrowses() const {
    return static_cast<std::size_t>(std::ranges::count_if(browses_, [](const Browse& b) { return *b.open; }));
}

void FakeServiceDiscovery::changed(const std::string& type) {
    // Closed browses are cleared out only here, which is why activeBrowses checks the flags rather
    // than the size.
    std::erase_if(browses_, [](const Browse& b) { return !*b.open; });
    if (!available_) return;
    for (const auto& b : browses_) {
        if (b.type != type) continue;
        // Each task carries the list as it was at this change: two announcements in a row deliver
        // one entry, then two.
        runLoop_.post([open = b.open, results = b.results, list = resultsFor(type)] {
            if (*open) results(list);
        });
    }
}

std::vector<DiscoveredService> FakeServiceDiscovery::resultsFor(const std::string& type) const {
    std::vector<DiscoveredService> list;
    for (const auto& e : entries_) {
        if (e.type != type) continue;
        // The limit applies after the type filter and keeps the entries that appeared first.
        if (list.size() == kMaxBrowseResults) break;
        list.push_back(DiscoveredService{e.name, e.type, "local", e.interfaceIndex, e.family});
    }
    return list;
}

}  // namespace nappaw
