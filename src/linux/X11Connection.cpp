/*
 * Opens one xcb connection and builds the shared X11 chores on it: atom lookup, size-limited
 * property reads, raw input selection and an event reader thread. The constructor either stores a
 * usable connection or leaves c_ null, and with a null c_ the atom, property and sync calls return
 * without asking the server. A property read is a request followed by a take, and cardinals()
 * turns the resulting bytes into numbers. EventThread empties the connection's queue, then sleeps
 * on the socket and a wake pipe; it borrows the connection, which must outlive the thread.
 */
#include "linux/X11Connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace nappaw::x11 {

std::vector<xcb_rectangle_t> pixelRectangles(std::span<const Rect> rects) {
    constexpr double kMin = -32768, kMax = 32767;
    std::vector<xcb_rectangle_t> out;
    out.reserve(rects.size());
    for (const Rect& r : rects) {
        // Not-a-number would pass through std::clamp unchanged, and casting it to an integer is
        // undefined.
        if (r.isEmpty() || !std::isfinite(r.minX()) || !std::isfinite(r.minY()) || !std::isfinite(r.maxX()) ||
            !std::isfinite(r.maxY()))
            continue;
        // Whole pixels that cover the rectangle.
        const double x0 = std::clamp(std::floor(r.minX()), kMin, kMax);
        const double y0 = std::clamp(std::floor(r.minY()), kMin, kMax);
        // The far edges round up while the near ones round down: 10.2 to 20.5 becomes 10 to 21, a
        // width of 11.
        const double x1 = std::clamp(std::ceil(r.maxX()), kMin, kMax);
        const double y1 = std::clamp(std::ceil(r.maxY()), kMin, kMax);
        // A rectangle wholly outside the 16-bit range has both edges clamped to the same value and
        // is dropped here. The widest one left, -32768 to 32767, measures 65535 and still fits the
        // unsigned width.
        if (x1 <= x0 || y1 <= y0) continue;
        out.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                       static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
    }
    return out;
}

Connection::Connection(const std::string& displayName) {
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    if (!name) {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) return;
    }
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name, &screen);
    if (!c) return;
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    // The server lists its screens in order, so the preferred one is reached by stepping that many
    // times. A rem of 0 means the list ended first.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    // Stored only after every check has passed, so an early return leaves ok() false and gives the
    // destructor nothing to close.
    c_ = c;
    root_ = it.data->root;
    screen_ = screen;
}

Connection::~Connection() {
    if (c_) xcb_disconnect(c_);
}

bool Connection::ok() const { return c_ && !xcb_connection_has_error(c_); }

std::uint32_t Connection::atom(std::string_view name) {
    if (!c_) return 0;
    {
        std::lock_guard lock(atomsMutex_);
        if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    }
    // The mutex is not held during the round trip, so two threads may both ask for the same name.
    // They get the same atom, and the second emplace changes nothing. A failed lookup is not
    // cached and is tried again next time.
    auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookie, &error);
    std::free(error);
    if (!reply) return 0;
    const std::uint32_t value = reply->atom;
    std::free(reply);
    std::lock_guard lock(atomsMutex_);
    atoms_.emplace(std::string(name), value);
    return value;
}

std::optional<Connection::Property> Connection::readProperty(std::uint32_t window, std::uint32_t property,
                                                             std::uint32_t maxBytes) {
    return takeProperty(requestProperty(window, property, maxBytes));
}

Connection::PendingProperty Connection::requestProperty(std::uint32_t window, std::uint32_t property,
                                                        std::uint32_t maxBytes) {
    if (!c_ || property == 0) return {};
    // One unit more than allowed, so an over-long value shows as bytes_after.
    const std::uint32_t units = maxBytes / 4 + 1;
    auto cookie = xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
    return {cookie.sequence, maxBytes, true};
}

