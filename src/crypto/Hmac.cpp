/*
 * Computes HMAC-SHA256 in a single OpenSSL call and checks a received code by computing it again.
 * A backend failure ends the process, so a partial code is never returned.
 */
#include "crypto/Hmac.hpp"

#include "crypto/OpenSslSupport.hpp"

namespace nappaw {

Hmac::Code Hmac::authenticate(ByteView key, ByteView message) {
    Code code{};
    std::size_t length = 0;
    char digestName[] = "SHA256";
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, digestName, nullptr, openssl::nonNull(key.data()), key.size(),
                  openssl::nonNull(message.data()), message.size(), code.data(), code.size(), &length) == nullptr
        || length != codeLength) {
        openssl::abortOnBackendFailure("HMAC-SHA256");
    }
    return code;
}

bool Hmac::isValid(ByteView code, ByteView key, ByteView message) {
    const Code expected = authenticate(key, message);
    // A 31-byte code fails on its length before a byte is compared.
    return constantTimeEqual(code, expected);
}

}  // namespace nappaw
