// The interim presence store's pairing members: refusals before any request, answers on a
// later run-loop turn, storing the device key of a claimed QR link, and leaving it unpaired.
// (The version-1 link check itself is tested with the pairing, tests/presence_pairing.)
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "crypto/Ed25519.hpp"
#include "den/settings/devices/MacPresenceExtrasDevices.hpp"
#include "menubar/interim/MacPresenceExtras.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "platform/fake/FakeWebSocketClient.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {
namespace {

// The members are declared in dependency order, since C++ builds them top to bottom and destroys
// them in reverse. The store comes last because it is handed the presence, the widget context and
// the loop, so it goes away before any of them. Moving it up would pass it members that are not
// built yet.
class InterimStoreTest : public ::testing::Test {
protected:
    // Returns two layers: an empty optional means that no answer came even after the loop ran, and
    // the expected inside it carries success or the error. Callers therefore assert the outer
    // layer before they look at the inner one.
    std::optional<std::expected<void, FriendsError>> join(std::string_view text) {
        std::optional<std::expected<void, FriendsError>> result;
        store.joinWithPairingLink(text, [&](std::expected<void, FriendsError> r) { result = r; });
        // Checked before the loop runs, so a callback made inside joinWithPairingLink() fails here
        // and is not mistaken for one delivered on a later turn.
        EXPECT_FALSE(result) << "answered before returning";
        loop.runPending();
        return result;
    }

    ManualRunLoop loop;
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, Calendar::fixed("UTC0"), reloads};
    HerePresence presence{"团子"};
    MacPresenceExtras store{presence, widgets, loop};
};

TEST_F(InterimStoreTest, AnythingButAVersionOneLinkIsABadPayload) {
    for (const char* text : {"hello", "pelko-pair://v2/join?c=abc&k=x", "pelko-pair://v1/join/abc#key", ""}) {
        const auto result = join(text);
        ASSERT_TRUE(result) << text;
        // Stops the test if the join succeeded, because reading error() from an expected that
        // holds a value is undefined behaviour.
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error(), FriendsError::badPayload()) << text;
    }
}

TEST_F(InterimStoreTest, VersionOneLinkTrimmedHasNoServerYet) {
    // The leading spaces and the newline must be cut off before the form is checked, otherwise the
    // answer would be badPayload. Getting notConfigured instead shows that the link itself was
    // accepted.
    const auto result = join("  pelko-pair://v1/abc#key\n");
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), FriendsError::notConfigured());

    std::optional<std::expected<void, FriendsError>> claimed;
    // The second entry point takes the same link without padding and gives the same error, also
    // through the loop.
    store.claimPairingCode("pelko-pair://v1/abc#key", [&](auto r) { claimed = r; });
    loop.runPending();
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->error(), FriendsError::notConfigured());
}

TEST_F(InterimStoreTest, CompleteLinkPairingStoresTheDeviceKeyWithItsOwner) {
    MemorySecretStore keyring;
    // The store has no keyring until this call. Without it, completeLinkPairing() fails with
    // notAvailable, as a later test shows.
    store.setDeviceKeyStore(keyring);
    int changes = 0;
    const Subscription watch = store.pairingChanged().subscribe([&](const std::uint64_t&) { ++changes; });
    // The key starts without an owner. completeLinkPairing() adds the account from its second
    // argument, which is why the loaded key below names acct-7.
    const PelkoDeviceKey key{*Ed25519::PrivateKey::generate(), "mac-device-1", std::nullopt};
    ASSERT_TRUE(store.completeLinkPairing(key, "acct-7").has_value());
    // Read back from the keyring through a separate PelkoDeviceKeyStore, so the checks see what
    // was written and not what the store remembers.
    const std::optional<PelkoDeviceKey> loaded = PelkoDeviceKeyStore{}.load(keyring);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->deviceID, "mac-device-1");
    EXPECT_EQ(loaded->ownerID, std::optional<std::string>("acct-7"));
    // The public key is derived from the private one, so equal public keys show that the same
    // signing key came back.
    EXPECT_EQ(loaded->signing.rawPublicKey(), key.signing.rawPublicKey());
    EXPECT_EQ(changes, 1);
}

