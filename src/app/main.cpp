// The lumaro executable: starts the Qt application, builds the application and runs its
// launch duties once the event loop runs; SIGINT, SIGTERM and the end of the session stop
// the world and leave with 0. Links given as arguments ("lumaro %u" from the desktop entry)
// go to the running Lumaro when there is one, else to this one once it has launched.
#include <QAccessible>
#include <QApplication>
#include <QThreadPool>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

#include "app/AppPlatform.hpp"
#include "app/MacAppDelegate.hpp"
#include "app/NappawMacApp.hpp"
#include "app/QtAccessibilityBridge.hpp"
#include "base/Log.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/DBusSingleInstance.hpp"
#include "linux/QtAppRelauncher.hpp"
#include "linux/QtRunLoop.hpp"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    // Only async-signal-safe work here: wake the event loop through the pipe.
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// The links this start was given: every argument that is not an option, in order.
QStringList linkArguments(const QStringList& arguments) {
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].isEmpty() && !arguments[i].startsWith(QLatin1Char('-'))) links.push_back(arguments[i]);
    return links;
}

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& item : list) out.push_back(item.toStdString());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // X11 for every window of the app, so the panel and the den share one stacking; in a
    // Wayland session that is Xwayland's.
    const nappaw::AppPlatform platform =
        nappaw::chooseAppPlatform(nappaw::currentAppPlatformEnvironment(), nappaw::xServerAnswers);
    switch (platform.start) {
        case nappaw::AppPlatform::Start::impossible: return nappaw::reportNoX11(argc, argv, platform);
        case nappaw::AppPlatform::Start::onX11: qputenv("QT_QPA_PLATFORM", "xcb"); break;
        case nappaw::AppPlatform::Start::asTheUserChose: break;
    }

    // Every thread that allocates would get a malloc arena of its own, each keeping the pages
    // it freed. The helper threads (decoders, buses, the accessibility reader) allocate
    // little and seldom at once, so two arenas serve them all; set before any thread starts.
    ::mallopt(M_ARENA_MAX, 2);

    // The accessibility library attaches the direct connections of the programs it reads to
    // GLib's default main context, while its own thread uses them: nothing else may run that
    // context, so the main thread's event loop is Qt's own, not GLib's.
    qputenv("QT_NO_GLIB", "1");

    // Qt's own accessibility bridge connects to its bus on the main thread the first time
    // anything asks about accessibility, and waits on a bus that takes the connection and
    // never answers for as long as it stays so. The buses it would use are asked first,
    // briefly; when one is silent the bridge is made with no bus for this run.
    const nappaw::AppPlatformEnvironment environment = nappaw::currentAppPlatformEnvironment();
    const bool onX11 = platform.start == nappaw::AppPlatform::Start::onX11 || environment.qtPlatform.starts_with("xcb");
    const nappaw::QtAccessibilityBridgeChoice bridge = nappaw::chooseQtAccessibilityBridge(
        nappaw::currentQtAccessibilityBusSources(onX11 ? environment.display : std::string(),
                                                 nappaw::AtspiAccessibilityTree::kBusProbeSeconds),
        [](const std::string& address) {
            return nappaw::AtspiAccessibilityTree::busAnswers(address, nappaw::AtspiAccessibilityTree::kBusProbeSeconds);
        });
    std::optional<nappaw::QtAccessibilityBridgeOff> bridgeOff;
    if (bridge.bridge == nappaw::QtAccessibilityBridge::keptOff) bridgeOff.emplace(bridge.silentAddress);
    // The panel repaints a small square several times a second. Through shared memory, Qt's
    // X11 backing store waits on the server's word that it is done with each picture before
    // the next paint (a round trip and a wake-up more per frame); sent over the connection,
    // such squares cost no wait. Set only for the connection this start makes.
    // A QT_XCB_NO_MITSHM of the user's own is left as it is.
    const bool setNoSharedMemory = onX11 && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (setNoSharedMemory) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (setNoSharedMemory) qunsetenv("QT_XCB_NO_MITSHM");
    if (bridgeOff) {
        // The bridge is made now, while the environment names no bus; then the variable names
        // the silent bus (the reader of other programs' trees checks it on its own thread).
        QAccessible::isActive();
        bridgeOff.reset();
        nappaw::logLine("lumaro: the accessibility bus does not answer; the app's own windows are not offered to assistive technologies this time");
    }
    // Programs the app starts (a browser for a link, the app itself again) choose their own.
    if (platform.start == nappaw::AppPlatform::Start::onX11) qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName("Lumaro");
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt splits large fills and image conversions over its global pool. The cat's frames are
    // small; spreading them costs more wake-ups than it saves while the cat only sits.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("lumaro: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    // One Lumaro per session: a later start hands its links to the running one, or asks it to
    // show itself, and leaves.
    using Claim = nappaw::DBusSingleInstance::Claim;
    const QStringList links = nappaw::DBusSingleInstance::limitedURLs(linkArguments(QApplication::arguments()));
    Claim claim = Claim::noBus;
    const auto instance = nappaw::DBusSingleInstance::claim(
        QDBusConnection::sessionBus(), QString::fromLatin1(nappaw::DBusSingleInstance::kServiceName), claim, 5000,
        links);
    if (claim == Claim::another) {
        nappaw::logLine(links.isEmpty() ? "lumaro: already running; asked it to show itself"
                                        : "lumaro: already running; handed the links over");
        return 0;
    }

    nappaw::QtRunLoop runLoop;
    // A language change starts the app again: the name is handed over to the new process,
    // which gets this start's options but not its links (they were opened here already).
    QStringList options = QApplication::arguments().mid(1);
    options.removeIf([](const QString& a) { return !a.startsWith(QLatin1Char('-')); });
    nappaw::QtAppRelauncher relauncher(
        instance.get(), nappaw::QtAppRelauncher::Command{QCoreApplication::applicationFilePath(), options});
    int code = 0;
    {
        nappaw::NappawMacApp lumaro(runLoop, &relauncher);
        if (instance) {
            instance->onReopen([&lumaro] { lumaro.reopen(); });
            instance->onOpenURLs([&lumaro](const QStringList& urls) { lumaro.delegate().openURLs(toStrings(urls)); });
        }
        // Signals, the session's end and quit() all pass here once.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                         [&lumaro] { lumaro.delegate().applicationWillTerminate(); });
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&lumaro](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) lumaro.delegate().applicationDidBecomeActive();
        });
        // Launching has finished once the event loop runs.
        QTimer::singleShot(0, &app, [&lumaro, &links] {
            lumaro.delegate().applicationDidFinishLaunching();
            if (!links.isEmpty()) lumaro.delegate().openURLs(toStrings(links));
        });
        nappaw::logLine("lumaro: started");
        code = QApplication::exec();
    }
    nappaw::logLine("lumaro: stopped");
    return code;
}
