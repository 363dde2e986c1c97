// Frames and messages of the same-network peer. Whatever arrives: the header reader
// accepts exactly the lengths 1 to 32768; a frame opens only under the account's key and
// only unchanged; the message reader never throws, and a message it reads writes back to
// JSON that reads to the same JSON again. Sealed by a device of the account, the input
// opens to exactly its bytes, and to a message exactly when the reader takes it.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.hpp"
#include "presence/lan/PresenceLANFrame.hpp"
#include "presence/lan/PresenceLANMessage.hpp"

using namespace nappaw;

namespace {

FriendsIdentity identityFrom(std::uint8_t first) {
    Bytes seed(32), box(32);
    for (std::uint8_t i = 0; i < 32; ++i) {
        seed[i] = static_cast<std::uint8_t>(first + i);
        box[i] = static_cast<std::uint8_t>(first + 100 + i);
    }
    return FriendsIdentity{*Ed25519::PrivateKey::fromRaw(seed), *X25519::PrivateKey::fromRaw(box)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FriendsIdentity account = identityFrom(1);
    static const FriendsIdentity stranger = identityFrom(50);
    const ByteView input(data, size);
    const auto text = fuzz::text(data, size);

    // The header.
    if (size >= kLANFrameHeaderBytes) {
        const std::uint32_t n = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
        const auto length = lanFrameBoxLength(input.first(kLANFrameHeaderBytes));
        FUZZ_CHECK(length.has_value() == (n >= 1 && n <= kLANMaxBoxBytes));
        if (length) FUZZ_CHECK(*length == n);
    }

    // As a frame off the wire: nothing forged opens.
    (void)openLANFrame(account, input);

    // As the JSON of a message.
    const auto message = decodePresenceLANMessage(text);
    if (message) {
        const auto written = encodePresenceLANMessage(*message);
        if (written) {
            const auto reread = decodePresenceLANMessage(*written);
            FUZZ_CHECK(reread.has_value());
            const auto rewritten = encodePresenceLANMessage(*reread);
            FUZZ_CHECK(rewritten.has_value() && *rewritten == *written);
        }
    }

    // As the plaintext of a frame an account's device seals.
    const auto frame = sealLANFrameBytes(account, input);
    FUZZ_CHECK(frame.has_value() == (size + 28 <= kLANMaxBoxBytes));
    if (!frame) return 0;
    const auto opened = openLANFrameBytes(account, *frame);
    FUZZ_CHECK(opened.has_value() && opened->unprotectedCopy() == Bytes(input.begin(), input.end()));
    const auto openedMessage = openLANFrame(account, *frame);
    FUZZ_CHECK(openedMessage.has_value() == message.has_value());
    if (openedMessage) FUZZ_CHECK(*openedMessage == *message);
    FUZZ_CHECK(!openLANFrameBytes(stranger, *frame));
    Bytes changed = *frame;
    changed[kLANFrameHeaderBytes + size % (changed.size() - kLANFrameHeaderBytes)] ^= 0x01;
    FUZZ_CHECK(!openLANFrameBytes(account, changed));
    return 0;
}
