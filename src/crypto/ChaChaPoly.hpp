#pragma once
// ChaCha20-Poly1305 (RFC 8439) in the combined layout: nonce(12) || ciphertext || tag(16).
#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"
#include "crypto/SecureBytes.hpp"

#include <cstddef>
#include <expected>

namespace nappaw {

class ChaChaPoly {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t nonceLength = 12;
    static constexpr std::size_t tagLength = 16;
    // The smallest combined box: an empty message.
    static constexpr std::size_t minimumBoxLength = nonceLength + tagLength;
    // OpenSSL counts message bytes in an int; larger messages are refused (invalidInput).
    static constexpr std::size_t maxMessageLength = 0x7fff0000;

    // Seals under a fresh random nonce. A key that is not 32 bytes gives invalidKeyLength.
    static std::expected<Bytes, CryptoError> seal(ByteView key, ByteView plaintext, ByteView associatedData = {});
    // Seals under the given 12-byte nonce (invalidParameterSize otherwise). A nonce must
    // never be used twice with one key.
    static std::expected<Bytes, CryptoError> sealWithNonce(ByteView key, ByteView nonce, ByteView plaintext,
                                                           ByteView associatedData = {});

    // Opens a combined box: under 28 bytes gives invalidParameterSize, a tag that does not
    // match (wrong key, changed box or associated data) gives authenticationFailed.
    static std::expected<SecureBytes, CryptoError> open(ByteView key, ByteView combinedBox,
                                                        ByteView associatedData = {});
};

}  // namespace nappaw
