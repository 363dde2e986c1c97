#pragma once
// The application bundle's resource folder (our resources/): manifests, params.json,
// Props/, art. Read-only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

class ResourceFolder {
public:
    virtual ~ResourceFolder() = default;

    // The path of "<subfolder>/<name>.<extension>" when that file exists. An empty
    // extension means the name is used as it stands. Names that try to leave the folder
    // ("..", absolute paths) find nothing.
    virtual std::optional<std::filesystem::path> find(std::string_view name,
                                                      std::string_view extension,
                                                      std::string_view subfolder = {}) const = 0;
    // The whole file, or nullopt when missing or unreadable.
    std::optional<std::string> readText(std::string_view name, std::string_view extension,
                                        std::string_view subfolder = {}) const;
    // Root of the folder (for listing).
    virtual std::filesystem::path root() const = 0;
};

// A resource folder on disk. Also the test double: point it at a fixtures folder.
class DirectoryResourceFolder final : public ResourceFolder {
public:
    explicit DirectoryResourceFolder(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::filesystem::path> find(std::string_view name, std::string_view extension,
                                              std::string_view subfolder = {}) const override;
    std::filesystem::path root() const override { return root_; }

private:
    std::filesystem::path root_;
};

// Largest resource file read whole into memory; manifests are far smaller.
inline constexpr std::uintmax_t kMaxResourceTextBytes = 64u * 1024u * 1024u;

}  // namespace nappaw