TEST_F(InterimStoreTest, CompleteLinkPairingStartsThePresenceOverWithoutClaimingThePet) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumaro-interim-store-" + std::to_string(::getpid()));
    // Also cleared at the start, because a run that stopped at a failed ASSERT never reaches the
    // removal at the end.
    std::filesystem::remove_all(folder);
    NotificationCenter notifications;
    FakeWebSocketClient sockets{loop};
    RegisteredDevice mac;
    mac.deviceId = "mac-interim-1";
    mac.name = "书房";
    store.adoptCoordinator(std::make_unique<PetPresenceCoordinator>(
        PetPresenceCoordinator::Services{.runLoop = loop, .notifications = notifications, .webSockets = sockets,
                                         .clock = {}},
        mac, nullptr, folder, defaults, suites.appGroupDefaults(), nullptr, 0.6, nullptr, std::nullopt));
    // The store owns the coordinator from here on. The test keeps a reference so that it can
    // compare the same object before and after the pairing.
    PetPresenceCoordinator& coordinator = *store.coordinator();
    coordinator.resetLocalPresence(true, std::nullopt);  // the pet held here, as before a pairing
    // Confirms that this computer holds the pet first. Without this, an empty holder after the
    // pairing would prove nothing.
    ASSERT_EQ(coordinator.presence().value().state.holderDeviceId, std::optional<std::string>("mac-interim-1"));

    MemorySecretStore keyring;
    store.setDeviceKeyStore(keyring);
    // The key carries the same device id as the adopted coordinator, so the pairing keeps this
    // computer's identity and changes only who holds the pet.
    const PelkoDeviceKey key{*Ed25519::PrivateKey::generate(), "mac-interim-1", std::nullopt};
    ASSERT_TRUE(store.completeLinkPairing(key, "acct-7").has_value());
    // This computer goes on as a device of the owner's account: nobody holds the pet until
    // the account's presence says who does.
    EXPECT_EQ(coordinator.presence().value().state.holderDeviceId, std::nullopt);
    EXPECT_EQ(coordinator.presence().value().localDevice.deviceId, "mac-interim-1");
    std::filesystem::remove_all(folder);
}

TEST_F(InterimStoreTest, ARefusedKeyringLeavesEverythingAsItWas) {
    MemorySecretStore keyring;
    const PelkoDeviceKey old{*Ed25519::PrivateKey::generate(), "mac-device-1", std::string("acct-1")};
    // The old key has to be saved before the keyring is made unavailable, or this save would be
    // refused as well.
    ASSERT_TRUE(PelkoDeviceKeyStore{}.save(keyring, old).has_value());
    keyring.setUnavailable(secret_status::authFailed);
    store.setDeviceKeyStore(keyring);
    int changes = 0;
    const Subscription watch = store.pairingChanged().subscribe([&](const std::uint64_t&) { ++changes; });
    const PelkoDeviceKey key{*Ed25519::PrivateKey::generate(), "mac-device-1", std::nullopt};
    const auto result = store.completeLinkPairing(key, "acct-7");
    ASSERT_FALSE(result.has_value());
    // The keyring's own status is carried inside the error, so a caller can tell authFailed from
    // notAvailable.
    EXPECT_EQ(result.error(), FriendsError::keychain(secret_status::authFailed));
    EXPECT_EQ(changes, 0);
    // The keyring must answer again before it can be read. Old and new key share a device id, so
    // the owner acct-1 is what shows that the old record was not overwritten.
    keyring.setUnavailable(std::nullopt);
    EXPECT_EQ(PelkoDeviceKeyStore{}.load(keyring)->ownerID, std::optional<std::string>("acct-1"));
}

TEST_F(InterimStoreTest, WithoutAKeyringTheKeyCannotBeStored) {
    const PelkoDeviceKey key{*Ed25519::PrivateKey::generate(), "mac-device-1", std::nullopt};
    EXPECT_EQ(store.completeLinkPairing(key, "acct-7").error(), FriendsError::keychain(secret_status::notAvailable));
}

TEST_F(InterimStoreTest, ExitAndResumeLeaveItUnpaired) {
    MacPresenceExtrasDevices devices{store};
    int answers = 0;
    devices.exitPairing([&] { ++answers; });
    devices.resumeCloudSync([&] { ++answers; });
    // Both calls have only queued their answers so far. The single runPending() below delivers the
    // two together.
    EXPECT_EQ(answers, 0);
    loop.runPending();
    EXPECT_EQ(answers, 2);
    // A copy taken now. The follow-you check at the end compares it with freshly read facts.
    const MacDevicesFacts facts = devices.facts();
    EXPECT_FALSE(facts.isCloudPaired);
    EXPECT_EQ(facts.registeredWatchCount, 0);
    EXPECT_FALSE(facts.hasOtherRegisteredDevice);
    EXPECT_FALSE(facts.canResumeCloudSync);
    EXPECT_EQ(devices.petName(), "团子");

    int changes = 0;
    const Subscription watch = devices.subscribeChanges([&] { ++changes; });
    // Flips whatever the current setting is, so the test does not depend on the default. The
    // change notice arrives during the call, without a turn of the loop.
    devices.setFollowYouEnabled(!facts.followYouEnabled);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(devices.facts().followYouEnabled, facts.followYouEnabled);
}

}  // namespace
}  // namespace nappaw
