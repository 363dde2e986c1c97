#pragma once
// One xcb connection with the helpers every X11 backend needs: atoms, bounded property
// reads (other clients' properties are outside input) and a reader thread that hands
// events to its owner without ever busy-waiting.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "base/Geometry.hpp"

namespace nappaw::x11 {

// Largest property read from another client; anything longer reads as absent.
inline constexpr std::uint32_t kMaxPropertyBytes = 256 * 1024;

class Connection {
public:
    // displayName empty: $DISPLAY. Check ok() before use.
    explicit Connection(const std::string& displayName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const;
    xcb_connection_t* get() const { return c_; }
    std::uint32_t root() const { return root_; }
    int screenNumber() const { return screen_; }

    // 0 when the server refused. Cached; safe from any thread.
    std::uint32_t atom(std::string_view name);

    struct Property {
        std::uint32_t type = 0;
        std::uint8_t format = 0;
        std::vector<std::uint8_t> bytes;
    };
    // nullopt when absent, refused, or longer than maxBytes.
    std::optional<Property> readProperty(std::uint32_t window, std::uint32_t property,
                                         std::uint32_t maxBytes = kMaxPropertyBytes);
    // The same in two halves, so many reads share one round trip. Every request must be
    // taken exactly once.
    struct PendingProperty {
        unsigned int sequence = 0;
        std::uint32_t maxBytes = 0;
        bool sent = false;
    };
    PendingProperty requestProperty(std::uint32_t window, std::uint32_t property,
                                    std::uint32_t maxBytes = kMaxPropertyBytes);
    std::optional<Property> takeProperty(const PendingProperty& pending);

    // Blocks until the server has handled everything sent so far.
    void sync();

private:
    xcb_connection_t* c_ = nullptr;
    std::uint32_t root_ = 0;
    int screen_ = 0;
    std::mutex atomsMutex_;
    std::map<std::string, std::uint32_t, std::less<>> atoms_;
};

// 32-bit values of a format-32 property, bounded by its byte count.
std::vector<std::uint32_t> cardinals(const Connection::Property& property);

// The whole pixels that cover each rectangle, as X requests take them; empty, endless and
// not-a-number rectangles are left out and the rest clamped to the 16-bit range.
std::vector<xcb_rectangle_t> pixelRectangles(std::span<const Rect> rects);

// XInput 2.2 on this connection (from 2.2 on, raw events reach the root window even while
// another client grabs the device): the extension's major opcode, the one raw events carry;
// nullopt when the server lacks the extension or has an older version.
std::optional<std::uint8_t> xinput22Opcode(Connection& connection);
// Asks for the raw events of `mask` (XCB_INPUT_XI_EVENT_MASK_RAW_* bits) of every master
// device on the root window; 0 asks for none. With `wait` the call returns once the server
// has applied the selection and answers false when it refused; without, it only sends it.
bool selectRawEvents(Connection& connection, std::uint32_t mask, bool wait);

// Runs on its own thread and calls onEvent for every event of the connection until
// stopped; sleeps in poll() between events.
class EventThread {
public:
    using Handler = std::function<void(xcb_generic_event_t&)>;
    EventThread() = default;
    ~EventThread();
    // False when the wake-up pipe cannot be made.
    bool start(Connection& connection, Handler onEvent);
    void stop();
    // Makes the thread look at the connection's queue again: call after another thread
    // made requests on the same connection, whose replies may have queued events.
    void nudge();

private:
    void run(Connection& connection);
    Handler onEvent_;
    std::atomic<bool> stopping_{false};
    int wakePipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace nappaw::x11
