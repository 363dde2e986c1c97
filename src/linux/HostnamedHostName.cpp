/*
 * Asks the hostname daemon for its pretty name once, at construction, and keeps the cleaned
 * answer; localizedName prefers it and otherwise reads the kernel's name. Both sources pass
 * through cleanedName, so callers get a non-empty name without control characters or nothing at
 * all. The answer arrives through the Qt event loop, so the name returned can change after the
 * first calls.
 */
#include "linux/HostnamedHostName.hpp"

#include <unistd.h>

#include <atomic>
#include <climits>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

namespace nappaw {

namespace {

constexpr int kCallTimeoutMs = 2000;  // a daemon that is slow to start must not hold the name back forever

QDBusConnection connectionFor(const std::string& address) {
    if (address.empty()) return QDBusConnection::systemBus();
    // The counter keeps connection names distinct, since connectToBus returns the existing
    // connection for a name already in use.
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("lumaro-hostname-%1").arg(serial.fetch_add(1)));
}

std::optional<std::string> kernelHostName() {
    // Zeroed, and its last byte is not offered to gethostname, so the text is terminated even when
    // it fills the rest.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return HostnamedHostName::cleanedName(buffer);
}

}  // namespace

struct HostnamedHostName::Call {
    QDBusConnection connection;
    bool ownsConnection;
    // Parent of the watcher and context of its callback: once this is destroyed, the callback,
    // which captures the HostnamedHostName, can no longer run.
    QObject context;

    Call(const std::string& address) : connection(connectionFor(address)), ownsConnection(!address.empty()) {}
    ~Call() {
        // The pending call's watcher is a child of `context` and goes with it first.
        if (ownsConnection) QDBusConnection::disconnectFromBus(connection.name());
    }
};

HostnamedHostName::HostnamedHostName(const std::string& busAddress) : call_(std::make_unique<Call>(busAddress)) {
    if (!call_->connection.isConnected()) {
        // With no bus there is no answer to wait for, so the question counts as settled without a
        // name.
        answered_ = true;
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface and then the property, and wraps the value in a variant,
    // hence the QDBusVariant reply.
    message << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    auto* pending = new QDBusPendingCallWatcher(call_->connection.asyncCall(message, kCallTimeoutMs), &call_->context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &call_->context, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // Set on errors and timeouts too; pretty_ then stays empty and the kernel's name is used.
        answered_ = true;
        if (!reply.isError()) {
            const QVariant value = reply.value().variant();
            // Anything but a string is not a name.
            if (value.metaType().id() == QMetaType::QString) pretty_ = cleanedName(value.toString().toStdString());
        }
        w->deleteLater();
    });
}

// Defaulted here because Call is incomplete in the header.
HostnamedHostName::~HostnamedHostName() = default;

// The kernel's name is read afresh on each call, while the pretty name is the one received at
// start. An empty pretty name cleans to nothing and so falls back as well.
std::optional<std::string> HostnamedHostName::localizedName() const {
    if (pretty_) return pretty_;
    return kernelHostName();
}

std::optional<std::string> HostnamedHostName::cleanedName(std::string_view raw) {
    std::string kept;
    kept.reserve(std::min(raw.size(), kMaxNameBytes));
    for (const char ch : raw) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test for
        // control characters and be dropped.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) continue;
        kept += ch;
    }
    // Trimming follows the removal of control characters, so spaces behind them are found: tab,
    // space, "Ann", newline, space becomes " Ann ", where first is 1, the last non-space is 3, and
    // three bytes are kept.
    const std::size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
    if (kept.size() > kMaxNameBytes) {
        // Example: if a two-byte character starts at byte 255, byte 256 is a continuation byte, so
        // the cut moves back to 255 and the character is left out whole.
        std::size_t cut = kMaxNameBytes;
        // Back up to the start of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        kept.resize(cut);
    }
    // Not UTF-8: Qt's conversion would have replaced it, but the kernel's name is bytes.
    const QString checked = QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
    std::string valid = checked.toStdString();
    if (valid.empty()) return std::nullopt;
    return valid;
}

}  // namespace nappaw
