#pragma once
// A private desktop with another program's accessible widgets on it: the accessible
// desktop (Xvfb, openbox, a session bus with the accessibility bus launcher, assistive
// technologies on), and the helper window (lumaro_test_window) showing its `widgets`,
// published on the bus by Qt. Everything started here runs in process groups of its own
// and ends with them.
#include <QProcess>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "support/AccessibleDesktop.hpp"

namespace nappaw::testing {

class WidgetsDesktop {
public:
    WidgetsDesktop() = default;
    ~WidgetsDesktop() { stop(); }
    WidgetsDesktop(const WidgetsDesktop&) = delete;
    WidgetsDesktop& operator=(const WidgetsDesktop&) = delete;

    // Starts everything and waits for the widgets' report. False with failure() saying why;
    // missingProgram() when this machine lacks a program (the tests skip then).
    bool start(const std::string& testWindowProgram, Rect clientRect);
    const std::string& failure() const { return desktop_.failure(); }
    bool missingProgram() const { return desktop_.missingProgram(); }

    // Points this process's libatspi and X clients at the private desktop.
    void useFromThisProcess() const { desktop_.useFromThisProcess(); }

    std::int32_t windowPid() const { return static_cast<std::int32_t>(window_.processId()); }
    const Rect& clientRect() const { return client_; }
    // The widgets' root rectangles by name (button, tab0, tab1, checkbox, lineedit,
    // password, text, image) and the line edit's cursor.
    std::optional<Rect> widget(const std::string& name) const;
    std::optional<Rect> cursor() const { return cursor_; }

    // Sends a command line to the window; waits for a reply line starting with `expect`
    // (empty: none); the reply.
    std::optional<std::string> command(const std::string& line, const std::string& expect = {}, int timeoutMs = 10000);

    // A left click at root (x, y) through xdotool (the window manager then gives the
    // window the keyboard, which a program's own request may not get); true when it ran.
    bool click(double x, double y);

    void stop();

private:
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs);
    void takeLine(const std::string& line);

    AccessibleDesktop desktop_;
    QProcess window_;
    std::map<std::string, Rect> widgets_;
    std::optional<Rect> cursor_;
    Rect client_;
};

}  // namespace nappaw::testing
