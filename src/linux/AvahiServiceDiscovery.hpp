#pragma once
// Service discovery through the Avahi daemon, reached as a client over the system bus
// (DBUS_SYSTEM_BUS_ADDRESS when set). The client runs on the Qt event loop of the thread
// that creates this object; results are posted to the run loop. When no daemon answers,
// available() is false, publishing and resolving report `unavailable` and browsing finds
// nothing; the client reconnects when the daemon comes back and puts every publication
// and browse in place again.
#include <memory>

#include "base/RunLoop.hpp"
#include "platform/ServiceDiscovery.hpp"

namespace nappaw {

class AvahiServiceDiscovery final : public ServiceDiscovery {
public:
    // Create on the thread that runs the Qt event loop, after the Qt application object.
    explicit AvahiServiceDiscovery(RunLoop& runLoop);
    ~AvahiServiceDiscovery() override;
    AvahiServiceDiscovery(const AvahiServiceDiscovery&) = delete;
    AvahiServiceDiscovery& operator=(const AvahiServiceDiscovery&) = delete;

    bool available() const override;
    DiscoveryHandle publish(std::string name, std::string type, std::uint16_t port, Published published) override;
    DiscoveryHandle browse(std::string type, Results results) override;
    DiscoveryHandle resolve(const DiscoveredService& service, Resolved resolved) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace nappaw
