/*
 * Fills a fresh temporary directory with symlinks to another directory's top-level entries and
 * deletes it on destruction; remove_all does not follow symlinks, so the linked originals stay.
 */
#include "e2e/ResourceCopy.hpp"

#include <algorithm>
#include <random>

namespace nappaw::e2e {

ResourceCopy::ResourceCopy(const std::filesystem::path& original, const std::vector<std::string>& ownEntries)
    : original_(original) {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("lumaro-e2e-resources-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    for (const auto& entry : std::filesystem::directory_iterator(original)) {
        const std::string name = entry.path().filename().string();
        if (std::ranges::find(ownEntries, name) != ownEntries.end()) continue;
        std::filesystem::create_symlink(entry.path(), dir_ / name);
    }
}

ResourceCopy::~ResourceCopy() {
    // With an error code, a failed removal is dropped instead of thrown from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

}  // namespace nappaw::e2e
