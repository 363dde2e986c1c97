/*
 * Turns a name, extension and subfolder into a path below the root, and reads such a file whole as
 * text. readText goes through the virtual find, so a name refused there is never opened. A
 * missing, oversized or unreadable file comes back as nullopt, with no reason given.
 */
#include "platform/ResourceFolder.hpp"

#include <fstream>
#include <sstream>

namespace nappaw {

namespace {
// A name may hold sub-folders but must stay inside the resource folder.
bool staysInside(const std::filesystem::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    // Whole path parts are compared, so "a..b" passes while "a/../b" is refused, even though it
    // would end up inside.
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}
}  // namespace

std::optional<std::string> ResourceFolder::readText(std::string_view name, std::string_view extension,
                                                    std::string_view subfolder) const {
    const auto path = find(name, extension, subfolder);
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > kMaxResourceTextBytes) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    // An empty file sets the fail bit on `out`, not the bad bit on `in`, so it yields an empty
    // string rather than nullopt.
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

std::optional<std::filesystem::path> DirectoryResourceFolder::find(std::string_view name,
                                                                   std::string_view extension,
                                                                   std::string_view subfolder) const {
    std::string fileName(name);
    if (!extension.empty()) {
        fileName += '.';
        fileName += extension;
    }
    std::filesystem::path relative = subfolder.empty() ? std::filesystem::path(fileName)
                                                       : std::filesystem::path(subfolder) / fileName;
    if (!staysInside(relative)) return std::nullopt;
    const auto full = root_ / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

}  // namespace nappaw
