/*
 * Hashes with SHA-256, either in one call or through a context that update feeds and finalize
 * reads. Both routes end the process on a backend failure, so callers have no error to handle.
 */
#include "crypto/Sha256.hpp"

#include "crypto/OpenSslSupport.hpp"

namespace nappaw {

Sha256::Digest Sha256::hash(ByteView data) {
    Digest digest{};
    unsigned int length = 0;
    if (openssl::sha256() == nullptr
        || EVP_Digest(openssl::nonNull(data.data()), data.size(), digest.data(), &length, openssl::sha256(), nullptr) != 1
        || length != digestLength) {
        openssl::abortOnBackendFailure("SHA-256");
    }
    return digest;
}

Sha256::Sha256() {
    context_ = EVP_MD_CTX_new();
    if (context_ == nullptr || openssl::sha256() == nullptr || EVP_DigestInit_ex2(context_, openssl::sha256(), nullptr) != 1) {
        openssl::abortOnBackendFailure("SHA-256 init");
    }
}

// Freeing null does nothing, so a moved-from hasher can be destroyed.
Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

Sha256::Sha256(Sha256&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }

Sha256& Sha256::operator=(Sha256&& other) noexcept {
    if (this != &other) {
        // The old context is released first, or its pointer would be lost in the next line.
        EVP_MD_CTX_free(context_);
        context_ = other.context_;
        other.context_ = nullptr;
    }
    return *this;
}

void Sha256::update(ByteView data) {
    // A moved-from hasher starts over rather than failing.
    if (context_ == nullptr) *this = Sha256();
    // An empty view may hold a null pointer; skipping it leaves the digest unchanged.
    if (!data.empty() && EVP_DigestUpdate(context_, data.data(), data.size()) != 1) {
        openssl::abortOnBackendFailure("SHA-256 update");
    }
}

Sha256::Digest Sha256::finalize() {
    if (context_ == nullptr) *this = Sha256();
    Digest digest{};
    unsigned int length = 0;
    // A finalised context takes no more data until it is initialised again, so that happens here,
    // ready for the next message.
    if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digestLength
        || EVP_DigestInit_ex2(context_, openssl::sha256(), nullptr) != 1) {
        openssl::abortOnBackendFailure("SHA-256 final");
    }
    return digest;
}

}  // namespace nappaw
