#pragma once
// A movie service in front of another one that keeps what it decoded: each frame of a clip,
// at the size it is shown, is decoded once and then handed out again from memory, so a
// clip played again costs no decoding after its first pass. Frames are kept packed (LZ4:
// the clips' clear margins and flat colours pack three to five times smaller) and unpacked
// when asked for, which costs a small share of decoding them again. A frame that differs
// little from the one before it (a sitting cat breathes, blinks, moves its tail) is packed
// as its difference from that one, which takes about half the room again. Frames are
// held up to a byte bound, the least recently used going first.
// Opened movies are kept by file as well, so playing a clip again opens nothing.
//
// One movie holds at most a share of the bound: a movie too long for it keeps its first
// frames and plays the rest from the decoder, instead of pushing out everything else,
// itself included, before any of it were used again.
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

// Decoded frames by movie, size and frame, packed, bounded in bytes; least recently used
// out. A frame that does not pack smaller is kept as it is (its pixels shared, not copied).
//
// A frame may be kept as the bytewise XOR of its pixels with those of the frame before it,
// when that packs smaller than the frame whole, or than the whole frame that began its run
// (the frame is then not packed whole at all). Unpacking it needs the frame before, which the cache remembers
// from the last frames it handed out or took in (a clip plays in order, so that is the one
// asked for last), and otherwise unpacks first; a run of such frames starts again from a
// whole frame after kMaxDeltaRun of them, so reaching any frame unpacks a few at most. A frame
// dropped takes the frames kept as its differences with it.
class MovieFrameCache {
public:
    struct Key {
        std::string movie;  // which file, as it was when opened
        int width = 0;
        int height = 0;
        int frame = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    // `movieBytes`: the most one movie's frames may take (0: the whole bound).
    explicit MovieFrameCache(std::size_t capacityBytes, std::size_t movieBytes = 0)
        : capacityBytes_(capacityBytes), movieBytes_(movieBytes == 0 ? capacityBytes : movieBytes) {}

    // The frame (unpacked into pixels of its own), marked as the most recently used;
    // nullopt when it is not held.
    std::optional<LayerImage> find(const Key& key);
    // Keeps the frame, dropping the least recently used ones until it fits. A frame that
    // would take its movie past the movie's share, or is larger than the whole bound, is
    // not kept and pushes nothing out.
    void insert(const Key& key, const LayerImage& image);

    // Bytes of the kept frames as they are held (packed).
    std::size_t bytesHeld() const { return bytesHeld_; }
    std::size_t capacityBytes() const { return capacityBytes_; }
    std::size_t frameCount() const { return entries_.size(); }
    // Bytes the kept frames would take unpacked.
    std::size_t unpackedBytesHeld() const { return unpackedBytesHeld_; }
    // How many of the kept frames are kept as their difference from the frame before.
    std::size_t deltaFrameCount() const { return deltaFrames_; }

    // The longest run of frames kept as differences, each from the one before.
    static constexpr int kMaxDeltaRun = 12;
    // How many of the last frames handed out or taken in are remembered, for unpacking or
    // packing the frames after them (two clips playing at once each find their own).
    static constexpr std::size_t kRecentFrames = 4;

private:
    using Order = std::list<Key>;  // front: most recently used
    struct Entry {
        std::vector<std::uint8_t> packed;  // LZ4 block of the rows, width × 4 bytes each
        LayerImage plain;                  // instead, when packing did not make it smaller
        int width = 0;
        int height = 0;
        // 0: `packed` holds the frame's own rows; n > 0: their XOR with the frame before,
        // the nth such frame in a row.
        int deltaRun = 0;
        std::optional<PixelRect> drawn;  // which pixels are drawn, when the frame knew
        Order::iterator place;
        std::size_t bytes() const { return plain.empty() ? packed.size() : plain.byteCount(); }
    };
    struct MovieHeld {
        std::size_t bytes = 0;
        std::size_t frames = 0;
    };
    // A frame handed out or taken in lately.
    struct Recent {
        Key key;
        LayerImage image;
    };
    using Entries = std::map<Key, Entry>;
    std::optional<LayerImage> unpack(Entries::iterator it);
    void remember(const Key& key, const LayerImage& image);
    const LayerImage* recentFrame(const Key& key) const;
    void drop(Entries::iterator it);
    void dropOne(Entries::iterator it);

    std::size_t capacityBytes_;
    std::size_t movieBytes_;
    std::size_t bytesHeld_ = 0;
    std::size_t unpackedBytesHeld_ = 0;
    std::size_t deltaFrames_ = 0;
    Entries entries_;
    std::vector<Recent> recent_;  // front: the latest
    // Room for packing, kept between frames.
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> packing_;
    std::map<std::string, MovieHeld> movies_;
    Order order_;
};

class CachedMovieService final : public MovieService {
public:
    // Packed room for the clips that come again and again: a walk across the floor and
    // home (its leaps, turns, steps, trot and stand, about 10 MB packed on a desktop of one
    // pixel a point) and what a resting cat plays between walks (its sitting loops, the
    // look around, the yawn, the loaf and the curl, the hops about its tree: about 14 MB),
    // 24 MB packed in all, 178 MB as pixels (a sitting loop of 150 frames: about 1 MB
    // packed, 7 MB as pixels; the sitting cat's frames, all cat and little margin, pack only
    // about three times smaller whole, and most of them are kept as their difference from
    // the frame before). With less, a resting cat's clips pushed each other out and were
    // decoded and packed again on every pass, and each walk pushed out the frames of the
    // last one.
    static constexpr std::size_t kDefaultFrameBytes = 28u * 1024u * 1024u;
    // One movie's frames take at most this share of the bound: played in a loop, a longer
    // one would only push out frames of its own and of the short clips before they come
    // round again.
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
