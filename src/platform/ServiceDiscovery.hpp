#pragma once
// Service discovery on the local network (DNS-SD over multicast DNS) as the core code
// needs it: publish a service of this device under a name, type and port; browse the
// services of a type; resolve one to its host's addresses and port. Results and
// completions run on the main actor, never inside the call that started them. Every
// operation lives as long as the handle it returns: dropping or cancelling the handle
// withdraws the service or stops the browse or resolve, and nothing of it runs after that.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nappaw {

// Owned handle of one discovery operation; a default-constructed or moved-from handle
// holds nothing.
class DiscoveryHandle {
public:
    DiscoveryHandle() = default;
    explicit DiscoveryHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    DiscoveryHandle(DiscoveryHandle&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    DiscoveryHandle& operator=(DiscoveryHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    DiscoveryHandle(const DiscoveryHandle&) = delete;
    DiscoveryHandle& operator=(const DiscoveryHandle&) = delete;
    ~DiscoveryHandle() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// One service seen by a browse. Two sightings of one service (on several interfaces or
// address families) are one result.
struct DiscoveredService {
    std::string name;    // the instance name, as advertised (UTF-8)
    std::string type;    // for example "_example._tcp"
    std::string domain;  // for example "local"
    // Where it was first seen; a resolve asks there. 0 and unspecified: any.
    int interfaceIndex = 0;
    enum class Family { any, ipv4, ipv6 };
    Family family = Family::any;

    friend bool operator==(const DiscoveredService&, const DiscoveredService&) = default;
};

// Where a resolved service listens: numeric host addresses ("192.0.2.7",
// "fe80::1%eth0") and its port.
struct ResolvedService {
    std::vector<std::string> addresses;
    std::uint16_t port = 0;

    friend bool operator==(const ResolvedService&, const ResolvedService&) = default;
};

enum class ServiceDiscoveryError {
    unavailable,  // no discovery daemon answers on this machine
    collision,    // the name is taken on the network and no other could be found
    notFound,     // the service went, or did not answer in time
    failed,       // any other failure of the daemon
};

class ServiceDiscovery {
public:
    using Published = std::function<void(std::expected<void, ServiceDiscoveryError>)>;
    using Results = std::function<void(const std::vector<DiscoveredService>&)>;
    using Resolved = std::function<void(std::expected<ResolvedService, ServiceDiscoveryError>)>;

    // The most services one browse reports: a network that announces more is hostile or
    // broken, and the rest are not kept. Roomy, so that a flood must be large to hide a
    // real service that appeared after it; a caller that sends to them turns through them.
    static constexpr std::size_t kMaxBrowseResults = 512;

    virtual ~ServiceDiscovery() = default;

    // Whether a discovery daemon answers now. The operations below still return a
    // handle when it does not; they then report `unavailable` (publish, resolve) or no
    // results (browse).
    virtual bool available() const = 0;

    // Advertises a service of this device on every interface, without TXT data, at
    // `port` of this host. `published` runs once the name is registered or the
    // registration failed; when the name is taken, the backend picks another, so the
    // advertised name may differ from `name`.
    [[nodiscard]] virtual DiscoveryHandle publish(std::string name, std::string type, std::uint16_t port,
                                                  Published published) = 0;

    // Browses services of `type` in the default domain. `results` runs with the whole
    // current set (at most kMaxBrowseResults, in the order they were first seen) each
    // time it changes.
    [[nodiscard]] virtual DiscoveryHandle browse(std::string type, Results results) = 0;

    // Finds where a browsed service listens. The completion runs once; callers keep
    // their own deadline (a resolve that is still going is cancelled with its handle).
    [[nodiscard]] virtual DiscoveryHandle resolve(const DiscoveredService& service, Resolved resolved) = 0;
};

}  // namespace nappaw
