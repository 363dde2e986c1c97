#pragma once
// The system's power-saving mode ("Low Power Mode"), followed live. Quietens the furniture's
// motion while on.
#include "base/Published.hpp"

namespace nappaw {

class PowerMode {
public:
    virtual ~PowerMode() = default;

    // False when this session cannot tell (no power-profile service); the mode then reads off.
    virtual bool available() const = 0;
    // True while the system saves power. Changes arrive on the main actor.
    virtual const Published<bool>& lowPowerMode() const = 0;
};

}  // namespace nappaw
