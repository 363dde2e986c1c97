#include "clips/ClipResourceFiles.hpp"

#include "platform/ResourceFolder.hpp"

namespace nappaw::clipfiles {

std::filesystem::path fileURL(const ResourceFolder* folder, std::string_view name) {
    const std::filesystem::path base = folder ? folder->root() : std::filesystem::path(".");
    // Appended as a path component: a leading "/" does not replace the folder.
    return base / std::filesystem::path(name).relative_path();
}

// Without a folder nothing is looked up on disk: only the built-in catalogs check
// files, and they always have their folder.
bool exists(const ResourceFolder* folder, std::string_view name) {
    // A NUL inside a name would cut the path short at the operating system.
    if (!folder || name.empty() || name.find('\0') != std::string_view::npos) return false;
    return folder->find(name, {}).has_value();
}

}  // namespace nappaw::clipfiles
