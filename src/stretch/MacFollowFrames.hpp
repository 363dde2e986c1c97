#pragma once
// The frames of the follow clip on show in the stretch window: decoded nearest first on
// the shared decoder's workers, cached for the active clip only, with a nearby frame
// standing in while the wanted one is on its way. Main actor only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/LayerImage.hpp"
#include "stretch/FollowFrameDecoder.hpp"

namespace nappaw {

class ResourceFolder;

// Where the frame files stand in the bundle: "<folder>/<prefix>_<NNN>.<extension>".
inline constexpr std::string_view kFollowFrameFolder = "FollowFrames";
inline constexpr std::string_view kFollowFrameExtension = "png";

class MacFollowFrames {
public:
    // How far from the wanted index a cached frame may stand in.
    static constexpr int fallbackReach = 6;

    struct Lookup {
        LayerImage image;  // empty: nothing to show
        bool exact = false;
    };

    MacFollowFrames(const ResourceFolder& bundle, FollowFrameDecoder& decoder);
    ~MacFollowFrames();
    MacFollowFrames(const MacFollowFrames&) = delete;
    MacFollowFrames& operator=(const MacFollowFrames&) = delete;

    // Makes prefix the active clip and queues loads around index, nearest first. Cheap
    // once every frame of the clip is cached, pending or known to fail.
    void prefetch(const std::string& prefix, int around, int frameCount, bool wraps);
    // The frame, or the nearest cached one within fallbackReach; loadNow decodes the
    // wanted frame on the spot when it is not cached.
    Lookup image(const std::string& prefix, int index, int frameCount, bool wraps, bool loadNow);
    // The nearest cached frame within fallbackReach of index (not index itself).
    Lookup nearestCached(int index, int frameCount, bool wraps) const;
    void cancelPending();
    // Drops the active clip: pending loads, cached and failed frames. URL lookups stay.
    void reset();

    std::optional<std::filesystem::path> url(const std::string& prefix, int index);
    std::optional<std::filesystem::path> resourceURL(const std::string& prefix, int index) const;
    LayerImage decodeImage(const std::filesystem::path& file) { return decoder_.decode(file); }

    // Read by the session's tick and by tests.
    const std::string& activePrefix() const { return activePrefix_; }
    const std::unordered_map<int, LayerImage>& cache() const { return cache_; }
    std::size_t pendingCount() const { return pending_.size(); }
    bool isPending(int index) const { return pending_.contains(index); }
    const std::unordered_set<int>& failedIndices() const { return failedIndices_; }
    std::size_t missingURLCount() const { return missingURLs_.size(); }

private:
    void finishLoad(const std::shared_ptr<FollowFrameTicket>& ticket, int index,
                    const std::string& prefix, LayerImage image);

    const ResourceFolder& bundle_;
    FollowFrameDecoder& decoder_;
    std::string activePrefix_;
    std::unordered_map<int, LayerImage> cache_;
    std::unordered_map<int, std::shared_ptr<FollowFrameTicket>> pending_;
    std::unordered_set<int> failedIndices_;
    std::unordered_map<std::string, std::filesystem::path> urlCache_;
    std::unordered_set<std::string> missingURLs_;
    // Load completions hold this weakly: a result that arrives after the object is gone
    // is dropped.
    std::shared_ptr<MacFollowFrames*> alive_;
};

}  // namespace nappaw
