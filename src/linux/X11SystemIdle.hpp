#pragma once
// Idle time and screen-saver state from the X server's screen-saver extension.
#include <cstdint>
#include <string>

#include "platform/SystemIdle.hpp"

struct xcb_connection_t;

namespace nappaw {

class X11SystemIdle final : public SystemIdle {
public:
    // displayName empty: $DISPLAY.
    explicit X11SystemIdle(const std::string& displayName = {});
    ~X11SystemIdle() override;
    X11SystemIdle(const X11SystemIdle&) = delete;
    X11SystemIdle& operator=(const X11SystemIdle&) = delete;

    bool available() const override;
    std::optional<double> idleSeconds() override;
    bool screenSaverActive() override;
    // One question to the server answers both.
    Reading read() override;

private:
    struct Info {
        double idleSeconds;
        bool saverOn;
    };
    std::optional<Info> query();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
};

}  // namespace nappaw
