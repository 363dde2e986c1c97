/*
 * Runs a private X desktop out of child processes, started in order of dependence: Xvfb, a D-Bus
 * session bus, openbox and the accessibility bus launcher. Each stage waits on the Qt event loop
 * until its process answers or exits, and a stage that fails records the reason and ends the
 * start. The addresses gathered on the way go into environment lists for child programs, or into
 * this process's own environment on request. Every server leads its own process group, so stopping
 * it also reaches its helpers.
 */
#include "support/AccessibleDesktop.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "support/LoopbackServer.hpp"

namespace nappaw::testing {

namespace {

// An X server leaves a lock file and a socket, and either one marks the number as taken. The
// answer can be stale by the time Xvfb starts, so startXServer checks the lock's owner afterwards.
bool displayFree(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The X server answers and (with wm) a window manager announced itself.
// What xrdb would load: the resources every client reads from the root window.
bool setResolution(const std::string& display, int dpi) {
    // xcb_connect reports failure through an error object that is not null and still has to be
    // released with xcb_disconnect.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    // A dpi of 192 gives the line "Xft.dpi:", a tab, then 192. Replace mode drops any resources
    // the property held before.
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The checked request waits for the server's verdict, so the property is in place before the
    // connection closes and before any later client reads it.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                       XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()),
                                       resources.data()));
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}

bool xReady(const std::string& display, bool wm) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    bool ready = true;
    if (wm) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The 1 asks only for an existing atom: until some client has created the name the reply
        // is XCB_ATOM_NONE and the desktop counts as not ready. The length leaves out the
        // terminating null, 24 of 25 bytes.
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        ready = false;
        if (atom && atom->atom != XCB_ATOM_NONE && screen) {
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // The property holds one 32-bit window id, hence 4 bytes; a property that is not set
            // has length 0.
            ready = reply && xcb_get_property_value_length(reply) == 4;
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return ready;
}

QDBusMessage a11yBusCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), interface, method);
}

}  // namespace

bool waitOnEventLoop(const std::function<bool()>& done, int timeoutMs) {
    ensureQtApplication();
    // No slot is connected. The ticks only wake the loop every 20 ms, so that done is asked again
    // even when what it watches, such as a lock file, causes no Qt event.
    QTimer tick;
    tick.start(20);
    return runEventLoopUntil(done, timeoutMs);
}

QStringList environmentWith(const QStringList& base, const QStringList& extra) {
    QStringList env = base;
    for (const QString& pair : extra) {
        // Keeping the equals sign in the key stops HOME= from also removing HOME_DIR=. Only the
        // text before the first equals sign counts, so a value like unix:path=/tmp/bus stays
        // whole. When extra repeats a key, the last pair wins.
        const QString key = pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(key); }), env.end());
        env << pair;
    }
    return env;
}

void ownProcessGroup(QProcess& process) {
    // Runs in the child between fork and exec. setsid makes the child leader of a group whose id
    // is its own process id, which endProcessGroup relies on. The death signal ends the child if
    // its parent dies without calling stop; processes the child forks do not inherit it.
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

void endProcessGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    // Read before waiting, because QProcess reports 0 once the process has finished.
    const auto group = static_cast<pid_t>(process.processId());
    // A negative id addresses the whole group. Zero must be kept out, since kill with 0 would
    // signal the caller's own group.
    if (group > 0) ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    if (group > 0) ::kill(-group, SIGKILL);  // helpers that outlived their leader
}

bool AccessibleDesktop::fail(std::string why, bool missingProgram) {
    failure_ = std::move(why);
    // Once set, the flag survives later failures, so a caller can still tell a missing program
    // from one that did not work.
    missingProgram_ = missingProgram_ || missingProgram;
    return false;
}

QString AccessibleDesktop::path(const QString& name) const {
    const QString root = dir_ ? dir_->path() : QString();
    return name.isEmpty() ? root : root + QLatin1Char('/') + name;
}

