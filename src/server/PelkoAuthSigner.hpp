#pragma once
// Who signs server requests, and the "Authorization" value that proves it: an Ed25519
// signature over five lines (domain, method, path with query, millisecond timestamp,
// base64url SHA-256 of the body).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"
#include "crypto/Ed25519.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

// First 22 characters of the unpadded base64url SHA-256 of the 32-byte public key: an
// account's id on the server and the key id of the Authorization header.
std::string signingKeyID(const Ed25519::PublicKey& publicKey);

class PelkoAuthSigner {
public:
    enum class Kind { account, device };

    static PelkoAuthSigner account(FriendsIdentity identity) { return PelkoAuthSigner(std::move(identity)); }
    static PelkoAuthSigner device(PelkoDeviceKey key) { return PelkoAuthSigner(std::move(key)); }

    Kind kind() const { return value_.index() == 0 ? Kind::account : Kind::device; }
    const FriendsIdentity* accountIdentity() const { return std::get_if<FriendsIdentity>(&value_); }
    const PelkoDeviceKey* deviceKey() const { return std::get_if<PelkoDeviceKey>(&value_); }

    // The five lines joined by "\n", as UTF-8 bytes. Cannot fail.
    static std::string canonicalMessage(std::string_view method, std::string_view pathWithQuery,
                                        std::int64_t timestampMillis, ByteView body);

    // "Pelko-Sig v1 " or "Pelko-Dev v1 ", key id, " ", timestamp, " ", signature.
    std::expected<std::string, CryptoError> authorizationHeader(std::string_view method,
                                                                std::string_view pathWithQuery,
                                                                std::int64_t timestampMillis, ByteView body) const;

    // The account the signer speaks for: a device's recorded owner id when it has one.
    std::string keyID() const;

private:
    explicit PelkoAuthSigner(FriendsIdentity identity) : value_(std::move(identity)) {}
    explicit PelkoAuthSigner(PelkoDeviceKey key) : value_(std::move(key)) {}
    const Ed25519::PrivateKey& signingKey() const;

    std::variant<FriendsIdentity, PelkoDeviceKey> value_;
};

}  // namespace nappaw
