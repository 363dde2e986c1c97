#pragma once
// One Lumaro per session: the first start owns a well-known name on the session bus and
// answers Reopen and OpenURLs there; a later start finds the name taken, asks the owner to
// reopen (show itself) or hands it the links it was started with, and leaves. Without a
// session bus every start runs on its own.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace nappaw {

class DBusSingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumaro.Lumaro")

public:
    static constexpr const char* kServiceName = "org.lumaro.Lumaro";
    static constexpr const char* kObjectPath = "/org/lumaro/Lumaro";

    enum class Claim {
        first,    // this process owns the name: it runs
        another,  // another process owns it and was asked to reopen: this one leaves
        noBus,    // no session bus (or it refused): run, alone
    };

    // Links handed over in one call: at most this many, each at most this many bytes; the
    // rest are dropped, on either side of the bus.
    static constexpr qsizetype kMaxHandedURLs = 8;
    static constexpr qsizetype kMaxHandedURLBytes = 2048;
    // `urls` without the oversized ones, cut to the first kMaxHandedURLs.
    static QStringList limitedURLs(const QStringList& urls);

    // Claims `service` on `bus` (the session bus in the app). When another process owns
    // it, its Reopen is called, or its OpenURLs with `urls` (limited) when there are any
    // (waiting at most timeoutMs for it to answer).
    static std::unique_ptr<DBusSingleInstance> claim(QDBusConnection bus, const QString& service, Claim& outcome,
                                                     int timeoutMs = 5000, const QStringList& urls = {});
    ~DBusSingleInstance() override;

    // Runs on each later start's Reopen (main thread).
    void onReopen(std::function<void()> handler) { onReopen_ = std::move(handler); }
    // Runs on each OpenURLs call with the limited list (main thread).
    void onOpenURLs(std::function<void(const QStringList&)> handler) { onOpenURLs_ = std::move(handler); }

    // A relaunch gives the name up so that the new process owns it instead of reopening
    // this one; true when the name is no longer ours. reacquire() takes it back after a
    // failed start; false when another process took it meanwhile or the bus refused.
    bool release();
    bool reacquire();

public slots:
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void OpenURLs(const QStringList& urls);

private:
    DBusSingleInstance(QDBusConnection bus, QString service);

    QDBusConnection bus_;
    QString service_;
    std::function<void()> onReopen_;
    std::function<void(const QStringList&)> onOpenURLs_;
};

}  // namespace nappaw
