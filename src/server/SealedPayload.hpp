#pragma once
// Friend messages sealed end to end: X25519 + HKDF-SHA256 for the pair's key,
// ChaCha20-Poly1305 combined boxes bound to the message's kind and id.
#include <expected>
#include <string_view>

#include "crypto/SecureBytes.hpp"
#include "server/FriendsError.hpp"
#include "server/FriendsModels.hpp"

namespace nappaw {

// Opens `sealed` (unpadded base64url of nonce, ciphertext, tag) with the associated data
// "<first>|<second>" and decodes the plaintext as an InboxPayload. Undecodable text is
// badPayload; a short box, failed authentication and bad JSON are the libraries' errors.
std::expected<InboxPayload, ServerCallError> openSealedPayload(std::string_view sealed, std::string_view first,
                                                               std::string_view second, const SecureBytes& key);

}  // namespace nappaw
