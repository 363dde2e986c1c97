#pragma once
// Bytes from the system's cryptographically secure generator (OpenSSL's RAND_bytes).
#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace nappaw {

class SecureRandom {
public:
    static std::expected<void, CryptoError> fill(std::span<std::uint8_t> buffer);
    static std::expected<Bytes, CryptoError> bytes(std::size_t count);
};

}  // namespace nappaw
