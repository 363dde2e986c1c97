#pragma once
// The keyboard and pointer as the wand toy and the pet's eyes read them: where the pointer
// is, which modifier keys are down, and how long ago a key or a mouse button last went
// down anywhere on the desktop. Which key went down never leaves the backend; presses of
// modifier keys (Shift, Control, Alt, Super, Caps Lock, ...) do not count as key presses,
// since a modifier's own press is what the wand waits for.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/GlobalPointerMonitor.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

struct WandInputEvent {
    enum class Kind : std::uint8_t { pointerMoved, modifiersChanged };
    Kind kind = Kind::pointerMoved;
    friend bool operator==(const WandInputEvent&, const WandInputEvent&) = default;
};

class WandInputSource {
public:
    using Handler = std::function<void(const WandInputEvent&)>;

    virtual ~WandInputSource() = default;

    // False when this session cannot tell (no display, no input extension).
    virtual bool available() const = 0;
    // Main actor. Desktop coordinates (root window, origin top-left, y down); nullopt when
    // the pointer cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;
    // The same for a poll on a steady beat while the pointer rests: the reading may be up to
    // maxAgeSeconds old as long as no input came since (PointerState::queryAhead).
    virtual std::optional<Point> pointerLocationAhead(double maxAgeSeconds) {
        (void)maxAgeSeconds;
        return pointerLocation();
    }
    // Main actor. The pointer::kShift .. kCommand bits held now; 0 when unknown.
    virtual std::uint32_t modifierFlags() = 0;
    // Seconds since the last press of a key that is not a modifier; +infinity when none
    // was seen since the source started.
    virtual double secondsSinceLastKeyDown() const = 0;
    // Seconds since the button last went down (left and right are kept); +infinity when
    // none was seen.
    virtual double secondsSinceLastMouseDown(PointerButton button) const = 0;
    // Main actor. Pointer moves and modifier changes anywhere, delivered on the main actor
    // until the subscription goes; bursts of moves may be merged. Empty when unavailable.
    [[nodiscard]] virtual Subscription addMonitor(Handler handler) = 0;
};

}  // namespace nappaw
