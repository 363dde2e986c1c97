// lumaro_test_tray_host --address <bus address>: a desktop panel's tray on that bus for the
// end-to-end tests (a status-notifier watcher with a host registered). Prints "ready" once
// it owns the watcher's name and then runs until it is ended; "present" and exits 0 when
// another watcher has the name already (a second app on a test's shared bus); "failed: <why>"
// and exits 1 when the bus cannot be had.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/TestTrayWatcher.hpp"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--address"));
    if (at < 0 || at + 1 >= args.size()) {
        std::printf("failed: usage: lumaro_test_tray_host --address <bus address>\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(args[at + 1], QStringLiteral("tray-host"));
    if (!bus.isConnected()) {
        std::printf("failed: no connection to %s\n", qPrintable(args[at + 1]));
        return 1;
    }
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(nappaw::testing::kStatusNotifierWatcherService))) {
        std::printf("present\n");
        return 0;
    }
    nappaw::testing::TestTrayWatcher watcher(bus);
    std::string why;
    if (!watcher.publish(&why)) {
        std::printf("failed: %s\n", why.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Nobody reads on after the first line.
    std::freopen("/dev/null", "w", stdout);
    return app.exec();
}
