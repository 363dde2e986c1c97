#pragma once
// This computer's local networks as Qt Network reads its interfaces: an address is a peer
// when it falls in the subnet of an address of an interface that is up and running and is
// no loopback, and is none of this computer's own. The interfaces are read at each call,
// so a network joined or left counts at once.
#include <string_view>

#include "platform/LocalNetworks.hpp"

namespace nappaw {

class QtLocalNetworks final : public LocalNetworks {
public:
    bool containsPeer(std::string_view address) const override;
};

}  // namespace nappaw
