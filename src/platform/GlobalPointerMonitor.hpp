#pragma once
// Pointer presses, releases and moves anywhere on the desktop, and changes of the
// modifier keys, as they happen. Presses and releases that go to this process's own
// windows are left to the toolkit's own event handling (the local monitor); moves are
// reported wherever the pointer is. Key identities are never reported. A backend may
// tell where a press went by where the pointer is a moment later, so a press followed
// at once by a move off the window (or a window that stops taking presses at once) may be
// attributed to the window below; its server time then tells it from the toolkit's own.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Published.hpp"
#include "platform/ArrivalCapture.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

enum class PointerButton { left, right, middle, other };

struct GlobalPointerEvent {
    enum class Kind { press, release, moved, modifiersChanged };
    Kind kind = Kind::moved;
    PointerButton button = PointerButton::left;  // press and release only
    std::uint32_t modifiers = 0;                 // modifiersChanged only: pointer::kShift .. kCommand
    // Press and release: the display server's time of the event in milliseconds, the same
    // time the toolkit's own event of that press carries; 0 when the backend has none.
    std::uint32_t serverTime = 0;
    friend bool operator==(const GlobalPointerEvent&, const GlobalPointerEvent&) = default;
};

class GlobalPointerMonitor {
public:
    using Handler = std::function<void(const GlobalPointerEvent&)>;

    virtual ~GlobalPointerMonitor() = default;

    // False when this session cannot watch the whole desktop's pointer (no display, no
    // input extension).
    virtual bool available() const = 0;
    // Main actor. Events arrive on the main actor until the returned subscription goes;
    // an empty subscription when unavailable. Bursts of moves may be merged into one.
    [[nodiscard]] virtual Subscription addMonitor(Handler handler) = 0;

    // Main actor. From now on, the first move that brings the pointer onto one of the
    // capture's shapes sets its window's input region before the move is reported, and
    // ends the capture; none: no move does. A backend without this does nothing.
    virtual void armArrivalCapture(std::optional<ArrivalCapture> capture) { (void)capture; }
    // Main actor. Whether a move set a window's input region since the last call.
    virtual bool takeArrivalCaptured() { return false; }
};

}  // namespace nappaw
