/*
 * Unpacks a zip archive entry by entry through libarchive, stopping at the first problem. Each
 * entry is counted, its type and path are checked, and only then is a folder made or a file opened
 * and filled in chunks. A running byte total spans the whole archive, so many small files meet the
 * same limit as one large file. Failures carry the entry's name where there is one and words for
 * the logs.
 */
#include "characters/packs/AvatarArchive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "characters/packs/ErrorText.hpp"

namespace nappaw {

namespace {

constexpr std::size_t kOpenBlockBytes = 64 * 1024;
constexpr std::size_t kCopyBufferBytes = 64 * 1024;

// Freeing a read archive also closes it, so each early return below releases the archive file.
struct ArchiveReader {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Closes the descriptor when the scope ends, early returns included. Keep it an uncopied local:
// two copies would close the same number twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The library gives null when it has recorded no message, and a std::string must not be built from
// null.
std::string libraryMessage(archive* a) {
    const char* text = archive_error_string(a);
    return text ? std::string(text) : std::string("archive error");
}

// The entry's path below the destination, or none when it is empty, absolute or steps out.
std::optional<std::filesystem::path> safeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::filesystem::path relative;
    std::size_t start = 0;
    // Rebuilds the path part by part, dropping empty and "." parts: "a/./b//c.png" becomes
    // "a/b/c.png". The bound includes size() so that "dir/" ends with one empty part and yields
    // "dir".
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        const std::string_view part = name.substr(start, end - start);
        // Refused wherever it stands, so "a/../b" fails even though it would end up inside; a name
        // like "..." is an ordinary part.
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") relative /= std::string(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // Names such as "." or "./" leave nothing to append and would mean the destination itself.
    if (relative.empty()) return std::nullopt;
    return relative;
}

AvatarArchiveError failure(AvatarArchiveError::Reason reason, std::string entry, std::string message) {
    return AvatarArchiveError{reason, std::move(entry), std::move(message)};
}

// A write may take only part of the data, so the loop moves on by what was taken, and a call
// interrupted by a signal is repeated. On false, errno still holds the cause, which the caller
// turns into the message.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string describe(const AvatarArchiveError& error) {
    std::string_view reason;
    // Without a default branch, compilers can warn when a new Reason has no word here.
    switch (error.reason) {
        case AvatarArchiveError::Reason::corrupt:
            reason = "corrupt";
            break;
        case AvatarArchiveError::Reason::unsafePath:
            reason = "unsafePath";
            break;
        case AvatarArchiveError::Reason::unsupportedEntry:
            reason = "unsupportedEntry";
            break;
        case AvatarArchiveError::Reason::tooManyEntries:
            reason = "tooManyEntries";
            break;
        case AvatarArchiveError::Reason::tooLarge:
            reason = "tooLarge";
            break;
        case AvatarArchiveError::Reason::writeFailed:
            reason = "writeFailed";
            break;
    }
    // The entry name is the archive's; the library's words may quote it too.
    return std::string(reason) + "(" + errorTextName(error.entry) + "): " + errorTextName(error.message);
}

std::ostream& operator<<(std::ostream& out, const AvatarArchiveError& error) { return out << describe(error); }

std::expected<void, AvatarArchiveFailure> extractAvatarArchive(const std::filesystem::path& archivePath,
                                                               const std::filesystem::path& destination,
                                                               const AvatarArchiveLimits& limits) {
    using Reason = AvatarArchiveError::Reason;
    std::unique_ptr<archive, ArchiveReader> reader(archive_read_new());
    if (!reader) return std::unexpected(AvatarPackError(AvatarPackError::Unreadable{archivePath.string()}));
    // Only the pack's own format; nothing else the library could be talked into reading.
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kOpenBlockBytes) != ARCHIVE_OK)
        return std::unexpected(AvatarPackError(AvatarPackError::Unreadable{archivePath.string()}));

    std::vector<char> buffer(kCopyBufferBytes);
    std::size_t entries = 0;
    // Stays at or below maxTotalBytes, since each chunk is tested before it is added. The unsigned
    // subtractions below rely on this: a larger total would wrap round to a huge allowance.
    std::uint64_t written = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // A warning still comes with a usable entry, so it passes; other statuses mean the headers
        // can no longer be followed.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return std::unexpected(failure(Reason::corrupt, {}, libraryMessage(reader.get())));

        // The plain name stands in when no UTF-8 form can be made. With neither, the name is empty
        // and the path check refuses it.
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        // Folders count too, and the count rises before the test: with a limit of 2, the third
        // entry fails.
        if (++entries > limits.maxEntries)
            return std::unexpected(
                failure(Reason::tooManyEntries, name, "more than " + std::to_string(limits.maxEntries) + " entries"));

        const auto type = archive_entry_filetype(entry);
        // Links are asked for separately because a hard link is a property of the entry beside its
        // file type, and may sit on one that looks like a regular file.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return std::unexpected(
                failure(Reason::unsupportedEntry, name, "only plain files and folders are extracted"));
        const auto relative = safeRelativePath(name);
        if (!relative) return std::unexpected(failure(Reason::unsafePath, name, "path leaves the destination"));
        const std::filesystem::path target = destination / *relative;

        std::error_code ec;
        if (type == AE_IFDIR) {
            std::filesystem::create_directories(target, ec);
            if (ec) return std::unexpected(failure(Reason::writeFailed, name, ec.message()));
            continue;
        }
        // Turns away an entry that already declares too much before its file is created. The size
        // may be unset, and the test for a positive value keeps the cast to unsigned valid.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxTotalBytes - written)
            return std::unexpected(failure(Reason::tooLarge, name, "extracted content exceeds the limit"));
        // An archive may list a file without listing its folders first. A folder that already
        // exists is no error, so the error code is tested and not the return value.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(failure(Reason::writeFailed, name, ec.message()));
        // No link can exist below the fresh destination, and O_NOFOLLOW keeps it so.
        Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (out.fd < 0) return std::unexpected(failure(Reason::writeFailed, name, std::strerror(errno)));
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (n == 0) break;
            // Here every negative status stops the extraction, warnings included, unlike at the
            // header read.
            if (n < 0) return std::unexpected(failure(Reason::corrupt, name, libraryMessage(reader.get())));
            // The declared size may lie; count what really comes out.
            if (static_cast<std::uint64_t>(n) > limits.maxTotalBytes - written)
                return std::unexpected(failure(Reason::tooLarge, name, "extracted content exceeds the limit"));
            // With a limit of 100 and 70 written, a chunk of 40 was refused above because only 30
            // remain. A path that appears twice is counted twice, though the file keeps just the
            // later content.
            written += static_cast<std::uint64_t>(n);
            if (!writeAll(out.fd, buffer.data(), static_cast<std::size_t>(n)))
                return std::unexpected(failure(Reason::writeFailed, name, std::strerror(errno)));
        }
    }
    return {};
}

}  // namespace nappaw
