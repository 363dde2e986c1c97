#include "crypto/CryptoError.hpp"

namespace nappaw {

std::string_view describe(CryptoError error) {
    switch (error) {
    case CryptoError::invalidKeyLength: return "invalid key length";
    case CryptoError::invalidParameterSize: return "invalid parameter size";
    case CryptoError::invalidPublicKey: return "invalid public key";
    case CryptoError::invalidEncoding: return "invalid encoding";
    case CryptoError::invalidInput: return "invalid input";
    case CryptoError::authenticationFailed: return "authentication failed";
    case CryptoError::randomFailed: return "secure random generator failed";
    case CryptoError::backendFailed: return "crypto backend failed";
    }
    return "unknown crypto error";
}

}  // namespace nappaw
