// Pairing with the phone by QR code end to end: the real lumaro with a panel's tray on the
// accessibility desktop, an unlocked keyring of its own on the desktop's session bus and
// the loopback relay in this program as its server. The devices tab's scan button opens
// the sheet; the code tile, cut from a screenshot, decodes (zbarimg) to a version-2 link
// that carries the app's device id; the relay answers the app's polls with 404 until the
// phone claims the link, and then the keyring holds the link's key with the claiming
// account as owner, the sheet says so and closes by itself. Every wait is on a condition;
// no link, code or key is printed (the secret watch checks this program's log and the app's).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

// GLib names a member "signals", which Qt defines as a keyword; nothing here declares signals.
#undef signals
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "e2e/DenDesktop.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PairingEvents.hpp"
#include "e2e/RootShot.hpp"
#include "e2e/TrayDesktop.hpp"
#include "linux/LibsecretStore.hpp"
#include "server/FriendsIdentity.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/SecretWatch.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);

// The sidebar row, the tab and the sheet.
constexpr const char* kSettingsRow = "桌面设置";
constexpr const char* kDevicesTab = "设备与同步";
constexpr const char* kScan = "扫码连上 iPhone";
constexpr const char* kCodeTile = "配对二维码";
constexpr const char* kPaired = "已连上手机小窝！";
constexpr const char* kWaiting = "等待 iPhone 扫码…";
// The app's device id in the standard suite.
constexpr const char* kDeviceIdKey = "presence.deviceId.v1";
constexpr const char* kLinkPrefix = "pelko-pair://v2/join?";
constexpr const char* kLinksPath = "/v1/devices/links/";
// The account of the phone that claims the link.
constexpr const char* kOwner = "acct-e2e-owner-5c1d";
constexpr const char* kKeyringPassword = "lumaro-e2e-keyring";

// The link's items, percent-decoded; none when the text is not a version-2 link.
std::optional<std::map<std::string, std::string>> linkItems(const std::string& link) {
    if (link.rfind(kLinkPrefix, 0) != 0) return std::nullopt;
    const QUrlQuery query(QString::fromStdString(link.substr(std::string(kLinkPrefix).size())));
    std::map<std::string, std::string> items;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        items[name.toStdString()] = value.toStdString();
    return items;
}

// What zbarimg reads in the picture, one symbol's text; none when it finds no code.
std::optional<std::string> decodeQR(const QImage& picture, const QString& path) {
    if (!picture.save(path, "PNG")) return std::nullopt;
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(kActMs) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return std::nullopt;
    std::string text = zbar.readAllStandardOutput().toStdString();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty() || text.find('\n') != std::string::npos) return std::nullopt;
    return text;
}

// The names the app's elements took, in order (for a failure's message).
std::string namesHeard(AccessibleEvents& events) {
    std::string names;
    for (const auto& e : events.heard())
        if (e.kind == AccessibleEvent::Kind::named) names += " [" + e.name + "]";
    return names;
}

class QRPairing : public DenWithHost {
protected:
    ~QRPairing() override { nappaw::testing::endProcessGroup(keyring_); }

    // Right before the app starts: the keyring on the desktop's bus, the relay, and the
    // app's server setting pointing at it. The test reports a failure (or a missing
    // program) itself.
    bool beforeAppStarts() override {
        prepared_ = startKeyring() && startRelay();
        return true;
    }

    bool startKeyring() {
        const QStringList env = desktop.environment();
        if (!desktop.startProcess(keyring_, QStringLiteral("gnome-keyring-daemon"),
                                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                   QStringLiteral("--components=secrets")},
                                  env, QStringLiteral("keyring"))) {
            setupFailure_ = desktop.failure();
            return false;
        }
        keyring_.write(kKeyringPassword);
        keyring_.closeWriteChannel();
        const QString busName = QStringLiteral("pairing-e2e-keyring");
        bool owned = false;
        {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QString::fromStdString(desktop.sessionBus()), busName);
            owned = bus.isConnected() && nappaw::testing::waitOnEventLoop(
                                             [&] {
                                                 return bus.interface()->isServiceRegistered(
                                                     QStringLiteral("org.freedesktop.secrets"));
                                             },
                                             kStartMs);
        }
        QDBusConnection::disconnectFromBus(busName);
        if (!owned) setupFailure_ = "the keyring never took its bus name: " + desktop.logTail("keyring", 2000);
        return owned;
    }

    bool startRelay() {
        relay_ = std::make_unique<nappaw::testing::LoopbackRelay>();
        serverURL_ = std::make_unique<nappaw::testing::ScopedEnvironment>("LUMARO_SERVER_BASE_URL", relay_->baseURL());
        return true;
    }

    // The device key the app keeps in the keyring, read as the app reads it.
    std::optional<PelkoDeviceKey> storedDeviceKey() {
        nappaw::testing::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
        LibsecretStore keyring;
        auto key = PelkoDeviceKeyStore{}.load(keyring);
        // libsecret keeps this connection for the program: when the desktop's bus goes away
        // at the end, that must not end the program.
        if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            g_object_unref(connection);
        }
        return key;
    }

    // The polls of this code's link the relay received.
    std::size_t linkPolls(const std::string& code) const {
        const std::string target = kLinksPath + code;
        return static_cast<std::size_t>(std::ranges::count_if(relay_->requests(), [&](const auto& r) {
            return r.method == "POST" && r.target == target;
        }));
    }


    bool prepared_ = false;
    std::string setupFailure_;
    QProcess keyring_;
    std::unique_ptr<nappaw::testing::LoopbackRelay> relay_;
    std::unique_ptr<nappaw::testing::ScopedEnvironment> serverURL_;
};

