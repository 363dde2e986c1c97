/*
 * Builds a private desktop for accessibility tests and talks to a helper window on it. start()
 * brings up an X server, a session bus, a window manager, the accessibility bus and then the
 * helper, in that order, because each needs the address or display of those before it. The helper
 * is driven by text lines: command() writes to its input, waitForLine() reads its output, and
 * takeLine() keeps the rectangles reported along the way for widget() to look up.
 * useFromThisProcess() points the test program itself at the same desktop, and stop() ends
 * everything in reverse order.
 */
#include "WidgetsDesktop.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "support/LoopbackServer.hpp"

namespace nappaw::testing {

namespace {

// Display numbers tried, from the one this suite was given.
constexpr int kWidgetsFirstDisplay = 142;
// The search covers 142 to 181 and wraps around inside that range.
constexpr int kWidgetsDisplayCount = 40;
constexpr int kWidgetsStartMs = 30000;
constexpr int kWidgetsXvfbAttempts = 6;

// Both the lock and the socket must be absent. This is a first guess, as another server can take
// the number before ours starts; start() settles that by the process id in the lock.
bool widgetsDisplayFree(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The X server answers and (with wm) a window manager announced itself.
bool widgetsXReady(const std::string& display, bool wm) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        // xcb returns a connection object even when connecting failed, and it still has to be
        // released.
        if (c) xcb_disconnect(c);
        return false;
    }
    bool ready = true;
    if (wm) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The 1 asks for the atom only if it already exists, so a server no window manager has
        // touched answers with none. The length leaves out the closing zero byte.
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        ready = false;
        if (atom && atom->atom != XCB_ATOM_NONE && screen) {
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // The property holds one 32-bit window id, so 4 bytes mean it is set; an absent
            // property has length 0.
            ready = reply && xcb_get_property_value_length(reply) == 4;
            free(reply);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return ready;
}

// Waits on the Qt event loop for what other processes make true, looking every 20 ms.
bool widgetsWaitFor(const std::function<bool()>& done, int timeoutMs) {
    // Nothing is connected to the timer: its ticks wake the event loop, so a condition that no Qt
    // event announces is still looked at again.
    QTimer tick;
    tick.start(20);
    return runEventLoopUntil(done, timeoutMs);
}

// Replaces rather than appends, so no variable appears twice. The key is compared with its equals
// sign: setting DISPLAY leaves a variable named DISPLAY_X alone.
QStringList widgetsEnv(const QStringList& base, const QStringList& extra) {
    QStringList env = base;
    for (const QString& pair : extra) {
        const QString key = pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(key); }), env.end());
        env << pair;
    }
    return env;
}

}  // namespace

// Returns false so that a failing step can keep its reason and leave in one statement.
bool WidgetsDesktop::fail(std::string why) {
    failure_ = std::move(why);
    return false;
}

bool WidgetsDesktop::startProcess(QProcess& process, const QString& program, const QStringList& arguments,
                                  const QStringList& env) {
    // Looks along PATH first, then takes the name as a file path. missingProgram_ sets a program
    // that is not installed apart from one that failed to run.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        missingProgram_ = true;
        return fail("missing program " + program.toStdString());
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Errors go to a log named after the last part of the path, such as at-spi-bus-launcher.log.
    // Standard output stays readable, since the bus address and the helper's lines arrive there.
    process.setStandardErrorFile(dir_.path() + QLatin1Char('/') + program.section(QLatin1Char('/'), -1) +
                                 QStringLiteral(".log"));
    // A group of its own, ended with the test program even when that is killed.
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.start();
    if (!process.waitForStarted(10000)) return fail("could not start " + program.toStdString());
    return true;
}

// The negative id signals the whole process group, which works because startProcess made each
// child the leader of its own.
void WidgetsDesktop::endGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    // Read before waiting, because QProcess reports 0 once the process has ended.
    const auto group = static_cast<pid_t>(process.processId());
    if (group > 0) ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    // Children of the leader may outlive it, so the group is killed even after a clean exit.
    if (group > 0) ::kill(-group, SIGKILL);
}

// Clients go before the servers they are connected to, with the X server last.
void WidgetsDesktop::stop() {
    endGroup(window_);
    endGroup(launcher_);
    endGroup(openbox_);
    endGroup(bus_);
    endGroup(xvfb_);
}