QStringList AccessibleDesktop::qtAccessibleEnvironment() const {
    QStringList env = environmentWith(environment_, {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"),
                                                     QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("QT_ACCESSIBILITY=1")});
    // The base may carry this variable from the surrounding process, as useFromThisProcess exports
    // it. Without it, a Qt program asks the session bus for the accessibility bus, as it would on
    // a real desktop.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const QString& e) { return e.startsWith(QStringLiteral("AT_SPI_BUS_ADDRESS=")); }),
              env.end());
    return env;
}

bool AccessibleDesktop::startProcess(QProcess& process, const QString& program, const QStringList& arguments,
                                     const QStringList& env, const QString& logName) {
    // findExecutable covers names on the PATH, and the second test covers programs given by path.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        return fail("missing program " + program.toStdString(), true);
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setEnvironment(env);
    // Standard output stays readable through the pipe, which start needs for the bus address,
    // while standard error goes to the log file. A program given as
    // /usr/libexec/at-spi-bus-launcher logs to at-spi-bus-launcher.log.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // What a program says on its way out tells why a start failed.
    process.setStandardErrorFile(path((logName.isEmpty() ? program.section(QLatin1Char('/'), -1) : logName) +
                                      QStringLiteral(".log")));
    // Has to come before start, since the modifier takes effect when the child is forked.
    ownProcessGroup(process);
    process.start();
    if (!process.waitForStarted(10000)) return fail("could not start " + program.toStdString());
    return true;
}

