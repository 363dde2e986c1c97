#pragma once
// Extraction of a pack's archive ("windows.zip") into a fresh staging folder. The archive
// is outside input: only plain files and folders are written, every path stays inside the
// destination, and the entry count and the bytes written are capped.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <variant>

#include "characters/packs/AvatarPackError.hpp"

namespace nappaw {

// A pack holds a few dozen stills and clips; far more entries means a hostile archive.
inline constexpr std::size_t kMaxAvatarArchiveEntries = 4096;
// Far above any real pack; bounds the disk a hostile archive (a "zip bomb") can fill.
inline constexpr std::uint64_t kMaxAvatarArchiveBytes = 512ull * 1024ull * 1024ull;

struct AvatarArchiveLimits {
    std::size_t maxEntries = kMaxAvatarArchiveEntries;
    std::uint64_t maxTotalBytes = kMaxAvatarArchiveBytes;
};

// Why processing an opened archive stopped.
struct AvatarArchiveError {
    enum class Reason : std::uint8_t {
        corrupt,           // the archive's data cannot be decoded
        unsafePath,        // absolute, "..", empty or otherwise leaving the destination
        unsupportedEntry,  // a symbolic or hard link, a device, a pipe or a socket
        tooManyEntries,    // more than the limit of entries
        tooLarge,          // more than the limit of bytes once extracted
        writeFailed,       // the destination refused a folder or a file
    };
    Reason reason = Reason::corrupt;
    std::string entry;    // the entry's path as the archive names it, when known
    std::string message;  // the library's or the system's words, for logs

    friend bool operator==(const AvatarArchiveError& a, const AvatarArchiveError& b) {
        return a.reason == b.reason && a.entry == b.entry;
    }
};

std::string describe(const AvatarArchiveError& error);
std::ostream& operator<<(std::ostream& out, const AvatarArchiveError& error);

// `unreadable` (AvatarPackError) when the archive cannot be opened; otherwise the
// processing error. On failure the destination may hold part of the content: the
// caller deletes it. The destination must exist and be empty.
using AvatarArchiveFailure = std::variant<AvatarPackError, AvatarArchiveError>;
std::expected<void, AvatarArchiveFailure> extractAvatarArchive(const std::filesystem::path& archive,
                                                               const std::filesystem::path& destination,
                                                               const AvatarArchiveLimits& limits = {});

}  // namespace nappaw