bool WidgetsDesktop::start(const std::string& testWindowProgram, Rect clientRect) {
    ensureQtApplication();
    if (!dir_.isValid()) return fail("no temporary folder");
    const QString home = dir_.path() + QStringLiteral("/home");
    const QString runtime = dir_.path() + QStringLiteral("/runtime");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime folder must be open to its owner alone; programs that use XDG_RUNTIME_DIR may
    // refuse it otherwise.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The X server: a private one (its window manager and buses are the test's own, so the
    // shared $LUMARO_TEST_DISPLAY is not used), on a free number from 142 up, starting at a
    // place that differs between programs started side by side; a server that lost the race
    // for its number (another one holds the lock) makes way for the next.
    const int forced = 0;
    std::string displayName;
    for (int attempt = 0; attempt < kWidgetsXvfbAttempts; ++attempt) {
        // Reset on each attempt, so the loop below searches again instead of keeping the number
        // that was just lost.
        display_ = forced;
        for (int i = 0; display_ <= 0 && i < kWidgetsDisplayCount; ++i) {
            // With process id 1000 the first attempt begins at 142 and goes on to 143, and the
            // second begins at 149.
            const int n = kWidgetsFirstDisplay + (static_cast<int>(::getpid()) + 7 * attempt + i) % kWidgetsDisplayCount;
            if (widgetsDisplayFree(n)) display_ = n;
        }
        if (display_ <= 0) return fail("no free X display number");
        displayName = ":" + std::to_string(display_);
        // Without -noreset the server would reset when its last client leaves, which is what the
        // readiness probe does each time it disconnects.
        if (!startProcess(xvfb_, QStringLiteral("Xvfb"),
                          {QString::fromStdString(displayName), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                           QStringLiteral("-noreset")},
                          QProcess::systemEnvironment())) {
            return false;
        }
        // Ours only when the display's lock names our server.
        const auto ours = [&] {
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display_));
            if (!lock.open(QIODevice::ReadOnly)) return false;
            // The lock holds the owner's process id padded with blanks, hence the trimming.
            return lock.readAll().trimmed().toLongLong() == xvfb_.processId();
        };
        // A server that exits ends the wait at once instead of using up the whole time limit.
        widgetsWaitFor([&] { return xvfb_.state() == QProcess::NotRunning || (ours() && widgetsXReady(displayName, false)); },
                       kWidgetsStartMs);
        // Checked again because the wait also ends on an exit or a timeout.
        if (xvfb_.state() != QProcess::NotRunning && ours()) break;
        endGroup(xvfb_);
        if (forced > 0 || attempt + 1 == kWidgetsXvfbAttempts) return fail("Xvfb " + displayName + " did not come up");
    }
    // Home, configuration and runtime folders all lie in the temporary folder, so the user's own
    // settings do not shape the desktop.
    const QStringList base = widgetsEnv(
        QProcess::systemEnvironment(),
        {QStringLiteral("DISPLAY=") + QString::fromStdString(displayName), QStringLiteral("HOME=") + home,
         QStringLiteral("XDG_RUNTIME_DIR=") + runtime, QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config")});

    // --nofork keeps the daemon as our direct child, so endGroup can reach it, and the address is
    // printed on descriptor 1, its standard output.
    if (!startProcess(bus_, QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, base)) {
        return false;
    }
    // The wait is also over when the daemon exits, so a readable line is asked for once more.
    if (!widgetsWaitFor([&] { return bus_.canReadLine() || bus_.state() == QProcess::NotRunning; }, kWidgetsStartMs) ||
        !bus_.canReadLine()) {
        return fail("dbus-daemon gave no address");
    }
    sessionBus_ = QString::fromUtf8(bus_.readLine()).trimmed().toStdString();
    const QStringList withBus =
        widgetsEnv(base, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromStdString(sessionBus_)});

    if (!startProcess(openbox_, QStringLiteral("openbox"), {}, withBus)) return false;
    if (!widgetsWaitFor([&] { return widgetsXReady(displayName, true) || openbox_.state() == QProcess::NotRunning; },
                        kWidgetsStartMs) ||
        openbox_.state() == QProcess::NotRunning) {
        return fail("openbox did not announce itself on " + displayName);
    }

    // The accessibility bus with assistive technologies on.
    if (!startProcess(launcher_, QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                      {QStringLiteral("--launch-immediately")}, withBus)) {
        return false;
    }
    // Qt keeps bus connections by name for the whole process; the display number keeps this one
    // apart from another desktop's.
    const QString connectionName = QStringLiteral("widgets-desktop-%1").arg(display_);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(sessionBus_), connectionName);
        widgetsWaitFor(
            [&] {
                QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                // Until the launcher owns its name the call returns an error and the next tick
                // tries again. Each try blocks for at most a second.
                const QDBusMessage reply = connection.call(call, QDBus::Block, 1000);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    a11yBus_ = reply.arguments().first().toString().toStdString();
                }
                return !a11yBus_.empty() || launcher_.state() == QProcess::NotRunning;
            },
            kWidgetsStartMs);
        if (!a11yBus_.empty()) {
            QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            // Set expects its value as a D-Bus variant, so the boolean is wrapped; a plain one
            // would not match the signature.
            set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
            connection.call(set, QDBus::Block, 5000);
        }
    }
    // Placed after the block, because the connection stays open as long as a QDBusConnection
    // object still refers to it.
    QDBusConnection::disconnectFromBus(connectionName);
    if (a11yBus_.empty()) return fail("the accessibility bus launcher gave no address");

    // The helper window, publishing its widgets (Qt does so on the bus with this switch).
    client_ = clientRect;
    const QString rect = QStringLiteral("%1,%2,%3,%4")
                             .arg(clientRect.minX())
                             .arg(clientRect.minY())
                             .arg(clientRect.width())
                             .arg(clientRect.height());
    // Qt finds the accessibility bus through the session bus: given AT_SPI_BUS_ADDRESS it
    // connects but never registers its application, so the variable is left out.
    QStringList windowEnv = widgetsEnv(withBus, {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"),
                                                 QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("QT_ACCESSIBILITY=1")});
    windowEnv.erase(std::remove_if(windowEnv.begin(), windowEnv.end(),
                                   [](const QString& e) { return e.startsWith(QStringLiteral("AT_SPI_BUS_ADDRESS=")); }),
                    windowEnv.end());
    if (!startProcess(window_, QString::fromStdString(testWindowProgram), {QStringLiteral("--test-rect"), rect},
                      windowEnv)) {
        return false;
    }
    const auto ready = waitForLine("ready ", kWidgetsStartMs);
    if (!ready) return fail("the test window did not report ready");
    {
        // Skips the six characters of the prefix, leaving the window id and four numbers.
        std::istringstream in(ready->substr(6));
        std::uint64_t id = 0;
        double x = 0, y = 0, w = 0, h = 0;
        // The reported rectangle replaces the requested one only if all five values can be read.
        if (in >> id >> x >> y >> w >> h) client_ = Rect(x, y, w, h);
    }
    // Widget lines sent before the closing line are stored while waiting, so widget() can answer
    // as soon as start() has succeeded.
    if (!command("widgets", "widgets done", kWidgetsStartMs)) return fail("the test window did not show its widgets");
    return true;
}