std::optional<Connection::Property> Connection::takeProperty(const PendingProperty& pending) {
    // A request that was never sent has no sequence number to wait for.
    if (!pending.sent) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c_, {pending.sequence}, &error);
    std::free(error);
    if (!reply) return std::nullopt;
    std::optional<Property> out;
    const int length = xcb_get_property_value_length(reply);
    // Both size checks are needed. With maxBytes 4 the request asks for 2 units, 8 bytes: a
    // 12-byte value leaves bytes_after at 4, while an 8-byte value arrives whole and is caught
    // only by its length. Type NONE means the window has no such property.
    if (reply->type != XCB_ATOM_NONE && reply->bytes_after == 0 && length >= 0 &&
        static_cast<std::uint32_t>(length) <= pending.maxBytes &&
        (reply->format == 8 || reply->format == 16 || reply->format == 32)) {
        Property p;
        p.type = reply->type;
        p.format = reply->format;
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
        p.bytes.assign(data, data + length);
        out = std::move(p);
    }
    std::free(reply);
    return out;
}

void Connection::sync() {
    if (!c_) return;
    // The server handles a connection's requests in order, so any reply proves the earlier ones
    // are done. The focus itself is thrown away.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

std::vector<std::uint32_t> cardinals(const Connection::Property& property) {
    std::vector<std::uint32_t> out;
    if (property.format != 32) return out;
    // Rounds down, so 10 bytes give 2 values and the last 2 bytes are ignored.
    out.resize(property.bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), property.bytes.data(), out.size() * 4);
    return out;
}

std::optional<std::uint8_t> xinput22Opcode(Connection& connection) {
    xcb_connection_t* c = connection.get();
    if (!c) return std::nullopt;
    const auto* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    // The client states the version it wants and the server answers with the one it will speak;
    // 2.1 is refused below, 2.2 and 3.0 pass.
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error);
    std::free(error);
    const bool ok = version && (version->major_version > 2 ||
                                (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!ok) return std::nullopt;
    return input->major_opcode;
}

bool selectRawEvents(Connection& connection, std::uint32_t mask, bool wait) {
    xcb_connection_t* c = connection.get();
    if (!c) return false;
    // The request expects the mask bits directly behind the header, whose length of 1 counts
    // 32-bit words. The struct keeps the two adjacent, so only the header's address is passed.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } request{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    // Nothing is flushed on this path: the request may sit in xcb's buffer until a later flush or
    // a wait for a reply sends it.
    if (!wait) {
        xcb_input_xi_select_events(c, connection.root(), 1, &request.head);
        return true;
    }
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection.root(), 1, &request.head));
    const bool ok = error == nullptr;
    std::free(error);
    return ok;
}

EventThread::~EventThread() { stop(); }

bool EventThread::start(Connection& connection, Handler onEvent) {
    // Also false while a thread is already running or when the connection has failed.
    if (thread_.joinable() || !connection.ok()) return false;
    // Non-blocking at both ends: the drain loop in run() ends once the pipe is empty, and nudge()
    // never stalls on a full one.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    onEvent_ = std::move(onEvent);
    stopping_ = false;
    thread_ = std::thread([this, &connection] { run(connection); });
    return true;
}

void EventThread::stop() {
    if (thread_.joinable()) {
        // Set before the nudge, so the woken thread is sure to see it. Must not be called from the
        // event handler, because a thread cannot join itself.
        stopping_ = true;
        nudge();
        thread_.join();
    }
    // Closed only after the join, since run() polls the read end. The -1 makes a repeated stop()
    // harmless and lets nudge() return early.
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void EventThread::nudge() {
    if (wakePipe_[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(wakePipe_[1], &byte, 1);
}

void EventThread::run(Connection& connection) {
    xcb_connection_t* c = connection.get();
    const int xfd = xcb_get_file_descriptor(c);
    for (;;) {
        // The queue is emptied before each sleep because another thread waiting for a reply may
        // have read events off the socket into it. poll() would not report those; nudge() brings
        // the loop back here.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            onEvent_(*event);
            std::free(event);
        }
        if (xcb_connection_has_error(c)) return;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        // Tested after the drain, so a plain nudge just goes round again.
        if (stopping_) return;
    }
}

}  // namespace nappaw::x11
