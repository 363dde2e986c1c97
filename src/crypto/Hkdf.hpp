#pragma once
// HKDF-SHA256 (extract then expand). An empty salt means a salt of 32 zero bytes.
#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"
#include "crypto/SecureBytes.hpp"

#include <cstddef>
#include <expected>

namespace nappaw {

class Hkdf {
public:
    // The longest output the construction allows: 255 blocks of 32 bytes.
    static constexpr std::size_t maxOutputLength = 255 * 32;

    // outputLength must be 1 to maxOutputLength, else invalidInput.
    static std::expected<SecureBytes, CryptoError> deriveKey(ByteView inputKeyMaterial, ByteView salt,
                                                             ByteView info, std::size_t outputLength);
};

}  // namespace nappaw
