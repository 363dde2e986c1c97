/*
 * Pins the text that is signed for a request and the header built from it. canonicalMessage()
 * joins a fixed first line, the method, the path, the timestamp and the body's digest;
 * authorizationHeader() signs for the same inputs and puts scheme, key id, timestamp and signature
 * on one line. Fixed vectors catch a change in any byte, and the other tests explain single parts,
 * so a failing vector can be narrowed down. Account and device signers differ in their scheme and
 * in the id they report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "ServerFixtures.hpp"
#include "crypto/Base64.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {
namespace {

using testing::fixedIdentity;
using testing::kRfcKeyID;

// The digest line of a message whose body has zero bytes.
constexpr std::string_view kEmptyDigest = "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU";

// The inputs of one signed request and the complete header they must give.
struct HeaderVector {
    std::string method;
    std::string path;
    std::int64_t timestamp;
    std::string body;
    std::string header;  // computed with an independent Ed25519 implementation
};

void PrintTo(const HeaderVector& v, std::ostream* os) { *os << v.method << " " << v.path; }

class FixedHeaderTest : public ::testing::TestWithParam<HeaderVector> {};

TEST_P(FixedHeaderTest, KnownKeyAndRequestGiveKnownHeader) {
    const auto& v = GetParam();
    // Ed25519 signatures are deterministic, so the same key and request give the same header on
    // each run and it can be compared as a whole.
    const auto signer = PelkoAuthSigner::account(fixedIdentity());
    const auto header = signer.authorizationHeader(v.method, v.path, v.timestamp, bytesOf(v.body));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, v.header);
}

// The method is given as "post" in one vector, and the timestamps 0 and -5 must appear as plain
// decimals. The tests are named by index, because paths hold characters that GoogleTest doesn't
// allow in names.
INSTANTIATE_TEST_SUITE_P(
    Vectors, FixedHeaderTest,
    ::testing::Values(
        HeaderVector{"post", "/v1/inbox/ack", 1765000000123, R"({"upTo":42})",
                     "Pelko-Sig v1 If4x36FUomFia_hUBG_SJx 1765000000123 v5LurHNQJPFoQug2M54QNQvocrd3lX605gGqkrMPSSTy"
                     "oVg1K5SdblYVQtm62nDArsCDrjMH5qsE_jrn1LgJCA"},
        HeaderVector{"GET", "/v1/inbox?after=42", 0, "",
                     "Pelko-Sig v1 If4x36FUomFia_hUBG_SJx 0 ShFvw97IWbnB7hTamNeFoUIkQrAAzjBBLqCiWCwTTiqG3-HYcueVfJaf-"
                     "XzPwwnuRQgNz7iuYvWP7MGCnIi_CA"},
        HeaderVector{"DELETE", "/v1/me", -5, "",
                     "Pelko-Sig v1 If4x36FUomFia_hUBG_SJx -5 mK8Wi0GTjBtjkKtOxhcr2Oyd4aSS-crDgdFQKC4b2R4HhJEewwfI0XZhx"
                     "OWoZjFVrFFV0T896wFTMkx5vS4GDg"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A method as the caller gives it and as it must stand in the signed message.
struct MethodCase {
    std::string given;
    std::string signedAs;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.given; }

class MethodLineTest : public ::testing::TestWithParam<MethodCase> {};

// The method line is the full Unicode upper-case mapping, not an ASCII one.
TEST_P(MethodLineTest, MethodIsUpperCasedByUnicodeRules) {
    const std::string message = PelkoAuthSigner::canonicalMessage(GetParam().given, "/v1/me", 7, {});
    EXPECT_EQ(message, "pelko-friends-v1\n" + GetParam().signedAs + "\n/v1/me\n7\n" + std::string(kEmptyDigest));
}

// Upper-casing can change the length: "ß" becomes "SS" and the single ligature "ﬁ" becomes "FI". A
// byte that isn't valid UTF-8 is kept, and letters without case stay as they are. The literal is
// split after \xff because the "e" that follows would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Methods, MethodLineTest,
                         ::testing::Values(MethodCase{"get", "GET"}, MethodCase{"pöst", "PÖST"},
                                           MethodCase{"délète", "DÉLÈTE"}, MethodCase{"straße", "STRASSE"},
                                           MethodCase{"ﬁx", "FIX"}, MethodCase{"ǆel", "ǄEL"},
                                           MethodCase{"пут", "ПУТ"}, MethodCase{"g\xff" "et", "G\xff" "ET"},
                                           MethodCase{"取得", "取得"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CanonicalMessage, FiveLinesWithUpperCasedMethodAndExactPath) {
    const std::string message =
        PelkoAuthSigner::canonicalMessage("post", "/v1/x?a=%2F&b=1", 1765000000123, bytesOf(R"({"upTo":42})"));
    EXPECT_EQ(message,
              "pelko-friends-v1\nPOST\n/v1/x?a=%2F&b=1\n1765000000123\nIhYTi_DWSLAWg87kGO4HscoSNbyB6XIVoAU9w7ZyWlw");
    // Five lines need four line feeds, so there is none after the digest.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 4);
    EXPECT_EQ(message.find('\r'), std::string::npos);
}

TEST(CanonicalMessage, BodylessRequestsHashZeroBytes) {
    for (const char* method : {"GET", "DELETE"}) {
        const std::string message = PelkoAuthSigner::canonicalMessage(method, "/v1/me", 7, {});
        EXPECT_TRUE(message.ends_with(std::string("\n") + std::string(kEmptyDigest))) << message;
    }
}

TEST(AuthorizationHeader, HasFourBlanksA22CharacterKeyIDAndAn86CharacterSignature) {
    const auto signer = PelkoAuthSigner::account(testing::freshIdentity());
    const auto header = *signer.authorizationHeader("GET", "/v1/me", 123, {});
    // Four blanks separate five parts: scheme, version, key id, timestamp and signature.
    EXPECT_EQ(std::count(header.begin(), header.end(), ' '), 4);
    const auto keyStart = std::string("Pelko-Sig v1 ").size();
    EXPECT_EQ(header.substr(keyStart, 22), signer.keyID());
    // A signature of 64 bytes takes 86 base64 characters without padding: 84 for the first 63
    // bytes and 2 for the last.
    EXPECT_EQ(header.substr(header.rfind(' ') + 1).size(), 86u);
}

TEST(AuthorizationHeader, DifferentTimestampsChangeOnlyTimestampAndSignature) {
    const auto signer = PelkoAuthSigner::account(fixedIdentity());
    const auto a = *signer.authorizationHeader("GET", "/v1/me", 1, {});
    const auto b = *signer.authorizationHeader("GET", "/v1/me", 2, {});
    // "Pelko-Sig v1 " is 13 characters and the key id 22, so the first 35 must agree. Position 35
    // is the blank, and the timestamp starts at 36.
    EXPECT_EQ(a.substr(0, 35), b.substr(0, 35));
    EXPECT_NE(a.substr(36), b.substr(36));
}

TEST(Signer, DeviceSignerUsesDeviceSchemeAndItsOwnKeyIDButReportsOwner) {
    PelkoDeviceKey key{testing::rfcSigningKey(), "device-1", std::string("owner-account")};
    const auto signer = PelkoAuthSigner::device(key);
    // keyID() reports the owner, while the header below carries the id of the device's own key.
    EXPECT_EQ(signer.keyID(), "owner-account");
    const auto header = *signer.authorizationHeader("GET", "/v1/me", 9, {});
    // 13 characters of scheme and version, 22 of key id and the blank after it make 36.
    EXPECT_EQ(header.substr(0, 36), "Pelko-Dev v1 " + std::string(kRfcKeyID) + " ");

    key.ownerID = std::string();
    EXPECT_EQ(PelkoAuthSigner::device(key).keyID(), "");  // an empty owner is kept as stored
    // Without an owner the signer falls back to its own key id, unlike with the empty string
    // above.
    key.ownerID.reset();
    EXPECT_EQ(PelkoAuthSigner::device(key).keyID(), kRfcKeyID);
}

TEST(Signer, KeyIDIsTheFirst22CharactersOfTheBase64UrlDigest) {
    EXPECT_EQ(signingKeyID(testing::rfcSigningKey().publicKey()), kRfcKeyID);
    // Fresh keys show that the length and the URL-safe alphabet, without "+", "/" or "=", don't
    // depend on the one fixed key.
    for (int i = 0; i < 20; ++i) {
        const auto id = signingKeyID(Ed25519::PrivateKey::generate()->publicKey());
        ASSERT_EQ(id.size(), 22u);
        EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace nappaw
