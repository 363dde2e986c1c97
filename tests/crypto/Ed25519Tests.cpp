/*
 * Checks Ed25519 key derivation, signing and verification against published vectors, then key
 * lengths, copies and moved-from keys. The vector tests run once per row of a shared table: a
 * private key is rebuilt from its raw bytes, its public key and signature are compared with the
 * row, and a public key built separately verifies the result. Keys made by generate have no known
 * answer, so they are checked by round trips and against a second key.
 */
#include "crypto/Ed25519.hpp"

#include "Hex.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace nappaw {
namespace {

using testing::hex;
using testing::toHex;

// One row of the table, with the byte fields as hex text. An empty message is a real case here,
// not a missing value.
struct SignatureVector {
    const char* name;
    std::string_view secretKey;
    std::string_view publicKey;
    std::string_view message;
    std::string_view signature;
};

// RFC 8032 section 7.1, TEST 1 to 3.
const SignatureVector rfc8032Vectors[] = {
    {"test1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
     "d25bf5f0595bbe24655141438e7a100b"},
    {"test2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c"
     "387b2eaeb4302aeeb00d291612bb0c00"},
    {"test3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc659"
     "4a7c15e9716ed28dc027beceea1ec40a"},
};

// GoogleTest finds this by its name and argument type when it prints a parameter. It must stay in
// the namespace of SignatureVector, or the lookup misses it and failures show the struct in a
// generic form.
void PrintTo(const SignatureVector& vector, std::ostream* out) { *out << vector.name; }

class CryptoEd25519VectorTest : public ::testing::TestWithParam<SignatureVector> {};

TEST_P(CryptoEd25519VectorTest, DerivesPublicKeySignsAndVerifies) {
    const auto& v = GetParam();
    auto key = Ed25519::PrivateKey::fromRaw(hex(v.secretKey));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(toHex(key->rawPublicKey()), v.publicKey);
    // raw gives back the 32 bytes passed in, not the hashed and clamped scalar that signing works
    // with.
    EXPECT_EQ(toHex(key->raw().view()), v.secretKey);

    const Bytes message = hex(v.message);
    auto signature = key->sign(message);
    ASSERT_TRUE(signature.has_value());
    // Ed25519 signatures are deterministic: the nonce comes from the key and the message, so the
    // exact bytes can be compared.
    EXPECT_EQ(toHex(*signature), v.signature);

    auto publicKey = Ed25519::PublicKey::fromRaw(hex(v.publicKey));
    ASSERT_TRUE(publicKey.has_value());
    EXPECT_TRUE(publicKey->verify(hex(v.signature), message));
    EXPECT_EQ(*publicKey, key->publicKey());
}

TEST_P(CryptoEd25519VectorTest, RejectsTamperedSignatureOrMessage) {
    const auto& v = GetParam();
    auto publicKey = Ed25519::PublicKey::fromRaw(hex(v.publicKey));
    ASSERT_TRUE(publicKey.has_value());
    const Bytes message = hex(v.message);
    const Bytes signature = hex(v.signature);

    // A signature is 64 bytes, R in 0 to 31 and S in 32 to 63. These indexes are the first and
    // last byte of each half, so a check that ignored either half would be noticed.
    for (std::size_t index : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
        Bytes forged = signature;
        forged[index] ^= 0x01;
        EXPECT_FALSE(publicKey->verify(forged, message)) << "byte " << index;
    }
    Bytes longer = message;
    // Even a trailing zero byte makes another message. For test1 this compares the empty message
    // with a single zero byte.
    longer.push_back(0);
    EXPECT_FALSE(publicKey->verify(signature, longer));
    // A signature cut to 63 bytes, or an empty one, must give false like any other mismatch.
    EXPECT_FALSE(publicKey->verify(ByteView(signature).first(63), message));
    EXPECT_FALSE(publicKey->verify({}, message));
}

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rfc8032, CryptoEd25519VectorTest, ::testing::ValuesIn(rfc8032Vectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CryptoEd25519Test, WrongKeyLengthsAreRefused) {
    // 64 covers the form in which some libraries store the seed and public key together; it is
    // refused like 31 and 33.
    for (std::size_t length : {0, 31, 33, 64}) {
        const Bytes raw(length, 0x42);
        auto privateKey = Ed25519::PrivateKey::fromRaw(raw);
        ASSERT_FALSE(privateKey.has_value()) << length;
        EXPECT_EQ(privateKey.error(), CryptoError::invalidKeyLength);
        auto publicKey = Ed25519::PublicKey::fromRaw(raw);
        ASSERT_FALSE(publicKey.has_value()) << length;
        EXPECT_EQ(publicKey.error(), CryptoError::invalidKeyLength);
    }
}

TEST(CryptoEd25519Test, GeneratedKeysRoundTripThroughRawBytesAndCopies) {
    auto key = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(key.has_value());
    auto other = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(key->rawPublicKey(), other->rawPublicKey());

    auto restored = Ed25519::PrivateKey::fromRaw(key->raw());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->rawPublicKey(), key->rawPublicKey());

    // The copy signs and the original's public key verifies, so both must hold the same key. The
    // other key's refusal shows that verification depends on the key.
    const Ed25519::PrivateKey copy = *key;
    auto signature = copy.sign(bytesOf("pelko"));
    ASSERT_TRUE(signature.has_value());
    EXPECT_TRUE(key->publicKey().verify(*signature, bytesOf("pelko")));
    EXPECT_FALSE(other->publicKey().verify(*signature, bytesOf("pelko")));
}

TEST(CryptoEd25519Test, MovedFromKeySignsNothing) {
    auto key = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(key.has_value());
    Ed25519::PrivateKey taken = std::move(*key);
    // A moved-from key can still be called: sign returns an error and raw gives an empty result,
    // while the key that was moved to goes on signing.
    auto signature = key->sign(bytesOf("x"));  // NOLINT(bugprone-use-after-move): checking the documented state
    ASSERT_FALSE(signature.has_value());
    EXPECT_EQ(signature.error(), CryptoError::backendFailed);
    EXPECT_TRUE(key->raw().empty());
    EXPECT_TRUE(taken.sign(bytesOf("x")).has_value());
}

}  // namespace
}  // namespace nappaw
