#include "crypto/Hkdf.hpp"

#include "crypto/OpenSslSupport.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

namespace nappaw {

std::expected<SecureBytes, CryptoError> Hkdf::deriveKey(ByteView inputKeyMaterial, ByteView salt, ByteView info,
                                                        std::size_t outputLength) {
    if (outputLength == 0 || outputLength > maxOutputLength) return std::unexpected(CryptoError::invalidInput);
    if (openssl::hkdf() == nullptr) return std::unexpected(CryptoError::backendFailed);
    openssl::KdfContext context(EVP_KDF_CTX_new(openssl::hkdf()));
    if (!context) return std::unexpected(CryptoError::backendFailed);

    char digestName[] = "SHA256";
    // OpenSSL takes non-const pointers in its parameter list but only reads them.
    auto octets = [](const char* name, ByteView bytes) {
        return OSSL_PARAM_construct_octet_string(
            name, const_cast<unsigned char*>(openssl::nonNull(bytes.data())), bytes.size());
    };
    OSSL_PARAM params[6];
    std::size_t count = 0;
    params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0);
    params[count++] = octets(OSSL_KDF_PARAM_KEY, inputKeyMaterial);
    // An absent salt is the RFC's default (a block of zeros); OpenSSL treats an empty one so too.
    if (!salt.empty()) params[count++] = octets(OSSL_KDF_PARAM_SALT, salt);
    if (!info.empty()) params[count++] = octets(OSSL_KDF_PARAM_INFO, info);
    params[count] = OSSL_PARAM_construct_end();

    SecureBytes output(outputLength);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params) != 1) {
        return std::unexpected(CryptoError::backendFailed);
    }
    return output;
}

}  // namespace nappaw