TEST_F(QRPairing, TheScannedCodeIsClaimedStoredInTheKeyringAndTheSheetCloses) {
    if (IsSkipped() || HasFatalFailure()) return;
    if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_;
    ASSERT_TRUE(prepared_) << setupFailure_;
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
    const auto started = std::chrono::steady_clock::now();
    auto& secrets = nappaw::testing::SecretWatch::shared();

    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    ASSERT_TRUE(pressInDen(*window, kSettingsRow));
    ASSERT_TRUE(pressInDen(*window, kDevicesTab));
    ASSERT_TRUE(pressInDen(*window, kScan));

    // The sheet's tile, cut from the screen, reads as a version-2 link of this computer.
    std::optional<Control> tile;
    std::optional<std::string> link;
    const QString picture = desktop.path(QStringLiteral("tile.png"));
    EXPECT_TRUE(until([&] {
        tile = showingControl(lumaro->pid(), named(kCodeTile));
        if (!tile) return false;
        const auto shot = camera_->shot();
        if (!shot) return false;
        link = decodeQR(shot->copy(tile->extents), picture);
        return link.has_value();
    })) << (tile ? "the tile did not decode" : "no code tile") << context();
    ASSERT_TRUE(link);
    const auto items = linkItems(*link);
    ASSERT_TRUE(items) << "the code does not hold a version-2 pairing link";
    ASSERT_TRUE(items->contains("c") && !items->at("c").empty()) << "the link has no code";
    const std::string code = items->at("c");
    secrets.watchTicket(code);
    const auto deviceId = storedString(kDeviceIdKey);
    ASSERT_TRUE(deviceId && !deviceId->empty()) << "no device id stored" << standardDefaults(lumaro->home()).dump();
    EXPECT_EQ(items->contains("d") ? items->at("d") : std::string("(none)"), *deviceId);
    ASSERT_TRUE(items->contains("k")) << "the link has no key";

    // Unclaimed, the relay answers the app's polls with 404; then the phone claims the link.
    // Two polls: the first one's 404 was taken as "not yet" (an error would show the
    // offline line) and the next one followed.
    EXPECT_TRUE(until([&] { return linkPolls(code) >= 2; }))
        << relay_->requests().size() << " requests, too few link polls";
    EXPECT_TRUE(denSays(kWaiting, window->frame)) << "the sheet took the 404 for a failure" << context();
    EXPECT_FALSE(storedDeviceKey()) << "a device key was stored before the link was claimed";
    AccessibleEvents events(desktop.accessibilityBus());
    ASSERT_TRUE(events.listening()) << "no events from the accessibility bus";
    ASSERT_TRUE(events.followApplicationOf(lumaro->pid())) << "the app is not on the accessibility bus";
    ASSERT_TRUE(relay_->claimLink(*link, kOwner)) << "the relay did not take the link";

    // The success line shows on the sheet while it is still up: heard as it happens (the
    // sheet stays less than a second, shorter than a look through the den's tree may take
    // on a busy machine), nothing of the app hidden before it.
    const auto isHidden = [](const AccessibleEvent& e) { return e.kind == AccessibleEvent::Kind::hidden; };
    std::optional<std::ptrdiff_t> saidAt;
    EXPECT_TRUE(until([&] {
        const auto& heard = events.heard();
        const auto it = std::ranges::find_if(heard, [](const AccessibleEvent& e) {
            return e.kind == AccessibleEvent::Kind::named && e.name == kPaired;
        });
        if (it != heard.end()) saidAt = it - heard.begin();
        return saidAt.has_value();
    })) << "the sheet never said " << kPaired << "; names heard:" << namesHeard(events) << context();
    if (saidAt) {
        const auto& heard = events.heard();
        EXPECT_EQ(std::count_if(heard.begin(), heard.begin() + *saidAt, isHidden), 0)
            << "the app hid something before the sheet said " << kPaired;
    }

    // The keyring holds the link's key, for this computer, owned by the account that claimed it.
    std::optional<PelkoDeviceKey> stored;
    EXPECT_TRUE(until([&] { return (stored = storedDeviceKey()).has_value(); })) << "no device key in the keyring";
    if (stored) {
        const auto secret = stored->signing.raw();
        secrets.watchKey(secret.view());
        EXPECT_EQ(stored->ownerID, std::optional<std::string>(kOwner));
        EXPECT_EQ(stored->deviceID, *deviceId);
        EXPECT_TRUE(Base64::encodeUrl(stored->signing.rawPublicKey()) == items->at("k"))
            << "the stored key is not the one the link offered";
    }

    // The sheet closes by itself a moment later.
    EXPECT_TRUE(until([&] { return !showingControl(lumaro->pid(), named(kCodeTile)); }, kActMs))
        << "the sheet stayed open" << context();
    EXPECT_TRUE(saidAt && until([&] {
                    const auto& heard = events.heard();
                    return std::any_of(heard.begin() + *saidAt, heard.end(), isHidden);
                })) << "the sheet was not hidden after it said " << kPaired;
    const auto lastPolls = linkPolls(code);
    EXPECT_GE(lastPolls, 3U) << "no poll after the claim";

    // Nothing the app wrote holds the code or the key.
    secrets.text("the app's log", lumaro->log());
    std::cout << "[ pairing  ] " << lastPolls << " link polls; "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s from the first look at the tray\n";
}

}  // namespace
