#pragma once
// A movie service in front of another one that keeps what it decoded: each frame of a clip,
// at the size it is shown, is decoded once and then handed out again from memory (the
// pixels are shared, not copied), so a short clip played again costs no decoding after its
// first pass. Frames are held up to a byte bound, the least recently used going first.
// Opened movies are kept by file as well, so playing a clip again opens nothing.
//
// A movie too long for the bound is not kept: it would push out everything else, itself
// included, before any of it were used again.
//
// A file's frames are told apart by its path and by what the file looked like when it was
// opened (size, modification time, frame table), so a replaced file is decoded afresh.
//
// Main actor only, like every movie service.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MovieService.hpp"

namespace nappaw {

// Decoded frames by movie, size and frame, bounded in bytes; least recently used out.
class MovieFrameCache {
public:
    struct Key {
        std::string movie;  // which file, as it was when opened
        int width = 0;
        int height = 0;
        int frame = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    explicit MovieFrameCache(std::size_t capacityBytes) : capacityBytes_(capacityBytes) {}

    // The frame, marked as the most recently used; nullopt when it is not held.
    std::optional<LayerImage> find(const Key& key);
    // Keeps the frame, dropping the least recently used ones until it fits. A frame larger
    // than the whole bound is not kept.
    void insert(const Key& key, LayerImage image);

    std::size_t bytesHeld() const { return bytesHeld_; }
    std::size_t capacityBytes() const { return capacityBytes_; }
    std::size_t frameCount() const { return entries_.size(); }

private:
    using Order = std::list<Key>;  // front: most recently used
    struct Entry {
        LayerImage image;
        Order::iterator place;
    };
    void drop(std::map<Key, Entry>::iterator it);

    std::size_t capacityBytes_;
    std::size_t bytesHeld_ = 0;
    std::map<Key, Entry> entries_;
    Order order_;
};

class CachedMovieService final : public MovieService {
public:
    // Room for the short clips that come again and again (turns, sits, hops: a few dozen
    // frames of some 110 × 110 pixels at the pet's size). The sitting cat's long loops (150
    // frames, 7 MB each) would take three times this to keep, and the process would grow
    // by as much; a loop within one play is kept by its player anyway.
    static constexpr std::size_t kDefaultFrameBytes = 8u * 1024u * 1024u;
    // A movie whose frames at the size asked would take more than this share of the bound
    // is not kept: played in a loop, it would only push out frames of its own and of the
    // short clips before they come round again.
    static constexpr std::size_t kMaxMovieShareDivisor = 2;

    // `source` does the opening and decoding; it must outlive this service.
    CachedMovieService(RunLoop& runLoop, MovieService& source, std::size_t frameBytes = kDefaultFrameBytes);
    ~CachedMovieService() override;

    void openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) override;

    const MovieFrameCache& frames() const { return *cache_; }

private:
    struct Opened {
        std::string identity;
        std::shared_ptr<MovieAsset> asset;
    };
    // Opened movies kept by path; a desktop plays far fewer clip files than this.
    static constexpr std::size_t kMaxOpenedMovies = 512;

    MovieService& source_;
    std::shared_ptr<MovieFrameCache> cache_;
    std::map<std::filesystem::path, Opened> opened_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace nappaw
