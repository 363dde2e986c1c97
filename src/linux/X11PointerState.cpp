#include "linux/X11PointerState.hpp"

#include <cstdlib>

#include <xcb/xcb.h>

#include "linux/X11Modifiers.hpp"

namespace nappaw {

X11PointerState::X11PointerState(const std::string& displayName) : connection_(displayName) {}

std::optional<PointerSnapshot> X11PointerState::query() {
    if (!available()) return std::nullopt;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &error);
    std::free(error);
    // same_screen false: the pointer is on another screen of this display, not ours.
    if (!reply || !reply->same_screen) {
        std::free(reply);
        return std::nullopt;
    }
    PointerSnapshot snapshot;
    snapshot.location = {static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) snapshot.buttons |= pointer::kLeftButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_2) snapshot.buttons |= pointer::kMiddleButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3) snapshot.buttons |= pointer::kRightButton;
    snapshot.modifiers = x11::modifierFlags(reply->mask);
    std::free(reply);
    return snapshot;
}

}  // namespace nappaw
