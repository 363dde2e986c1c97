// The LAN frame and its message: the key every device of an account derives, sealing
// and opening at the length limits, refusal of changed bytes and other accounts' frames,
// and the message JSON with its required keys.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/ChaChaPoly.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "presence/lan/LANTestSupport.hpp"

namespace nappaw {
namespace {

using namespace lan_testing;

// Reads two hex digits per byte, so "0b" gives 11. A last digit without a partner is dropped,
// because the loop needs i + 1 inside the text, and std::stoi throws on a pair that does not start
// with a hex digit.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high four bits before the low four, two lowercase digits per byte: 0xa5 becomes "a5".
// The expected key below is compared with this form, so uppercase digits would fail it.
std::string hexOf(ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Big-endian length: 39 becomes 00 00 00 27 and 32769 becomes 00 00 80 01. The range is left
// unchecked, so the tests can also build headers that must be refused.
Bytes header(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
}

// Raw keys 1..32 (signing seed) and 101..132 (box key); the values were computed with
// another implementation of HKDF-SHA256, Ed25519 and ChaCha20-Poly1305.
TEST(PresenceLANFrameTest, KeyAndBoxMatchAnotherImplementation) {
    const auto identity = identityFrom(1);
    const auto key = deriveLANKey(identity);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(hexOf(key->view()), "0048849a128c25634147800d179ff6ee8f60d551834f66792a2e3453bdabb778");

    // 39 is the 11 bytes of {"hello":1} plus 28: the box starts with the 12-byte nonce 00 to 0b
    // and ends with a 16-byte tag. Opening a box that sealLANFrameBytes did not make catches a
    // change of layout that sealing and opening share, which a round trip would miss.
    Bytes frame = header(39);
    const Bytes box = fromHex("000102030405060708090a0ba52ac97070f46747558c6ded59046323a12c9cfee74c48020dd8cb");
    frame.insert(frame.end(), box.begin(), box.end());
    const auto opened = openLANFrameBytes(identity, frame);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(std::string(opened->begin(), opened->end()), "{\"hello\":1}");
}

TEST(PresenceLANFrameTest, HeaderAnnouncesOneTo32768Bytes) {
    struct Case {
        Bytes bytes;
        std::optional<std::uint32_t> length;
    };
    // The limits from both sides, then views of the wrong size. The header must be exactly four
    // bytes: 00 00 00 01 00 is refused although its first four bytes announce a valid 1.
    const std::vector<Case> cases = {
        {header(0), std::nullopt},          {header(1), 1u},
        {header(32768), 32768u},            {header(32769), std::nullopt},
        {header(0xFFFFFFFF), std::nullopt}, {Bytes{0, 0, 1}, std::nullopt},
        {Bytes{0, 0, 0, 1, 0}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lanFrameBoxLength(c.bytes), c.length) << hexOf(c.bytes);
}

TEST(PresenceLANFrameTest, SealsUpToA32768ByteBoxAndOpensWhatItSealed) {
    const auto identity = identityFrom(1);
    struct Case {
        std::size_t plaintextBytes;
        bool seals;
    };
    // The box is the plaintext and 28 bytes: 0 gives 28, 32740 gives 32768.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{32740, true}, Case{32741, false}, Case{40000, false}}) {
        // Parentheses give a count and a fill value; braces, as in the header cases above, would
        // list the bytes themselves.
        const Bytes plaintext(c.plaintextBytes, 'x');
        const auto frame = sealLANFrameBytes(identity, plaintext);
        // Fatal on a mismatch, because the lines below read either the error or the frame, and
        // only the one that is present may be read.
        ASSERT_EQ(frame.has_value(), c.seals) << c.plaintextBytes;
        if (!c.seals) {
            EXPECT_EQ(frame.error(), PresenceLANFrameError::tooLarge);
            continue;
        }
        const std::size_t box = c.plaintextBytes + ChaChaPoly::minimumBoxLength;
        ASSERT_EQ(frame->size(), 4 + box);
        // Only the first four bytes are passed, since a longer view counts as a bad header.
        EXPECT_EQ(lanFrameBoxLength(ByteView(*frame).first(4)), box);
        const auto opened = openLANFrameBytes(identity, *frame);
        ASSERT_TRUE(opened.has_value()) << c.plaintextBytes;
        EXPECT_EQ(opened->unprotectedCopy(), plaintext);
    }
}

TEST(PresenceLANFrameTest, RefusesBadLengthsChangedBytesAndOtherAccounts) {
    const auto identity = identityFrom(1);
    const auto message = messageFrom("mac-a");
    const auto sealed = sealLANFrame(identity, message);
    ASSERT_TRUE(sealed.has_value());
    // The untouched frame opens, so each refusal below comes from the change made to it and not
    // from the frame itself.
    ASSERT_EQ(openLANFrame(identity, *sealed), message);

    // Any changed byte: of the header (the length no longer matches), the nonce, the
    // ciphertext or the tag.
    for (const std::size_t at : {std::size_t{3}, std::size_t{4}, std::size_t{15}, std::size_t{16}, sealed->size() / 2,
                                 sealed->size() - 1}) {
        Bytes changed = *sealed;
        // Flipping one bit changes the byte whatever it held; writing a fixed value could leave it
        // as it was. Index 3 is the last header byte, 4 to 15 are the nonce and 16 starts the
        // ciphertext.
        changed[at] ^= 0x01;
        const auto opened = openLANFrame(identity, changed);
        ASSERT_FALSE(opened.has_value()) << at;
        EXPECT_EQ(opened.error(),
                  at < 4 ? PresenceLANFrameError::badLength : PresenceLANFrameError::unreadable)
            << at;
    }

    // Another account's key.
    const auto other = openLANFrame(identityFrom(50), *sealed);
    // The length is right here, so the refusal can only come after the length check, when the box
    // does not open with the other key.
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error(), PresenceLANFrameError::unreadable);

    // Lengths: nothing after the header, a box of 0, more or fewer bytes than announced,
    // a box under 28 bytes, an announced 32769 with that many bytes.
    Bytes longer = *sealed;
    longer.push_back(0);
    Bytes shorter(sealed->begin(), sealed->end() - 1);
    // 27 is a length the header may announce and it matches the bytes that follow, so this frame
    // passes the length check and fails as a box: unreadable, not badLength.
    Bytes tiny = header(27);
    tiny.resize(4 + 27, 0);
    // The body has the announced size, so only the upper limit can refuse this frame.
    Bytes huge = header(32769);
    huge.resize(4 + 32769, 0);
    const std::vector<std::pair<Bytes, PresenceLANFrameError>> cases = {
        {header(5), PresenceLANFrameError::badLength}, {Bytes{0, 0, 0, 0, 0}, PresenceLANFrameError::badLength},
        {longer, PresenceLANFrameError::badLength},    {shorter, PresenceLANFrameError::badLength},
        {tiny, PresenceLANFrameError::unreadable},     {huge, PresenceLANFrameError::badLength},
        {Bytes{}, PresenceLANFrameError::badLength},
    };
    for (const auto& [frame, error] : cases) {
        const auto opened = openLANFrame(identity, frame);
        ASSERT_FALSE(opened.has_value()) << frame.size();
        EXPECT_EQ(opened.error(), error) << frame.size();
    }
}

TEST(PresenceLANFrameTest, ABoxThatOpensButIsNoMessageIsRefused) {
    const auto identity = identityFrom(1);
    // Each text is sealed with the right key, so the box opens and the error must be badMessage
    // rather than unreadable. The empty text still makes a valid box of 28 bytes.
    for (const std::string text : {"", "[]", "{\"senderDeviceId\":\"mac-a\"}", "not json"}) {
        const auto frame = sealLANFrameBytes(identity, bytesOf(text));
        ASSERT_TRUE(frame.has_value());
        const auto opened = openLANFrame(identity, *frame);
        ASSERT_FALSE(opened.has_value()) << text;
        EXPECT_EQ(opened.error(), PresenceLANFrameError::badMessage) << text;
    }
}

TEST(PresenceLANFrameTest, AMessageThatSealsBeyondTheLimitIsRefused) {
    auto message = messageFrom("mac-a");
    // The identifier alone exceeds the 32740 bytes of plaintext that fit, whatever the other
    // fields add.
    message.senderDeviceId = std::string(33000, 'a');
    const auto frame = sealLANFrame(identityFrom(1), message);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), PresenceLANFrameError::tooLarge);
}

