#pragma once
// The one error type of the crypto wrappers. Callers that must hand "the key library's
// error" on unchanged pass this value through.
#include <string_view>

namespace nappaw {

enum class CryptoError {
    invalidKeyLength,      // a key or raw key is not the length its algorithm needs
    invalidParameterSize,  // a nonce or sealed box has the wrong size (a box under 28 bytes)
    invalidPublicKey,      // a peer key whose agreement would give an all-zero secret
    invalidEncoding,       // text that is not valid base64 / base64url
    invalidInput,          // an argument out of range (HKDF length, oversized message)
    authenticationFailed,  // a tag that does not match: wrong key, data or associated data
    randomFailed,          // the system's secure random generator did not answer
    backendFailed,         // OpenSSL failed for another reason
};

// A short English description, for logs.
std::string_view describe(CryptoError error);

}  // namespace nappaw
