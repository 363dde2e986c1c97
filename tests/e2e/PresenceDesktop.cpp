/*
 * Prepares the world an app under test starts in, then plays the phone's part and observes the
 * result. beforeAppStarts() comes first: it creates the relay the other methods use, seeds its
 * state, and starts a keyring on the desktop's session bus. Scenarios then push pet states to the
 * relay, read the requests it recorded, and take screenshots. A failed keyring step is kept in
 * setupFailure_ rather than returned, and prepared_ stays false.
 */
#include "e2e/PresenceDesktop.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "crypto/Base64.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw::e2e {

namespace {

constexpr const char* kKeyringPassword = "lumaro-e2e-keyring";
constexpr const char* kDevicesPath = "/v1/me/devices/";
constexpr const char* kBedName = "猫窝";

std::int64_t nowMillis() { return QDateTime::currentMSecsSinceEpoch(); }

// An image to paint the next shot into: one of the last few, written over in place once no
// caller holds it any more. Painting the shot itself would copy the whole screen into fresh
// memory at every look of a wait.
QImage& paintedShotImage(const QSize& size) {
    // Copies of a QImage share their pixels, and isDetached() is true only while the pool's own
    // copy is the last one. A picture a caller still holds is therefore never painted over.
    static std::array<QImage, 3> pool;
    for (QImage& image : pool)
        if (image.size() == size && image.isDetached()) return image;
    // No free image of this size: an unused slot is replaced. A null image does not count as
    // detached, hence the separate test.
    for (QImage& image : pool)
        if (image.isNull() || image.isDetached()) return image = QImage(size, QImage::Format_RGB32);
    static QImage spare;
    // With all three slots held by callers, the spare gets new memory each time; whoever holds the
    // previous spare keeps its pixels.
    return spare = QImage(size, QImage::Format_RGB32);
}

}  // namespace

PresenceDen::~PresenceDen() { nappaw::testing::endProcessGroup(keyring_); }

bool PresenceDen::beforeAppStarts() {
    // The relay must exist before the variable is set, since its base URL is the value.
    relay_ = std::make_unique<nappaw::testing::LoopbackRelay>();
    serverURL_ = std::make_unique<nappaw::testing::ScopedEnvironment>("LUMARO_SERVER_BASE_URL", relay_->baseURL());
    // The app's LAN peer publishes through the private avahi-daemon when the run has one
    // (scripts/avahi-sandbox), never on the machine's network.
    if (const char* avahi = std::getenv("LUMARO_TEST_AVAHI_BUS"); avahi && *avahi)
        systemBus_ = std::make_unique<nappaw::testing::ScopedEnvironment>("DBUS_SYSTEM_BUS_ADDRESS", avahi);
    const Start wanted = start();
    if (wanted.phoneRegistered) relay_->addDevice({{"deviceId", kPhoneId}, {"kind", "iphone"}, {"name", kPhoneName}});
    if (wanted.petAtPhone) {
        nlohmann::json state = relay_->petState();
        state["location"] = "iphone";
        state["holderDeviceId"] = kPhoneId;
        state["version"] = 5;  // ahead of a fresh computer's own
        state["updatedBy"] = kPhoneId;
        state["updatedAt"] = nowMillis();
        state["lastArrivedAt"] = nowMillis() - 60'000;
        relay_->setPetState(state);
    }
    if (!startKeyring()) return true;  // the test reports it
    if (wanted.joined) {
        seededKey_ = keyring("seed");
        // keyring() answers "error" when the helper fails, which cannot decode to 32 bytes, so
        // this check catches that case too.
        const auto key = Base64::decodeUrl(seededKey_);
        if (!key || key->size() != 32) {
            setupFailure_ = "the keyring did not take the identity";
            return true;
        }
        relay_->trustAccountKey(*key);
    }
    prepared_ = true;
    return true;
}

bool PresenceDen::startKeyring() {
    const QStringList env = desktop.environment();
    if (!desktop.startProcess(keyring_, QStringLiteral("gnome-keyring-daemon"),
                              {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")},
                              env, QStringLiteral("keyring"))) {
        setupFailure_ = desktop.failure();
        return false;
    }
    keyring_.write(kKeyringPassword);
    // The daemon reads the password from its stdin up to the end of input, so the channel has to
    // be closed for the unlock to go on.
    keyring_.closeWriteChannel();
    const QString busName = QStringLiteral("presence-e2e-keyring");
    // A started daemon may not own its bus name yet, so the name is polled for over a connection
    // of our own. The inner block lets go of that connection object before it is disconnected by
    // name.
    bool owned = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(desktop.sessionBus()), busName);
        owned = bus.isConnected() &&
                nappaw::testing::waitOnEventLoop(
                    [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); },
                    kStartMs);
    }
    QDBusConnection::disconnectFromBus(busName);
    if (!owned) setupFailure_ = "the keyring never took its bus name: " + desktop.logTail("keyring", 2000);
    return owned;
}

