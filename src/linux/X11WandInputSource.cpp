/*
 * Supplies pointer position, modifier state and the time since the last key or button press.
 * Presses arrive as raw XInput events on a connection of this class's own, and onEvent turns them
 * into timestamps that the age methods read later. Positions and modifiers come from the shared
 * pointer state, and movement notices from the shared monitor. Key presses count only if they
 * aren't modifiers, so a keycode map is read at the start and again when the mapping changes.
 */
#include "linux/X11WandInputSource.hpp"

#include <chrono>
#include <cstdlib>
#include <limits>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace nappaw {

X11WandInputSource::X11WandInputSource(PointerState& pointer, GlobalPointerMonitor& monitor,
                                       const std::string& displayName)
    : pointer_(pointer), monitor_(monitor), connection_(displayName) {
    // Each early return in this constructor comes before available_ is assigned.
    if (!connection_.ok()) return;
    // 2.2: raw events reach the root window even while another client grabs the keyboard.
    const auto opcode = x11::xinput22Opcode(connection_);
    if (!opcode) return;
    inputOpcode_ = *opcode;
    // Read before the reader starts, so the first key event already finds the map filled and
    // nothing else is using it.
    readModifierMap();
    if (!x11::selectRawEvents(connection_,
                              static_cast<std::uint32_t>(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                                         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS),
                              true))
        return;
    available_ = reader_.start(connection_, [this](xcb_generic_event_t& event) { onEvent(event); });
}

// The reader's callback holds this object, so it is stopped before any member is destroyed.
X11WandInputSource::~X11WandInputSource() { reader_.stop(); }

std::optional<Point> X11WandInputSource::pointerLocation() {
    const auto snapshot = pointer_.query();
    if (!snapshot) return std::nullopt;
    return snapshot->location;
}

std::optional<Point> X11WandInputSource::pointerLocationAhead(double maxAgeSeconds) {
    const auto snapshot = pointer_.queryAhead(maxAgeSeconds);
    if (!snapshot) return std::nullopt;
    return snapshot->location;
}

std::uint32_t X11WandInputSource::modifierFlags() {
    // Only key input changes the modifiers, and the monitor counts every change of them: an
    // answer taken since the last input holds however old it is, where a plain question
    // asks again after a few hundredths of a second for a pointer a program moved.
    const auto snapshot = pointer_.queryReusing(std::numeric_limits<double>::infinity());
    return snapshot ? snapshot->modifiers : 0u;
}

double X11WandInputSource::secondsSinceLastKeyDown() const { return ageOf(lastKeyDownNanos_); }

double X11WandInputSource::secondsSinceLastMouseDown(PointerButton button) const {
    switch (button) {
        case PointerButton::left: return ageOf(lastLeftDownNanos_);
        case PointerButton::right: return ageOf(lastRightDownNanos_);
        case PointerButton::middle:
        // Presses of these buttons aren't recorded, so they read as never having happened.
        case PointerButton::other: return std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::infinity();
}

Subscription X11WandInputSource::addMonitor(Handler handler) {
    // An unavailable source returns an empty subscription and registers nothing with the monitor.
    if (!available()) return {};
    return monitor_.addMonitor([handler = std::move(handler)](const GlobalPointerEvent& event) {
        switch (event.kind) {
            case GlobalPointerEvent::Kind::moved: handler({WandInputEvent::Kind::pointerMoved}); return;
            case GlobalPointerEvent::Kind::modifiersChanged: handler({WandInputEvent::Kind::modifiersChanged}); return;
            case GlobalPointerEvent::Kind::press:
            // Presses and releases aren't passed on; button presses reach callers through
            // secondsSinceLastMouseDown.
            case GlobalPointerEvent::Kind::release: return;
        }
    });
}

void X11WandInputSource::readModifierMap() {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), &error);
    std::free(error);
    if (!reply) return;  // the last map read stays
    // Cleared only once a new reply is in hand, so keys that stopped being modifiers drop out.
    modifierKeycodes_.reset();
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int count = xcb_get_modifier_mapping_keycodes_length(reply);
    // The reply is one flat list of keycodes for all modifiers, with 0 marking an unused slot.
    for (int i = 0; i < count; ++i)
        if (codes[i] != 0) modifierKeycodes_.set(codes[i]);
    std::free(reply);
}

void X11WandInputSource::onEvent(xcb_generic_event_t& event) {
    // The top bit marks events sent by another client; it is masked off so the type compares equal
    // either way.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_MODIFIER || mapping.request == XCB_MAPPING_KEYBOARD) readModifierMap();
        return;
    }
    if (type != XCB_GE_GENERIC) return;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Generic event numbers have meaning only within their extension, so the opcode must match
    // before event_type is looked at.
    if (ge.extension != inputOpcode_) return;
    switch (ge.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS: {
            const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            // The modifier's own press is what the wand waits for, not a key press.
            if (!modifierKeycodes_.test(raw.detail & 0xff)) lastKeyDownNanos_ = nowNanos();
            return;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS: {
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            // Raw events carry the physical button number: 1 is left and 3 is right. Other
            // buttons, such as the wheel's, leave both stamps alone.
            if (raw.detail == 1) lastLeftDownNanos_ = nowNanos();
            if (raw.detail == 3) lastRightDownNanos_ = nowNanos();
            return;
        }
        default: return;
    }
}

// The steady clock never jumps when the system time is set, so the ages can't turn negative or
// leap.
std::int64_t X11WandInputSource::nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Loads the stamp once, so the test and the subtraction use the same value even if onEvent stores
// a new one between them. A stamp 1,500,000,000 ns old gives 1.5, and kNever gives infinity.
double X11WandInputSource::ageOf(const std::atomic<std::int64_t>& at) {
    const std::int64_t then = at.load();
    if (then == kNever) return std::numeric_limits<double>::infinity();
    return static_cast<double>(nowNanos() - then) / 1e9;
}

}  // namespace nappaw