TEST(PresenceLANMessageTest, WritesTheFourKeysInOrderWithMillisecondDates) {
    // 1765000000.5004 s is 1765000000500.4 ms, and the text must carry the whole number
    // 1765000000500.
    const auto message = messageFrom("mac-a", 1'765'000'000.5004);
    const auto text = encodePresenceLANMessage(message);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->starts_with("{\"senderDeviceId\":\"mac-a\",\"state\":{")) << *text;
    EXPECT_TRUE(text->ends_with(",\"sentAt\":1765000000500}")) << *text;
    EXPECT_EQ(text->find(' '), std::string::npos);
    const auto j = nlohmann::json::parse(*text);
    EXPECT_EQ(j["state"], *encodePresenceValue(message.state));
    ASSERT_EQ(j["events"].size(), 1u);
    EXPECT_EQ(j["events"][0]["at"], 1765000000000);

    const auto read = decodePresenceLANMessage(*text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->senderDeviceId, "mac-a");
    EXPECT_EQ(read->state, message.state);
    EXPECT_EQ(read->events, message.events);
    // Compared with the written milliseconds, since the fraction of 0.4 ms is not in the text.
    EXPECT_EQ(read->sentAt, PresenceDate::fromMillis(1765000000500));
}

TEST(PresenceLANMessageTest, ReadsPeersMessagesAndRefusesIncompleteOnes) {
    auto base = nlohmann::json::parse(*encodePresenceLANMessage(messageFrom("mac-b")));
    // A date as a floating-point number of milliseconds, an unknown key, and an event of
    // a kind this build does not know (skipped, so the rest still syncs).
    auto peer = base;
    // dump() keeps the decimal point of a floating-point value, so the decoder really meets
    // 1765000000123.0 and not an integer.
    peer["sentAt"] = 1765000000123.0;
    peer["future"] = true;
    // A copy of a valid event, so its type is the only reason to skip it. The separate id shows
    // below which of the two was kept.
    auto unknown = base["events"][0];
    unknown["type"] = "teleported";
    unknown["id"] = "e-2";
    peer["events"].push_back(unknown);
    const auto read = decodePresenceLANMessage(peer.dump());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sentAt, PresenceDate::fromMillis(1765000000123));
    ASSERT_EQ(read->events.size(), 1u);
    EXPECT_EQ(read->events[0].id, "e-1");

    for (const char* key : {"senderDeviceId", "state", "events", "sentAt"}) {
        // A fresh copy for each key, so exactly one is absent and the reported path must name it.
        auto lacking = base;
        lacking.erase(key);
        const auto result = decodePresenceLANMessage(lacking.dump());
        ASSERT_FALSE(result.has_value()) << key;
        // The error is a variant; get_if gives null for another alternative, which the assertion
        // catches before the pointer is used.
        const auto* error = std::get_if<PresenceDecodeError>(&result.error());
        ASSERT_NE(error, nullptr) << key;
        EXPECT_EQ(error->kind, PresenceDecodeError::Kind::missingKey) << key;
        EXPECT_EQ(error->path, key);
    }
    auto wrong = base;
    // The key is present but holds a string instead of an array, so this is refused for its type
    // and not as a missing key.
    wrong["events"] = "none";
    EXPECT_FALSE(decodePresenceLANMessage(wrong.dump()).has_value());
    // Text cut off after the colon is not JSON at all, and is reported through the other
    // alternative, JsonParseError.
    const auto notJson = decodePresenceLANMessage("{\"senderDeviceId\":");
    ASSERT_FALSE(notJson.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonParseError>(notJson.error()));
}

}  // namespace
}  // namespace nappaw
