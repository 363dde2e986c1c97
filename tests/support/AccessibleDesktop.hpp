#pragma once
// A private desktop with the accessibility bus running, for the tests that drive or read
// other programs' windows: its own Xvfb on a free display number (the next one when
// another server wins the race for it), a private session bus, openbox, and the
// accessibility bus launcher with assistive technologies switched on (as the desktop's
// accessibility setting does; browsers and Qt publish their trees only then).
//
// Every process started here runs in a process group of its own, ends with the test
// program even when that is killed before its teardown, and is ended with its group.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace nappaw::testing {

class AccessibleDesktop {
public:
    struct Options {
        // Display numbers looked at: [firstDisplay, firstDisplay + displayCount), entered
        // at a place that differs between programs started side by side.
        int firstDisplay = 142;
        int displayCount = 40;
        int xvfbAttempts = 6;
        // The display asked for (no other is tried); 0: a free one.
        int display = 0;
        int startTimeoutMs = 30000;
        // The resolution the desktop's resources give the toolkits (Xft.dpi; 0: none, so
        // 96): 192 makes Qt scale by 2, 120 by 1.25.
        int dpi = 0;
        // The screen's pixels.
        int screenWidth = 1920;
        int screenHeight = 1080;
    };

    AccessibleDesktop() = default;
    ~AccessibleDesktop() { stop(); }
    AccessibleDesktop(const AccessibleDesktop&) = delete;
    AccessibleDesktop& operator=(const AccessibleDesktop&) = delete;

    // Starts the X server, the session bus, the window manager and the accessibility bus.
    // False with failure() saying which step failed; missingProgram() when this machine
    // lacks a program (the tests skip then).
    bool start(const Options& options);
    const std::string& failure() const { return failure_; }
    bool missingProgram() const { return missingProgram_; }
    // Records why a start on this desktop failed; false.
    bool fail(std::string why, bool missingProgram = false);

    int displayNumber() const { return display_; }
    // ":<n>".
    std::string displayName() const { return ":" + std::to_string(display_); }
    const std::string& sessionBus() const { return sessionBus_; }
    const std::string& accessibilityBus() const { return a11yBus_; }

    // The desktop's own folder (home, runtime folder, the programs' logs) and a path in it.
    QString path(const QString& name = {}) const;
    // What its programs run with: DISPLAY, HOME and the XDG folders, and the session bus.
    const QStringList& environment() const { return environment_; }
    // The same for a Qt program publishing its widgets on the accessibility bus. Qt finds
    // that bus through the session bus: given AT_SPI_BUS_ADDRESS it connects but never
    // registers its application, so the variable is left out.
    QStringList qtAccessibleEnvironment() const;

    // Starts a program in a group of its own, its errors in <logName or program>.log in
    // the desktop's folder; false with failure() saying why (a missing program too).
    bool startProcess(QProcess& process, const QString& program, const QStringList& arguments, const QStringList& env,
                      const QString& logName = {});
    // The last `bytes` of a log written by startProcess.
    std::string logTail(const QString& logName, int bytes) const;

    // Runs xdotool on the display (e.g. {"mousemove", "100", "200", "click", "1"}); true
    // when it exited with 0 in time.
    bool xdotool(const QStringList& arguments, int timeoutMs = 10000) const;

    // Points this process's libatspi and X clients at the desktop: DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS and AT_SPI_BUS_ADDRESS. Call before any thread reads them.
    void useFromThisProcess() const;

    // Ends the accessibility bus, the window manager, the session bus and the X server.
    void stop();

private:
    bool startXServer(const Options& options);
    bool startAccessibilityBus(int timeoutMs);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess xvfb_, bus_, openbox_, launcher_;
    QStringList environment_;
    int display_ = 0;
    std::string sessionBus_, a11yBus_;
    std::string failure_;
    bool missingProgram_ = false;
};

// Waits on the Qt event loop (looking every 20 ms) for what other processes make true.
bool waitOnEventLoop(const std::function<bool()>& done, int timeoutMs);
// `base` with each NAME=value of `extra` in place of what it held for NAME.
QStringList environmentWith(const QStringList& base, const QStringList& extra);
// Starts the process in a group of its own that ends with the test program.
void ownProcessGroup(QProcess& process);
// Ends the process's group: SIGTERM, then SIGKILL, then SIGKILL to helpers that outlived
// their leader.
void endProcessGroup(QProcess& process);

}  // namespace nappaw::testing
