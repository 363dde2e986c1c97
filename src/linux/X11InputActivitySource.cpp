#include "linux/X11InputActivitySource.hpp"

#include <bit>
#include <chrono>
#include <cmath>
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
// The vertical wheel: 4 scrolls up, 5 down.
constexpr std::uint32_t kWheelUpButton = 4;
constexpr std::uint32_t kWheelDownButton = 5;
// One delta never makes more notches than this (a confused device cannot flood the main
// thread).
constexpr int kMaxNotchesPerEvent = 32;

constexpr std::uint32_t kCountingMask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
// Buttons for wheels that press 4 and 5, motion for smooth-scroll valuators.
constexpr std::uint32_t kWheelMask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;

bool isWheel(std::uint32_t detail) { return detail >= kFirstWheelButton && detail <= kLastWheelButton; }

double toDouble(xcb_input_fp3232_t value) {
    return static_cast<double>(value.integral) + static_cast<double>(value.frac) / 4294967296.0;
}
}  // namespace

int X11InputActivitySource::ScrollAccumulator::add(double delta) {
    if (!std::isfinite(delta) || !std::isfinite(increment_) || increment_ == 0) return 0;
    sum_ += delta / increment_;
    // Whole increments leave the sum; the rest waits for the next delta.
    const double whole = std::trunc(sum_);
    sum_ -= whole;
    if (whole > kMaxNotchesPerEvent) return kMaxNotchesPerEvent;
    if (whole < -kMaxNotchesPerEvent) return -kMaxNotchesPerEvent;
    return static_cast<int>(whole);
}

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
    // 2.2: raw events reach the root window even while another client grabs the device.
    const auto opcode = x11::xinput22Opcode(connection_);
    if (!opcode) return;
    inputOpcode_ = *opcode;
    available_ = reader_.start(connection_, [this](xcb_generic_event_t& event) { onEvent(event); });
}

X11InputActivitySource::~X11InputActivitySource() {
    listeners_->sourceAlive = false;
    reader_.stop();
}

Subscription X11InputActivitySource::listen() {
    if (!available_) return {};
    if (listeners_->count == 0) {
        // Counting starts before the selection, so nothing made after listen() returns is
        // missed.
        counting_ = true;
        ++listeners_->count;
        if (!select()) {
            --listeners_->count;
            counting_ = false;
            return {};
        }
    } else {
        ++listeners_->count;
    }
    std::weak_ptr<Listeners> weak = listeners_;
    return Subscription([this, weak] {
        auto listeners = weak.lock();
        if (!listeners || !listeners->sourceAlive) return;
        if (--listeners->count > 0) return;
        // ... and stops before it ends, so events still queued from before do not count.
        counting_ = false;
        select();
    });
}

Subscription X11InputActivitySource::watchWheel(WheelHandler handler) {
    if (!available_ || !handler) return {};
    const std::uint64_t id = ++listeners_->nextWheelID;
    listeners_->wheelHandlers.emplace_back(id, std::make_shared<WheelHandler>(std::move(handler)));
    if (listeners_->wheelHandlers.size() == 1) {
        forgetScrollValuators_ = true;  // devices may have come and gone since
        watchingWheel_ = true;
        if (!select()) {
            watchingWheel_ = false;
            listeners_->wheelHandlers.clear();
            return {};
        }
    }
    std::weak_ptr<Listeners> weak = listeners_;
    return Subscription([this, weak, id] {
        auto listeners = weak.lock();
        if (!listeners) return;
        std::erase_if(listeners->wheelHandlers, [id](const auto& entry) { return entry.first == id; });
        if (!listeners->sourceAlive || !listeners->wheelHandlers.empty()) return;
        watchingWheel_ = false;
        select();
    });
}

std::uint32_t X11InputActivitySource::wantedMask() const {
    std::uint32_t mask = 0;
    if (listeners_->count > 0) mask |= kCountingMask;
    if (!listeners_->wheelHandlers.empty()) mask |= kWheelMask;
    return mask;
}

bool X11InputActivitySource::select() {
    // Checked: the answer comes only after the server has applied the selection.
    const bool ok = x11::selectRawEvents(connection_, wantedMask(), true);
    // Waiting for the answer may have read events into the queue the reader sleeps on.
    reader_.nudge();
    return ok;
}

