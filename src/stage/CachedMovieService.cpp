#include "stage/CachedMovieService.hpp"

#include <algorithm>
#include <deque>
#include <span>
#include <system_error>

#include <lz4.h>

namespace nappaw {

// ---- the frame cache ----

namespace {

bool sameStream(const MovieFrameCache::Key& a, const MovieFrameCache::Key& b) {
    return a.movie == b.movie && a.width == b.width && a.height == b.height;
}

// `rows` (tight rows of `image`'s size) XOR `image`'s rows, in place.
void xorRows(std::span<std::uint8_t> rows, const LayerImage& image) {
    const std::size_t bytesPerRow = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * bytesPerRow;
        const std::uint8_t* in = image.row(y);
        for (std::size_t x = 0; x < bytesPerRow; ++x) out[x] ^= in[x];
    }
}

}  // namespace

std::optional<LayerImage> MovieFrameCache::find(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    std::optional<LayerImage> image = unpack(it);
    if (!image) {
        drop(it);  // not what was packed: decode it again
        return std::nullopt;
    }
    order_.splice(order_.begin(), order_, it->second.place);
    remember(key, *image);
    return image;
}

std::optional<LayerImage> MovieFrameCache::unpack(Entries::iterator it) {
    const Entry& entry = it->second;
    if (!entry.plain.empty()) return entry.plain;
    LayerImage before;
    if (entry.deltaRun > 0) {
        Key previous = it->first;
        --previous.frame;
        if (const LayerImage* recent = recentFrame(previous)) {
            before = *recent;
        } else {
            // Kept while this frame is: a frame dropped takes its differences with it.
            auto held = entries_.find(previous);
            if (held == entries_.end()) return std::nullopt;
            std::optional<LayerImage> unpacked = unpack(held);
            if (!unpacked) return std::nullopt;
            before = std::move(*unpacked);
            remember(previous, before);
        }
        if (before.width() != entry.width || before.height() != entry.height) return std::nullopt;
    }
    // Unpacked straight into the frame's own bytes, which every pixel of the block covers.
    LayerImage image = LayerImage::written(entry.width, entry.height, [&](std::span<std::uint8_t> pixels) {
        const int unpacked = LZ4_decompress_safe(reinterpret_cast<const char*>(entry.packed.data()),
                                                 reinterpret_cast<char*>(pixels.data()),
                                                 static_cast<int>(entry.packed.size()), static_cast<int>(pixels.size()));
        if (unpacked < 0 || static_cast<std::size_t>(unpacked) != pixels.size()) return false;
        if (!before.empty()) xorRows(pixels, before);
        return true;
    });
    if (image.empty()) return std::nullopt;
    if (entry.drawn) return image.withDrawnPixels(*entry.drawn);
    return image;
}

void MovieFrameCache::remember(const Key& key, const LayerImage& image) {
    auto same = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.key == key; });
    if (same != recent_.end()) recent_.erase(same);
    recent_.insert(recent_.begin(), Recent{key, image});
    if (recent_.size() > kRecentFrames) recent_.pop_back();
}

const LayerImage* MovieFrameCache::recentFrame(const Key& key) const {
    for (const Recent& r : recent_)
        if (r.key == key) return &r.image;
    return nullptr;
}

