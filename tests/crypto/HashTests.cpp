/*
 * Checks SHA-256, HMAC-SHA256 and HKDF against published values, then their edge cases. Hash and
 * HMAC return their codes directly, while deriveKey can refuse a length and so returns a result
 * that is tested before use. The three build on each other, HMAC on the hash and HKDF on HMAC, so
 * a fault in the hash would be likely to show in all the groups.
 */
#include "crypto/Hkdf.hpp"
#include "crypto/Hmac.hpp"
#include "crypto/Sha256.hpp"

#include "Hex.hpp"

#include <gtest/gtest.h>

namespace nappaw {
namespace {

using testing::hex;
using testing::toHex;

struct DigestCase {
    std::string_view message;
    std::string_view digestHex;
};

constexpr DigestCase sha256Cases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
};

TEST(CryptoSha256Test, PublishedDigestsOneShotAndStreamed) {
    for (const auto& [message, digestHex] : sha256Cases) {
        EXPECT_EQ(toHex(Sha256::hash(bytesOf(message))), digestHex) << message;

        Sha256 hasher;
        // Feeds one byte per update, so the digest must not depend on how the input is split. For
        // the empty message the loop does not run and finalize works on an untouched hasher.
        for (std::size_t i = 0; i < message.size(); ++i) hasher.update(bytesOf(message.substr(i, 1)));
        EXPECT_EQ(toHex(hasher.finalize()), digestHex) << message;
    }
}

TEST(CryptoSha256Test, FinalizeStartsOverAndMovedHasherKeepsState) {
    Sha256 hasher;
    hasher.update(bytesOf("ab"));
    // The move happens with "ab" already taken in, so the final digest is that of "abc" only if
    // the partial state moves too.
    Sha256 moved = std::move(hasher);
    moved.update(bytesOf("c"));
    EXPECT_EQ(moved.finalize(), Sha256::hash(bytesOf("abc")));
    // The first finalize reset the hasher, so a second one without an update gives the digest of
    // no input.
    EXPECT_EQ(moved.finalize(), Sha256::hash({}));
}

TEST(CryptoHmacTest, Rfc4231TestCase2) {
    const auto code = Hmac::authenticate(bytesOf("Jefe"), bytesOf("what do ya want for nothing?"));
    EXPECT_EQ(toHex(code), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(CryptoHmacTest, ValidatesOnlyTheExactCode) {
    const auto key = bytesOf("Jefe");
    const auto message = bytesOf("what do ya want for nothing?");
    auto code = Hmac::authenticate(key, message);
    EXPECT_TRUE(Hmac::isValid(code, key, message));
    // The first 31 bytes are all correct, so this fails on length alone: a matching prefix is not
    // enough.
    EXPECT_FALSE(Hmac::isValid(ByteView(code).first(31), key, message));
    EXPECT_FALSE(Hmac::isValid(code, key, bytesOf("what do ya want for nothing!")));
    code[5] ^= 1;
    EXPECT_FALSE(Hmac::isValid(code, key, message));
}

TEST(CryptoHmacTest, EmptyKeyAndMessageWork) {
    // HMAC-SHA256 of nothing under the empty key (a well-known value).
    EXPECT_EQ(toHex(Hmac::authenticate({}, {})), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

// The byte fields are hex text and length counts output bytes, so length 42 goes with 84 digits of
// okm. 42 is more than one 32-byte HMAC output, so the expansion needs a second block, cut to 10
// bytes.
struct HkdfCase {
    const char* name;
    std::string_view ikm;
    std::string_view salt;
    std::string_view info;
    std::size_t length;
    std::string_view okm;
};

// RFC 5869 test cases 1 and 3 (the latter with empty salt and info).
constexpr HkdfCase hkdfCases[] = {
    {"case1", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9", 42,
     "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
    {"case3", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
     "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
};

TEST(CryptoHkdfTest, Rfc5869Vectors) {
    for (const auto& c : hkdfCases) {
        auto okm = Hkdf::deriveKey(hex(c.ikm), hex(c.salt), hex(c.info), c.length);
        ASSERT_TRUE(okm.has_value()) << c.name;
        EXPECT_EQ(toHex(okm->view()), c.okm) << c.name;
    }
}

// HMAC pads a short key with zeros to its 64-byte block, so no salt and 32 zero bytes become the
// same key.
TEST(CryptoHkdfTest, EmptySaltEqualsZeroBlockSalt) {
    const Bytes ikm = hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b");
    const Bytes zeros(32, 0);
    auto empty = Hkdf::deriveKey(ikm, {}, bytesOf("label"), 32);
    auto zeroed = Hkdf::deriveKey(ikm, zeros, bytesOf("label"), 32);
    ASSERT_TRUE(empty && zeroed);
    EXPECT_EQ(*empty, *zeroed);
}

TEST(CryptoHkdfTest, OutputLengthLimits) {
    const Bytes ikm(32, 7);
    // Tries both sides of the allowed range. HKDF numbers its blocks with one byte, which limits
    // SHA-256 output to 255 * 32 = 8160 bytes.
    for (std::size_t length : {std::size_t{0}, Hkdf::maxOutputLength + 1}) {
        auto okm = Hkdf::deriveKey(ikm, {}, {}, length);
        ASSERT_FALSE(okm.has_value()) << length;
        EXPECT_EQ(okm.error(), CryptoError::invalidInput);
    }
    auto longest = Hkdf::deriveKey(ikm, {}, {}, Hkdf::maxOutputLength);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), Hkdf::maxOutputLength);
}

}  // namespace
}  // namespace nappaw
