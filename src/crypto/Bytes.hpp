#pragma once
// Plain byte strings for everything that is not secret (public keys, signatures, sealed
// boxes, digests). Secrets use SecureBytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nappaw {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text as they are (UTF-8 for the system's own texts).
inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Bytes toBytes(std::string_view text) {
    const ByteView view = bytesOf(text);
    return Bytes(view.begin(), view.end());
}

// Compares in time that depends only on the lengths, for tags and secrets.
bool constantTimeEqual(ByteView a, ByteView b);

}  // namespace nappaw