void MovieFrameCache::insert(const Key& key, const LayerImage& image) {
    if (image.empty()) return;
    if (auto it = entries_.find(key); it != entries_.end()) drop(it);
    remember(key, image);
    const std::size_t bytesPerRow = static_cast<std::size_t>(image.width()) * 4;
    const std::size_t size = bytesPerRow * static_cast<std::size_t>(image.height());
    const std::size_t room = std::min(capacityBytes_, movieBytes_);
    std::size_t movieHeld = 0;
    if (auto held = movies_.find(key.movie); held != movies_.end()) {
        movieHeld = held->second.bytes;
        // A frame of this movie is about as large as the ones it already keeps: at its
        // share, the movie keeps no more, and nothing is packed to learn that.
        if (movieHeld + movieHeld / held->second.frames > room) return;
    }

    Entry entry;
    entry.width = image.width();
    entry.height = image.height();
    if (image.knowsDrawnPixels()) entry.drawn = image.drawnPixels();
    Entries::iterator before = entries_.end();
    if (size <= static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) {
        const int bound = LZ4_compressBound(static_cast<int>(size));
        if (packing_.size() < static_cast<std::size_t>(bound)) packing_.resize(static_cast<std::size_t>(bound));
        const auto pack = [&](const std::uint8_t* rows) {
            return LZ4_compress_default(reinterpret_cast<const char*>(rows), reinterpret_cast<char*>(packing_.data()),
                                        static_cast<int>(size), bound);
        };
        // The frame's rows, tight: the image's own bytes when it holds them so.
        const auto tightRows = [&]() -> const std::uint8_t* {
            if (image.bytesPerRow() == bytesPerRow) return image.bytes().data();
            if (rows_.size() < size) rows_.resize(size);
            for (int y = 0; y < image.height(); ++y)
                std::copy_n(image.row(y), bytesPerRow, rows_.data() + static_cast<std::size_t>(y) * bytesPerRow);
            return rows_.data();
        };

        // Its difference from the frame before, when that one is kept and at hand. It is
        // packed first: when it packs smaller than the frame that began its run did whole,
        // it is kept without packing the frame whole as well (a frame packs about as small
        // as the frames about it, and packing takes most of the time a frame is taken in).
        Key previous = key;
        --previous.frame;
        const LayerImage* recent = key.frame > 0 ? recentFrame(previous) : nullptr;
        if (recent && recent->width() == image.width() && recent->height() == image.height())
            before = entries_.find(previous);
        std::size_t runStartBytes = 0;
        if (before != entries_.end() && before->second.deltaRun < kMaxDeltaRun) {
            if (rows_.size() < size) rows_.resize(size);
            const std::uint8_t* source = tightRows();
            if (source != rows_.data()) std::copy_n(source, size, rows_.data());
            xorRows(std::span<std::uint8_t>(rows_.data(), size), *recent);
            const int differences = pack(rows_.data());
            if (differences > 0 && static_cast<std::size_t>(differences) < image.byteCount()) {
                entry.packed.assign(packing_.begin(), packing_.begin() + differences);
                entry.deltaRun = before->second.deltaRun + 1;
                Key start = previous;
                start.frame -= before->second.deltaRun;
                // Held while the frames after it are.
                if (auto first = entries_.find(start); first != entries_.end()) runStartBytes = first->second.bytes();
            }
        }
        if (entry.deltaRun == 0 || entry.packed.size() >= runStartBytes) {
            const int packed = pack(tightRows());
            if (packed > 0 && static_cast<std::size_t>(packed) < image.byteCount() &&
                (entry.packed.empty() || static_cast<std::size_t>(packed) <= entry.packed.size())) {
                entry.packed.assign(packing_.begin(), packing_.begin() + packed);
                entry.deltaRun = 0;
            }
        }
    }
    if (entry.packed.empty()) entry.plain = image;
    const std::size_t bytes = entry.bytes();
    if (bytes > room || movieHeld + bytes > room) return;
    // The frame before was just used: it goes after everything else to make room.
    if (entry.deltaRun > 0) order_.splice(order_.begin(), order_, before->second.place);
    while (!order_.empty() && bytesHeld_ + bytes > capacityBytes_) drop(entries_.find(order_.back()));
    if (entry.deltaRun > 0) {
        Key previous = key;
        --previous.frame;
        if (!entries_.contains(previous)) return;  // the bound had room for only one of the two
    }
    order_.push_front(key);
    entry.place = order_.begin();
    if (entry.deltaRun > 0) ++deltaFrames_;
    entries_.emplace(key, std::move(entry));
    bytesHeld_ += bytes;
    unpackedBytesHeld_ += size;
    MovieHeld& held = movies_[key.movie];
    held.bytes += bytes;
    ++held.frames;
}

