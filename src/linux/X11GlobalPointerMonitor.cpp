#include "linux/X11GlobalPointerMonitor.hpp"

#include <cstdlib>
#include <cstring>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "linux/X11Modifiers.hpp"

namespace nappaw {

namespace {
// A top-level window and the client inside its frame: frame, optional inner parent and
// client are the deepest nesting window managers use.
constexpr int kMaxFrameDepth = 4;
// Wheel "buttons" are scrolling, not presses.
constexpr std::uint32_t kFirstWheelButton = 4;
constexpr std::uint32_t kLastWheelButton = 7;

std::optional<PointerButton> buttonFor(std::uint32_t detail) {
    switch (detail) {
        case 1: return PointerButton::left;
        case 2: return PointerButton::middle;
        case 3: return PointerButton::right;
        default:
            if (detail >= kFirstWheelButton && detail <= kLastWheelButton) return std::nullopt;
            return PointerButton::other;
    }
}
}  // namespace

void X11GlobalPointerMonitor::Hub::dispatch(const GlobalPointerEvent& event) const {
    const auto snapshot = handlers;  // a handler may remove itself or others
    for (const auto& [id, handler] : snapshot) (*handler)(event);
}

X11GlobalPointerMonitor::X11GlobalPointerMonitor(RunLoop& mainLoop, const std::string& displayName,
                                                 std::int32_t ownPID, DesktopPixelSpaceRef pixelSpace)
    : mainLoop_(mainLoop), connection_(displayName), ownPID_(ownPID), pixelSpace_(std::move(pixelSpace)) {
    if (!connection_.ok()) return;
    xcb_connection_t* c = connection_.get();

    const auto* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    // 2.2: raw events reach the root window even while another client grabs the pointer.
    const auto opcode = x11::xinput22Opcode(connection_);
    const bool inputOk = opcode.has_value();
    xcb_generic_error_t* error = nullptr;
    auto* xkbVersion = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), &error);
    std::free(error);
    const bool xkbOk = xkbVersion && xkbVersion->supported;
    std::free(xkbVersion);
    if (!inputOk || !xkbOk) return;

    inputOpcode_ = *opcode;
    xkbFirstEvent_ = xkb->first_event;
    pidAtom_ = connection_.atom("_NET_WM_PID");
    available_ = reader_.start(connection_, [this](xcb_generic_event_t& event) { onEvent(event); });
}

X11GlobalPointerMonitor::~X11GlobalPointerMonitor() {
    hub_->monitorAlive = false;
    reader_.stop();
}

Subscription X11GlobalPointerMonitor::addMonitor(Handler handler) {
    if (!available_) return {};
    const std::uint64_t id = ++hub_->nextId;
    hub_->handlers.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    if (hub_->handlers.size() == 1) select(true);
    std::weak_ptr<Hub> weakHub = hub_;
    return Subscription([this, weakHub, id] {
        auto hub = weakHub.lock();
        if (!hub || !hub->monitorAlive) return;
        std::erase_if(hub->handlers, [id](const auto& entry) { return entry.first == id; });
        if (hub->handlers.empty()) select(false);
    });
}

void X11GlobalPointerMonitor::select(bool on) {
    xcb_connection_t* c = connection_.get();
    // Nothing is asked of the server while nobody listens, so an idle desktop wakes no one.
    x11::selectRawEvents(connection_,
                         on ? static_cast<std::uint32_t>(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                                         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                                         XCB_INPUT_XI_EVENT_MASK_RAW_MOTION)
                            : 0u,
                         false);

    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_STATE;  // which details change, to:
    details.stateDetails = on ? XCB_XKB_STATE_PART_MODIFIER_STATE : 0;
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
    // Both answers come back only after the server has applied the selection, so input
    // made after this call is seen (or, once off, not seen) for certain.
    if (on) {
        // Changes are reported against the state at the start, not against "none held".
        xcb_generic_error_t* error = nullptr;
        auto* state = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), &error);
        std::free(error);
        if (state) lastModifiers_ = x11::modifierFlags(state->mods);
        std::free(state);
    } else {
        connection_.sync();
    }
    listening_ = on;
    ++inputSerial_;
    reader_.nudge();
}

std::optional<std::uint64_t> X11GlobalPointerMonitor::inputSerial() const {
    // Read the count first: a change of listening in between shows as a new count next time.
    const std::uint64_t serial = inputSerial_;
    if (!listening_) return std::nullopt;
    return serial;
}

