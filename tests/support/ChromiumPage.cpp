#include "support/ChromiumPage.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace nappaw::testing {

namespace {

constexpr int kFirstDisplay = 142;
constexpr int kDisplayCount = 50;
constexpr int kXvfbAttempts = 4;

bool displayFree(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// The X server answers, and (with wm) a window manager has announced itself.
bool xReady(const std::string& display, bool wm) {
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
            free(reply);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return ready;
}

// Waits on the Qt event loop for a condition that other processes make true (an X
// server, a window manager, a bus name): looked at every 20 ms until the deadline.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QTimer tick;
    tick.start(20);
    return runEventLoopUntil(done, timeoutMs);
}

QStringList withEnv(const QStringList& base, const QStringList& extra) {
    QStringList env = base;
    for (const QString& pair : extra) {
        const QString key = pair.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        env.erase(std::remove_if(env.begin(), env.end(), [&](const QString& e) { return e.startsWith(key); }), env.end());
        env << pair;
    }
    return env;
}

}  // namespace

struct ChromiumPage::Dirs {
    QTemporaryDir root;
    QString path(const char* sub) const { return root.path() + QLatin1Char('/') + QLatin1String(sub); }
};

ChromiumPage::ChromiumPage() = default;

ChromiumPage::~ChromiumPage() { stop(); }

std::string ChromiumPage::displayName() const { return ":" + std::to_string(display_); }

std::int64_t ChromiumPage::browserPid() const { return browser_.processId(); }

bool ChromiumPage::fail(std::string why) {
    failure_ = std::move(why);
    return false;
}

bool ChromiumPage::startProcess(QProcess& process, const QString& program, const QStringList& arguments,
                                const QStringList& env) {
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        missingProgram_ = true;
        return fail("missing program " + program.toStdString());
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // What a helper says on its way out tells why a start failed.
    process.setStandardErrorFile(dirs_->root.path() + QLatin1Char('/') + program.section(QLatin1Char('/'), -1) +
                                 QStringLiteral(".log"));
    // A group of its own, so its helpers (renderers, the accessibility bus) end with it;
    // and it ends with the test program even when that is killed before its teardown.
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.start();
    if (!process.waitForStarted(10000)) return fail("could not start " + program.toStdString());
    return true;
}

void ChromiumPage::endGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const auto group = static_cast<pid_t>(process.processId());
    if (group > 0) ::kill(-group, SIGTERM);
    if (!process.waitForFinished(5000) && group > 0) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(5000);
    }
    if (group > 0) ::kill(-group, SIGKILL);  // helpers that outlived their leader
}

