/*
 * Fills buffers with random bytes from OpenSSL and reports failure as randomFailed.
 */
#include "crypto/SecureRandom.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace nappaw {

std::expected<void, CryptoError> SecureRandom::fill(std::span<std::uint8_t> buffer) {
    // RAND_bytes counts in int; fill larger buffers in pieces.
    constexpr std::size_t chunk = INT_MAX;
    // With a 32-bit int, 3 GiB takes two rounds: 2147483647 bytes, then 1073741825. An empty
    // buffer skips the loop and succeeds.
    for (std::size_t offset = 0; offset < buffer.size(); offset += chunk) {
        const std::size_t count = std::min(chunk, buffer.size() - offset);
        if (RAND_bytes(buffer.data() + offset, static_cast<int>(count)) != 1) {
            // Earlier pieces stay written, so the buffer must not be used after an error.
            return std::unexpected(CryptoError::randomFailed);
        }
    }
    return {};
}

std::expected<Bytes, CryptoError> SecureRandom::bytes(std::size_t count) {
    Bytes result(count);
    if (auto filled = fill(result); !filled) return std::unexpected(filled.error());
    return result;
}

}  // namespace nappaw
