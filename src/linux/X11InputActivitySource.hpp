#pragma once
// The desktop's keyboard and mouse activity through XInput2 raw events on the root window,
// read on a connection and thread of their own: key presses, pointer moves, left and right
// button presses and releases, and wheel steps are counted and their times kept. A key
// event's contents (which key) are never read. Events are asked of the server only while
// someone listens.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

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

private:
    static constexpr std::int64_t kNever = INT64_MIN;

    // Shared with the subscriptions, which may outlive the source.
    struct Listeners {
        int count = 0;
        bool sourceAlive = true;
    };

    bool select(bool on);
    void onEvent(xcb_generic_event_t& event);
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
    x11::EventThread reader_;
};

}  // namespace nappaw
