#pragma once
// The per-user folder of the application's own files (avatar packs, presence cache,
// outbox): $XDG_DATA_HOME/Lumaro on Linux.
#include <filesystem>
#include <optional>

namespace nappaw {

class ApplicationSupport {
public:
    virtual ~ApplicationSupport() = default;
    // The folder, created on demand; nullopt when it cannot be created.
    virtual std::optional<std::filesystem::path> folder() const = 0;
};

// A fixed folder, created on demand (the tests' temporary folder, or the XDG one).
class DirectoryApplicationSupport final : public ApplicationSupport {
public:
    explicit DirectoryApplicationSupport(std::filesystem::path path) : path_(std::move(path)) {}
    std::optional<std::filesystem::path> folder() const override;

private:
    std::filesystem::path path_;
};

}  // namespace nappaw
