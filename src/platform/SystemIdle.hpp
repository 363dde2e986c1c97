#pragma once
// How long the user has left the keyboard and pointer alone, and whether the screen is
// dark. Polled by the idle monitor; a backend with no way to tell says so.
#include <optional>

namespace nappaw {

class SystemIdle {
public:
    virtual ~SystemIdle() = default;

    // False when this session cannot tell (no display, no screen-saver extension).
    virtual bool available() const = 0;
    // Seconds since the last keyboard or pointer input; nullopt when unknown.
    virtual std::optional<double> idleSeconds() = 0;
    // True while the screen saver runs (the screen counts as asleep).
    virtual bool screenSaverActive() = 0;

    struct Reading {
        std::optional<double> idleSeconds;
        bool screenSaverActive = false;
    };
    // Both at once. A backend that answers both from one question to the system does so:
    // the idle monitor polls for as long as the application runs, also on a sleeping screen.
    virtual Reading read() { return {idleSeconds(), screenSaverActive()}; }
};

}  // namespace nappaw
