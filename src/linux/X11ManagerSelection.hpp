#pragma once
// Follows a manager selection of this screen (a settings manager, a compositing manager):
// whether some client owns it and, optionally, one property of the owner's window.
// Changes are seen through XFixes selection events and property events, on a reader
// thread with its own connection.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "linux/X11Connection.hpp"

namespace nappaw::x11 {

class ManagerSelection {
public:
    struct State {
        bool owned = false;
        std::optional<Connection::Property> property;  // nullopt: not followed, absent or too long
    };
    using Changed = std::function<void(const State&)>;

    // selectionPrefix gets this screen's number appended ("_NET_WM_CM_S" -> "_NET_WM_CM_S0").
    // propertyName empty: only ownership is followed.
    ManagerSelection(const std::string& displayName, const std::string& selectionPrefix,
                     const std::string& propertyName = {}, std::uint32_t maxPropertyBytes = kMaxPropertyBytes);
    ~ManagerSelection();

    // False without a display or the XFixes extension.
    bool available() const { return available_; }
    // The state now; call before start().
    State read();
    // onChange runs on the reader thread after every change of owner or property.
    bool start(Changed onChange);

private:
    void onEvent(xcb_generic_event_t& event);

    Connection connection_;
    bool available_ = false;
    std::uint8_t xfixesFirstEvent_ = 0;
    std::uint32_t selection_ = 0;
    std::uint32_t property_ = 0;
    std::uint32_t maxPropertyBytes_;
    std::uint32_t owner_ = 0;  // reader thread after start()
    Changed onChange_;
    EventThread reader_;
};

}  // namespace nappaw::x11
