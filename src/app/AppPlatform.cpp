#include "app/AppPlatform.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

#include "linux/FreedesktopNotifications.hpp"

namespace nappaw {

namespace {

// A notification server that does not answer by then is given up: the user still has the
// terminal's line, and a start without a display must not linger.
constexpr int kNotificationWaitMs = 2000;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

AppPlatform chooseAppPlatform(const AppPlatformEnvironment& environment,
                              const std::function<bool(const std::string& display)>& xAnswers) {
    if (!environment.qtPlatform.empty()) return {AppPlatform::Start::asTheUserChose, {}};
    if (environment.display.empty()) return {AppPlatform::Start::impossible, "DISPLAY is not set"};
    if (!xAnswers || !xAnswers(environment.display))
        return {AppPlatform::Start::impossible, "no X server answers at DISPLAY=" + environment.display};
    return {AppPlatform::Start::onX11, {}};
}

AppPlatformEnvironment currentAppPlatformEnvironment() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY")};
}

bool xServerAnswers(const std::string& display) {
    // xcb parses the name itself and refuses one it cannot read.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool answers = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return answers;
}

std::string noX11Line(const AppPlatform& platform) {
    std::string line = "lumaro: " + std::string(kNeedsX11Text);
    if (!platform.reason.empty()) line += " (" + platform.reason + ")";
    return line;
}

int reportNoX11(int& argc, char** argv, const AppPlatform& platform) {
    std::fprintf(stderr, "%s\n", noX11Line(platform).c_str());
    std::fflush(stderr);

    // The session bus needs an application object; no display is needed for it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Lumaro");
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    FreedesktopNotifications notifications;
    bool answered = false;
    notifications.post(DesktopNotification{.identifier = "lumaro-needs-x11",
                                           .category = {},
                                           .title = "Lumaro",
                                           .body = std::string(kNeedsX11Text),
                                           .playsSound = false},
                       [&](std::expected<void, NotificationError>) {
                           answered = true;
                           loop.quit();
                       });
    if (!answered) {
        giveUp.start(kNotificationWaitMs);
        loop.exec();
    }
    return kNoDisplayExitStatus;
}

}  // namespace nappaw
