/*
 * Creates and reads the files that the pack tests work on: a temporary folder that lives as long
 * as its object, zip archives built entry by entry through libarchive, and plain files read and
 * written as bytes. Setup failures in the folder and in opening or starting zip entries throw, so
 * a test stops there. The reading helpers are lenient instead and give an empty result for
 * something that does not exist.
 */
#include "PackFixtures.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nappaw::packtest {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // mkdtemp writes the unique name over the six X in place, so the pattern must be a writable
    // string and is only the real path after the call.
    std::string pattern = (fs::temp_directory_path() / "lumaro-packs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void writeZip(const fs::path& file, const std::vector<ZipEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(std::string("zip open: ") + archive_error_string(a));
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        // The path goes to libarchive as given, so an entry can carry a name such as "../x".
        archive_entry_set_pathname(entry, e.path.c_str());
        switch (e.kind) {
            case ZipEntry::Kind::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_perm(entry, 0644);
                // A declaredSize of 0 or more replaces the real size in the header: three bytes of
                // content with -1 declare 3, with 10 they declare 10.
                archive_entry_set_size(
                    entry, e.declaredSize >= 0 ? e.declaredSize : static_cast<std::int64_t>(e.content.size()));
                break;
            case ZipEntry::Kind::directory:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case ZipEntry::Kind::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_perm(entry, 0777);
                // For a link the content is its target, so no data is written for it further down.
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
        }
        const int status = archive_write_header(a, entry);
        // libarchive's codes are negative and fall with severity; ARCHIVE_WARN itself passes,
        // ARCHIVE_FAILED and ARCHIVE_FATAL throw.
        if (status < ARCHIVE_WARN) throw std::runtime_error(std::string("zip header: ") + archive_error_string(a));
        if (e.kind == ZipEntry::Kind::file && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, without which readers can't list the entries.
    archive_write_close(a);
    archive_write_free(a);
}

void writeFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> listNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception, so an
    // empty result does not prove that the folder exists.
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::ranges::sort(names);
    return names;
}

}  // namespace nappaw::packtest