void X11InputActivitySource::deliverNotches(int count, bool up, std::int64_t atNanos) {
    if (count <= 0 || !watchingWheel_) return;
    std::weak_ptr<Listeners> weak = listeners_;
    loop_.post([this, weak, count, up, atNanos] {
        auto listeners = weak.lock();
        if (!listeners || !listeners->sourceAlive) return;
        const double now = loop_.uptimeSeconds();
        const WheelNotch notch{up ? kWheelNotchPoints : -kWheelNotchPoints, *uptimeOf(atNanos, now, nowNanos())};
        for (int i = 0; i < count; ++i) {
            const auto handlers = listeners->wheelHandlers;  // a handler may stop watching
            for (const auto& [id, handler] : handlers) (*handler)(notch);
        }
    });
}

X11InputActivitySource::ScrollValuator& X11InputActivitySource::scrollValuatorOf(std::uint16_t deviceID) {
    if (forgetScrollValuators_.exchange(false)) scrollValuators_.clear();
    if (auto it = scrollValuators_.find(deviceID); it != scrollValuators_.end()) return it->second;
    ScrollValuator found;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, deviceID), &error);
    std::free(error);
    if (reply) {
        for (auto infos = xcb_input_xi_query_device_infos_iterator(reply); infos.rem && found.number < 0;
             xcb_input_xi_device_info_next(&infos)) {
            if (infos.data->deviceid != deviceID) continue;
            for (auto classes = xcb_input_xi_device_info_classes_iterator(infos.data); classes.rem;
                 xcb_input_device_class_next(&classes)) {
                if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL ||
                    classes.data->len * 4u < sizeof(xcb_input_scroll_class_t))
                    continue;
                const auto& scroll = reinterpret_cast<const xcb_input_scroll_class_t&>(*classes.data);
                if (scroll.scroll_type != XCB_INPUT_SCROLL_TYPE_VERTICAL) continue;
                found.number = scroll.number;
                found.accumulator = ScrollAccumulator(toDouble(scroll.increment));
                break;
            }
        }
        std::free(reply);
    }
    return scrollValuators_.insert_or_assign(deviceID, found).first->second;
}

void X11InputActivitySource::onRawMotion(const xcb_generic_event_t& event) {
    const auto& raw = reinterpret_cast<const xcb_input_raw_motion_event_t&>(event);
    if (raw.valuators_len == 0) return;
    // The event is the server's, but its lengths are checked before anything is read.
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&raw);
    int setBits = 0;
    for (std::uint16_t i = 0; i < raw.valuators_len; ++i) setBits += std::popcount(mask[i]);
    const std::uint64_t needed = 4ull * raw.valuators_len + 16ull * static_cast<std::uint64_t>(setBits);
    if (needed > 4ull * raw.length) return;
    ScrollValuator& valuator = scrollValuatorOf(raw.sourceid);
    if (valuator.number < 0 || static_cast<std::uint32_t>(valuator.number) >= 32u * raw.valuators_len) return;
    const auto number = static_cast<std::uint32_t>(valuator.number);
    if (!(mask[number / 32] & (1u << (number % 32)))) return;
    // The values come in valuator order, one per set bit.
    int index = 0;
    for (std::uint32_t bit = 0; bit < number; ++bit)
        if (mask[bit / 32] & (1u << (bit % 32))) ++index;
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&raw);
    const int notches = valuator.accumulator.add(toDouble(values[index]));
    if (notches == 0) return;
    // Positive increments scroll down, as button 5 does.
    deliverNotches(std::abs(notches), notches < 0, nowNanos());
}

void X11InputActivitySource::onEvent(xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (ge.extension != inputOpcode_) return;
    switch (ge.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            if (!counting_) return;
            // Only that a key went down: the event's detail (the key) is not looked at.
            lastKeyPressNanos_ = nowNanos();
            ++keyPresses_;
            return;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            const bool press = ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            const std::int64_t at = nowNanos();
            if (press && (raw.detail == kWheelUpButton || raw.detail == kWheelDownButton))
                deliverNotches(1, raw.detail == kWheelUpButton, at);
            if (!counting_) return;
            // A wheel step comes as a press and a release: one event. Middle and extra
            // buttons are not mouse use the companion follows.
            const bool counts = raw.detail == kLeftButton || raw.detail == kRightButton || (press && isWheel(raw.detail));
            if (!counts) return;
            lastMouseEventNanos_ = at;
            ++mouseEvents_;
            return;
        }
        case XCB_INPUT_RAW_MOTION:
            if (watchingWheel_) onRawMotion(event);
            if (!counting_) return;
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
