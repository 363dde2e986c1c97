/*
 * Loads, caches and looks up the frames of one active clip. A prefetch walks outward from the
 * wanted index and gives each frame not yet known a ticket and a queued decode; its completion
 * lands in finishLoad, which files the frame as cached or failed. An image request prefetches
 * first, then answers from the cache, from a decode on the spot when asked, or from a neighbour.
 * File lookups, found or missing, are kept by prefix and index and outlive a change of clip.
 */
#include "stretch/MacFollowFrames.hpp"

#include <vector>

#include "platform/ResourceFolder.hpp"
#include "stretch/FollowClipMeta.hpp"

namespace nappaw {

namespace {

// Frames this close to the centre of a prefetch go first, then the next ring.
constexpr std::size_t kVeryHighCount = 9;
// Counted in positions of the outward walk: below 9 are the centre and four frames on each side,
// below 25 reaches twelve on each side.
constexpr std::size_t kHighCount = 25;

std::string urlKey(const std::string& prefix, int index) {
    return prefix + "#" + std::to_string(index);
}

// Index i places away from index on a clip of count frames: wrapped round for a clip that
// wraps, none outside it otherwise.
std::optional<int> stepped(int index, int offset, int count, bool wraps) {
    // Widened first, so that the sum cannot overflow an int.
    const long long candidate = static_cast<long long>(index) + offset;
    if (wraps) {
        // The remainder keeps the sign of the dividend, hence the correction: index 2, offset -5,
        // count 60 gives -3 and then 57. The count must not be zero; both callers return early for
        // a count of zero or less.
        long long wrapped = candidate % count;
        if (wrapped < 0) wrapped += count;
        return static_cast<int>(wrapped);
    }
    if (candidate < 0 || candidate >= count) return std::nullopt;
    return static_cast<int>(candidate);
}

}  // namespace

MacFollowFrames::MacFollowFrames(const ResourceFolder& bundle, FollowFrameDecoder& decoder)
    : bundle_(bundle), decoder_(decoder), alive_(std::make_shared<MacFollowFrames*>(this)) {}

MacFollowFrames::~MacFollowFrames() { cancelPending(); }

std::optional<std::filesystem::path> MacFollowFrames::resourceURL(const std::string& prefix, int index) const {
    if (index < 0) return std::nullopt;
    return bundle_.find(FollowClipMeta::frameResourceName(prefix, index), kFollowFrameExtension,
                        kFollowFrameFolder);
}

// Remembers both outcomes, so each file is searched for once. A miss holds for the life of this
// object; even reset() does not clear it.
std::optional<std::filesystem::path> MacFollowFrames::url(const std::string& prefix, int index) {
    const std::string key = urlKey(prefix, index);
    if (auto found = urlCache_.find(key); found != urlCache_.end()) return found->second;
    if (missingURLs_.contains(key)) return std::nullopt;
    auto resolved = resourceURL(prefix, index);
    if (!resolved) {
        missingURLs_.insert(key);
        return std::nullopt;
    }
    urlCache_.emplace(key, *resolved);
    return resolved;
}

void MacFollowFrames::cancelPending() {
    for (auto& [index, ticket] : pending_) ticket->cancel();
    pending_.clear();
}

// The prefix has to go as well: a late result then no longer matches the active clip, and the next
// prefetch with a non-empty prefix starts afresh.
void MacFollowFrames::reset() {
    cancelPending();
    cache_.clear();
    failedIndices_.clear();
    activePrefix_.clear();
}

void MacFollowFrames::prefetch(const std::string& prefix, int around, int frameCount, bool wraps) {
    if (frameCount <= 0) return;
    // Cached, pending and failed frames are keyed by index alone, so they must be emptied before
    // another prefix uses the same numbers.
    if (prefix != activePrefix_) {
        cancelPending();
        cache_.clear();
        failedIndices_.clear();
        activePrefix_ = prefix;
    }
    const auto count = static_cast<std::size_t>(frameCount);
    // Ends early when there is nothing left to queue, which spares the walk on the repeated calls
    // of an animation.
    if (cache_.size() + pending_.size() + failedIndices_.size() >= count) return;

    // Nearest first: around, around+1, around-1, around+2, ... Positions of candidates
    // that fall off a clip's ends still count towards the priority rings.
    std::vector<bool> seen(count, false);
    std::size_t position = 0;
    auto consider = [&](int offset) {
        const std::size_t k = position++;
        const auto candidate = stepped(around, offset, frameCount, wraps);
        if (!candidate) return;
        const auto slot = static_cast<std::size_t>(*candidate);
        // On a wrapping clip both directions meet: with 4 frames around 0, offsets 2 and -2 are
        // both frame 2, and only the first is considered.
        if (seen[slot]) return;
        seen[slot] = true;
        const int index = *candidate;
        if (cache_.contains(index) || pending_.contains(index) || failedIndices_.contains(index)) return;
        const auto file = url(prefix, index);
        if (!file) {
            // A frame without a file counts as failed, so that the early exit above can still be
            // reached.
            failedIndices_.insert(index);
            return;
        }
        const FollowFramePriority priority = k < kVeryHighCount ? FollowFramePriority::veryHigh
                                             : k < kHighCount   ? FollowFramePriority::high
                                                                : FollowFramePriority::normal;
        auto ticket = std::make_shared<FollowFrameTicket>();
        // Entered before the decoder gets the job, so that the completion finds its ticket
        // whenever it runs.
        pending_[index] = ticket;
        std::weak_ptr<MacFollowFrames*> weak = alive_;
        decoder_.enqueue(ticket, *file, priority,
                         [weak, ticket, index, prefix](LayerImage image) {
                             if (auto self = weak.lock()) (*self)->finishLoad(ticket, index, prefix, std::move(image));
                         });
    };
    // Offsets run to the full length both ways, because a clip that does not wrap may be entered
    // at either end: frame 0 of 10 needs +9, frame 9 needs -9.
    for (int j = 0; j < frameCount; ++j) {
        if (j == 0) {
            consider(0);
        } else {
            consider(j);
            consider(-j);
        }
    }
}

void MacFollowFrames::finishLoad(const std::shared_ptr<FollowFrameTicket>& ticket, int index,
                                 const std::string& prefix, LayerImage image) {
    // The index may have been queued again since; comparing tickets keeps a late result from
    // removing the newer entry.
    if (auto found = pending_.find(index); found != pending_.end() && found->second == ticket) pending_.erase(found);
    // A result for a clip that is no longer on show is dropped.
    if (prefix != activePrefix_) return;
    if (image.empty()) {
        // Noted as failed, so that prefetch does not queue it again while this clip stays active.
        failedIndices_.insert(index);
    } else {
        cache_[index] = std::move(image);
    }
}

MacFollowFrames::Lookup MacFollowFrames::nearestCached(int index, int frameCount, bool wraps) const {
    if (frameCount <= 0) return {};
    for (int i = 1; i <= fallbackReach; ++i) {
        // At equal distance the earlier frame wins: for index 10 with 8 and 12 cached, 8 is
        // returned.
        for (const int offset : {-i, i}) {
            const auto candidate = stepped(index, offset, frameCount, wraps);
            if (!candidate) continue;
            if (auto found = cache_.find(*candidate); found != cache_.end()) return {found->second, false};
        }
    }
    return {};
}

MacFollowFrames::Lookup MacFollowFrames::image(const std::string& prefix, int index, int frameCount, bool wraps,
                                               bool loadNow) {
    // With a positive frame count this also makes prefix the active clip, so the lookup by bare
    // index below cannot return a frame of another clip.
    prefetch(prefix, index, frameCount, wraps);
    if (auto found = cache_.find(index); found != cache_.end()) return {found->second, true};
    if (loadNow && !failedIndices_.contains(index)) {
        LayerImage decoded;
        // A missing file leaves the image empty and ends in the failure path, just like a failed
        // decode.
        if (const auto file = url(prefix, index)) decoded = decodeImage(*file);
        if (!decoded.empty()) {
            // The queued load of this frame, if any, is no longer needed.
            if (auto queued = pending_.find(index); queued != pending_.end()) {
                queued->second->cancel();
                pending_.erase(queued);
            }
            cache_[index] = decoded;
            return {decoded, true};
        }
        // Marked as failed, so that later calls with loadNow do not repeat the decode on the spot.
        failedIndices_.insert(index);
        if (auto queued = pending_.find(index); queued != pending_.end()) {
            queued->second->cancel();
            pending_.erase(queued);
        }
    }
    return nearestCached(index, frameCount, wraps);
}

}  // namespace nappaw
