// Pairing over the real Qt transports against the loopback relay: a version-1 code traded
// for its sealed bundle and opened, the QR sheet's flow polling until the phone claims
// its link, and the presence store joining by link while already linked to that account.
// No log line or error text may hold a key the test handled.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include <atomic>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/QtWebSocketClient.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "server/FriendsIdentity.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "presence/view/MacQRPairingFlow.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw {
namespace {

// The initializer registers the environment before main runs, which is early enough for
// RUN_ALL_TESTS to set it up. The variable itself is not used again, and googletest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new testing::SecretWatchEnvironment);

using testing::LoopbackRelay;
using testing::runEventLoopUntil;
using testing::SecretWatch;

class PairingLoopbackTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built, so the Qt application exists by the time the
    // loop and transport members are constructed.
    static void SetUpTestSuite() { testing::ensureQtApplication(); }
    FriendsConfig config() const { return FriendsConfig{ServerURL::parse(relay.baseURL()), "production"}; }

    // Members are destroyed in reverse order, so the transport goes before the loop it uses, and
    // the relay goes last.
    LoopbackRelay relay;
    QtRunLoop loop;
    QtHttpTransport http{loop};
};

TEST_F(PairingLoopbackTest, AVersion1CodeIsTradedForTheIdentityOnce) {
    const Bytes pairingKey(32, 0x42);
    const Bytes sign(32, 0x17);
    const Bytes box(32, 0x29);
    // Registered before any of the keys is used, so everything logged from here on is checked
    // against them.
    for (const Bytes* key : {&pairingKey, &sign, &box}) SecretWatch::shared().watchKey(*key);
    const nlohmann::json plaintext{{"v", 1},
                                   {"environment", "production"},
                                   {"sign", Base64::encodeUrl(sign)},
                                   {"box", Base64::encodeUrl(box)}};
    const std::string text = plaintext.dump();
    const auto sealed = ChaChaPoly::seal(pairingKey, bytesOf(text), PresenceDevicePairing::pairingBundleLabel());
    ASSERT_TRUE(sealed.has_value());
    // The code has a space and a slash to show that it survives the whole trip: taken as it is
    // from the link, escaped in the request path, and recognised again by the relay.
    relay.offerPairCode("code 1/x", Base64::encodeUrl(*sealed));

    const auto link = PresenceDevicePairing::parseLegacyLink("pelko-pair://v1/code 1/x#" + Base64::encodeUrl(pairingKey));
    ASSERT_TRUE(link.has_value());
    std::optional<RelayResult<std::string>> answer;
    // Only the code is handed to this call. The pairing key stays in the link and is used locally
    // by openBundle, so the relay passes on a bundle without being given its key.
    pairWithCode(link->code, config(), PresenceHTTPTransport(http), loop, [&](auto r) { answer = std::move(r); });
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value()) << describe(answer->error());
    EXPECT_EQ(relay.requests().back().header("authorization"), std::nullopt);

    const auto opened = PresenceDevicePairing::openBundle(**answer, link->key);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->identity.signing.rawPublicKey(), Ed25519::PrivateKey::fromRaw(sign)->rawPublicKey());
    EXPECT_EQ(opened->environment, "production");

    // The code is spent.
    answer.reset();
    // The answer is cleared first, since otherwise the wait below would end at once on the first
    // result.
    pairWithCode(link->code, config(), PresenceHTTPTransport(http), loop, [&](auto r) { answer = std::move(r); });
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->has_value());
    // The pointer is null when the error is of another kind, so it is checked before the status is
    // read.
    const FriendsError* error = friendsError(answer->error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->status, 404);
}

TEST_F(PairingLoopbackTest, TheSheetsFlowPollsUntilThePhoneClaimsItsLink) {
    FakeHostName hostName{std::string("Studio")};
    // Filled only by adoptDeviceKey, so a value here means that the claim has reached the point
    // where the flow hands over its key.
    std::optional<std::pair<std::string, std::string>> stored;  // public key, owner
    int dismissals = 0;
    MacQRPairingFlow flow{
        MacQRPairingFlow::Services{
            .runLoop = loop,
            .http = http,
            .hostName = hostName,
            .config = config(),
            .localDevice = [] { return QRPairingLocalDevice{"mac-device-1", "Mac"}; },
            .adoptDeviceKey = [&](const PelkoDeviceKey& key,
                                  const std::string& owner) -> std::expected<void, FriendsError> {
                // The flow generates this key itself, so this callback is the first place where
                // the test can get hold of the private bytes and have them watched.
                SecretWatch::shared().watchKey(key.signing.raw().view());
                stored.emplace(Base64::encodeUrl(key.signing.rawPublicKey()), owner);
                // Reports that the key was stored, which lets the flow go on to the paired state
                // checked below.
                return {};
            },
            .finishPairing = {},
            .playCue = {}},
        [&] { ++dismissals; }, [] {}};
    flow.startPairing();
    // The link is there as soon as startPairing returns, without the event loop having run.
    ASSERT_TRUE(flow.link().value().has_value());
    const std::string link = *flow.link().value();
    // Waits until one request has arrived while the link is still unclaimed, so the claim has to
    // be picked up by a flow that is already polling.
    ASSERT_TRUE(runEventLoopUntil([&] { return !relay.requests().empty(); }));
    EXPECT_FALSE(flow.isPaired().value());

    ASSERT_TRUE(relay.claimLink(link, "acct-7"));
    ASSERT_TRUE(runEventLoopUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->second, "acct-7");
    // The adopted key is the one whose public half was shown in the link. The "&" on both sides
    // makes this match the whole value and not just a part of it.
    EXPECT_NE(link.find("&k=" + stored->first + "&"), std::string::npos);
    EXPECT_EQ(flow.statusText().value(), "已连上手机小窝！");
    // Dismissal is waited for separately, as it need not have happened yet when the key is
    // adopted.
    ASSERT_TRUE(runEventLoopUntil([&] { return dismissals == 1; }));
}


