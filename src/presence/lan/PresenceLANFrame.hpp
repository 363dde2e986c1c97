#pragma once
// The sealed frame the LAN peer sends: a 4-byte big-endian length N (1 to 32768), then N
// bytes of a ChaCha20-Poly1305 combined box (nonce, ciphertext, tag) over the JSON of
// one message. Every device of the account derives the same key from the account
// identity, so only the account's devices can read or forge a frame.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"
#include "crypto/SecureBytes.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

inline constexpr std::size_t kLANFrameHeaderBytes = 4;
// The longest box a frame may carry: a presence message with its 50 events stays far
// below it, and a reader never holds more than this for one frame.
inline constexpr std::uint32_t kLANMaxBoxBytes = 32768;

// Protocol constants, the same on every device of the account: the key-derivation
// label (21 bytes) and the associated data of every box (27 bytes).
inline constexpr std::string_view kLANKeyLabel = "pelko.lan.presence.v1";
inline constexpr std::string_view kLANFrameLabel = "pelko.lan.presence.frame.v1";
static_assert(kLANKeyLabel.size() == 21 && kLANFrameLabel.size() == 27);

enum class PresenceLANFrameError {
    badKey,         // the identity's keys give no LAN key
    tooLarge,       // the box would be longer than kLANMaxBoxBytes
    badLength,      // a header that announces 0, more than the limit, or not the bytes that follow
    unreadable,     // the box does not open: another account, a changed byte, a short box
    badMessage,     // it opened, but is not a message
    encodeFailed,   // the message has no JSON form
};

// The box length a 4-byte header announces, when it is 1 to kLANMaxBoxBytes. Checked
// before anything is read or allocated for the box.
std::optional<std::uint32_t> lanFrameBoxLength(ByteView header);

// HKDF-SHA256 over the raw box key, salted with the UTF-8 account key id; 32 bytes.
std::expected<SecureBytes, CryptoError> deriveLANKey(const FriendsIdentity& identity);

// Seals bytes into a frame (header and box) under a fresh nonce.
std::expected<Bytes, PresenceLANFrameError> sealLANFrameBytes(const FriendsIdentity& identity, ByteView plaintext);
// Opens a whole frame (header and box) to the plaintext.
std::expected<SecureBytes, PresenceLANFrameError> openLANFrameBytes(const FriendsIdentity& identity,
                                                                    ByteView frame);

std::expected<Bytes, PresenceLANFrameError> sealLANFrame(const FriendsIdentity& identity,
                                                         const PresenceLANMessage& message);
std::expected<PresenceLANMessage, PresenceLANFrameError> openLANFrame(const FriendsIdentity& identity,
                                                                      ByteView frame);

}  // namespace nappaw
