#include "e2e/PlaysDesktop.hpp"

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

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include <xcb/xcb.h>

#include "support/LoopbackServer.hpp"

namespace nappaw::e2e {

namespace {

// Display numbers tried: a range of their own, entered at a place that differs between
// programs started side by side.
constexpr int kPlaysFirstDisplay = 186;
constexpr int kPlaysDisplayCount = 40;
constexpr double kPlaysStartSeconds = 30;
constexpr int kPlaysXvfbAttempts = 6;

bool playsDisplayFree(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The X server answers and (with wm) a window manager announced itself.
bool playsXReady(const std::string& display, bool wm) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    bool ready = true;
    if (wm) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        ready = false;
        if (atom && atom->atom != XCB_ATOM_NONE && screen) {
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = reply && xcb_get_property_value_length(reply) == 4;
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return ready;
}

QStringList playsEnv(const QStringList& base, const QStringList& extra) {
    QStringList env = base;
    for (const QString& pair : extra) {
        const QString key = pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(key); }), env.end());
        env << pair;
    }
    return env;
}

void playsEndGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const auto group = static_cast<pid_t>(process.processId());
    if (group > 0) ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    if (group > 0) ::kill(-group, SIGKILL);
}

void playsOwnGroup(QProcess& process) {
    // A group of its own, ended with the test program even when that is killed.
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

}  // namespace

bool playsWaitFor(const std::function<bool()>& pred, double seconds) {
    nappaw::testing::ensureQtApplication();
    QTimer tick;
    tick.start(20);
    return nappaw::testing::runEventLoopUntil(pred, static_cast<int>(seconds * 1000));
}

// MARK: - One helper window

PlaysWindow::~PlaysWindow() { stop(); }

bool PlaysWindow::start(const QString& program, const QStringList& arguments, const QStringList& environment,
                        const QString& errorLog) {
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(errorLog);
    playsOwnGroup(process_);
    process_.start();
    return process_.waitForStarted(10000);
}

void PlaysWindow::take(const std::string& line) {
    lines_.push_back(line);
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    int x = 0, y = 0, w = 0, h = 0;
    if (verb == "widget") {
        std::string name;
        if (in >> name >> x >> y >> w >> h) widgets_[name] = QRect(x, y, w, h);
    } else if (verb == "ready") {
        std::uint64_t id = 0;
        if (in >> id >> x >> y >> w >> h) {
            xWindow_ = static_cast<std::uint32_t>(id);
            client_ = QRect(x, y, w, h);
        }
    } else if (verb == "geometry" && (in >> x >> y >> w >> h)) {
        client_ = QRect(x, y, w, h);
    }
}

void PlaysWindow::poll() {
    while (process_.canReadLine()) take(QString::fromUtf8(process_.readLine()).trimmed().toStdString());
    // Whatever the window wrote last before it ended.
    if (process_.state() == QProcess::NotRunning) {
        const QByteArray rest = process_.readAll();
        for (const QByteArray& line : rest.split('\n'))
            if (!line.trimmed().isEmpty()) take(QString::fromUtf8(line).trimmed().toStdString());
    }
}

std::optional<std::string> PlaysWindow::waitForLine(const std::string& prefix, int timeoutMs) {
    std::optional<std::string> found;
    playsWaitFor(
        [&] {
            poll();
            for (; !found && waited_ < lines_.size(); ++waited_) {
                if (lines_[waited_].rfind(prefix, 0) == 0) found = lines_[waited_];
            }
            return found.has_value() || process_.state() == QProcess::NotRunning;
        },
        timeoutMs / 1000.0);
    return found;
}

bool PlaysWindow::saw(const std::string& prefix) {
    poll();
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::optional<std::string> PlaysWindow::lastLine(const std::string& prefix) {
    poll();
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return std::nullopt;
}

std::optional<std::string> PlaysWindow::command(const std::string& line, const std::string& expect, int timeoutMs) {
    if (process_.state() != QProcess::Running) return std::nullopt;
    poll();
    waited_ = lines_.size();
    process_.write((line + "\n").c_str());
    process_.waitForBytesWritten(2000);
    if (expect.empty()) return std::string();
    return waitForLine(expect, timeoutMs);
}

std::optional<QRect> PlaysWindow::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    if (it == widgets_.end()) return std::nullopt;
    return it->second;
}

std::string PlaysWindow::transcript() const {
    std::string all;
    for (const auto& l : lines_) all += "  " + l + "\n";
    return all;
}

void PlaysWindow::stop() { playsEndGroup(process_); }

// MARK: - The desktop

bool PlaysDesktop::fail(std::string why) {
    failure_ = std::move(why);
    return false;
}

bool PlaysDesktop::startProcess(QProcess& process, const QString& program, const QStringList& arguments,
                                const QStringList& env, const QString& logName) {
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        missingProgram_ = true;
        return fail("missing program " + program.toStdString());
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(dir_.path() + QLatin1Char('/') + logName + QStringLiteral(".log"));
    playsOwnGroup(process);
    process.start();
    if (!process.waitForStarted(10000)) return fail("could not start " + program.toStdString());
    return true;
}

void PlaysDesktop::stop() {
    for (auto& t : tools_) playsEndGroup(*t);
    tools_.clear();
    for (auto& w : windows_) w->stop();
    windows_.clear();
    playsEndGroup(launcher_);
    playsEndGroup(openbox_);
    playsEndGroup(bus_);
    playsEndGroup(xvfb_);
}

