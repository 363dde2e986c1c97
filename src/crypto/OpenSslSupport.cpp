/*
 * Fetches the OpenSSL algorithms that the crypto sources share and gives them one fatal exit.
 */
#include "crypto/OpenSslSupport.hpp"

#include <openssl/err.h>

#include <cstdio>
#include <cstdlib>

namespace nappaw::openssl {

const EVP_MD* sha256() {
    // Initialised once even if several threads call first; a failed fetch stays null for the life
    // of the process.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

const EVP_CIPHER* chaCha20Poly1305() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}

EVP_KDF* hkdf() {
    static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

void abortOnBackendFailure(const char* operation) {
    std::fprintf(stderr, "crypto: %s failed in OpenSSL\n", operation);
    ERR_print_errors_fp(stderr);
    std::abort();
}

}  // namespace nappaw::openssl
