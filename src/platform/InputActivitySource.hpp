#pragma once
// How much the user is typing and using the mouse anywhere on the desktop, as counts and
// times only: which key went down, or where, never leaves the backend (a key event's
// contents are not even read). Keys typed into password fields count like any other.
// Whoever watches the wheel is also told each vertical notch: its direction and time only.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Published.hpp"

namespace nappaw {

struct InputActivity {
    // Key presses seen while someone listened, since the source was made; wrapping.
    std::uint64_t keyPresses = 0;
    // Pointer moves, left and right button presses and releases, and wheel steps seen while
    // someone listened, since the source was made; wrapping.
    std::uint64_t mouseEvents = 0;
    // Uptime (the main run loop's clock) of the last key press and the last mouse event;
    // none while none was seen.
    std::optional<double> lastKeyPressAt;
    std::optional<double> lastMouseEventAt;
    friend bool operator==(const InputActivity&, const InputActivity&) = default;
};

// One notch of the vertical scroll wheel, wherever the pointer was. A touchpad's smooth
// scrolling arrives as the notches the server makes of it (one per scroll increment).
struct WheelNotch {
    // Points the notch scrolls: +kWheelNotchPoints up (away from the user), minus that down.
    double deltaY = 0;
    double at = 0;  // uptime (the main run loop's clock) the notch was seen
    friend bool operator==(const WheelNotch&, const WheelNotch&) = default;
};

class InputActivitySource {
public:
    using WheelHandler = std::function<void(const WheelNotch&)>;
    // What one wheel notch scrolls, in points.
    static constexpr double kWheelNotchPoints = 40;

    virtual ~InputActivitySource() = default;

    // False when this session cannot watch the whole desktop's input: no X11 display, no
    // input extension, or a Wayland session (whose X11 compatibility server sees only the
    // input that goes to its own clients, so it would under-report).
    virtual bool available() const = 0;
    // Main actor. Input is counted while at least one returned subscription lives; an empty
    // subscription when unavailable. Counting has begun for certain when this returns.
    [[nodiscard]] virtual Subscription listen() = 0;
    // Main actor. The counts so far; they only grow (wrapping), also across listening
    // pauses, during which nothing is counted.
    virtual InputActivity activity() const = 0;
    // Main actor. handler runs on the main actor for every vertical wheel notch while the
    // returned subscription lives; wheel watching neither starts nor stops the counting of
    // listen(). Empty when unavailable (and from a source that cannot see the wheel).
    [[nodiscard]] virtual Subscription watchWheel(WheelHandler /*handler*/) { return {}; }
};

}  // namespace nappaw
