#pragma once
// A folder standing in for the application's resources (handed to the app as
// LUMARO_RESOURCES): every entry of the real one linked, except the ones the test writes
// itself. Removed with the value.
#include <filesystem>
#include <string>
#include <vector>

namespace nappaw::e2e {

class ResourceCopy {
public:
    // Links every entry of `original` into a fresh temporary folder, leaving out `ownEntries`.
    ResourceCopy(const std::filesystem::path& original, const std::vector<std::string>& ownEntries);
    ~ResourceCopy();
    ResourceCopy(const ResourceCopy&) = delete;
    ResourceCopy& operator=(const ResourceCopy&) = delete;

    const std::filesystem::path& original() const { return original_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path original_;
    std::filesystem::path dir_;
};

}  // namespace nappaw::e2e