void MovieFrameCache::drop(Entries::iterator it) {
    // The frames after it kept as differences go with it.
    for (;;) {
        const auto next = std::next(it);
        const Key key = it->first;
        dropOne(it);
        if (next == entries_.end() || !sameStream(next->first, key) || next->first.frame != key.frame + 1 ||
            next->second.deltaRun == 0)
            return;
        it = next;
    }
}

void MovieFrameCache::dropOne(Entries::iterator it) {
    const std::size_t bytes = it->second.bytes();
    bytesHeld_ -= bytes;
    unpackedBytesHeld_ -= static_cast<std::size_t>(it->second.width) * static_cast<std::size_t>(it->second.height) * 4;
    if (it->second.deltaRun > 0) --deltaFrames_;
    if (auto held = movies_.find(it->first.movie); held != movies_.end()) {
        held->second.bytes -= bytes;
        if (--held->second.frames == 0) movies_.erase(held);
    }
    order_.erase(it->second.place);
    entries_.erase(it);
}

namespace {

// Answers from the cache where it can and asks the source's reader for the rest, keeping
// what that decodes. Completions leave in the order they were asked for, as a reader's do.
class CachedFrameReader final : public MovieFrameReader {
public:
    CachedFrameReader(RunLoop& runLoop, std::shared_ptr<MovieAsset> source, MoviePixelSize size, std::string movie,
                      std::shared_ptr<MovieFrameCache> cache)
        : runLoop_(runLoop),
          source_(std::move(source)),
          size_(size),
          movie_(std::move(movie)),
          cache_(std::move(cache)) {}

    void request(int frameIndex, Completion done) override { ask(frameIndex, std::move(done), false); }
    void requestAhead(int frameIndex, Completion done) override { ask(frameIndex, std::move(done), true); }

    void expediteAhead() override {
        if (reader_) reader_->expediteAhead();
    }

    void cancelPending() override {
        pending_.clear();
        if (reader_) reader_->cancelPending();
    }

private:
    struct Pending {
        std::uint64_t id;
        Completion done;
        std::optional<std::expected<LayerImage, MovieError>> result;
    };

    void ask(int frameIndex, Completion done, bool ahead) {
        const MovieFrameCache::Key key{movie_, size_.width, size_.height, frameIndex};
        Pending pending{nextId_++, std::move(done), std::nullopt};
        if (auto hit = cache_->find(key)) {
            pending.result = std::move(*hit);
            pending_.push_back(std::move(pending));
            scheduleFlush();
            return;
        }
        // The source's reader (a decoding thread of its own) is made only when a frame is
        // missing, so a clip played from memory costs none.
        if (!reader_) {
            auto made = source_->makeReader(size_);
            if (!made || !*made) {
                pending.result = std::unexpected(made ? MovieError::badRequest : made.error());
                pending_.push_back(std::move(pending));
                scheduleFlush();
                return;
            }
            reader_ = std::move(*made);
        }
        const std::uint64_t id = pending.id;
        pending_.push_back(std::move(pending));
        // The source's reader goes with this one and then calls nothing more.
        auto decoded = [this, id, key](std::expected<LayerImage, MovieError> result) {
            if (result && !result->empty()) cache_->insert(key, *result);
            for (auto& p : pending_) {
                if (p.id != id) continue;
                p.result = std::move(result);
                flush();
                return;
            }
        };
        if (ahead) {
            reader_->requestAhead(frameIndex, std::move(decoded));
        } else {
            reader_->request(frameIndex, std::move(decoded));
        }
    }

    void scheduleFlush() {
        if (flushPosted_) return;
        flushPosted_ = true;
        std::weak_ptr<int> life = life_;
        runLoop_.post([this, life] {
            if (life.expired()) return;
            flushPosted_ = false;
            flush();
        });
    }

