#pragma once
// The session's lock, activity and sleep signals over D-Bus: the screen locker's
// org.freedesktop.ScreenSaver on the session bus, and logind (org.freedesktop.login1) on
// the system bus for the machine going to sleep and this session being locked or left
// (another user switched in). While awake it holds a logind delay lock on sleep, closed once
// PrepareForSleep(true) has been handed on, so the machine sleeps only after the monitor
// heard of it. A service that is missing, or leaves the bus, reads as
// "never": not locked, active, awake. Every reading is a value another process sent, so
// each is type-checked and anything else is ignored.
#include <memory>
#include <string>

#include "base/Published.hpp"

namespace nappaw {

class LinuxSessionWatch {
public:
    struct Buses {
        // Bus addresses; empty: the standard session / system bus.
        std::string session;
        std::string system;
    };

    struct State {
        bool screenSaverActive = false;  // the session bus's screen locker says it is active
        bool sessionLocked = false;      // logind: Lock (until Unlock) or the LockedHint property
        bool sessionInactive = false;    // logind: this session's Active property is false
        bool preparingForSleep = false;  // logind: PrepareForSleep(true) until PrepareForSleep(false)
        friend bool operator==(const State&, const State&) = default;
    };

    // Main actor, with the Qt event loop running; changes arrive there.
    explicit LinuxSessionWatch(Buses buses = {});
    ~LinuxSessionWatch();
    LinuxSessionWatch(const LinuxSessionWatch&) = delete;
    LinuxSessionWatch& operator=(const LinuxSessionWatch&) = delete;

    const Published<State>& state() const { return state_; }
    // This process's logind session object, once found; empty before or without one.
    std::string sessionPath() const;

    class Watcher;

private:
    Published<State> state_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace nappaw