void X11GlobalPointerMonitor::armArrivalCapture(std::optional<ArrivalCapture> capture) {
    std::shared_ptr<const ArrivalCapture> next;
    if (capture && capture->window != 0 && !capture->shapes.empty())
        next = std::make_shared<const ArrivalCapture>(std::move(*capture));
    std::lock_guard lock(armedMutex_);
    armed_ = std::move(next);
    isArmed_ = armed_ != nullptr;
}

void X11GlobalPointerMonitor::captureOnArrival() {
    std::shared_ptr<const ArrivalCapture> capture;
    {
        std::lock_guard lock(armedMutex_);
        capture = armed_;
    }
    if (!capture) return;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &error);
    std::free(error);
    if (!reply) return;
    const Point pixel{static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
    const std::uint32_t modifiers = x11::modifierFlags(reply->mask);
    std::free(reply);
    if ((modifiers & capture->heldModifiersThatPass) != 0) return;
    if (!capture->hits(currentPixelSpace(pixelSpace_).toPoints(pixel))) return;
    const auto rects = x11::pixelRectangles(capture->regionPixels);
    // Checked: the server has the region before the move is reported (and a window that
    // went meanwhile is only an error here).
    std::free(xcb_request_check(
        c, xcb_shape_rectangles_checked(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                                        static_cast<xcb_window_t>(capture->window), 0, 0,
                                        static_cast<std::uint32_t>(rects.size()), rects.data())));
    {
        // Once: the main actor arms again after its own decision.
        std::lock_guard lock(armedMutex_);
        if (armed_ == capture) {
            armed_.reset();
            isArmed_ = false;
        }
    }
    arrivalCaptured_ = true;
}

bool X11GlobalPointerMonitor::pointerOverOwnWindow() {
    if (ownPID_ == 0) return false;
    xcb_connection_t* c = connection_.get();
    std::uint32_t window = connection_.root();
    for (int depth = 0; depth < kMaxFrameDepth; ++depth) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), &error);
        std::free(error);
        if (!reply) return false;
        const std::uint32_t child = reply->child;
        std::free(reply);
        if (child == XCB_WINDOW_NONE) return false;
        window = child;
        if (const auto pid = connection_.readProperty(window, pidAtom_, 4)) {
            const auto values = x11::cardinals(*pid);
            return values.size() == 1 && static_cast<std::int64_t>(values[0]) == ownPID_;
        }
    }
    return false;
}

void X11GlobalPointerMonitor::deliver(const GlobalPointerEvent& event) {
    std::weak_ptr<Hub> weakHub = hub_;
    if (event.kind == GlobalPointerEvent::Kind::moved) {
        // A fast mouse reports hundreds of moves a second: one pending move is enough.
        if (hub_->movePending.exchange(true)) return;
        mainLoop_.post([weakHub, event] {
            if (auto hub = weakHub.lock()) {
                hub->movePending = false;
                hub->dispatch(event);
            }
        });
        return;
    }
    mainLoop_.post([weakHub, event] {
        if (auto hub = weakHub.lock()) hub->dispatch(event);
    });
}

void X11GlobalPointerMonitor::onEvent(xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (ge.extension != inputOpcode_) return;
        ++inputSerial_;
        switch (ge.event_type) {
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_BUTTON_RELEASE: {
                const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
                const auto button = buttonFor(raw.detail);
                if (!button || pointerOverOwnWindow()) return;
                GlobalPointerEvent out;
                out.kind = ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS ? GlobalPointerEvent::Kind::press
                                                                       : GlobalPointerEvent::Kind::release;
                out.button = *button;
                out.serverTime = raw.time;
                deliver(out);
                return;
            }
            case XCB_INPUT_RAW_MOTION:
                // Before the main actor hears of the move: a click may follow it at once.
                if (isArmed_) captureOnArrival();
                deliver({GlobalPointerEvent::Kind::moved, PointerButton::left, 0});
                return;
            default:
                return;
        }
    }
    if (xkbFirstEvent_ != 0 && type == xkbFirstEvent_) {
        // Every XKB event shares this code; the second byte says which one it is.
        const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (any.xkbType != XCB_XKB_STATE_NOTIFY) return;
        ++inputSerial_;
        const std::uint32_t flags = x11::modifierFlags(any.mods);
        if (lastModifiers_.exchange(flags) == flags) return;
        deliver({GlobalPointerEvent::Kind::modifiersChanged, PointerButton::left, flags});
    }
}

}  // namespace nappaw