bool PlaysDesktop::start() {
    nappaw::testing::ensureQtApplication();
    if (!dir_.isValid()) return fail("no temporary folder");
    const QString home = dir_.path() + QStringLiteral("/home");
    const QString runtime = dir_.path() + QStringLiteral("/runtime");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    std::string displayName;
    for (int attempt = 0; attempt < kPlaysXvfbAttempts; ++attempt) {
        display_ = 0;
        for (int i = 0; display_ <= 0 && i < kPlaysDisplayCount; ++i) {
            const int n = kPlaysFirstDisplay + (static_cast<int>(::getpid()) + 7 * attempt + i) % kPlaysDisplayCount;
            if (playsDisplayFree(n)) display_ = n;
        }
        if (display_ <= 0) return fail("no free X display number");
        displayName = display();
        if (!startProcess(xvfb_, QStringLiteral("Xvfb"),
                          {QString::fromStdString(displayName), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                           QStringLiteral("-noreset")},
                          QProcess::systemEnvironment(), QStringLiteral("Xvfb"))) {
            return false;
        }
        // Ours only when the display's lock names our server.
        const auto ours = [&] {
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display_));
            if (!lock.open(QIODevice::ReadOnly)) return false;
            return lock.readAll().trimmed().toLongLong() == xvfb_.processId();
        };
        playsWaitFor([&] { return xvfb_.state() == QProcess::NotRunning || (ours() && playsXReady(displayName, false)); },
                     kPlaysStartSeconds);
        if (xvfb_.state() != QProcess::NotRunning && ours()) break;
        playsEndGroup(xvfb_);
        if (attempt + 1 == kPlaysXvfbAttempts) return fail("Xvfb " + displayName + " did not come up");
    }
    const QStringList base = playsEnv(
        QProcess::systemEnvironment(),
        {QStringLiteral("DISPLAY=") + QString::fromStdString(displayName), QStringLiteral("HOME=") + home,
         QStringLiteral("XDG_RUNTIME_DIR=") + runtime, QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config")});

    if (!startProcess(bus_, QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, base,
                      QStringLiteral("dbus-daemon"))) {
        return false;
    }
    if (!playsWaitFor([&] { return bus_.canReadLine() || bus_.state() == QProcess::NotRunning; }, kPlaysStartSeconds) ||
        !bus_.canReadLine()) {
        return fail("dbus-daemon gave no address");
    }
    sessionBus_ = QString::fromUtf8(bus_.readLine()).trimmed().toStdString();
    const QStringList withBus =
        playsEnv(base, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromStdString(sessionBus_)});

    if (!startProcess(openbox_, QStringLiteral("openbox"), {}, withBus, QStringLiteral("openbox"))) return false;
    if (!playsWaitFor([&] { return playsXReady(displayName, true) || openbox_.state() == QProcess::NotRunning; },
                      kPlaysStartSeconds) ||
        openbox_.state() == QProcess::NotRunning) {
        return fail("openbox did not announce itself on " + displayName);
    }

    // The accessibility bus with assistive technologies on.
    if (!startProcess(launcher_, QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                      {QStringLiteral("--launch-immediately")}, withBus, QStringLiteral("at-spi-bus-launcher"))) {
        return false;
    }
    const QString connectionName = QStringLiteral("plays-desktop-%1").arg(display_);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(sessionBus_), connectionName);
        playsWaitFor(
            [&] {
                QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                const QDBusMessage reply = connection.call(call, QDBus::Block, 1000);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    a11yBus_ = reply.arguments().first().toString().toStdString();
                }
                return !a11yBus_.empty() || launcher_.state() == QProcess::NotRunning;
            },
            kPlaysStartSeconds);
        if (!a11yBus_.empty()) {
            QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
            connection.call(set, QDBus::Block, 5000);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (a11yBus_.empty()) return fail("the accessibility bus launcher gave no address");

    // Qt finds the accessibility bus through the session bus: given AT_SPI_BUS_ADDRESS it
    // connects but never registers its application, so the variable is left out.
    windowEnv_ = playsEnv(withBus, {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"), QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                    QStringLiteral("QT_ACCESSIBILITY=1")});
    windowEnv_.erase(std::remove_if(windowEnv_.begin(), windowEnv_.end(),
                                    [](const QString& e) { return e.startsWith(QStringLiteral("AT_SPI_BUS_ADDRESS=")); }),
                     windowEnv_.end());
    return true;
}

PlaysWindow* PlaysDesktop::openWindow(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        missingProgram_ = true;
        fail("missing program " + program.toStdString());
        return nullptr;
    }
    auto window = std::make_unique<PlaysWindow>();
    const QString log = dir_.path() + QStringLiteral("/window%1.log").arg(windows_.size());
    if (!window->start(program, arguments, windowEnv_, log)) {
        fail("could not start " + program.toStdString());
        return nullptr;
    }
    if (!window->waitForLine("ready ", static_cast<int>(kPlaysStartSeconds * 1000))) {
        fail("the helper window did not report ready");
        return nullptr;
    }
    windows_.push_back(std::move(window));
    return windows_.back().get();
}

bool PlaysDesktop::xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.setProgram(QStringLiteral("xdotool"));
    tool.setArguments(arguments);
    tool.setEnvironment(playsEnv(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=") + QString::fromStdString(display())}));
    tool.start();
    if (!tool.waitForStarted(5000)) return false;
    if (!playsWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace nappaw::e2e

namespace nappaw::e2e {

bool PlaysDesktop::startXdotool(const QStringList& arguments) {
    auto tool = std::make_unique<QProcess>();
    tool->setProgram(QStringLiteral("xdotool"));
    tool->setArguments(arguments);
    tool->setEnvironment(playsEnv(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=") + QString::fromStdString(display())}));
    tool->setStandardOutputFile(QProcess::nullDevice());
    tool->setStandardErrorFile(QProcess::nullDevice());
    playsOwnGroup(*tool);
    tool->start();
    if (!tool->waitForStarted(5000)) return false;
    tools_.push_back(std::move(tool));
    return true;
}

}  // namespace nappaw::e2e
