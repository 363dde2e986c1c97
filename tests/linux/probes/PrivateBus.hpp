#pragma once
// A private D-Bus daemon for one test, and waiting on the Qt event loop until a condition
// holds instead of sleeping.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <functional>
#include <string>

namespace nappaw::testing {

inline QCoreApplication& probesApp() {
    static int argc = 1;
    static char name[] = "linux_probes_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the Qt event loop until done() holds or ten seconds pass; poke (when given) runs
// before every look.
inline bool spinUntil(const std::function<bool()>& done, const std::function<void()>& poke = {}) {
    QDeadlineTimer deadline(10000);
    for (;;) {
        if (poke) poke();
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

class PrivateBus {
public:
    // Empty address() when dbus-daemon cannot be started here.
    PrivateBus() {
        probesApp();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        if (!spinUntil([&] { return daemon_.canReadLine() || daemon_.waitForReadyRead(100); })) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed().toStdString();
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    QProcess daemon_;
    std::string address_;
};

}  // namespace nappaw::testing
