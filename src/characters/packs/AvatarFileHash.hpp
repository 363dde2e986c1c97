#pragma once
// The streamed SHA-256 digest of a file, and the size-and-digest test of a downloaded
// archive. Both block the calling thread for the reads; callers choose the thread.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "characters/packs/AvatarPackError.hpp"

namespace nappaw {

struct AvatarFileHash {
    // Memory stays bounded whatever the archive's size.
    static constexpr std::size_t kReadChunkBytes = 262'144;

    // 64 lower-case hexadecimal characters; `unreadable` with the path when the file
    // cannot be opened or read.
    static std::expected<std::string, AvatarPackError> sha256Hex(const std::filesystem::path& file);

    // The size test (when a size is given) comes first, so a file of the wrong size is
    // never read. The digest comparison is exact.
    static std::expected<void, AvatarPackError> verify(const std::filesystem::path& file,
                                                       std::string_view expectedSHA256,
                                                       std::optional<std::int64_t> expectedBytes);
};

}  // namespace nappaw