std::string AccessibleDesktop::logTail(const QString& logName, int bytes) const {
    QFile log(path(logName + QStringLiteral(".log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(bytes).toStdString() : std::string();
}

bool AccessibleDesktop::start(const Options& options) {
    ensureQtApplication();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) return fail("no temporary folder");
    const QString home = path(QStringLiteral("home"));
    const QString runtime = path(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // Programs expect XDG_RUNTIME_DIR to be accessible to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    if (!startXServer(options)) return false;
    // Done before any desktop program starts, because toolkits read the resource at startup. A dpi
    // of 0 leaves it unset.
    if (options.dpi > 0 && !setResolution(displayName(), options.dpi)) return fail("cannot set Xft.dpi");
    const QStringList base = environmentWith(
        QProcess::systemEnvironment(),
        {QStringLiteral("DISPLAY=") + QString::fromStdString(displayName()), QStringLiteral("HOME=") + home,
         QStringLiteral("XDG_RUNTIME_DIR=") + runtime, QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
         QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/.cache")});

    // The session bus.
    if (!startProcess(bus_, QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, base)) {
        return false;
    }
    // The wait also ends when the daemon exits, so a full line is checked for once more before it
    // is read.
    if (!waitOnEventLoop([&] { return bus_.canReadLine() || bus_.state() == QProcess::NotRunning; }, options.startTimeoutMs) ||
        !bus_.canReadLine()) {
        return fail("dbus-daemon gave no address");
    }
    sessionBus_ = QString::fromUtf8(bus_.readLine()).trimmed().toStdString();
    environment_ = environmentWith(base, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromStdString(sessionBus_)});

    // The window manager.
    if (!startProcess(openbox_, QStringLiteral("openbox"), {}, environment_)) return false;
    if (!waitOnEventLoop([&] { return xReady(displayName(), true) || openbox_.state() == QProcess::NotRunning; },
                         options.startTimeoutMs) ||
        openbox_.state() == QProcess::NotRunning) {
        return fail("openbox did not announce itself on " + displayName() + ": " + logTail(QStringLiteral("openbox"), 400));
    }
    return startAccessibilityBus(options.startTimeoutMs);
}

// The X server: on the display asked for, else on a free number; a server that lost the
// race for its number (another one holds the lock) or never answered makes way for the next.
bool AccessibleDesktop::startXServer(const Options& options) {
    for (int attempt = 0; attempt < options.xvfbAttempts; ++attempt) {
        display_ = options.display;
        // A display asked for in the options is above 0 and skips this search.
        for (int i = 0; display_ <= 0 && i < options.displayCount; ++i) {
            // Starting from the process id spreads parallel tests over the range. With
            // firstDisplay 100, displayCount 50 and process id 1234, the first attempt begins at
            // 134 and the second at 141; the remainder wraps the search round to 100.
            const int n = options.firstDisplay + (static_cast<int>(::getpid()) + 7 * attempt + i) % options.displayCount;
            if (displayFree(n)) display_ = n;
        }
        if (display_ <= 0) return fail("no free X display number");
        if (options.display > 0 && !displayFree(display_)) return fail("X display " + displayName() + " is in use");
        if (!startProcess(xvfb_, QStringLiteral("Xvfb"),
                          {QString::fromStdString(displayName()), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(options.screenWidth).arg(options.screenHeight),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                           // No reset when the last client leaves: the readiness checks are clients too.
                           QStringLiteral("-noreset")},
                          QProcess::systemEnvironment())) {
            return false;
        }
        // Ours only when the display's lock names our server.
        const auto ours = [&] {
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display_));
            if (!lock.open(QIODevice::ReadOnly)) return false;
            // The lock holds the server's process id padded with blanks, hence the trim. If
            // another server won the number, the ids differ and its answers are not mistaken for
            // ours.
            return lock.readAll().trimmed().toLongLong() == xvfb_.processId();
        };
        const auto up = [&] { return xvfb_.state() != QProcess::NotRunning && ours() && xReady(displayName(), false); };
        // The result is not used: the wait ends on an exit as well as on success, so up() is asked
        // again below.
        waitOnEventLoop([&] { return xvfb_.state() == QProcess::NotRunning || up(); }, options.startTimeoutMs);
        if (up()) return true;
        // The process object is used again by the next attempt, so the old server has to be gone
        // first.
        endProcessGroup(xvfb_);
        if (options.display > 0) break;
    }
    return fail("Xvfb " + displayName() + " did not come up: " + logTail(QStringLiteral("Xvfb"), 600));
}

// The accessibility bus, with assistive technologies switched on.
bool AccessibleDesktop::startAccessibilityBus(int timeoutMs) {
    if (!startProcess(launcher_, QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")},
                      environment_)) {
        return false;
    }
    // The display number keeps connection names apart when several desktops run in one process.
    const QString connectionName = QStringLiteral("accessible-desktop-%1").arg(display_);
    {
        // The inner block lets this handle go out of scope before the named connection is closed.
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(sessionBus_), connectionName);
        waitOnEventLoop(
            [&] {
                // Until the launcher has taken its name on the bus the reply is an error, so the
                // address stays empty and the call is repeated.
                const QDBusMessage reply =
                    connection.call(a11yBusCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")), QDBus::Block, 1000);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    a11yBus_ = reply.arguments().first().toString().toStdString();
                }
                return !a11yBus_.empty() || launcher_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (!a11yBus_.empty()) {
            QDBusMessage set = a11yBusCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
            set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
            connection.call(set, QDBus::Block, 5000);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (a11yBus_.empty()) return fail("the accessibility bus launcher gave no address");
    return true;
}

bool AccessibleDesktop::xdotool(const QStringList& arguments, int timeoutMs) const {
    QProcess tool;
    tool.setProgram(QStringLiteral("xdotool"));
    tool.setArguments(arguments);
    tool.setEnvironment(
        environmentWith(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=") + QString::fromStdString(displayName())}));
    tool.start();
    if (!tool.waitForStarted(5000)) return false;
    // Waiting on the event loop lets this process's own windows handle the input while xdotool is
    // still running.
    if (!waitOnEventLoop([&] { return tool.state() == QProcess::NotRunning; }, timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    // A crash and a nonzero exit code both count as failure.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void AccessibleDesktop::useFromThisProcess() const {
    ::setenv("DISPLAY", displayName().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.c_str(), 1);
    ::setenv("AT_SPI_BUS_ADDRESS", a11yBus_.c_str(), 1);
}

void AccessibleDesktop::stop() {
    // Ends the servers in reverse order of their start, so the X server outlasts its clients.
    // Processes that are not running are skipped, which makes this usable after a partial start
    // and when called twice.
    endProcessGroup(launcher_);
    endProcessGroup(openbox_);
    endProcessGroup(bus_);
    endProcessGroup(xvfb_);
}

}  // namespace nappaw::testing
