#pragma once
// Where the bundle's resources and the user's data live on Linux.
#include <filesystem>
#include <optional>

namespace nappaw {

// The resource folder: `chosen` when given (none when it is not a folder), else "resources"
// next to the running binary, else ../share/lumaro/resources relative to it, else the source
// tree's copy.
std::optional<std::filesystem::path> locateResourceFolder(const std::optional<std::filesystem::path>& chosen = std::nullopt);

// $XDG_DATA_HOME/Lumaro, else ~/.local/share/Lumaro (not created here).
std::filesystem::path applicationSupportPath();

}  // namespace nappaw
