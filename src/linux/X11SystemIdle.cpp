/*
 * Asks the X server how long the user has been idle and whether the screen saver is on. The
 * constructor keeps a connection only if the display, its screen and the screen-saver extension
 * are all there; otherwise connection_ stays null and every question gets an empty or false
 * answer. All the readings go through query(), one blocking round trip each.
 */
#include "linux/X11SystemIdle.hpp"

#include <cstdlib>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace nappaw {

X11SystemIdle::X11SystemIdle(const std::string& displayName) {
    // A null name makes xcb_connect use DISPLAY itself, so that variable is checked just in this
    // case.
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    if (!name) {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) return;
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name, &screen);
    if (!c) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    const xcb_query_extension_reply_t* ext =
        xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!ext || !ext->present || !it.rem) {
        // xcb_connect returns an object even on failure, and it has to be released too.
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = it.data->root;
}

X11SystemIdle::~X11SystemIdle() {
    if (connection_) xcb_disconnect(connection_);
}

bool X11SystemIdle::available() const { return connection_ && !xcb_connection_has_error(connection_); }

std::optional<X11SystemIdle::Info> X11SystemIdle::query() {
    if (!available()) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_screensaver_query_info_reply(connection_, xcb_screensaver_query_info(connection_, root_), &error);
    std::free(error);
    // A failed request gives no reply; the error was freed above, where null is harmless.
    if (!reply) return std::nullopt;
    // Cycle means the saver is running and changing its picture: the screen is dark too.
    const Info info{reply->ms_since_user_input / 1000.0,
                    reply->state == XCB_SCREENSAVER_STATE_ON || reply->state == XCB_SCREENSAVER_STATE_CYCLE};
    std::free(reply);
    return info;
}

std::optional<double> X11SystemIdle::idleSeconds() {
    const auto info = query();
    if (!info) return std::nullopt;
    return info->idleSeconds;
}

bool X11SystemIdle::screenSaverActive() {
    const auto info = query();
    // No answer from the server counts as the saver being off.
    return info && info->saverOn;
}

SystemIdle::Reading X11SystemIdle::read() {
    const auto info = query();
    if (!info) return {};
    return {.idleSeconds = info->idleSeconds, .screenSaverActive = info->saverOn};
}

}  // namespace nappaw
