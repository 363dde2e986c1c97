/*
 * Builds the Authorization header that proves a request was signed with an account or device
 * Ed25519 key. The method, path, time and body digest are joined into one canonical text, that
 * text is signed, and the header carries the key id, the time and the signature. A verifier must
 * rebuild the same text byte for byte, so changing the layout breaks existing signatures.
 */
#include "server/PelkoAuthSigner.hpp"

#include "base/Text.hpp"
#include "crypto/Base64.hpp"
#include "crypto/Sha256.hpp"

namespace nappaw {

namespace {
constexpr std::string_view kDomain = "pelko-friends-v1";
constexpr std::size_t kKeyIDLength = 22;
}  // namespace

std::string signingKeyID(const Ed25519::PublicKey& publicKey) {
    const Bytes raw = publicKey.raw();
    const auto digest = Sha256::hash(raw);
    // 22 characters of base64url carry 132 bits of the digest, enough to tell keys apart without
    // sending the key.
    return Base64::encodeUrl(digest).substr(0, kKeyIDLength);
}

std::string PelkoAuthSigner::canonicalMessage(std::string_view method, std::string_view pathWithQuery,
                                              std::int64_t timestampMillis, ByteView body) {
    // An empty body is hashed too, so the digest line is present for every request.
    const auto digest = Sha256::hash(body);
    std::string message;
    message.reserve(kDomain.size() + method.size() + pathWithQuery.size() + 80);
    message += kDomain;
    message += '\n';
    // Upper-casing makes "get" and "GET" sign the same text. The path is taken exactly as given,
    // query included, and no newline follows the digest.
    message += upperCased(method);
    message += '\n';
    message += pathWithQuery;
    message += '\n';
    message += std::to_string(timestampMillis);
    message += '\n';
    message += Base64::encodeUrl(digest);
    return message;
}

const Ed25519::PrivateKey& PelkoAuthSigner::signingKey() const {
    if (const auto* identity = accountIdentity()) return identity->signing;
    // Reached only without an account identity; std::get throws if the variant does not hold a
    // device key.
    return std::get<PelkoDeviceKey>(value_).signing;
}

std::expected<std::string, CryptoError> PelkoAuthSigner::authorizationHeader(std::string_view method,
                                                                             std::string_view pathWithQuery,
                                                                             std::int64_t timestampMillis,
                                                                             ByteView body) const {
    const std::string message = canonicalMessage(method, pathWithQuery, timestampMillis, body);
    const auto signature = signingKey().sign(bytesOf(message));
    if (!signature) return std::unexpected(signature.error());
    std::string header = kind() == Kind::device ? "Pelko-Dev v1 " : "Pelko-Sig v1 ";
    header += signingKeyID(signingKey().publicKey());
    header += ' ';
    // This must be the timestamp that was signed, as the verifier needs it to rebuild the message.
    header += std::to_string(timestampMillis);
    header += ' ';
    header += Base64::encodeUrl(*signature);
    return header;
}

std::string PelkoAuthSigner::keyID() const {
    // A device key with an owner reports the owner's id here, while the header above names the
    // signing key itself.
    if (const auto* device = deviceKey(); device && device->ownerID) return *device->ownerID;
    return signingKeyID(signingKey().publicKey());
}

}  // namespace nappaw