// Runs the helper against the desktop's session bus, not the one this process inherited. A
// timeout, a crash or a non-zero exit all come back as the text "error", which storedIdentityKey()
// passes on as it is.
std::string PresenceDen::keyring(const char* command) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(desktop.sessionBus()));
    tool.setProcessEnvironment(env);
    tool.start(QString::fromStdString(testsupport::inBuildTree(LUMARO_E2E_KEYRING_IN_TREE)),
               {QString::fromUtf8(command)});
    if (!tool.waitForFinished(kActMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "error";
    return tool.readAllStandardOutput().trimmed().toStdString();
}

std::string PresenceDen::storedIdentityKey() { return keyring("identity"); }

bool PresenceDen::storedDeviceKey() { return keyring("device-key") == "yes"; }

// Finds the first validly signed PUT for a device other than the phone. A target of
// "/v1/me/devices/abc?x=1" gives "abc"; a path with nothing after the prefix is skipped. An empty
// accountKeyId accepts any key.
std::optional<std::string> PresenceDen::registeredDeviceId(const std::string& accountKeyId) {
    for (const auto& request : relay_->requests()) {
        if (request.method != "PUT" || !request.signatureValid) continue;
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (!path.starts_with(kDevicesPath) || path.size() == std::string(kDevicesPath).size()) continue;
        if (!accountKeyId.empty() && request.keyID != accountKeyId) continue;
        const std::string id = path.substr(std::string(kDevicesPath).size());
        if (id != kPhoneId) return id;
    }
    return std::nullopt;
}

std::optional<std::string> PresenceDen::waitUntilJoined() {
    std::optional<std::string> id;
    const bool joined = until(
        [&] {
            // Looked up anew each time, and kept outside the wait so that a failure can tell a
            // missing registration from a missing live socket.
            id = registeredDeviceId();
            return id && relay_->openLiveSocketCount() > 0;
        },
        kStartMs);
    EXPECT_TRUE(joined) << (id ? "registered, but no live socket opened" : "the app never registered at the relay")
                        << "; " << relay_->requests().size() << " requests" << context();
    return joined ? id : std::nullopt;
}

// Edits a copy of the relay's current state, so fields not named here carry over. Nobody holds the
// pet on the way, so the holder is removed.
void PresenceDen::pushTravel(const std::string& from, const std::string& fromId, const std::string& to,
                             const std::string& toId, const std::string& reason) {
    nlohmann::json state = relay_->petState();
    const std::int64_t now = nowMillis();
    state["location"] = "traveling";
    state.erase("holderDeviceId");
    state["travel"] = {{"from", from}, {"fromDeviceId", fromId}, {"to", to},
                       {"toDeviceId", toId}, {"startedAt", now}, {"reason", reason}};
    // One above the relay's version: 5 becomes 6, and a state without a version gets 1.
    state["version"] = state.value("version", 0) + 1;
    state["updatedBy"] = kPhoneId;
    state["updatedAt"] = now;
    relay_->setPetState(state);
}

// The other half of pushTravel(): names a holder again and drops the travel entry. A trip from
// version 5 is 6 under way and 7 once settled.
void PresenceDen::pushSettled(const std::string& location, const std::string& holderId) {
    nlohmann::json state = relay_->petState();
    const std::int64_t now = nowMillis();
    state["location"] = location;
    state["holderDeviceId"] = holderId;
    state.erase("travel");
    state["lastArrivedAt"] = now;
    state["version"] = state.value("version", 0) + 1;
    state["updatedBy"] = kPhoneId;
    state["updatedAt"] = now;
    relay_->setPetState(state);
}

std::string PresenceDen::relayLog() const {
    std::string log = "\nrelay requests:";
    for (const auto& request : relay_->requests())
        log += " [" + request.method + " " + request.target.substr(0, request.target.find('?')) +
               (request.signatureValid ? "" : " unsigned") + "]";
    log += "\nrelay state: " + relay_->petState().dump();
    return log;
}

// Until findBed() has succeeded the picture is returned untouched. After that the bed is painted
// black, so colour searches find nothing there, nor of anything drawn over it.
std::optional<QImage> PresenceDen::shot() {
    auto picture = camera_->shot();
    if (!picture || !bed_) return picture;
    QImage& painted = paintedShotImage(picture->size());
    // A bed at (100, 200) sized 80 by 40 covers (94, 194) sized 92 by 52. Clipping to the picture
    // keeps the fill inside each row; a bed wholly off screen gives an empty rectangle that no row
    // matches.
    const QRect covered = bed_->adjusted(-6, -6, 6, 6).intersected(picture->rect());
    const auto row = static_cast<std::size_t>(picture->width()) * sizeof(QRgb);
    for (int y = 0; y < picture->height(); ++y) {
        // Copied row by row, as the two images may pad their rows differently. The byte count
        // assumes four bytes a pixel in the camera's picture.
        std::memcpy(painted.scanLine(y), picture->constScanLine(y), row);
        if (y >= covered.top() && y <= covered.bottom())
            std::fill_n(reinterpret_cast<QRgb*>(painted.scanLine(y)) + covered.left(), covered.width(), qRgb(0, 0, 0));
    }
    return painted;
}

bool PresenceDen::findBed() {
    const auto bed = control(startingWith(kBedName));
    // The place is remembered, not followed: a bed that moves needs another call, and a failed
    // search keeps the earlier place.
    if (bed) bed_ = bed->extents;
    return bed.has_value();
}

std::string PresenceDen::keep(const QImage& picture, const char* name) {
    // Outside the desktop's folder, which goes with the desktop.
    const std::string path = ::testing::TempDir() + "presence-e2e-" + name + ".png";
    // Saving again under the same name replaces the earlier picture.
    picture.save(QString::fromStdString(path), "PNG");
    return path;
}

}  // namespace nappaw::e2e
