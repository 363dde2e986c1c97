/*
 * Answers whether a prop's picture can be shown. A non-empty custom path is looked up on disk and
 * decides alone; otherwise the asset name goes through the locked map, which the loader fills on a
 * miss.
 */
#include "props/MacPropImageCache.hpp"

#include <filesystem>
#include <system_error>

namespace nappaw {

bool MacPropImageCache::macPropImage(std::string_view assetName,
                                     const std::optional<std::string>& customImagePath) const {
    if (customImagePath && !customImagePath->empty()) {
        std::error_code error;
        // The error_code overload makes a failed lookup return false instead of throwing.
        return std::filesystem::is_regular_file(std::filesystem::path(*customImagePath), error);
    }
    {
        std::lock_guard guard(lock_);
        if (const auto hit = known_.find(assetName); hit != known_.end()) return hit->second;
    }
    // Two threads that miss together both load; their answers agree.
    const bool loaded = loader_ && loader_(assetName);
    std::lock_guard guard(lock_);
    known_.insert_or_assign(std::string(assetName), loaded);
    return loaded;
}

}  // namespace nappaw
