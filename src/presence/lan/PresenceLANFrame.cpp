/*
 * Turns a presence message into one encrypted frame and back. Sealing goes from message to JSON to
 * box to header, and opening takes the same steps in reverse. Both directions derive the key
 * afresh from the identity, so no key or state is kept between calls. Sizes are checked before the
 * key is derived.
 */
#include "presence/lan/PresenceLANFrame.hpp"

#include <string>

#include "crypto/ChaChaPoly.hpp"
#include "crypto/Hkdf.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

std::optional<std::uint32_t> lanFrameBoxLength(ByteView header) {
    if (header.size() != kLANFrameHeaderBytes) return std::nullopt;
    // The most significant byte comes first: 00 00 01 2C gives 300. Each byte is widened to
    // unsigned 32 bits before its shift, which keeps the top byte out of a signed int's sign bit.
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    if (length == 0 || length > kLANMaxBoxBytes) return std::nullopt;
    return length;
}

std::expected<SecureBytes, CryptoError> deriveLANKey(const FriendsIdentity& identity) {
    const SecureBytes boxKey = identity.box.raw();
    if (boxKey.size() != X25519::keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    // Both halves of the identity shape the key: the box key is the secret input and the signing
    // key's id the salt, so a change of either gives another key.
    const std::string salt = signingKeyID(identity.signing.publicKey());
    return Hkdf::deriveKey(boxKey.view(), bytesOf(salt), bytesOf(kLANKeyLabel), ChaChaPoly::keyLength);
}

std::expected<Bytes, PresenceLANFrameError> sealLANFrameBytes(const FriendsIdentity& identity, ByteView plaintext) {
    // Refused before sealing: the box is the plaintext and 28 bytes more.
    if (plaintext.size() > kLANMaxBoxBytes - ChaChaPoly::minimumBoxLength)
        return std::unexpected(PresenceLANFrameError::tooLarge);
    // At most 32768 - 28 = 32740 bytes of plaintext get this far.
    const auto key = deriveLANKey(identity);
    if (!key) return std::unexpected(PresenceLANFrameError::badKey);
    // The label is authenticated with the box, so openLANFrameBytes must pass the same one or the
    // box will not open.
    auto box = ChaChaPoly::seal(key->view(), plaintext, bytesOf(kLANFrameLabel));
    if (!box) return std::unexpected(PresenceLANFrameError::badKey);
    const auto length = static_cast<std::uint32_t>(box->size());
    Bytes frame;
    frame.reserve(kLANFrameHeaderBytes + box->size());
    frame.push_back(static_cast<std::uint8_t>(length >> 24));
    frame.push_back(static_cast<std::uint8_t>(length >> 16));
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length));
    // A 100-byte plaintext gives a 128-byte box, the header 00 00 00 80 and a frame of 132 bytes.
    frame.insert(frame.end(), box->begin(), box->end());
    return frame;
}

std::expected<SecureBytes, PresenceLANFrameError> openLANFrameBytes(const FriendsIdentity& identity,
                                                                    ByteView frame) {
    // At least one byte must follow the header, which also keeps the two slices below in range.
    if (frame.size() <= kLANFrameHeaderBytes) return std::unexpected(PresenceLANFrameError::badLength);
    const auto length = lanFrameBoxLength(frame.first(kLANFrameHeaderBytes));
    const ByteView box = frame.subspan(kLANFrameHeaderBytes);
    // Extra bytes after the box are refused just as missing ones are.
    if (!length || box.size() != *length) return std::unexpected(PresenceLANFrameError::badLength);
    const auto key = deriveLANKey(identity);
    if (!key) return std::unexpected(PresenceLANFrameError::badKey);
    auto opened = ChaChaPoly::open(key->view(), box, bytesOf(kLANFrameLabel));
    if (!opened) return std::unexpected(PresenceLANFrameError::unreadable);
    return std::move(*opened);
}

std::expected<Bytes, PresenceLANFrameError> sealLANFrame(const FriendsIdentity& identity,
                                                         const PresenceLANMessage& message) {
    const auto json = encodePresenceLANMessage(message);
    if (!json) return std::unexpected(PresenceLANFrameError::encodeFailed);
    return sealLANFrameBytes(identity, bytesOf(*json));
}

std::expected<PresenceLANMessage, PresenceLANFrameError> openLANFrame(const FriendsIdentity& identity,
                                                                      ByteView frame) {
    const auto plaintext = openLANFrameBytes(identity, frame);
    if (!plaintext) return std::unexpected(plaintext.error());
    // The view borrows the decrypted buffer, which must stay alive until decoding is done.
    const std::string_view text(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
    auto message = decodePresenceLANMessage(text);
    if (!message) return std::unexpected(PresenceLANFrameError::badMessage);
    return std::move(*message);
}

}  // namespace nappaw
