/*
 * Checks how two friends arrive at one box key and how a sealed payload is opened with it. Fixed
 * values from an independent implementation pin the exact bytes, while fresh identities show that
 * both sides agree and that a payload sealed by one opens for the other. The path runs from key
 * text through sharedBoxKey() to openSealedPayload(), which decodes the text, authenticates the
 * box against its type and message id, and then reads the JSON. The failure tests keep these
 * stages apart by expecting a different error from each.
 */
#include <gtest/gtest.h>

#include "ServerFixtures.hpp"
#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "server/SealedPayload.hpp"

namespace nappaw {
namespace {

using testing::counting;
using testing::fixedIdentity;

std::string signingKeyIDOf(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }

// Made with an independent implementation: friend box key = X25519 of 65 66 ... 84,
// friend id "friend-123", nonce c8 c9 ... d3, associated data "tease|msg-1".
constexpr std::string_view kFriendBoxKey = "VxR2nRFr92Q2rnS8eT0sMK0ZA8WaxSc4BcfiaYtBDDY";
constexpr std::string_view kSharedKeyHex = "5adb6b318e2ccb56953cd7473a43132c9d5241037f164b2029da3651c3818110";
constexpr std::string_view kSealed =
    "yMnKy8zNzs_Q0dLT94AFyHzWyfFonW2Pv4oAmO6Fq3zDBAfkZA3ZU4Z9RRrs-gtve_puowwoKXNCecNF";

// The shared key of the fixture. On failure it records the error and returns empty bytes, so the
// calling test goes on to fail in its own check instead of reading a missing value.
SecureBytes sharedKey() {
    auto key = fixedIdentity().sharedBoxKey("friend-123", kFriendBoxKey);
    EXPECT_TRUE(key.has_value());
    return key ? *key : SecureBytes();
}

TEST(SharedBoxKey, MatchesTheIndependentDerivationInAnyBase64Form) {
    EXPECT_EQ(sharedKey().unprotectedCopy(), testing::fromHex(kSharedKeyHex));
    // The same key text in standard, padded base64.
    const std::string standard = Base64::encode(*Base64::decodeUrl(kFriendBoxKey));
    // The 43 characters of the unpadded form become 44 with a closing "="; both must lead to the
    // same key.
    EXPECT_EQ(fixedIdentity().sharedBoxKey("friend-123", standard)->unprotectedCopy(), testing::fromHex(kSharedKeyHex));
}

// Each side passes the other's key id and public box key, so the derivation may not depend on
// which of the two is calling.
TEST(SharedBoxKey, BothFriendsDeriveTheSameKey) {
    const auto alice = testing::freshIdentity();
    const auto bob = testing::freshIdentity();
    const auto aliceID = signingKeyIDOf(alice);
    const auto bobID = signingKeyIDOf(bob);
    const auto fromAlice = alice.sharedBoxKey(bobID, Base64::encodeUrl(bob.box.rawPublicKey()));
    const auto fromBob = bob.sharedBoxKey(aliceID, Base64::encodeUrl(alice.box.rawPublicKey()));
    ASSERT_TRUE(fromAlice && fromBob);
    EXPECT_EQ(*fromAlice, *fromBob);
}

TEST(SharedBoxKey, BadKeyTextAndBadKeyBytesFailApart) {
    EXPECT_EQ(fixedIdentity().sharedBoxKey("f", "not*base64").error(), ServerCallError{FriendsError::badKey()});
    // 31 bytes decode without trouble but are one short of an X25519 public key, so the error
    // comes from the crypto layer and not from the text decoding.
    EXPECT_EQ(fixedIdentity().sharedBoxKey("f", Base64::encodeUrl(counting(1, 31))).error(),
              ServerCallError{CryptoError::invalidKeyLength});
}

TEST(OpenSealedPayload, OpensTheIndependentFixture) {
    const auto payload = openSealedPayload(kSealed, "tease", "msg-1", sharedKey());
    ASSERT_TRUE(payload.has_value()) << describe(payload.error());
    EXPECT_EQ(payload->v, 1);
    EXPECT_EQ(payload->note, "hi");
    EXPECT_EQ(payload->move, TeaseMove::hug);
}

TEST(OpenSealedPayload, RejectsWrongKeyTamperedBoxAndWrongAssociatedData) {
    const SecureBytes key = sharedKey();
    const auto authFailed = ServerCallError{CryptoError::authenticationFailed};
    // Type and message id are joined as "tease|msg-1" and authenticated with the box. Changing
    // either one must fail, or a box could be passed off under another id or type.
    EXPECT_EQ(openSealedPayload(kSealed, "tease", "msg-2", key).error(), authFailed);
    EXPECT_EQ(openSealedPayload(kSealed, "visit.start", "msg-1", key).error(), authFailed);
    // A key of the right length, 09 0a ... 28, so what fails is the authentication and not a
    // length check.
    EXPECT_EQ(openSealedPayload(kSealed, "tease", "msg-1", SecureBytes(ByteView(counting(9)))).error(), authFailed);

    Bytes box = *Base64::decodeUrl(kSealed);
    for (std::size_t index : {std::size_t{0}, std::size_t{15}, box.size() - 1}) {
        Bytes tampered = box;
        // Flips one bit in a fresh copy each round, so every failure belongs to a single byte: the
        // first, the sixteenth or the last.
        tampered[index] ^= 0x01;
        EXPECT_EQ(openSealedPayload(Base64::encodeUrl(tampered), "tease", "msg-1", key).error(), authFailed) << index;
    }
}

TEST(OpenSealedPayload, ShortBoxUndecodableTextAndNonPayloadPlaintextFailApart) {
    const SecureBytes key = sharedKey();
    // A 12-byte nonce and a 16-byte tag make 28 bytes the least a box can hold, so 27 is one too
    // few. Its text is 27 / 3 * 4 = 36 characters.
    const std::string shortBox = Base64::encodeUrl(counting(0, 27));
    ASSERT_EQ(shortBox.size(), 36u);
    EXPECT_EQ(openSealedPayload(shortBox, "tease", "msg-1", key).error(),
              ServerCallError{CryptoError::invalidParameterSize});
    EXPECT_EQ(openSealedPayload("@@@", "tease", "msg-1", key).error(), ServerCallError{FriendsError::badPayload()});

    for (const char* plaintext : {R"({"note":"no version"})", R"({"v":1,"move":"dance"})", "[1,2]", "not json"}) {
        // Sealed with the right key and associated data, so authentication passes and the JSON
        // decoding is what has to refuse: a missing version, an unknown move, an array and plain
        // text.
        const auto box = ChaChaPoly::seal(key, bytesOf(plaintext), bytesOf("tease|msg-1"));
        const auto opened = openSealedPayload(Base64::encodeUrl(*box), "tease", "msg-1", key);
        ASSERT_FALSE(opened.has_value());
        EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(opened.error())) << plaintext;
    }
}

TEST(OpenSealedPayload, RoundTripsAFreshlySealedPayload) {
    const auto alice = testing::freshIdentity();
    const auto bob = testing::freshIdentity();
    const auto key = *alice.sharedBoxKey(signingKeyIDOf(bob), Base64::encodeUrl(bob.box.rawPublicKey()));
    const std::string plaintext = R"({"v":2,"catMove":"sendOff","petName":"小橘","pairCode":"123"})";
    // The associated data must be spelled exactly as openSealedPayload() builds it from
    // "visit.action" and "m-9" below.
    const auto box = ChaChaPoly::seal(key, bytesOf(plaintext), bytesOf("visit.action|m-9"));
    // Bob opens with the key he derived himself, not with a copy of Alice's.
    const auto bobKey = *bob.sharedBoxKey(signingKeyIDOf(alice), Base64::encodeUrl(alice.box.rawPublicKey()));
    const auto payload = openSealedPayload(Base64::encodeUrl(*box), "visit.action", "m-9", bobKey);
    ASSERT_TRUE(payload.has_value());
    // A version other than 1 opens as well and is handed on as it was sent.
    EXPECT_EQ(payload->v, 2);
    EXPECT_EQ(payload->catMove, CatVisitMove::sendOff);
    EXPECT_EQ(payload->petName, "小橘");
}

}  // namespace
}  // namespace nappaw
