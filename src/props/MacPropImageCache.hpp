#pragma once
// Whether a prop picture can be shown. Asked for every prop on every recomputation of the
// placements and from several windows, so each asset name is loaded once per process and
// the answer kept, a missing picture included (a picture added later shows after a
// relaunch). A prop's own picture file is looked for afresh on every call. The app makes
// one and passes it by reference; any thread may ask.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

class MacPropImageCache {
public:
    // Whether the named bundle picture loads. Called outside the cache's lock, possibly
    // from several threads at once.
    using Loader = std::function<bool(std::string_view assetName)>;

    explicit MacPropImageCache(Loader loader) : loader_(std::move(loader)) {}
    MacPropImageCache(const MacPropImageCache&) = delete;
    MacPropImageCache& operator=(const MacPropImageCache&) = delete;

    // An empty custom path counts as none.
    bool macPropImage(std::string_view assetName, const std::optional<std::string>& customImagePath) const;

private:
    Loader loader_;
    mutable std::mutex lock_;  // guards known_ only; never held while loading
    mutable std::map<std::string, bool, std::less<>> known_;
};

}  // namespace nappaw
