#include "linux/X11InputActivitySource.hpp"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace nappaw {

namespace {
// Core button numbers: 1 left, 3 right; 4 to 7 are wheel steps, each a press and a release.
constexpr std::uint32_t kLeftButton = 1;
constexpr std::uint32_t kRightButton = 3;
constexpr std::uint32_t kFirstWheelButton = 4;
constexpr std::uint32_t kLastWheelButton = 7;

bool isWheel(std::uint32_t detail) { return detail >= kFirstWheelButton && detail <= kLastWheelButton; }
}  // namespace

X11InputActivitySource::Session X11InputActivitySource::sessionFromEnvironment() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((type && std::string_view(type) == "wayland") || (wayland && *wayland)) return Session::wayland;
    return Session::x11;
}

X11InputActivitySource::X11InputActivitySource(RunLoop& loop, const std::string& displayName, Session session)
    : loop_(loop), connection_(displayName) {
    // Under Wayland the X server sees only input that goes to its own clients.
    if (session == Session::wayland || !connection_.ok()) return;
    xcb_connection_t* c = connection_.get();
    const auto* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return;
    // 2.2: raw events reach the root window even while another client grabs the device.
    xcb_generic_error_t* error = nullptr;
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error);
    std::free(error);
    const bool inputOk = version && (version->major_version > 2 ||
                                     (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!inputOk) return;
    inputOpcode_ = input->major_opcode;
    available_ = reader_.start(connection_, [this](xcb_generic_event_t& event) { onEvent(event); });
}

X11InputActivitySource::~X11InputActivitySource() {
    listeners_->sourceAlive = false;
    reader_.stop();
}

Subscription X11InputActivitySource::listen() {
    if (!available_) return {};
    if (listeners_->count == 0 && !select(true)) return {};
    ++listeners_->count;
    std::weak_ptr<Listeners> weak = listeners_;
    return Subscription([this, weak] {
        auto listeners = weak.lock();
        if (!listeners || !listeners->sourceAlive) return;
        if (--listeners->count == 0) select(false);
    });
}

bool X11InputActivitySource::select(bool on) {
    xcb_connection_t* c = connection_.get();
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           on ? static_cast<std::uint32_t>(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                           XCB_INPUT_XI_EVENT_MASK_RAW_MOTION)
              : 0u};
    // Counting starts before the selection, so nothing made after listen() returns is missed,
    // and stops before it ends, so events still queued from before do not count.
    counting_ = on;
    // Checked: the answer comes only after the server has applied the selection.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection_.root(), 1, &mask.head));
    const bool ok = error == nullptr;
    std::free(error);
    if (on && !ok) counting_ = false;
    // Waiting for the answer may have read events into the queue the reader sleeps on.
    reader_.nudge();
    return ok;
}

void X11InputActivitySource::onEvent(xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC || !counting_) return;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (ge.extension != inputOpcode_) return;
    switch (ge.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            // Only that a key went down: the event's detail (the key) is not looked at.
            lastKeyPressNanos_ = nowNanos();
            ++keyPresses_;
            return;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            const bool press = ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            // A wheel step comes as a press and a release: one event. Middle and extra
            // buttons are not mouse use the companion follows.
            const bool counts = raw.detail == kLeftButton || raw.detail == kRightButton || (press && isWheel(raw.detail));
            if (!counts) return;
            lastMouseEventNanos_ = nowNanos();
            ++mouseEvents_;
            return;
        }
        case XCB_INPUT_RAW_MOTION:
            lastMouseEventNanos_ = nowNanos();
            ++mouseEvents_;
            return;
        default: return;
    }
}

InputActivity X11InputActivitySource::activity() const {
    InputActivity out;
    // The reader sets an event's time before its count; reading the counts first means a
    // counted event's time is always in.
    out.keyPresses = keyPresses_;
    out.mouseEvents = mouseEvents_;
    const std::int64_t keyAt = lastKeyPressNanos_;
    const std::int64_t mouseAt = lastMouseEventNanos_;
    const double now = loop_.uptimeSeconds();
    const std::int64_t nowNs = nowNanos();
    out.lastKeyPressAt = uptimeOf(keyAt, now, nowNs);
    out.lastMouseEventAt = uptimeOf(mouseAt, now, nowNs);
    return out;
}

std::optional<double> X11InputActivitySource::uptimeOf(std::int64_t nanos, double now, std::int64_t nowNs) const {
    if (nanos == kNever) return std::nullopt;
    // The reader stamps events with the steady clock; told in the run loop's uptime as
    // "that long before now".
    return now - static_cast<double>(nowNs - nanos) / 1e9;
}

std::int64_t X11InputActivitySource::nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace nappaw
