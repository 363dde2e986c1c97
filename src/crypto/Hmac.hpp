#pragma once
// HMAC-SHA256. Like Sha256 it cannot fail for any key or message.
#include "crypto/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace nappaw {

class Hmac {
public:
    static constexpr std::size_t codeLength = 32;
    using Code = std::array<std::uint8_t, codeLength>;

    static Code authenticate(ByteView key, ByteView message);
    // Checks a code in constant time; a code of the wrong length is not valid.
    static bool isValid(ByteView code, ByteView key, ByteView message);
};

}  // namespace nappaw
