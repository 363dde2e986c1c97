#pragma once
// The wand's view of X: the pointer and the modifier mask through the pointer query, moves
// and modifier changes through the desktop-wide pointer monitor (XInput2 raw motion, XKB
// state), and the times of the last key press and mouse-button presses through XInput2 raw
// events on a connection of its own. A key press counts unless its keycode is in the
// server's modifier map; the keycode is looked at for that test only and never kept.
#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>

#include "linux/X11Connection.hpp"
#include "platform/WandInputSource.hpp"

namespace nappaw {

class X11WandInputSource final : public WandInputSource {
public:
    // displayName empty: $DISPLAY. pointer and monitor must outlive the source.
    X11WandInputSource(PointerState& pointer, GlobalPointerMonitor& monitor, const std::string& displayName = {});
    ~X11WandInputSource() override;
    X11WandInputSource(const X11WandInputSource&) = delete;
    X11WandInputSource& operator=(const X11WandInputSource&) = delete;

    bool available() const override { return available_ && pointer_.available(); }
    std::optional<Point> pointerLocation() override;
    std::optional<Point> pointerLocationAhead(double maxAgeSeconds) override;
    std::uint32_t modifierFlags() override;
    double secondsSinceLastKeyDown() const override;
    double secondsSinceLastMouseDown(PointerButton button) const override;
    Subscription addMonitor(Handler handler) override;

private:
    static constexpr std::int64_t kNever = INT64_MIN;

    void readModifierMap();
    void onEvent(xcb_generic_event_t& event);
    static std::int64_t nowNanos();
    static double ageOf(const std::atomic<std::int64_t>& at);

    PointerState& pointer_;
    GlobalPointerMonitor& monitor_;
    x11::Connection connection_;
    bool available_ = false;
    std::uint8_t inputOpcode_ = 0;
    // Read and refreshed on the reader thread only (filled before it starts).
    std::bitset<256> modifierKeycodes_;
    std::atomic<std::int64_t> lastKeyDownNanos_{kNever};
    std::atomic<std::int64_t> lastLeftDownNanos_{kNever};
    std::atomic<std::int64_t> lastRightDownNanos_{kNever};
    x11::EventThread reader_;
};

}  // namespace nappaw
