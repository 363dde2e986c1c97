#include "linux/X11PointerState.hpp"

#include <chrono>
#include <cstdlib>

#include <xcb/xcb.h>

#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11Modifiers.hpp"

namespace nappaw {

X11PointerState::X11PointerState(const std::string& displayName, DesktopPixelSpaceRef pixelSpace)
    : connection_(displayName), pixelSpace_(std::move(pixelSpace)) {}

void X11PointerState::followInput(const X11GlobalPointerMonitor& monitor, std::function<double()> uptime) {
    monitor_ = &monitor;
    uptime_ = uptime ? std::move(uptime) : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    lastAnswer_.reset();
}

std::optional<PointerSnapshot> X11PointerState::queryReusing(double maxReuseSeconds) {
    if (!available()) return std::nullopt;
    // The count is read before asking, so input that arrives while the answer travels
    // makes the next question go to the server.
    const std::optional<std::uint64_t> serial = monitor_ ? monitor_->inputSerial() : std::nullopt;
    const double now = monitor_ ? uptime_() : 0;
    if (serial && lastAnswer_ && *serial == lastAnswerSerial_ && now >= lastAnswerAt_ &&
        now - lastAnswerAt_ < maxReuseSeconds)
        return lastAnswer_;
    lastAnswer_.reset();
    ++roundTrips_;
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
    snapshot.location = currentPixelSpace(pixelSpace_).toPoints(
        Point{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)});
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) snapshot.buttons |= pointer::kLeftButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_2) snapshot.buttons |= pointer::kMiddleButton;
    if (reply->mask & XCB_KEY_BUT_MASK_BUTTON_3) snapshot.buttons |= pointer::kRightButton;
    snapshot.modifiers = x11::modifierFlags(reply->mask);
    std::free(reply);
    if (serial) {
        lastAnswer_ = snapshot;
        lastAnswerSerial_ = *serial;
        lastAnswerAt_ = now;
    }
    return snapshot;
}

}  // namespace nappaw
