#pragma once
// The desktop's keyboard and mouse activity through XInput2 raw events on the root window,
// read on a connection and thread of their own: key presses, pointer moves, left and right
// button presses and releases, and wheel steps are counted and their times kept. A key
// event's contents (which key) are never read. Events are asked of the server only while
// someone listens or watches the wheel.
//
// Wheel notches: a wheel that reports buttons 4 and 5 gives one notch per press. A device
// with smooth-scroll valuators (touchpads, and wheels under libinput) reports raw valuator
// motion instead (the server's emulated buttons have no raw events); its vertical scroll
// valuator is summed per device and every full scroll increment the device declares makes
// one notch, in the direction the server would have pressed 4 (up) or 5 (down).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RunLoop.hpp"
#include "linux/X11Connection.hpp"
#include "platform/InputActivitySource.hpp"

namespace nappaw {

class X11InputActivitySource final : public InputActivitySource {
public:
    enum class Session : std::uint8_t { x11, wayland };

    // Wayland when the session says so (XDG_SESSION_TYPE, WAYLAND_DISPLAY).
    static Session sessionFromEnvironment();

    // displayName empty: $DISPLAY. loop gives the uptime the event times are told in; it
    // must outlive the source. In a Wayland session the source is unavailable.
    X11InputActivitySource(RunLoop& loop, const std::string& displayName = {},
                           Session session = sessionFromEnvironment());
    ~X11InputActivitySource() override;
    X11InputActivitySource(const X11InputActivitySource&) = delete;
    X11InputActivitySource& operator=(const X11InputActivitySource&) = delete;

    bool available() const override { return available_; }
    Subscription listen() override;
    InputActivity activity() const override;
    Subscription watchWheel(WheelHandler handler) override;

    // Turns one device's smooth-scroll valuator into notches: deltas are summed and each
    // full increment (a negative increment scrolls the other way) gives one notch. The
    // answer is the notches this delta completed: positive down (button 5), negative up.
    class ScrollAccumulator {
    public:
        explicit ScrollAccumulator(double increment) : increment_(increment) {}
        int add(double delta);

    private:
        double increment_ = 0;
        double sum_ = 0;
    };

private:
    static constexpr std::int64_t kNever = INT64_MIN;

    // Shared with the subscriptions, which may outlive the source.
    struct Listeners {
        int count = 0;
        bool sourceAlive = true;
        std::uint64_t nextWheelID = 0;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<WheelHandler>>> wheelHandlers;
    };
    // A device's vertical scroll valuator, as XIQueryDevice tells it; none: the device has
    // none (its wheel, if any, comes as buttons).
    struct ScrollValuator {
        int number = -1;
        ScrollAccumulator accumulator{0};
    };

    bool select();
    std::uint32_t wantedMask() const;
    void onEvent(xcb_generic_event_t& event);
    void onRawMotion(const xcb_generic_event_t& event);
    ScrollValuator& scrollValuatorOf(std::uint16_t deviceID);
    void deliverNotches(int count, bool up, std::int64_t atNanos);
    static std::int64_t nowNanos();
    std::optional<double> uptimeOf(std::int64_t nanos, double now, std::int64_t nowNs) const;

    RunLoop& loop_;
    x11::Connection connection_;
    bool available_ = false;
    std::uint8_t inputOpcode_ = 0;
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    // Written on the reader thread, read on the main actor.
    std::atomic<std::uint64_t> keyPresses_{0};
    std::atomic<std::uint64_t> mouseEvents_{0};
    std::atomic<std::int64_t> lastKeyPressNanos_{kNever};
    std::atomic<std::int64_t> lastMouseEventNanos_{kNever};
    std::atomic<bool> counting_{false};
    std::atomic<bool> watchingWheel_{false};
    // Reader thread only; emptied whenever wheel watching starts again.
    std::map<std::uint16_t, ScrollValuator> scrollValuators_;
    std::atomic<bool> forgetScrollValuators_{false};
    x11::EventThread reader_;
};

}  // namespace nappaw
