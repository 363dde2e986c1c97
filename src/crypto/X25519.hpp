#pragma once
// X25519 key agreement (RFC 7748). Keys are values like Ed25519's.
#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"
#include "crypto/KeyHandle.hpp"
#include "crypto/SecureBytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <utility>

namespace nappaw {

class X25519 {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t sharedSecretLength = 32;

    class PublicKey {
    public:
        // Exactly 32 bytes, else invalidKeyLength.
        static std::expected<PublicKey, CryptoError> fromRaw(ByteView raw);

        Bytes raw() const { return Bytes(raw_.begin(), raw_.end()); }

        friend bool operator==(const PublicKey& a, const PublicKey& b) { return a.raw_ == b.raw_; }

    private:
        friend class X25519;
        PublicKey(KeyHandle key, const std::array<std::uint8_t, keyLength>& raw) : key_(std::move(key)), raw_(raw) {}

        KeyHandle key_;
        std::array<std::uint8_t, keyLength> raw_{};
    };

    class PrivateKey {
    public:
        static std::expected<PrivateKey, CryptoError> generate();
        // Exactly 32 bytes, else invalidKeyLength.
        static std::expected<PrivateKey, CryptoError> fromRaw(ByteView raw);

        // The 32 raw bytes; empty for a moved-from key.
        SecureBytes raw() const;
        const PublicKey& publicKey() const { return publicKey_; }
        Bytes rawPublicKey() const { return publicKey_.raw(); }

        // The 32-byte shared secret. A peer key of low order, whose secret would be all
        // zeros, gives invalidPublicKey.
        std::expected<SecureBytes, CryptoError> sharedSecret(const PublicKey& peer) const;
        // The same from the peer's 32 raw bytes (invalidKeyLength for another length).
        std::expected<SecureBytes, CryptoError> sharedSecret(ByteView peerRaw) const;

    private:
        friend class X25519;
        PrivateKey(KeyHandle key, PublicKey publicKey) : key_(std::move(key)), publicKey_(std::move(publicKey)) {}
        static std::expected<PrivateKey, CryptoError> adopt(KeyHandle key);

        KeyHandle key_;
        PublicKey publicKey_;
    };
};

}  // namespace nappaw
