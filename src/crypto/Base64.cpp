#include "crypto/Base64.hpp"

#include <array>
#include <cstdint>

namespace nappaw {

namespace {

constexpr std::string_view standardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xff;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = invalid;
    for (std::size_t i = 0; i < standardAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(standardAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> decodeTable = makeDecodeTable();

std::string encodeWith(ByteView bytes, std::string_view alphabet, bool pad) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += alphabet[(group >> 18) & 0x3f];
        text += alphabet[(group >> 12) & 0x3f];
        text += alphabet[(group >> 6) & 0x3f];
        text += alphabet[group & 0x3f];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        text += alphabet[(group >> 18) & 0x3f];
        text += alphabet[(group >> 12) & 0x3f];
        if (pad) text += "==";
    } else if (rest == 2) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        text += alphabet[(group >> 18) & 0x3f];
        text += alphabet[(group >> 12) & 0x3f];
        text += alphabet[(group >> 6) & 0x3f];
        if (pad) text += '=';
    }
    return text;
}

}  // namespace

std::string Base64::encode(ByteView bytes) { return encodeWith(bytes, standardAlphabet, true); }

std::string Base64::encodeUrl(ByteView bytes) {
    return encodeWith(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

std::expected<Bytes, CryptoError> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::unexpected(CryptoError::invalidEncoding);
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t significant = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            std::uint8_t value = 0;
            if (j < significant) {
                value = decodeTable[static_cast<unsigned char>(text[i + j])];
                if (value == invalid) return std::unexpected(CryptoError::invalidEncoding);
            }
            group = (group << 6) | value;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (significant >= 3) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (significant == 4) bytes.push_back(static_cast<std::uint8_t>(group));
        // Bits past the last byte must be zero, so every byte string has one text.
        if ((significant == 2 && (group & 0xffff) != 0) || (significant == 3 && (group & 0xff) != 0)) {
            return std::unexpected(CryptoError::invalidEncoding);
        }
    }
    return bytes;
}

std::expected<Bytes, CryptoError> Base64::decodeUrl(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (standard.size() % 4 != 0) standard += '=';
    return decode(standard);
}

std::expected<Bytes, CryptoError> Base64::decodeUrlUnpadded(std::string_view text) {
    for (const char c : text) {
        const bool url = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_';
        if (!url) return std::unexpected(CryptoError::invalidEncoding);
    }
    return decodeUrl(text);
}

}  // namespace nappaw
