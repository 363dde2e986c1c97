#pragma once
// Helpers shared by the crypto sources only; includes OpenSSL, so never include it from
// a public header.
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <memory>

namespace nappaw::openssl {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextFree>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, KdfContextFree>;

// Algorithms fetched once per process; null only when the default provider is missing.
const EVP_MD* sha256();
const EVP_CIPHER* chaCha20Poly1305();
EVP_KDF* hkdf();

// For operations whose only possible failure is memory exhaustion: ends the process the
// way a failed allocation would, with OpenSSL's reason on stderr.
[[noreturn]] void abortOnBackendFailure(const char* operation);

// A pointer OpenSSL accepts for a zero-length input (some calls reject null).
inline const unsigned char* nonNull(const unsigned char* data) {
    static const unsigned char empty = 0;
    return data != nullptr ? data : &empty;
}

}  // namespace nappaw::openssl
