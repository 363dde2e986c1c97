/*
 * Checks ChaChaPoly's sealing and opening against a published vector, then against changed boxes,
 * wrong lengths, random nonces and calls that follow one another on a thread. A box is the 12-byte
 * nonce, the ciphertext and the 16-byte tag in that order, so the expected box is made by joining
 * three hex constants and the byte flips rely on those offsets. Results hold either a value or a
 * CryptoError, and the tests tell a malformed input (a size or key length error) from a
 * well-formed box that fails its tag.
 */
#include "crypto/ChaChaPoly.hpp"

#include "Hex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nappaw {
namespace {

using testing::hex;
using testing::toHex;

// RFC 8439 section 2.8.2.
constexpr std::string_view rfcPlaintext =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.";
constexpr std::string_view rfcKey = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
constexpr std::string_view rfcNonce = "070000004041424344454647";
constexpr std::string_view rfcAad = "50515253c0c1c2c3c4c5c6c7";
constexpr std::string_view rfcCiphertext =
    "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
    "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
    "3ff4def08e4b7a9de576d26586cec64b6116";
constexpr std::string_view rfcTag = "1ae10b594f09e26a7e902ecbd0600691";

TEST(CryptoChaChaPolyTest, Rfc8439SealAndOpen) {
    const std::string expectedBox = std::string(rfcNonce) + std::string(rfcCiphertext) + std::string(rfcTag);
    auto box = ChaChaPoly::sealWithNonce(hex(rfcKey), hex(rfcNonce), bytesOf(rfcPlaintext), hex(rfcAad));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(toHex(*box), expectedBox);

    auto opened = ChaChaPoly::open(hex(rfcKey), hex(expectedBox), hex(rfcAad));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(std::string(opened->begin(), opened->end()), rfcPlaintext);
}

// One way to spoil a good box: a flipped byte, or another key or associated data. A row changes
// one of these and keeps the rest right, so a refusal can be put down to that change. The views do
// not own their text, so whatever they point at must outlive the row.
struct Tampering {
    const char* name;
    std::size_t flipIndex;  // byte of the box to change; npos leaves the box alone
    std::string_view key;
    std::string_view aad;
};

TEST(CryptoChaChaPolyTest, AnyChangeFailsAuthentication) {
    const Bytes box = hex(std::string(rfcNonce) + std::string(rfcCiphertext) + std::string(rfcTag));
    const std::size_t npos = std::string_view::npos;
    // Replaces the first key byte, 80, with 9f and keeps the other 31. The key still has a valid
    // length, so the open gets as far as the tag check instead of stopping at the length check.
    const std::string otherKey = "9f" + std::string(rfcKey.substr(2));
    // The message is 114 bytes, so the box is 12 + 114 + 16 = 142. Index 3 lies in the nonce, 12
    // is the first ciphertext byte, 142 - 17 = 125 the last one, and 141 the last tag byte.
    const Tampering cases[] = {
        {"nonce", 3, rfcKey, rfcAad},
        {"ciphertext first", 12, rfcKey, rfcAad},
        {"ciphertext last", box.size() - 17, rfcKey, rfcAad},
        {"tag", box.size() - 1, rfcKey, rfcAad},
        {"associated data changed", npos, rfcKey, "50515253c0c1c2c3c4c5c6c8"},
        {"associated data missing", npos, rfcKey, ""},
        {"wrong key", npos, otherKey, rfcAad},
    };
    for (const auto& c : cases) {
        // A new copy per case keeps flips from piling up, which would leave later cases with more
        // than one change.
        Bytes changed = box;
        if (c.flipIndex != npos) changed[c.flipIndex] ^= 0x80;
        auto opened = ChaChaPoly::open(hex(c.key), changed, hex(c.aad));
        ASSERT_FALSE(opened.has_value()) << c.name;
        EXPECT_EQ(opened.error(), CryptoError::authenticationFailed) << c.name;
    }
}

TEST(CryptoChaChaPolyTest, ShortBoxIsAParameterSizeErrorNotAnAuthenticationFailure) {
    const Bytes key(32, 1);
    // The smallest box is 12 + 16 = 28 bytes. 12 is a nonce with nothing after it and 27 is one
    // byte short, so the boundary is checked from just below here and at 28 after the loop.
    for (std::size_t length : {0, 1, 12, 27}) {
        auto opened = ChaChaPoly::open(key, Bytes(length, 0), {});
        ASSERT_FALSE(opened.has_value()) << length;
        EXPECT_EQ(opened.error(), CryptoError::invalidParameterSize) << length;
    }
    // 28 bytes is an empty message; a random one fails its tag.
    EXPECT_EQ(ChaChaPoly::open(key, Bytes(28, 0), {}).error(), CryptoError::authenticationFailed);
}

TEST(CryptoChaChaPolyTest, WrongKeyAndNonceLengthsAreRefused) {
    const Bytes nonce(12, 0);
    // 31 and 33 sit on either side of the valid 32. The nonce stays valid here, so the key is the
    // one thing that can be refused.
    for (std::size_t length : {0, 31, 33}) {
        const Bytes key(length, 1);
        EXPECT_EQ(ChaChaPoly::seal(key, bytesOf("x")).error(), CryptoError::invalidKeyLength) << length;
        EXPECT_EQ(ChaChaPoly::sealWithNonce(key, nonce, bytesOf("x")).error(), CryptoError::invalidKeyLength) << length;
        // 40 bytes is above the 28-byte minimum, so the box size cannot be the cause of the error.
        EXPECT_EQ(ChaChaPoly::open(key, Bytes(40, 0)).error(), CryptoError::invalidKeyLength) << length;
    }
    // The reverse of the loop above: the key is right and the nonce misses 12 bytes by one either
    // way, or is empty.
    for (std::size_t length : {0, 11, 13}) {
        EXPECT_EQ(ChaChaPoly::sealWithNonce(Bytes(32, 1), Bytes(length, 0), bytesOf("x")).error(),
                  CryptoError::invalidParameterSize)
            << length;
    }
}

TEST(CryptoChaChaPolyTest, RandomNonceSealsRoundTripAndDiffer) {
    const Bytes key(32, 9);
    // The empty message gives a box of 0 + 28 bytes, the 7-byte JSON text one of 7 + 28 = 35.
    for (std::string_view message : {std::string_view(""), std::string_view("{\"v\":1}")}) {
        auto first = ChaChaPoly::seal(key, bytesOf(message), bytesOf("kind|id"));
        auto second = ChaChaPoly::seal(key, bytesOf(message), bytesOf("kind|id"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->size(), message.size() + ChaChaPoly::minimumBoxLength);
        // Key, message and associated data are the same in both calls, so the boxes can differ
        // only through the nonce. A repeated nonce would give equal boxes and fail here.
        EXPECT_NE(*first, *second);
        auto opened = ChaChaPoly::open(key, *first, bytesOf("kind|id"));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(std::string(opened->begin(), opened->end()), message);
    }
}

// Calls on one thread share a cipher context; whatever came before (a failed open, another
// key, associated data or none, a long message), each call gives what a thread's first
// call gives.
TEST(CryptoChaChaPolyTest, EachCallStartsAfreshWhateverCameBefore) {
    // key, nonce and aad are hex text, while plaintext is used as it stands.
    struct Call {
        std::string key;
        std::string nonce;
        std::string plaintext;
        std::string aad;
    };
    // Neighbouring rows differ in key, nonce, message length and whether there is associated data,
    // so state left over from one call would be likely to show in the next. 64 hex digits make a
    // 32-byte key and 24 make a 12-byte nonce.
    const std::vector<Call> calls = {
        {std::string(rfcKey), std::string(rfcNonce), std::string(rfcPlaintext), std::string(rfcAad)},
        {std::string(64, 'a'), std::string(24, '1'), std::string(3000, 'x'), ""},
        {std::string(64, 'b'), std::string(rfcNonce), "", std::string(rfcAad)},
        {std::string(rfcKey), std::string(24, '2'), "short", ""},
    };
    // Adds three strings per call: the sealed box, the outcome of the wrong open and the outcome
    // of the right one. Call i therefore owns results i * 3 to i * 3 + 2. Failures become text
    // because ASSERT macros cannot be used in a lambda that returns a value.
    const auto run = [&] {
        std::vector<std::string> results;
        for (const auto& c : calls) {
            auto box = ChaChaPoly::sealWithNonce(hex(c.key), hex(c.nonce), bytesOf(c.plaintext), hex(c.aad));
            results.push_back(box ? toHex(*box) : "seal failed");
            // A box opened with the wrong associated data fails part way; the next call
            // must not notice.
            const auto wrong = ChaChaPoly::open(hex(c.key), box.value_or(Bytes{}), bytesOf("other"));
            results.push_back(wrong ? "opened" : "refused");
            auto opened = ChaChaPoly::open(hex(c.key), box.value_or(Bytes{}), hex(c.aad));
            results.push_back(opened ? std::string(opened->begin(), opened->end()) : "open failed");
        }
        return results;
    };
    // A new thread's first calls use contexts nothing has touched.
    std::vector<std::string> fresh;
    // The join must come before fresh is read: it ends the thread that writes to it, and run
    // refers to locals of this test.
    std::thread([&] { fresh = run(); }).join();
    const std::string rfcBox = std::string(rfcNonce) + std::string(rfcCiphertext) + std::string(rfcTag);
    ASSERT_EQ(fresh.size(), calls.size() * 3);
    // Ties the results to the published box. Comparing runs with one another would also pass if
    // they were all wrong in the same way.
    EXPECT_EQ(fresh[0], rfcBox);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(fresh[i * 3 + 1], "refused") << i;
        EXPECT_EQ(fresh[i * 3 + 2], calls[i].plaintext) << i;
    }
    // On this thread the contexts have served whatever ran here before, and each run
    // serves the next; backwards, every call follows a different one than it did.
    EXPECT_EQ(run(), fresh);
    EXPECT_EQ(run(), fresh);
    std::vector<std::string> backwards;
    for (auto c = calls.rbegin(); c != calls.rend(); ++c) {
        auto box = ChaChaPoly::sealWithNonce(hex(c->key), hex(c->nonce), bytesOf(c->plaintext), hex(c->aad));
        // Inserting at the front undoes the reversed order, so backwards[i] belongs to calls[i]
        // again and is compared with the sealed box at fresh[i * 3].
        backwards.insert(backwards.begin(), box ? toHex(*box) : "seal failed");
    }
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(backwards[i], fresh[i * 3]) << i;
}

}  // namespace
}  // namespace nappaw
