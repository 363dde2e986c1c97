/*
 * Checks the byte container for secrets, the constant-time comparison, the random source and the
 * error texts. The container tests follow one value through copy, write, move and assignment,
 * reading it back through unprotectedCopy to compare it with ordinary bytes.
 */
#include "crypto/SecureBytes.hpp"
#include "crypto/SecureRandom.hpp"

#include <gtest/gtest.h>

namespace nappaw {
namespace {

TEST(CryptoSecureBytesTest, CopiesAreIndependentAndMovesEmptyTheSource) {
    const Bytes source{1, 2, 3};
    SecureBytes original{ByteView(source)};
    SecureBytes copy = original;
    // Writes through the copy: if the two shared storage, the original would change as well.
    copy.data()[0] = 9;
    EXPECT_EQ(original.unprotectedCopy(), source);
    EXPECT_FALSE(copy == original);

    SecureBytes moved = std::move(original);
    EXPECT_EQ(moved.unprotectedCopy(), source);
    EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): the documented state

    copy = moved;
    EXPECT_TRUE(copy == moved);
    // Building from a length gives that many zero bytes.
    EXPECT_EQ(SecureBytes(4).unprotectedCopy(), Bytes(4, 0));
}

TEST(CryptoSecureBytesTest, ConstantTimeEqualComparesContentAndLength) {
    EXPECT_TRUE(constantTimeEqual(Bytes{}, Bytes{}));
    EXPECT_TRUE(constantTimeEqual(Bytes{1, 2}, Bytes{1, 2}));
    EXPECT_FALSE(constantTimeEqual(Bytes{1, 2}, Bytes{1, 3}));
    // The extra byte is zero, so a comparison that treated missing bytes as zero would wrongly
    // succeed.
    EXPECT_FALSE(constantTimeEqual(Bytes{1, 2}, Bytes{1, 2, 0}));
}

TEST(CryptoSecureRandomTest, FillsTheRequestedLengthWithFreshBytes) {
    auto none = SecureRandom::bytes(0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    auto first = SecureRandom::bytes(32);
    auto second = SecureRandom::bytes(32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    // Two 32-byte draws are equal by chance once in 2^256, so a match means the source repeats
    // itself.
    EXPECT_NE(*first, *second);
}

TEST(CryptoErrorTest, EveryCaseIsDescribed) {
    for (auto error : {CryptoError::invalidKeyLength, CryptoError::invalidParameterSize, CryptoError::invalidPublicKey,
                       CryptoError::invalidEncoding, CryptoError::invalidInput, CryptoError::authenticationFailed,
                       CryptoError::randomFailed, CryptoError::backendFailed}) {
        EXPECT_FALSE(describe(error).empty());
        EXPECT_NE(describe(error), "unknown crypto error");
    }
}

}  // namespace
}  // namespace nappaw
