#include "crypto/Base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nappaw {
namespace {

struct Rfc4648Case {
    std::string_view bytes;
    std::string_view standard;
    std::string_view url;
};

// RFC 4648 section 10, with the unpadded base64url form beside each.
constexpr Rfc4648Case rfc4648Cases[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
};

TEST(CryptoBase64Test, Rfc4648Vectors) {
    for (const auto& c : rfc4648Cases) {
        EXPECT_EQ(Base64::encode(bytesOf(c.bytes)), c.standard);
        EXPECT_EQ(Base64::encodeUrl(bytesOf(c.bytes)), c.url);
        EXPECT_EQ(Base64::decode(c.standard), toBytes(c.bytes)) << c.standard;
        EXPECT_EQ(Base64::decodeUrl(c.url), toBytes(c.bytes)) << c.url;
        // Readers pad before decoding, so the padded form reads alike.
        EXPECT_EQ(Base64::decodeUrl(c.standard), toBytes(c.bytes)) << c.standard;
    }
}

TEST(CryptoBase64Test, MalformedStandardTextIsRefused) {
    const std::string_view malformed[] = {
        "Zg",         // length not a multiple of 4
        "Zm9vY",      // length not a multiple of 4
        "Zg=",        // short padding
        "Z===",       // too much padding
        "====",       // padding only
        "Zg=a",       // padding inside
        "Zg==Zg==",   // padding before the end
        "Zm9v\n",     // line break
        "Zm 9",       // space
        " Zm9v",      // leading space
        "Zm9-",       // base64url character
        "Zm9_",       // base64url character
        "Zm9*",       // outside every alphabet
        "Zh==",       // unused bits set
        "Zm9=",       // unused bits set
        std::string_view("Zm\0v", 4),
    };
    for (std::string_view text : malformed) {
        auto decoded = Base64::decode(text);
        ASSERT_FALSE(decoded.has_value()) << '"' << text << '"';
        EXPECT_EQ(decoded.error(), CryptoError::invalidEncoding);
    }
}

TEST(CryptoBase64Test, MalformedUrlTextIsRefused) {
    const std::string_view malformed[] = {
        "Z",        // 4n+1 characters can encode nothing
        "Zm9vY",    // 4n+1
        "Zg===",    // excess padding
        "Z=g",      // padding inside
        "Zm9v Yg",  // space
        "Zm9vYg\n", // line break
        "Zm9*",     // outside the alphabet
        "Zh",       // unused bits set
    };
    for (std::string_view text : malformed) {
        auto decoded = Base64::decodeUrl(text);
        ASSERT_FALSE(decoded.has_value()) << '"' << text << '"';
        EXPECT_EQ(decoded.error(), CryptoError::invalidEncoding);
    }
}

TEST(CryptoBase64Test, UrlRoundTripsEveryLengthAndTheAlphabetEdges) {
    Bytes bytes;
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string text = Base64::encodeUrl(bytes);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        EXPECT_EQ(Base64::decodeUrl(text), bytes) << text;
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
        bytes.push_back(static_cast<std::uint8_t>(length * 37 + 251));
    }
    // 0xfb 0xff uses the two characters that differ between the alphabets.
    const Bytes edges{0xfb, 0xff, 0xbf};
    EXPECT_EQ(Base64::encode(edges), "+/+/");
    EXPECT_EQ(Base64::encodeUrl(edges), "-_-_");
    EXPECT_EQ(Base64::decodeUrl("-_-_"), edges);
    // Standard text given to a base64url reader decodes to the same bytes.
    EXPECT_EQ(Base64::decodeUrl("+/+/"), edges);
}

// The reader for texts that must have one spelling (signatures, pinned keys).
TEST(CryptoBase64Test, UnpaddedUrlReaderTakesOnlyItsOwnAlphabet) {
    for (const auto& c : rfc4648Cases) EXPECT_EQ(Base64::decodeUrlUnpadded(c.url), toBytes(c.bytes)) << c.url;
    EXPECT_EQ(Base64::decodeUrlUnpadded("-_-_"), (Bytes{0xfb, 0xff, 0xbf}));
    const std::string_view refused[] = {"+/+/", "-_+/", "Zg==", "Zg=", "Zm8=", "Z", "Zh", "Zm9v\n", " Zm9v", "Zm9*"};
    for (std::string_view text : refused) {
        const auto decoded = Base64::decodeUrlUnpadded(text);
        ASSERT_FALSE(decoded.has_value()) << '"' << text << '"';
        EXPECT_EQ(decoded.error(), CryptoError::invalidEncoding);
    }
}

TEST(CryptoBase64Test, ThirtyTwoByteKeyIsFortyThreeCharacters) {
    const Bytes key(32, 0xa5);
    const std::string text = Base64::encodeUrl(key);
    EXPECT_EQ(text.size(), 43u);
    EXPECT_EQ(Base64::decodeUrl(text), key);
    EXPECT_EQ(Base64::decodeUrl(Base64::encode(key)), key);
}

}  // namespace
}  // namespace nappaw
