#pragma once
// Whether this computer has a usable network path, followed live. A desktop without a
// network status service counts as connected.
#include "base/Published.hpp"

namespace nappaw {

class NetworkPath {
public:
    virtual ~NetworkPath() = default;

    // True when some interface can reach the network (or nothing can tell). Changes arrive
    // on the main actor.
    virtual const Published<bool>& satisfied() const = 0;

    bool isSatisfied() const { return satisfied().value(); }
};

}  // namespace nappaw
