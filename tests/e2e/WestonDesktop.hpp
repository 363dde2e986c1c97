#pragma once
// A private Wayland session: weston with its Xwayland, in a runtime folder of its own.
//
// Two kinds. Headless: nothing to see or touch, for starts that must fail cleanly. Nested:
// weston's X11 backend in a window filling a private Xvfb (testing::PrivateDesktop without a
// window manager), so XTest input on that Xvfb reaches weston as a seat's pointer and
// keyboard (which the headless backend has none of) and a screenshot of that Xvfb's root is
// what weston composited. Every wait is on weston's own output or on its sockets.
#include <sys/types.h>

#include <memory>
#include <string>

#include "support/privatedesktop/PrivateDesktop.hpp"

namespace nappaw::e2e {

class WestonDesktop {
public:
    enum class Backend { headless, nested };
    // The output's size (and the nested Xvfb's, PrivateDesktop's screen).
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;

    // nullptr with the reason in *why (weston missing: *skip true, the test skips).
    static std::unique_ptr<WestonDesktop> start(Backend backend, std::string* why, bool* skip);
    ~WestonDesktop();
    WestonDesktop(const WestonDesktop&) = delete;
    WestonDesktop& operator=(const WestonDesktop&) = delete;

    // WAYLAND_DISPLAY for clients: the socket's absolute path (libwayland takes one as it is).
    const std::string& waylandDisplay() const { return socketPath_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    // DISPLAY of weston's Xwayland (started by weston on its first client).
    const std::string& xwaylandDisplay() const { return xDisplay_; }
    // Nested only: the Xvfb weston's window fills, for input and screenshots.
    testing::PrivateDesktop* outer() const { return outer_.get(); }
    // What weston logged so far, for failure messages.
    std::string log();

    // Nested only: weston's pointer follows the Xvfb's by relative motion; pushed into two
    // opposite corners, where both stop, the two agree from then on.
    void alignPointer();

private:
    WestonDesktop() = default;
    bool launch(Backend backend, std::string* why);
    void readOutput(int timeoutMs);

    std::unique_ptr<testing::PrivateDesktop> outer_;
    std::string runtimeDir_;
    std::string socketPath_;
    std::string xDisplay_;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string log_;
};

}  // namespace nappaw::e2e