bool ChromiumPage::start(const Options& options) {
    ensureQtApplication();
    dirs_ = std::make_unique<Dirs>();
    if (!dirs_->root.isValid()) return fail("no temporary folder");
    for (const char* sub : {"home", "runtime", "profile"}) QDir().mkpath(dirs_->path(sub));
    QFile::setPermissions(dirs_->path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The page, and the page's reports.
    server_ = std::make_unique<LoopbackServer>();
    pageServed_ = false;
    const std::string html = options.html;
    server_->on("GET", "/page.html", [html, this](const LoopbackServer::Request&) {
        pageServed_ = true;
        LoopbackServer::Reply reply{200, html};
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    });
    for (const std::string path : {"/report", "/report/geometry", "/report/focus", "/report/selection"}) {
        server_->on("POST", path, [this, path](const LoopbackServer::Request& request) {
            reports_[path].push_back(request.body);
            return LoopbackServer::Reply{204, ""};
        });
    }

    // The X server: on the display asked for, else on a free one, looked for from a number
    // that differs between test programs so that programs started side by side seldom
    // try the same one.
    int forced = options.display > 0 ? options.display : 0;
    if (const char* wanted = std::getenv("LUMARO_CHROMIUM_DISPLAY"); forced == 0 && wanted && *wanted) {
        forced = std::atoi(wanted[0] == ':' ? wanted + 1 : wanted);
        if (forced <= 0) return fail("LUMARO_CHROMIUM_DISPLAY names no display");
    }
    int next = kFirstDisplay + static_cast<int>(::getpid() % kDisplayCount);
    for (int attempt = 0;; ++attempt) {
        display_ = forced;
        for (int i = 0; i < kDisplayCount && display_ == 0; ++i, ++next) {
            const int n = kFirstDisplay + (next - kFirstDisplay) % kDisplayCount;
            if (displayFree(n)) display_ = n;
        }
        if (display_ == 0) return fail("no free X display number");
        if (!displayFree(display_)) return fail("X display " + displayName() + " is in use");
        if (!startProcess(xvfb_, QStringLiteral("Xvfb"),
                          {QString::fromStdString(displayName()), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                           // No reset when the last client leaves: the readiness checks are clients too.
                           QStringLiteral("-noreset")},
                          QProcess::systemEnvironment())) {
            return false;
        }
        waitFor([&] { return xReady(displayName(), false) || xvfb_.state() == QProcess::NotRunning; },
                options.startTimeoutMs);
        if (xvfb_.state() != QProcess::NotRunning && xReady(displayName(), false)) break;
        // A server that found its display taken (another program won the race) has exited:
        // the next free number, unless the number was asked for.
        if (forced != 0 || attempt + 1 == kXvfbAttempts || xvfb_.state() != QProcess::NotRunning) {
            QFile log(dirs_->root.path() + QStringLiteral("/Xvfb.log"));
            const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(600) : QByteArray();
            return fail("Xvfb " + displayName() + " did not come up: " + said.toStdString());
        }
    }
    const QString display = QString::fromStdString(displayName());

    const QStringList base = withEnv(QProcess::systemEnvironment(),
                                     {QStringLiteral("DISPLAY=") + display, QStringLiteral("HOME=") + dirs_->path("home"),
                                      QStringLiteral("XDG_RUNTIME_DIR=") + dirs_->path("runtime"),
                                      QStringLiteral("XDG_CONFIG_HOME=") + dirs_->path("home") + QStringLiteral("/.config"),
                                      QStringLiteral("XDG_CACHE_HOME=") + dirs_->path("home") + QStringLiteral("/.cache")});

    // The session bus.
    if (!startProcess(bus_, QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, base)) {
        return false;
    }
    if (!waitFor([&] { return bus_.canReadLine() || bus_.state() == QProcess::NotRunning; }, options.startTimeoutMs) ||
        !bus_.canReadLine()) {
        return fail("dbus-daemon gave no address");
    }
    sessionBus_ = QString::fromUtf8(bus_.readLine()).trimmed().toStdString();
    const QStringList withBus = withEnv(base, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QString::fromStdString(sessionBus_)});

    // The window manager.
    if (!startProcess(openbox_, QStringLiteral("openbox"), {}, withBus)) return false;
    if (!waitFor([&] { return xReady(displayName(), true) || openbox_.state() == QProcess::NotRunning; },
                 options.startTimeoutMs) ||
        openbox_.state() == QProcess::NotRunning) {
        QFile log(dirs_->root.path() + QStringLiteral("/openbox.log"));
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(400) : QByteArray();
        return fail("openbox did not announce itself on " + displayName() + ": " + said.toStdString());
    }

    // The accessibility bus, with assistive technologies switched on as the desktop's
    // accessibility setting does (browsers publish their tree only then).
    const QString launcherPath = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!startProcess(launcher_, launcherPath, {QStringLiteral("--launch-immediately")}, withBus)) return false;
    const QString connectionName = QStringLiteral("chromium-page-%1").arg(display_);
    {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(sessionBus_), connectionName);
        waitFor(
            [&] {
                QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                const QDBusMessage reply = connection.call(call, QDBus::Block, 1000);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    a11yBus_ = reply.arguments().first().toString().toStdString();
                }
                return !a11yBus_.empty() || launcher_.state() == QProcess::NotRunning;
            },
            options.startTimeoutMs);
        if (!a11yBus_.empty()) {
            QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
                << QVariant::fromValue(QDBusVariant(true));
            connection.call(set, QDBus::Block, 5000);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (a11yBus_.empty()) return fail("the accessibility bus launcher gave no address");

    // The browser.
    const QString url = QString::fromStdString(server_->baseURL()) + QStringLiteral("/page.html");
    const QStringList browserEnv = withEnv(withBus, {QStringLiteral("AT_SPI_BUS_ADDRESS=") + QString::fromStdString(a11yBus_)});
    if (!startProcess(browser_, QStringLiteral("/usr/bin/chromium"),
                      {QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
                       QStringLiteral("--no-sandbox"), QStringLiteral("--no-default-browser-check"),
                       QStringLiteral("--password-store=basic"), QStringLiteral("--disable-background-networking"),
                       QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                       QStringLiteral("--disable-features=Translate,MediaRouter"),
                       QStringLiteral("--window-position=0,0"),
                       QStringLiteral("--window-size=%1,%2").arg(options.windowWidth).arg(options.windowHeight),
                       QStringLiteral("--user-data-dir=") + dirs_->path("profile"), url},
                      browserEnv)) {
        return false;
    }
    if (!waitFor([&] { return pageServed_ || browser_.state() == QProcess::NotRunning; }, options.startTimeoutMs) ||
        !pageServed_) {
        return fail("Chromium did not load the page");
    }
    return true;
}

void ChromiumPage::useFromThisProcess() const {
    ::setenv("DISPLAY", displayName().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.c_str(), 1);
    ::setenv("AT_SPI_BUS_ADDRESS", a11yBus_.c_str(), 1);
}

std::vector<std::string> ChromiumPage::reports(const std::string& path) const {
    const auto it = reports_.find(path);
    return it == reports_.end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::string> ChromiumPage::waitForReport(const std::string& path,
                                                       const std::function<bool(const std::string&)>& accept,
                                                       int timeoutMs) {
    std::optional<std::string> found;
    std::size_t seen = 0;
    waitFor(
        [&] {
            const auto& list = reports_[path];
            for (; seen < list.size(); ++seen) {
                if (accept(list[seen])) {
                    found = list[seen];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool ChromiumPage::xdotool(const QStringList& arguments, int timeoutMs) {
    QProcess tool;
    tool.setProgram(QStringLiteral("xdotool"));
    tool.setArguments(arguments);
    tool.setEnvironment(withEnv(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=") + QString::fromStdString(displayName())}));
    tool.start();
    if (!tool.waitForStarted(5000)) return false;
    if (!waitFor([&] { return tool.state() == QProcess::NotRunning; }, timeoutMs)) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void ChromiumPage::stop() {
    endGroup(browser_);
    endGroup(launcher_);
    endGroup(openbox_);
    endGroup(bus_);
    endGroup(xvfb_);
}

}  // namespace nappaw::testing
