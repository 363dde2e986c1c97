#pragma once
// A dbus-daemon of the test's own that starts no services: a private session bus that any
// test may register names and objects on. Header only (Qt Core and the dbus-daemon program).
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace nappaw::test {

class PrivateSessionBus {
public:
    // Starts the daemon; empty address() when it could not be started.
    PrivateSessionBus() {
        if (!configDir_.isValid()) return;
        const QString config = configDir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        QDeadlineTimer deadline(10000);
        while (!daemon_.canReadLine()) {
            if (deadline.hasExpired() || daemon_.state() != QProcess::Running) return;
            daemon_.waitForReadyRead(100);
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed().toStdString();
    }
    ~PrivateSessionBus() {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus's address ("unix:path=..."), empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    QTemporaryDir configDir_;
    QProcess daemon_;
    std::string address_;
};

}  // namespace nappaw::test
