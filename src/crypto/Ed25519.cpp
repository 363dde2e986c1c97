/*
 * Wraps OpenSSL's Ed25519 keys as value types that sign and verify. Both ways of obtaining a
 * private key end in adopt, which reads the public half out of the same OpenSSL key, so the two
 * halves cannot disagree. Signing and verifying build a new digest context per call, so nothing
 * carries over from one message to the next. Failures to make a key or to sign come back as a
 * CryptoError, while verify folds its failures into false.
 */
#include "crypto/Ed25519.hpp"

#include "crypto/OpenSslSupport.hpp"

#include <algorithm>

namespace nappaw {

namespace {

std::expected<std::array<std::uint8_t, Ed25519::keyLength>, CryptoError> rawPublicOf(evp_pkey_st* key) {
    std::array<std::uint8_t, Ed25519::keyLength> raw{};
    // Goes in as the buffer's capacity and comes back as the bytes written, so the check below
    // also rejects a short key.
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != raw.size()) {
        return std::unexpected(CryptoError::backendFailed);
    }
    return raw;
}

}  // namespace

std::expected<Ed25519::PublicKey, CryptoError> Ed25519::PublicKey::fromRaw(ByteView raw) {
    if (raw.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    KeyHandle key(EVP_PKEY_new_raw_public_key_ex(nullptr, "ED25519", nullptr, raw.data(), raw.size()));
    if (!key) return std::unexpected(CryptoError::backendFailed);
    // The raw bytes are kept beside the handle so that raw() and operator== need no OpenSSL call.
    // The length check above guarantees that the copy fits.
    std::array<std::uint8_t, keyLength> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return PublicKey(std::move(key), bytes);
}

bool Ed25519::PublicKey::verify(ByteView signature, ByteView message) const {
    if (!key_ || signature.size() != signatureLength) return false;
    openssl::DigestContext context(EVP_MD_CTX_new());
    // The digest arguments stay null because Ed25519 does its own hashing; OpenSSL refuses a
    // digest named here.
    if (!context || EVP_DigestVerifyInit_ex(context.get(), nullptr, nullptr, nullptr, nullptr, key_.get(), nullptr) != 1) {
        return false;
    }
    // Compared with 1 because OpenSSL may report an error as a negative number, which would
    // otherwise convert to true.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), openssl::nonNull(message.data()),
                            message.size())
           == 1;
}

std::expected<Ed25519::PrivateKey, CryptoError> Ed25519::PrivateKey::adopt(KeyHandle key) {
    if (!key) return std::unexpected(CryptoError::backendFailed);
    auto raw = rawPublicOf(key.get());
    if (!raw) return std::unexpected(raw.error());
    // The public half shares the same OpenSSL key, which verifies with its public part.
    PublicKey publicKey(key, *raw);
    // The handle may be moved only now: the copy made for the public half needed it live.
    return PrivateKey(std::move(key), std::move(publicKey));
}

std::expected<Ed25519::PrivateKey, CryptoError> Ed25519::PrivateKey::generate() {
    // A failed keygen gives a null handle, which adopt turns into backendFailed.
    return adopt(KeyHandle(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")));
}

std::expected<Ed25519::PrivateKey, CryptoError> Ed25519::PrivateKey::fromRaw(ByteView raw) {
    if (raw.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    return adopt(KeyHandle(EVP_PKEY_new_raw_private_key_ex(nullptr, "ED25519", nullptr, raw.data(), raw.size())));
}

SecureBytes Ed25519::PrivateKey::raw() const {
    if (!key_) return {};
    SecureBytes raw(keyLength);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_private_key(key_.get(), raw.data(), &length) != 1 || length != keyLength) {
        // The return type has no room for an error, and an empty result already means a moved-from
        // key.
        openssl::abortOnBackendFailure("Ed25519 raw private key");
    }
    return raw;
}

std::expected<Bytes, CryptoError> Ed25519::PrivateKey::sign(ByteView message) const {
    if (!key_) return std::unexpected(CryptoError::backendFailed);
    openssl::DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit_ex(context.get(), nullptr, nullptr, nullptr, nullptr, key_.get(), nullptr) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    Bytes signature(signatureLength);
    std::size_t length = signature.size();
    // Ed25519 signs the whole message in one call; OpenSSL offers no piecewise update for it.
    if (EVP_DigestSign(context.get(), signature.data(), &length, openssl::nonNull(message.data()), message.size()) != 1
        || length != signatureLength) {
        return std::unexpected(CryptoError::backendFailed);
    }
    return signature;
}

}  // namespace nappaw
