/*
 * Finds the resource folder by testing candidate directories on disk, and builds the data folder's
 * path from environment variables alone. Neither function keeps a result, so each call looks
 * again.
 */
#include "linux/LinuxFolders.hpp"

#include <cstdlib>

namespace nappaw {

namespace {
bool isFolder(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}
}  // namespace

std::optional<std::filesystem::path> locateResourceFolder(const std::optional<std::filesystem::path>& chosen) {
    if (chosen) {
        // A chosen path that fails ends the search; the other places aren't tried.
        if (isFolder(*chosen)) return *chosen;
        return std::nullopt;
    }
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto dir = exe.parent_path();
        for (const auto& candidate : {dir / "resources", dir / ".." / "share" / "lumaro" / "resources"})
            if (isFolder(candidate)) return std::filesystem::weakly_canonical(candidate, ec);
    }
    // A developer build run from the build tree finds the source tree's copy.
    if (isFolder(LUMARO_SOURCE_RESOURCES)) return std::filesystem::path(LUMARO_SOURCE_RESOURCES);
    return std::nullopt;
}

std::filesystem::path applicationSupportPath() {
    // A relative value is ignored: "data" falls through to HOME, while "/srv/d" gives
    // "/srv/d/Lumaro".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "Lumaro";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "Lumaro";
    return std::filesystem::path(".local") / "share" / "Lumaro";
}

}  // namespace nappaw
