#pragma once
// Service discovery for tests: one in-memory network shared by everything that uses
// this object. Published services are seen by every browse of their type and resolve to
// 127.0.0.1 at their port; the test can announce and withdraw services of other devices,
// hold resolves, and take the daemon away. Results go through the run loop's post.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/ServiceDiscovery.hpp"

namespace nappaw {

class FakeServiceDiscovery final : public ServiceDiscovery {
public:
    explicit FakeServiceDiscovery(RunLoop& runLoop) : runLoop_(runLoop) {}

    bool available() const override { return available_; }
    DiscoveryHandle publish(std::string name, std::string type, std::uint16_t port, Published published) override;
    DiscoveryHandle browse(std::string type, Results results) override;
    DiscoveryHandle resolve(const DiscoveredService& service, Resolved resolved) override;

    // --- the test's side ---
    struct Entry {
        std::string name;
        std::string type;
        std::uint16_t port = 0;
        std::string address;
        int interfaceIndex = 1;
        DiscoveredService::Family family = DiscoveredService::Family::ipv4;
        bool ours = false;  // published through publish()
    };
    void setAvailable(bool available) { available_ = available; }
    // Another device's service appears or goes.
    void announce(Entry entry);
    void withdraw(const std::string& name, const std::string& type);
    // Services on the network now, in the order they appeared.
    const std::vector<Entry>& entries() const { return entries_; }
    // Resolves asked for from now on stay unanswered until released.
    void setHoldResolves(bool hold) { holdResolves_ = hold; }
    std::size_t resolvesAsked() const { return resolvesAsked_; }
    // Resolves neither answered nor cancelled.
    std::size_t resolvesWaiting() const;
    std::size_t activeBrowses() const;

private:
    struct Browse {
        std::string type;
        Results results;
        std::shared_ptr<bool> open;
    };
    struct PendingResolve {
        std::shared_ptr<bool> open;
    };
    void changed(const std::string& type);
    std::vector<DiscoveredService> resultsFor(const std::string& type) const;

    RunLoop& runLoop_;
    bool available_ = true;
    bool holdResolves_ = false;
    std::size_t resolvesAsked_ = 0;
    std::vector<Entry> entries_;
    std::vector<Browse> browses_;
    std::vector<PendingResolve> heldResolves_;
};

}  // namespace nappaw
