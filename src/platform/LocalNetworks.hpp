#pragma once
// Which addresses lie on a network this computer is attached to: what a peer found on the
// local network may be sent to. Anyone there can advertise a service at any address, this
// computer's own and loopback included, so where the core code connects to on such word
// is checked here first.
#include <string_view>

namespace nappaw {

class LocalNetworks {
public:
    virtual ~LocalNetworks() = default;

    // Whether the numeric address ("192.0.2.7", "fe80::1%eth0") is another host on the
    // network of one of this computer's interfaces that is up. Loopback, this computer's
    // own addresses and text that is no address are not.
    virtual bool containsPeer(std::string_view address) const = 0;
};

}  // namespace nappaw
