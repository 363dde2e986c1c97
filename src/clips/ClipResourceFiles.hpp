#pragma once
// How the clip manifests name the files beside them in the resource folder.
#include <filesystem>
#include <string_view>

namespace nappaw {

class ResourceFolder;

// Whether files named by a manifest (movies, pictures, layer sequences) must exist for
// their entry to be accepted. The built-in catalogs always require them.
enum class MovieCheck { skip, require };

namespace clipfiles {

// folder root / name; the current directory "." stands in when there is no folder.
std::filesystem::path fileURL(const ResourceFolder* folder, std::string_view name);
// True when the folder holds the file. Names that leave the folder never exist.
bool exists(const ResourceFolder* folder, std::string_view name);

}  // namespace clipfiles
}  // namespace nappaw
