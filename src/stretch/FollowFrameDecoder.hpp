#pragma once
// Decodes follow-clip frame files into bitmaps. The stretch picture asks for frames
// nearest first; decoding runs on worker threads and results come back on the main actor.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/LayerImage.hpp"

namespace nappaw {

// Queue priority of a frame load: the frames nearest the one on show go first.
enum class FollowFramePriority { veryHigh, high, normal };

// One queued load. Cancelling before a worker takes it prevents the decoding (and its
// completion); a load already decoding finishes and still reports.
class FollowFrameTicket {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

class FollowFrameDecoder {
public:
    virtual ~FollowFrameDecoder() = default;

    // Decodes at once on the calling thread; the empty image when the file is missing or
    // is not a picture this decoder reads.
    virtual LayerImage decode(const std::filesystem::path& file) = 0;

    // Queues a decode. done(picture) runs once on the main actor, never inside enqueue(),
    // unless the ticket was cancelled before decoding began (then it never runs).
    virtual void enqueue(std::shared_ptr<FollowFrameTicket> ticket, const std::filesystem::path& file,
                         FollowFramePriority priority, std::function<void(LayerImage)> done) = 0;

protected:
    FollowFrameDecoder() = default;
    FollowFrameDecoder(const FollowFrameDecoder&) = default;
    FollowFrameDecoder& operator=(const FollowFrameDecoder&) = default;
};

}  // namespace nappaw
