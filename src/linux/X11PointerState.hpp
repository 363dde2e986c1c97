#pragma once
// The pointer's position, buttons and modifier keys, asked of the X server on demand.
#include <string>

#include "linux/X11Connection.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

class X11PointerState final : public PointerState {
public:
    // displayName empty: $DISPLAY.
    explicit X11PointerState(const std::string& displayName = {});

    bool available() const override { return connection_.ok(); }
    std::optional<PointerSnapshot> query() override;

private:
    x11::Connection connection_;
};

}  // namespace nappaw