// Nothing on this desktop shows the widgets.
class NoWidgets final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view) override {}
};

// Joining stops the live socket with the local presence; a link of the account this
// computer is already linked to leaves the signer as it was, and the socket must still
// open again, without a restart.
TEST_F(PairingLoopbackTest, JoiningTheAccountItIsLinkedToOpensTheLiveSocketAgain) {
    auto identity = FriendsIdentity::generate();
    ASSERT_TRUE(identity.has_value());
    // The relay has to know the account's public key before the store connects with this identity.
    relay.trustAccountKey(identity->signing.rawPublicKey());
    MemorySecretStore secrets;
    // Saved before the store is built, so the store finds the identity and starts out linked to
    // this account.
    ASSERT_TRUE(identity->save(secrets, IdentityLocation::account(std::nullopt)).has_value());

    static std::atomic<int> counter{0};
    // The process id separates test runs that share the temporary directory, and the counter
    // separates folders within one run.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("lumaro-join-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    NotificationCenter notifications;
    QtWebSocketClient webSockets{loop};
    MemoryDefaults standard;
    AppGroupSuite suites(standard, std::make_unique<MemoryDefaults>());
    NoWidgets timelines;
    WidgetReloadCoordinator reloads(suites, loop, timelines);
    const WidgetContext widgets{suites, Calendar::fixed("UTC"), reloads};
    {
        // The store lives in this inner scope so that it is gone before its folder is deleted and
        // before the objects that its services refer to.
        MacPresenceStore::Services services{loop, notifications, webSockets, widgets};
        services.storageDirectory = folder;
        services.calendar = Calendar::fixed("UTC");
        services.maintenanceIntervalSeconds = std::nullopt;
        services.secrets = &secrets;
        services.http = &http;
        services.productionConfig = [this] { return config(); };
        MacPresenceStore store(std::move(services));

        bool linked = false;
        store.refreshIdentityLink(true, [&] { linked = true; });
        // Both conditions matter: the callback reports the identity check, while the socket opens
        // on its own schedule.
        ASSERT_TRUE(runEventLoopUntil([&] { return linked && relay.openLiveSocketCount() == 1; }));
        // The baseline for the final check. This count includes connections that have since
        // closed, whereas openLiveSocketCount covers only those open now.
        const auto opened = relay.liveConnectionCount();

        const Bytes pairingKey(32, 0x42);
        // Carries the private keys of the identity saved above, which makes this a join to the
        // account the store is already linked to.
        const nlohmann::json bundle{{"v", 1},
                                    {"environment", "production"},
                                    {"sign", Base64::encodeUrl(identity->signing.raw().view())},
                                    {"box", Base64::encodeUrl(identity->box.raw().view())}};
        const auto sealed =
            ChaChaPoly::seal(pairingKey, bytesOf(bundle.dump()), PresenceDevicePairing::pairingBundleLabel());
        ASSERT_TRUE(sealed.has_value());
        relay.offerPairCode("again-1", Base64::encodeUrl(*sealed));
        std::optional<std::expected<void, ServerCallError>> joined;
        store.joinWithPairingLink("pelko-pair://v1/again-1#" + Base64::encodeUrl(pairingKey),
                                  [&](std::expected<void, ServerCallError> r) { joined = std::move(r); });
        ASSERT_TRUE(runEventLoopUntil([&] { return joined.has_value(); }));
        ASSERT_TRUE(joined->has_value()) << describe(joined->error());
        // One open socket alone proves nothing, since the old one may not have closed yet. The
        // total must also have passed the baseline, so if it was 1 before the join, it has to
        // reach at least 2 with exactly one socket open.
        EXPECT_TRUE(runEventLoopUntil(
            [&] { return relay.liveConnectionCount() > opened && relay.openLiveSocketCount() == 1; }))
            << "no live socket after the join";
    }
    std::error_code ec;
    // The error_code overload doesn't throw on a file system error, so a failed cleanup can't fail
    // the test.
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace nappaw
