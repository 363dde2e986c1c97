#pragma once
// Ed25519 signatures (RFC 8032). Keys are values: cheap to copy and move (copies share
// one immutable OpenSSL key). A moved-from key is empty: it signs and verifies nothing.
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

class Ed25519 {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t signatureLength = 64;

    class PublicKey {
    public:
        // Exactly 32 bytes, else invalidKeyLength.
        static std::expected<PublicKey, CryptoError> fromRaw(ByteView raw);

        // The 32 raw bytes.
        Bytes raw() const { return Bytes(raw_.begin(), raw_.end()); }
        // False for a signature that is not 64 bytes or does not verify.
        bool verify(ByteView signature, ByteView message) const;

        friend bool operator==(const PublicKey& a, const PublicKey& b) { return a.raw_ == b.raw_; }

    private:
        friend class Ed25519;
        PublicKey(KeyHandle key, const std::array<std::uint8_t, keyLength>& raw) : key_(std::move(key)), raw_(raw) {}

        KeyHandle key_;
        std::array<std::uint8_t, keyLength> raw_{};
    };

    class PrivateKey {
    public:
        // A fresh key from the system's secure random generator.
        static std::expected<PrivateKey, CryptoError> generate();
        // The 32-byte seed (RFC 8032 "secret key"), else invalidKeyLength.
        static std::expected<PrivateKey, CryptoError> fromRaw(ByteView raw);

        // The 32-byte seed; empty for a moved-from key.
        SecureBytes raw() const;
        const PublicKey& publicKey() const { return publicKey_; }
        Bytes rawPublicKey() const { return publicKey_.raw(); }

        // The 64-byte signature of the message.
        std::expected<Bytes, CryptoError> sign(ByteView message) const;

    private:
        friend class Ed25519;
        PrivateKey(KeyHandle key, PublicKey publicKey) : key_(std::move(key)), publicKey_(std::move(publicKey)) {}
        static std::expected<PrivateKey, CryptoError> adopt(KeyHandle key);

        KeyHandle key_;
        PublicKey publicKey_;
    };
};

}  // namespace nappaw