// Needs the display and both addresses that start() found, and must run before this process
// connects to any of them.
void WidgetsDesktop::useFromThisProcess() const {
    const std::string displayName = ":" + std::to_string(display_);
    ::setenv("DISPLAY", displayName.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.c_str(), 1);
    ::setenv("AT_SPI_BUS_ADDRESS", a11yBus_.c_str(), 1);
}

// Coordinates are cut to whole pixels, 10.9 to 10. The wait runs the Qt event loop, so this
// program keeps handling its events meanwhile.
bool WidgetsDesktop::click(double x, double y) {
    QProcess tool;
    tool.setProgram(QStringLiteral("xdotool"));
    tool.setArguments({QStringLiteral("mousemove"), QString::number(static_cast<int>(x)),
                       QString::number(static_cast<int>(y)), QStringLiteral("click"), QStringLiteral("1")});
    tool.setEnvironment(
        widgetsEnv(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=:") + QString::number(display_)}));
    tool.start();
    if (!tool.waitForStarted(5000)) return false;
    if (!widgetsWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

std::optional<Rect> WidgetsDesktop::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    if (it == widgets_.end()) return std::nullopt;
    return it->second;
}

// A line such as "widget ok 10 20 80 24" stores a rectangle under ok, and a later line with the
// same name replaces it. Incomplete lines and other verbs change nothing.
void WidgetsDesktop::takeLine(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    double x = 0, y = 0, w = 0, h = 0;
    if (verb == "widget") {
        std::string name;
        if (in >> name >> x >> y >> w >> h) widgets_[name] = Rect(x, y, w, h);
    } else if (verb == "cursor" && (in >> x >> y >> w >> h)) {
        cursor_ = Rect(x, y, w, h);
    }
}

std::optional<std::string> WidgetsDesktop::waitForLine(const std::string& prefix, int timeoutMs) {
    std::optional<std::string> found;
    widgetsWaitFor(
        [&] {
            // Stops at the first match, leaving later lines buffered for the next wait. Every line
            // passed on the way still goes through takeLine.
            while (!found && window_.canReadLine()) {
                const std::string line = QString::fromUtf8(window_.readLine()).trimmed().toStdString();
                takeLine(line);
                if (line.rfind(prefix, 0) == 0) found = line;
            }
            // An exited helper ends the wait, but its buffered lines have been read by then, so a
            // last answer still counts.
            return found.has_value() || window_.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

// Nothing is returned when the helper is not running or the answer does not come. With no answer
// expected, an empty string marks the line as written.
std::optional<std::string> WidgetsDesktop::command(const std::string& line, const std::string& expect, int timeoutMs) {
    if (window_.state() != QProcess::Running) return std::nullopt;
    window_.write((line + "\n").c_str());
    window_.waitForBytesWritten(2000);
    if (expect.empty()) return std::string();
    return waitForLine(expect, timeoutMs);
}

}  // namespace nappaw::testing
