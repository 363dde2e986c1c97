#include "platform/ApplicationSupport.hpp"

namespace nappaw {

std::optional<std::filesystem::path> DirectoryApplicationSupport::folder() const {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec || !std::filesystem::is_directory(path_, ec)) return std::nullopt;
    return path_;
}

}  // namespace nappaw
