#pragma once
// A real browser showing a local page, with the accessibility bus running, for tests that
// read other applications' pages: its own Xvfb, openbox, a private session bus with the
// accessibility bus launcher (assistive technologies switched on), the loopback server
// serving the page, and Chromium headful on it. The page can report what it sees of itself
// (geometry from getBoundingClientRect, ...) by POSTing JSON to a path of the server; the
// test waits for those reports on the Qt event loop, never by sleeping.
//
// Everything started here runs in process groups of its own and is ended with them.
#include <QProcess>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AccessibleDesktop.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw::testing {

class ChromiumPage {
public:
    struct Options {
        std::string html;                    // served at /page.html
        int windowWidth = 1280;              // the browser window's size in pixels
        int windowHeight = 960;
        // The X display number; 0: $LUMARO_CHROMIUM_DISPLAY, else a free one from :142 up.
        int display = 0;
        int startTimeoutMs = 30000;
        // The desktop's Xft.dpi (0: none); the browser follows it, drawing pages at dpi / 96.
        int dpi = 0;
        int screenWidth = 1920;  // the screen's pixels
        int screenHeight = 1080;
    };

    ChromiumPage();
    ~ChromiumPage();
    ChromiumPage(const ChromiumPage&) = delete;
    ChromiumPage& operator=(const ChromiumPage&) = delete;

    // Starts everything and waits until the page has loaded (its first request for
    // /page.html was answered). False with failure() telling which step failed.
    bool start(const Options& options);
    const std::string& failure() const { return desktop_.failure(); }
    // Why a test should skip instead of fail (a program this machine does not have).
    bool missingProgram() const { return desktop_.missingProgram(); }

    // ":<n>".
    std::string displayName() const { return desktop_.displayName(); }
    const std::string& sessionBusAddress() const { return desktop_.sessionBus(); }
    const std::string& accessibilityBusAddress() const { return desktop_.accessibilityBus(); }
    // The browser process: the application on the accessibility bus and _NET_WM_PID of
    // its window.
    std::int64_t browserPid() const;
    LoopbackServer& server() { return *server_; }

    // Points this process's libatspi (and X clients) at the private desktop: DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS and AT_SPI_BUS_ADDRESS. Call before any thread reads them.
    void useFromThisProcess() const { desktop_.useFromThisProcess(); }

    // Bodies POSTed by the page to `path`, oldest first.
    std::vector<std::string> reports(const std::string& path) const;
    // Waits (Qt event loop) for a report to `path` that `accept` takes; the report.
    std::optional<std::string> waitForReport(const std::string& path, const std::function<bool(const std::string&)>& accept,
                                             int timeoutMs = 15000);
    // Runs xdotool on the display (e.g. {"mousemove", "100", "200", "click", "1"}); true
    // when it exited with 0.
    bool xdotool(const QStringList& arguments, int timeoutMs = 10000) { return desktop_.xdotool(arguments, timeoutMs); }

    // Stops everything (also done by the destructor).
    void stop();

private:
    AccessibleDesktop desktop_;
    std::unique_ptr<LoopbackServer> server_;
    QProcess browser_;
    std::map<std::string, std::vector<std::string>> reports_;
    bool pageServed_ = false;
};

}  // namespace nappaw::testing
