/*
 * Sends the file manager an asynchronous D-Bus call and falls back to opening the folder when that
 * call fails. show() returns at once; the reply or error arrives later on the Qt event loop and
 * decides whether the fallback runs. Impl holds the bus connection and the context object that
 * owns the waiting calls, so destroying the shower drops their fallbacks too. Two separate helpers
 * ask Qt for the download folder and the interface language.
 */
#include "updater/qt/FileManagerShower.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QLocale>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace nappaw {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
// The file manager may take a moment to start by activation.
constexpr int kCallTimeoutMs = 10000;

}  // namespace

struct FileManagerShower::Impl {
    Options options;
    std::unique_ptr<QDBusConnection> privateBus;
    // Parent of the call watchers and receiver of their signals.
    QObject context;

    QDBusConnection bus() const { return privateBus ? *privateBus : QDBusConnection::sessionBus(); }

    void openFolder(const std::filesystem::path& folder) const {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
        if (options.openFolder)
            options.openFolder(url.toString(QUrl::FullyEncoded).toStdString());
        else
            QDesktopServices::openUrl(url);
    }
};

FileManagerShower::FileManagerShower() : FileManagerShower(Options{}) {}

FileManagerShower::FileManagerShower(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    if (!impl_->options.busAddress.empty())
        impl_->privateBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(impl_->options.busAddress), QStringLiteral("lumaro-file-manager-shower")));
}

FileManagerShower::~FileManagerShower() {
    // Calls still waiting hold the connection; they go first, then our own reference, and
    // only then is the private connection closed.
    qDeleteAll(impl_->context.children());
    if (impl_->privateBus) {
        // Copied first, because the name is still needed after the connection object is gone.
        const QString name = impl_->privateBus->name();
        impl_->privateBus.reset();
        QDBusConnection::disconnectFromBus(name);
    }
}

void FileManagerShower::show(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    QDBusConnection bus = impl_->bus();
    if (!bus.isConnected()) return impl_->openFolder(folder);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
    // The interface takes file addresses, not paths, so a blank in the name travels as "%20".
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &impl_->context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &impl_->context,
                     [impl = impl_.get(), folder](QDBusPendingCallWatcher* w) {
                         // A timeout also ends the call as an error, so a silent file manager
                         // leads here after ten seconds.
                         if (w->isError()) impl->openFolder(folder);
                         // The watcher is still delivering its signal, so it is deleted later.
                         w->deleteLater();
                     });
}

std::filesystem::path xdgDownloadFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
}

std::string preferredInterfaceLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? std::string() : languages.front().toStdString();
}

}  // namespace nappaw
