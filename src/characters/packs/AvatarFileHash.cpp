/*
 * Computes a file's SHA-256 digest in fixed-size chunks and compares a file with an expected size
 * and digest. verify tries the cheap size test first and calls sha256Hex only if that passes,
 * handing on its error unchanged.
 */
#include "characters/packs/AvatarFileHash.hpp"

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "crypto/Sha256.hpp"

namespace nappaw {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }  // a failure to close is ignored
};

}  // namespace

std::expected<std::string, AvatarPackError> AvatarFileHash::sha256Hex(const std::filesystem::path& file) {
    const AvatarPackError unreadable = AvatarPackError::Unreadable{file.string()};
    std::unique_ptr<std::FILE, FileCloser> handle(std::fopen(file.c_str(), "rb"));
    if (!handle) return std::unexpected(unreadable);

    Sha256 hasher;
    std::vector<std::uint8_t> buffer(kReadChunkBytes);
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), handle.get());
        if (count > 0) hasher.update(ByteView(buffer.data(), count));
        // A short read means the end or an error, and only ferror tells which. A file of 600,000
        // bytes gives two full chunks and one of 75,712; one of exactly 262,144 bytes needs a
        // second read that returns nothing.
        if (count < buffer.size()) {
            if (std::ferror(handle.get())) return std::unexpected(unreadable);
            break;
        }
    }
    const Sha256::Digest digest = hasher.finalize();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first, so the byte 0xa7 becomes "a7".
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0f]);
    }
    return hex;
}

std::expected<void, AvatarPackError> AvatarFileHash::verify(const std::filesystem::path& file,
                                                            std::string_view expectedSHA256,
                                                            std::optional<std::int64_t> expectedBytes) {
    if (expectedBytes) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        // A size beyond the signed range would change its value in the cast below, so it is
        // reported as unreadable.
        if (ec || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(AvatarPackError::Unreadable{file.string()});
        const auto actual = static_cast<std::int64_t>(size);
        if (actual != *expectedBytes) return std::unexpected(AvatarPackError::SizeMismatch{*expectedBytes, actual});
    }
    auto digest = sha256Hex(file);
    if (!digest) return std::unexpected(digest.error());
    // The computed digest is lower case, so an expected digest in upper case never matches.
    if (*digest != expectedSHA256)
        return std::unexpected(AvatarPackError::HashMismatch{std::string(expectedSHA256), *digest});
    return {};
}

}  // namespace nappaw