    // Hands out the answered requests at the front; a completion may ask for more, cancel,
    // or drop this reader.
    void flush() {
        std::weak_ptr<int> life = life_;
        while (!pending_.empty() && pending_.front().result) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            if (p.done) p.done(std::move(*p.result));
            if (life.expired()) return;
        }
    }

    RunLoop& runLoop_;
    const std::shared_ptr<MovieAsset> source_;
    const MoviePixelSize size_;
    const std::string movie_;
    const std::shared_ptr<MovieFrameCache> cache_;
    std::deque<Pending> pending_;
    std::uint64_t nextId_ = 0;
    bool flushPosted_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::unique_ptr<MovieFrameReader> reader_;  // last: dropped first, so it calls back nothing
};

class CachedMovieAsset final : public MovieAsset {
public:
    CachedMovieAsset(RunLoop& runLoop, std::shared_ptr<MovieAsset> source, std::string movie,
                     std::shared_ptr<MovieFrameCache> cache)
        : runLoop_(runLoop), source_(std::move(source)), movie_(std::move(movie)), cache_(std::move(cache)) {}

    const MovieInfo& info() const override { return source_->info(); }

    std::expected<std::unique_ptr<MovieFrameReader>, MovieError> makeReader(MoviePixelSize outputSize) override {
        const auto size = resolveOutputSize(source_->info(), outputSize);
        if (!size) return std::unexpected(size.error());
        return std::make_unique<CachedFrameReader>(runLoop_, source_, *size, movie_, cache_);
    }

private:
    RunLoop& runLoop_;
    std::shared_ptr<MovieAsset> source_;
    std::string movie_;
    std::shared_ptr<MovieFrameCache> cache_;
};

// What the file looks like on disk now; empty when it cannot be read (then nothing opened
// earlier is handed out for it).
std::string fileIdentity(const std::filesystem::path& file) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    if (error) return {};
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return {};
    return file.string() + '|' + std::to_string(bytes) + '|' +
           std::to_string(written.time_since_epoch().count());
}

std::string movieKey(const std::string& identity, const std::filesystem::path& file, const MovieInfo& info) {
    return (identity.empty() ? file.string() + "|?" : identity) + '|' + std::to_string(info.frameCount) + '|' +
           std::to_string(info.frameRate.numerator) + '/' + std::to_string(info.frameRate.denominator) + '|' +
           std::to_string(info.size.width) + 'x' + std::to_string(info.size.height);
}

}  // namespace

// ---- the service ----

CachedMovieService::CachedMovieService(RunLoop& runLoop, MovieService& source, std::size_t frameBytes)
    : MovieService(runLoop),
      source_(source),
      cache_(std::make_shared<MovieFrameCache>(frameBytes, frameBytes / kMaxMovieShareDivisor)) {}

CachedMovieService::~CachedMovieService() = default;

void CachedMovieService::openAsset(const std::filesystem::path& file, std::function<void(AssetResult)> done) {
    if (!done) return;
    std::string identity = fileIdentity(file);
    if (!identity.empty()) {
        if (auto it = opened_.find(file); it != opened_.end() && it->second.identity == identity) {
            runLoop().post([done = std::move(done), asset = it->second.asset] { done(asset); });
            return;
        }
    }
    std::weak_ptr<int> life = life_;
    source_.openAsset(file, [this, life, file, identity = std::move(identity),
                             done = std::move(done)](AssetResult result) {
        if (!result || !*result || life.expired()) {
            done(std::move(result));
            return;
        }
        auto asset = std::make_shared<CachedMovieAsset>(runLoop(), *result, movieKey(identity, file, (*result)->info()),
                                                        cache_);
        if (!identity.empty()) {
            if (opened_.size() >= kMaxOpenedMovies) opened_.clear();
            opened_[file] = Opened{identity, asset};
        }
        done(std::move(asset));
    });
}

}  // namespace nappaw
