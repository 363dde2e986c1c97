#pragma once
// Small fixtures for the pack tests: a temporary folder and zip archives written with
// libarchive's own writer, including the hostile entries an extractor must refuse.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nappaw::packtest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ZipEntry {
    enum class Kind { file, directory, symlink };
    std::string path;
    std::string content;  // file content, or the link's target
    Kind kind = Kind::file;
    std::int64_t declaredSize = -1;  // -1: the content's size
};

void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);
void writeFile(const std::filesystem::path& file, std::string_view bytes);
std::string readFile(const std::filesystem::path& file);
// Names in a folder (not recursive), sorted.
std::vector<std::string> listNames(const std::filesystem::path& folder);

}  // namespace nappaw::packtest
