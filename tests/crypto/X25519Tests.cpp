/*
 * Checks X25519 key agreement against a published exchange, then with refused peer keys, wrong
 * lengths and generated pairs. The pattern is the same throughout: each side combines its own
 * private key with the other's public key, and both must reach the same secret. A peer key can be
 * passed as raw bytes or as a PublicKey, and the tests use both forms.
 */
#include "crypto/X25519.hpp"

#include "Hex.hpp"

#include <gtest/gtest.h>

namespace nappaw {
namespace {

using testing::hex;
using testing::toHex;

// RFC 7748 section 6.1.
constexpr std::string_view alicePrivate = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
constexpr std::string_view alicePublic = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
constexpr std::string_view bobPrivate = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
constexpr std::string_view bobPublic = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
constexpr std::string_view sharedSecret = "4a5a2c0d4eaf78d3bb62920725a17ba97daac1fa1ee86fda5540968d09d91c47";

TEST(CryptoX25519Test, Rfc7748AliceAndBob) {
    auto alice = X25519::PrivateKey::fromRaw(hex(alicePrivate));
    auto bob = X25519::PrivateKey::fromRaw(hex(bobPrivate));
    ASSERT_TRUE(alice && bob);
    EXPECT_EQ(toHex(alice->rawPublicKey()), alicePublic);
    EXPECT_EQ(toHex(bob->rawPublicKey()), bobPublic);
    // raw must return the bytes as given, before clamping. Clamping would turn the first byte 77
    // into 70 and the last byte 2a into 6a, and the comparison would fail.
    EXPECT_EQ(toHex(alice->raw().view()), alicePrivate);

    auto aliceSide = alice->sharedSecret(hex(bobPublic));
    auto bobSide = bob->sharedSecret(alice->publicKey());
    ASSERT_TRUE(aliceSide && bobSide);
    EXPECT_EQ(toHex(aliceSide->view()), sharedSecret);
    EXPECT_EQ(toHex(bobSide->view()), sharedSecret);
}

TEST(CryptoX25519Test, LowOrderPeerKeysAreRefused) {
    auto key = X25519::PrivateKey::fromRaw(hex(alicePrivate));
    ASSERT_TRUE(key.has_value());
    // u = 0 and u = 1 are points of small order: every clamped scalar maps them to zero.
    Bytes zero(32, 0);
    Bytes one(32, 0);
    // X25519 coordinates are little-endian, so setting the first byte gives u = 1.
    one[0] = 1;
    for (const Bytes& peer : {zero, one}) {
        auto secret = key->sharedSecret(peer);
        ASSERT_FALSE(secret.has_value()) << toHex(peer);
        // The peer keys have the right length, so the error speaks of the key itself and not of
        // its size. Accepting them would give an all-zero secret whatever the private key is.
        EXPECT_EQ(secret.error(), CryptoError::invalidPublicKey);
    }
}

TEST(CryptoX25519Test, WrongKeyLengthsAreRefused) {
    auto key = X25519::PrivateKey::fromRaw(hex(alicePrivate));
    ASSERT_TRUE(key.has_value());
    for (std::size_t length : {0, 31, 33}) {
        const Bytes raw(length, 0x42);
        EXPECT_EQ(X25519::PrivateKey::fromRaw(raw).error(), CryptoError::invalidKeyLength) << length;
        EXPECT_EQ(X25519::PublicKey::fromRaw(raw).error(), CryptoError::invalidKeyLength) << length;
        // Raw peer bytes meet the same length rule as PublicKey::fromRaw, and the error is
        // invalidKeyLength, not invalidPublicKey.
        EXPECT_EQ(key->sharedSecret(raw).error(), CryptoError::invalidKeyLength) << length;
    }
}

TEST(CryptoX25519Test, GeneratedPairsAgree) {
    auto first = X25519::PrivateKey::generate();
    auto second = X25519::PrivateKey::generate();
    ASSERT_TRUE(first && second);
    // If both calls to generate gave the same key, the agreement below would hold trivially.
    EXPECT_NE(first->rawPublicKey(), second->rawPublicKey());
    auto one = first->sharedSecret(second->rawPublicKey());
    auto two = second->sharedSecret(first->rawPublicKey());
    ASSERT_TRUE(one && two);
    EXPECT_EQ(*one, *two);

    // The public key is derived again from the raw private bytes, so equality shows that raw loses
    // nothing.
    auto restored = X25519::PrivateKey::fromRaw(first->raw());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->publicKey(), first->publicKey());
}

}  // namespace
}  // namespace nappaw
