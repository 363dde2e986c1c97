/*
 * Finds out which accessibility bus addresses are on offer, chooses whether the bridge is kept
 * off, and can hide the bus through the process environment for a while. Addresses come from an
 * environment variable, a root window property and the launcher on the session bus; a check
 * supplied by the caller then tries them in order, and the first silent one decides. The guard
 * object at the end swaps AT_SPI_BUS_ADDRESS for its own lifetime, the same variable the lookup
 * reads first, so sources have to be gathered before a guard exists.
 */
#include "app/QtAccessibilityBridge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dbus/dbus.h>
#include <xcb/xcb.h>

namespace nappaw {

namespace {

// A bus address is a line of text; a root window property longer than this is no address.
constexpr std::uint32_t kMostBusAddressBytes = 4096;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Returns an empty string on every failure: no display, no connection, no such atom, or a property
// of the wrong shape.
std::string rootWindowAddress(const std::string& display) {
    if (display.empty()) return {};
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::string address;
    if (c && xcb_connection_has_error(c) == 0) {
        static constexpr char kName[] = "AT_SPI_BUS";
        // The 1 asks only for an existing atom, so a server where nobody has used the name answers
        // XCB_ATOM_NONE and gains no new atom.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(kName) - 1, kName), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (atom && atom->atom != XCB_ATOM_NONE && screen) {
            // The length is counted in 4-byte units: 4096 / 4 = 1024 units, or 4096 bytes. A
            // longer property leaves bytes_after above zero and is dropped whole instead of being
            // cut short.
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kMostBusAddressBytes / 4),
                nullptr);
            if (property && property->format == 8 && property->bytes_after == 0) {
                const auto* bytes = static_cast<const char*>(xcb_get_property_value(property));
                const int length = xcb_get_property_value_length(property);
                address.assign(bytes, bytes + std::max(length, 0));
                // The value may carry a terminating NUL; without one, find gives npos and substr
                // keeps everything.
                address = address.substr(0, address.find('\0'));
            }
            std::free(property);
        }
        std::free(atom);
    }
    // xcb_connect hands back an object even when connecting failed, and that too must be released
    // here.
    if (c) xcb_disconnect(c);
    return address;
}

// One call on a private connection, waiting at most `limitMs`; the reply or nothing.
DBusMessage* callWithin(DBusConnection* connection, DBusMessage* call, int limitMs) {
    // Takes over the caller's reference to `call`, so callers must not unref it; a reply belongs
    // to the caller. A null call, from a failed allocation, counts as no reply.
    if (!call) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, limitMs, &error);
    dbus_message_unref(call);
    if (dbus_error_is_set(&error)) dbus_error_free(&error);
    return reply;
}

std::string launcherAddress(double limitSeconds) {
    const std::string session = environmentValue("DBUS_SESSION_BUS_ADDRESS");
    if (session.empty()) return {};
    // Rounds up to at least 1 ms, since libdbus reads -1 as its own default timeout: 0.0004 s
    // becomes 1, 0.25 s becomes 250. The limit holds for each call, so Hello and GetAddress
    // together may take twice as long.
    const int limitMs = std::max(1, static_cast<int>(std::ceil(std::max(limitSeconds, 0.0) * 1000)));
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(session.c_str(), &error);
    if (dbus_error_is_set(&error)) dbus_error_free(&error);
    if (!connection) return {};
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    std::string address;
    // The bus's own greeting first (dbus_bus_register would wait libdbus's 25 s for it).
    if (DBusMessage* hello = callWithin(
            connection,
            dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"),
            limitMs)) {
        dbus_message_unref(hello);
        DBusMessage* ask = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        // Asked of a launcher that runs; not one started for the question.
        if (ask) dbus_message_set_auto_start(ask, FALSE);
        if (DBusMessage* reply = callWithin(connection, ask, limitMs)) {
            const char* text = nullptr;
            // `text` points into the reply, so it is copied before the reply is released.
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text &&
                std::strlen(text) <= kMostBusAddressBytes)
                address = text;
            dbus_message_unref(reply);
        }
    }
    // A private connection has to be closed before its last reference goes; libdbus does not do it
    // on unref.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return address;
}

}  // namespace

// A named address excludes the others. Otherwise the launcher's comes before the root window's,
// and if both give the same address it is listed, and so tried, once.
std::vector<std::string> qtAccessibilityBusAddresses(const QtAccessibilityBusSources& sources) {
    if (!sources.named.empty()) return {sources.named};
    std::vector<std::string> addresses;
    for (const std::string* address : {&sources.launcher, &sources.rootWindow})
        if (!address->empty() && std::ranges::find(addresses, *address) == addresses.end()) addresses.push_back(*address);
    return addresses;
}

// One silent address is enough to keep the bridge off, even if another answers. Without an
// `answers` function the first address counts as silent; with no addresses at all the default
// choice is returned.
QtAccessibilityBridgeChoice chooseQtAccessibilityBridge(const QtAccessibilityBusSources& sources,
                                                        const std::function<bool(const std::string& address)>& answers) {
    for (const std::string& address : qtAccessibilityBusAddresses(sources))
        if (!answers || !answers(address)) return {QtAccessibilityBridge::keptOff, address};
    return {};
}

QtAccessibilityBusSources currentQtAccessibilityBusSources(const std::string& display, double limitSeconds) {
    QtAccessibilityBusSources sources;
    sources.named = environmentValue("AT_SPI_BUS_ADDRESS");
    // A named address ends the search before the X server or the session bus is contacted, so
    // neither wait is paid.
    if (!sources.named.empty()) return sources;
    sources.rootWindow = rootWindowAddress(display);
    sources.launcher = launcherAddress(limitSeconds);
    return sources;
}

QtAccessibilityBridgeOff::QtAccessibilityBridgeOff(std::string silentAddress) : silentAddress_(std::move(silentAddress)) {
    // Copied before setenv replaces the value. A variable that is set but empty is saved too, and
    // comes back empty rather than unset.
    if (const char* value = std::getenv("AT_SPI_BUS_ADDRESS")) saved_ = value;
    ::setenv("AT_SPI_BUS_ADDRESS", kNoAccessibilityBusAddress, 1);
}

// Puts back the earlier value if there was one. If there was none, a known silent address stays in
// the variable, so later readers find that address named; only with neither is the variable
// removed.
QtAccessibilityBridgeOff::~QtAccessibilityBridgeOff() {
    if (saved_)
        ::setenv("AT_SPI_BUS_ADDRESS", saved_->c_str(), 1);
    else if (!silentAddress_.empty())
        ::setenv("AT_SPI_BUS_ADDRESS", silentAddress_.c_str(), 1);
    else
        ::unsetenv("AT_SPI_BUS_ADDRESS");
}

}  // namespace nappaw
