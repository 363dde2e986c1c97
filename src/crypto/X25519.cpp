/*
 * Wraps OpenSSL's X25519 keys as value types and derives shared secrets from them. Private keys,
 * generated or imported, pass through adopt, which pairs them with their public half. A secret is
 * derived in a context made for that call, from the private key and the peer's public key, and is
 * returned only after its length and contents have been checked.
 */
#include "crypto/X25519.hpp"

#include "crypto/OpenSslSupport.hpp"

#include <algorithm>

namespace nappaw {

namespace {

// Relies on the length being both input and output: OpenSSL reads the capacity from it and stores
// the bytes written.
std::expected<std::array<std::uint8_t, X25519::keyLength>, CryptoError> x25519RawPublicOf(evp_pkey_st* key) {
    std::array<std::uint8_t, X25519::keyLength> raw{};
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != raw.size()) {
        return std::unexpected(CryptoError::backendFailed);
    }
    return raw;
}

// ORs all the bytes together without an early exit, so the time taken does not tell where the
// first non-zero byte of a secret lies.
bool allZero(const SecureBytes& bytes) {
    std::uint8_t accumulated = 0;
    for (std::uint8_t byte : bytes) accumulated |= byte;
    return accumulated == 0;
}

}  // namespace

// Checks only the length and OpenSSL's import. A low-order peer key is rejected later, in
// sharedSecret, where its all-zero result would appear.
std::expected<X25519::PublicKey, CryptoError> X25519::PublicKey::fromRaw(ByteView raw) {
    if (raw.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    KeyHandle key(EVP_PKEY_new_raw_public_key_ex(nullptr, "X25519", nullptr, raw.data(), raw.size()));
    if (!key) return std::unexpected(CryptoError::backendFailed);
    std::array<std::uint8_t, keyLength> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return PublicKey(std::move(key), bytes);
}

std::expected<X25519::PrivateKey, CryptoError> X25519::PrivateKey::adopt(KeyHandle key) {
    if (!key) return std::unexpected(CryptoError::backendFailed);
    auto raw = x25519RawPublicOf(key.get());
    if (!raw) return std::unexpected(raw.error());
    // Copies the handle, which adds a reference to the same OpenSSL key; the original is moved
    // into the private key afterwards.
    PublicKey publicKey(key, *raw);
    return PrivateKey(std::move(key), std::move(publicKey));
}

std::expected<X25519::PrivateKey, CryptoError> X25519::PrivateKey::generate() {
    return adopt(KeyHandle(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519")));
}

std::expected<X25519::PrivateKey, CryptoError> X25519::PrivateKey::fromRaw(ByteView raw) {
    if (raw.size() != keyLength) return std::unexpected(CryptoError::invalidKeyLength);
    return adopt(KeyHandle(EVP_PKEY_new_raw_private_key_ex(nullptr, "X25519", nullptr, raw.data(), raw.size())));
}

SecureBytes X25519::PrivateKey::raw() const {
    // An empty handle must be caught here, as the failure branch below aborts the process.
    if (!key_) return {};
    SecureBytes raw(keyLength);
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_private_key(key_.get(), raw.data(), &length) != 1 || length != keyLength) {
        openssl::abortOnBackendFailure("X25519 raw private key");
    }
    return raw;
}

std::expected<SecureBytes, CryptoError> X25519::PrivateKey::sharedSecret(const PublicKey& peer) const {
    if (!key_ || !peer.key_) return std::unexpected(CryptoError::backendFailed);
    openssl::KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    // The order matters: OpenSSL accepts a peer only on a context already initialised for
    // derivation.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.key_.get()) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    SecureBytes secret(sharedSecretLength);
    std::size_t length = secret.size();
    // OpenSSL itself refuses a low-order peer (all-zero result); the check below keeps that
    // promise whatever the backend does.
    if (EVP_PKEY_derive(context.get(), secret.data(), &length) != 1) {
        // The context and peer were set up successfully by this point, so a failure is attributed
        // to the peer's key.
        return std::unexpected(CryptoError::invalidPublicKey);
    }
    if (length != sharedSecretLength) return std::unexpected(CryptoError::backendFailed);
    // On this return the buffer is wiped by its destructor, as on the other error paths.
    if (allZero(secret)) return std::unexpected(CryptoError::invalidPublicKey);
    return secret;
}

std::expected<SecureBytes, CryptoError> X25519::PrivateKey::sharedSecret(ByteView peerRaw) const {
    auto peer = PublicKey::fromRaw(peerRaw);
    // Passes the error on unchanged, so a 31-byte peer key still gives invalidKeyLength.
    if (!peer) return std::unexpected(peer.error());
    return sharedSecret(*peer);
}

}  // namespace nappaw
