#pragma once
// Reads the "Props" folder of the application's resources into one ordered list of prop
// definitions. It never fails: a missing folder, a bad "index.json" or a bad "prop.json"
// only shortens the list, silently.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "props/MacPropDefinition.hpp"

namespace nappaw {

namespace MacPropDefinitionLoader {

// Our definition files are a few kilobytes; anything larger is not ours and is skipped
// before it is read.
inline constexpr std::uintmax_t kMaxPropFileBytes = 1024 * 1024;

// "<resourceFolder>/Props" when "Props/tree1/prop.json" exists in it; none without a
// resource folder or without that file.
std::optional<std::filesystem::path> resourcePropsFolder(const std::optional<std::filesystem::path>& resourceFolder);

// The definitions of the folder's visible subfolders: first in the order of "index.json",
// then the rest by id. Among folders defining the same id the one whose name sorts last wins.
// A "customImageFile" becomes the absolute path of a regular file inside the folder, or is
// dropped.
std::vector<MacPropDefinition> loadDefinitions(const std::filesystem::path& folder);

}  // namespace MacPropDefinitionLoader

}  // namespace nappaw
