#pragma once
// The network path from Qt's network information (the NetworkManager backend over D-Bus).
// Without a backend the path counts as satisfied; that is logged once per process.
#include <memory>
#include <optional>

#include "platform/NetworkPath.hpp"

namespace nappaw {

class QtNetworkPath final : public NetworkPath {
public:
    // Main actor, with a QCoreApplication. Loads the default backend when none is loaded.
    QtNetworkPath();
    ~QtNetworkPath() override;
    QtNetworkPath(const QtNetworkPath&) = delete;
    QtNetworkPath& operator=(const QtNetworkPath&) = delete;

    const Published<bool>& satisfied() const override { return satisfied_; }
    // Whether a backend reports the reachability (false: the path is assumed satisfied).
    bool hasBackend() const { return backend_; }

    // The reachability as Qt names it (QNetworkInformation::Reachability's value) to
    // satisfied: anything but "disconnected" counts as a usable path, "unknown" included
    // (a backend that cannot tell must not hold requests back).
    static bool satisfies(int reachability);

    class Watcher;

private:
    Published<bool> satisfied_{true};
    bool backend_ = false;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace nappaw
