// Pairing over the real Qt transports against the loopback relay: a version-1 code traded
// for its sealed bundle and opened, and the QR sheet's flow polling until the phone claims
// its link. No log line or error text may hold a key the test handled.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "presence/view/MacQRPairingFlow.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw {
namespace {

// Runs during static initialization, so the environment is registered before the tests start.
// GoogleTest takes ownership of it, which is why the bare new has no matching delete.
[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new testing::SecretWatchEnvironment);

using testing::LoopbackRelay;
using testing::runEventLoopUntil;
using testing::SecretWatch;

// Member order matters: http is built on loop, so loop must be declared first and is destroyed
// after it. The Qt application already exists by then, because SetUpTestSuite runs before a
// fixture object is constructed.
class PairingLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureQtApplication(); }
    FriendsConfig config() const { return FriendsConfig{ServerURL::parse(relay.baseURL()), "production"}; }

    LoopbackRelay relay;
    QtRunLoop loop;
    QtHttpTransport http{loop};
};

// Distinct fill bytes keep the three keys apart, so a mix-up of the signing and box keys would
// show in the public key compared below.
TEST_F(PairingLoopbackTest, AVersion1CodeIsTradedForTheIdentityOnce) {
    const Bytes pairingKey(32, 0x42);
    const Bytes sign(32, 0x17);
    const Bytes box(32, 0x29);
    for (const Bytes* key : {&pairingKey, &sign, &box}) SecretWatch::shared().watchKey(*key);
    const nlohmann::json plaintext{{"v", 1},
                                   {"environment", "production"},
                                   {"sign", Base64::encodeUrl(sign)},
                                   {"box", Base64::encodeUrl(box)}};
    const std::string text = plaintext.dump();
    const auto sealed = ChaChaPoly::seal(pairingKey, bytesOf(text), PresenceDevicePairing::pairingBundleLabel());
    ASSERT_TRUE(sealed.has_value());
    // The code holds a space and a slash on purpose: the link parser must keep both, and the
    // request must bring them to the relay unchanged, or the lookup misses.
    relay.offerPairCode("code 1/x", Base64::encodeUrl(*sealed));

    const auto link = PresenceDevicePairing::parseLegacyLink("pelko-pair://v1/code 1/x#" + Base64::encodeUrl(pairingKey));
    ASSERT_TRUE(link.has_value());
    std::optional<RelayResult<std::string>> answer;
    // The callback writes to a local by reference, so the wait that follows has to finish before
    // answer goes out of scope.
    pairWithCode(link->code, config(), PresenceHTTPTransport(http), loop, [&](auto r) { answer = std::move(r); });
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
    // Two layers: the optional says the callback ran, the expected inside says whether the relay
    // handed over a bundle.
    ASSERT_TRUE(answer->has_value()) << describe(answer->error());
    EXPECT_EQ(relay.requests().back().header("authorization"), std::nullopt);

    const auto opened = PresenceDevicePairing::openBundle(**answer, link->key);
    ASSERT_TRUE(opened.has_value());
    // The public key is derived from the private one, so equality proves the signing key survived
    // the trip, while a failure prints public bytes only.
    EXPECT_EQ(opened->identity.signing.rawPublicKey(), Ed25519::PrivateKey::fromRaw(sign)->rawPublicKey());
    EXPECT_EQ(opened->environment, "production");

    // The code is spent.
    answer.reset();
    // Without the reset, the next wait would end at once on the first answer.
    pairWithCode(link->code, config(), PresenceHTTPTransport(http), loop, [&](auto r) { answer = std::move(r); });
    ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->has_value());
    const FriendsError* error = friendsError(answer->error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->status, 404);
}

TEST_F(PairingLoopbackTest, TheSheetsFlowPollsUntilThePhoneClaimsItsLink) {
    FakeHostName hostName{std::string("Studio")};
    std::optional<std::pair<std::string, std::string>> stored;  // public key, owner
    int dismissals = 0;
    // The callbacks write to stored and dismissals by reference, so both are declared before the
    // flow and outlive it.
    MacQRPairingFlow flow{
        MacQRPairingFlow::Services{
            .runLoop = loop,
            .http = http,
            .hostName = hostName,
            .config = config(),
            .localDevice = [] { return QRPairingLocalDevice{"mac-device-1", "Mac"}; },
            .adoptDeviceKey = [&](const PelkoDeviceKey& key,
                                  const std::string& owner) -> std::expected<void, FriendsError> {
                // The flow makes this key itself, so adoption is the first moment the test can put
                // it under watch.
                SecretWatch::shared().watchKey(key.signing.raw().view());
                stored.emplace(Base64::encodeUrl(key.signing.rawPublicKey()), owner);
                return {};
            },
            .finishPairing = {},
            .playCue = {}},
        [&] { ++dismissals; }, [] {}};
    flow.startPairing();
    ASSERT_TRUE(flow.link().value().has_value());
    // Copied, so the text claimed and searched below stays the same whatever the flow does to its
    // link later.
    const std::string link = *flow.link().value();
    // Waiting for a first request before the claim proves that the flow also goes on after an
    // answer without a claim.
    ASSERT_TRUE(runEventLoopUntil([&] { return !relay.requests().empty(); }));
    EXPECT_FALSE(flow.isPaired().value());

    ASSERT_TRUE(relay.claimLink(link, "acct-7"));
    ASSERT_TRUE(runEventLoopUntil([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->second, "acct-7");
    // The ampersands on both sides make this match the whole parameter, so the link shown must
    // carry exactly the public key that was adopted.
    EXPECT_NE(link.find("&k=" + stored->first + "&"), std::string::npos);
    EXPECT_EQ(flow.statusText().value(), "已连上手机小窝！");
    ASSERT_TRUE(runEventLoopUntil([&] { return dismissals == 1; }));
}

}  // namespace
}  // namespace nappaw
