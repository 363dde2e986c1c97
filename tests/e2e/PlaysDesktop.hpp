#pragma once
// A private desktop for the desktop plays' end-to-end scenarios: the accessible desktop
// (Xvfb, openbox, a session bus with the accessibility bus launcher, assistive technologies
// on), and any number of helper windows (lumaro_test_window) started with their own
// arguments and driven over their stdin, publishing their widgets on the bus. Everything
// started here runs in a process group of its own and ends with it.
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AccessibleDesktop.hpp"

namespace nappaw::e2e {

// One helper window: its reports are read as they come; nothing here blocks except the
// waits that say so (each bounded, on the Qt event loop).
class PlaysWindow {
public:
    PlaysWindow() = default;
    ~PlaysWindow();
    PlaysWindow(const PlaysWindow&) = delete;
    PlaysWindow& operator=(const PlaysWindow&) = delete;

    bool start(const QString& program, const QStringList& arguments, const QStringList& environment,
               const QString& errorLog);
    bool running() const { return process_.state() == QProcess::Running; }
    std::int64_t pid() const { return process_.processId(); }

    // Reads what the window reported so far.
    void poll();
    // Sends one command line; with `expect`, waits up to timeoutMs for a reply line starting
    // with it (also one that came earlier and was not yet waited for) and gives it.
    std::optional<std::string> command(const std::string& line, const std::string& expect = {}, int timeoutMs = 10000);
    // Waits for a line starting with `prefix` that came after the last line waited for.
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs);
    // Whether a line starting with `prefix` came at all (no waiting).
    bool saw(const std::string& prefix);
    // The last line starting with `prefix` so far (no waiting).
    std::optional<std::string> lastLine(const std::string& prefix);

    // The client area (ready / geometry) and the widgets by name (widget NAME X Y W H).
    QRect client() const { return client_; }
    std::optional<QRect> widget(const std::string& name) const;
    std::uint32_t xWindow() const { return xWindow_; }
    std::string transcript() const;

    void stop();

private:
    void take(const std::string& line);

    QProcess process_;
    std::vector<std::string> lines_;
    std::size_t waited_ = 0;  // lines before this one were consumed by waits
    std::map<std::string, QRect> widgets_;
    QRect client_;
    std::uint32_t xWindow_ = 0;
};

class PlaysDesktop {
public:
    PlaysDesktop() = default;
    ~PlaysDesktop() { stop(); }
    PlaysDesktop(const PlaysDesktop&) = delete;
    PlaysDesktop& operator=(const PlaysDesktop&) = delete;

    // Starts the X server, the window manager and the buses. False with failure() saying
    // why; missingProgram() when this machine lacks a program (the tests skip then).
    bool start();
    const std::string& failure() const { return desktop_.failure(); }
    bool missingProgram() const { return desktop_.missingProgram(); }

    std::string display() const { return desktop_.displayName(); }
    const std::string& sessionBus() const { return desktop_.sessionBus(); }
    const std::string& accessibilityBus() const { return desktop_.accessibilityBus(); }

    // A helper window with these arguments, waited for until it reported "ready"; null with
    // failure() saying why.
    PlaysWindow* openWindow(const QString& program, const QStringList& arguments);

    // Runs xdotool with these arguments on the desktop; true when it ran and succeeded.
    bool xdotool(const QStringList& arguments) { return desktop_.xdotool(arguments); }
    // Starts xdotool with these arguments and leaves it running (ended with the desktop).
    bool startXdotool(const QStringList& arguments);

    void stop();

private:
    testing::AccessibleDesktop desktop_;
    std::vector<std::unique_ptr<PlaysWindow>> windows_;
    std::vector<std::unique_ptr<QProcess>> tools_;
};

// Waits on the Qt event loop until pred holds or the time is up (the rule of waitOnQtLoop).
bool playsWaitFor(const std::function<bool()>& pred, double seconds);

}  // namespace nappaw::e2e
