#pragma once
// Base64 of RFC 4648. Decoders never throw and accept nothing but canonical text.
#include "crypto/Bytes.hpp"
#include "crypto/CryptoError.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace nappaw {

class Base64 {
public:
    // Standard alphabet with "=" padding, no line breaks.
    static std::string encode(ByteView bytes);
    // Strict: only the standard alphabet, a length that is a multiple of 4, "=" only as
    // the final one or two characters, no whitespace, and zero unused bits in the last
    // character. Anything else gives invalidEncoding.
    static std::expected<Bytes, CryptoError> decode(std::string_view text);

    // Unpadded base64url: "-" for "+", "_" for "/", no "=".
    static std::string encodeUrl(ByteView bytes);
    // The readers' rule used on the wire: "-" becomes "+", "_" becomes "/", "=" is
    // appended up to a multiple of 4 characters, then strict standard decoding. So
    // unpadded and padded base64url, and standard base64, all decode alike; a length of
    // 4n+1, stray or excess "=", whitespace or other characters give invalidEncoding.
    static std::expected<Bytes, CryptoError> decodeUrl(std::string_view text);
    // Unpadded base64url only, for texts with one spelling (signatures, pinned keys): any
    // character outside "A-Za-z0-9-_" (so "+", "/" and "=" too), a length of 4n+1 or
    // unused bits set give invalidEncoding.
    static std::expected<Bytes, CryptoError> decodeUrlUnpadded(std::string_view text);
};

}  // namespace nappaw
