#pragma once
// Follow-clip frames read with Qt's image readers on a pool of four worker threads, the
// nearest frames first. One decoder serves every stretch session of the process.
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/RunLoop.hpp"
#include "stretch/FollowFrameDecoder.hpp"

namespace nappaw {

// Largest frame side accepted; the bundle's frames are a few hundred pixels.
inline constexpr int kMaxFollowFrameSide = 4096;

class QtFollowFrameDecoder final : public FollowFrameDecoder {
public:
    static constexpr int kWorkerCount = 4;

    explicit QtFollowFrameDecoder(RunLoop& mainLoop, int workerCount = kWorkerCount);
    // Drops queued loads and waits for running ones; their results are not delivered.
    ~QtFollowFrameDecoder() override;

    LayerImage decode(const std::filesystem::path& file) override;
    void enqueue(std::shared_ptr<FollowFrameTicket> ticket, const std::filesystem::path& file,
                 FollowFramePriority priority, std::function<void(LayerImage)> done) override;

    // Loads waiting for a worker (for tests and diagnostics).
    std::size_t queuedCount() const;

private:
    struct Job {
        std::shared_ptr<FollowFrameTicket> ticket;
        std::filesystem::path file;
        std::function<void(LayerImage)> done;
    };
    void run();

    RunLoop& mainLoop_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // One queue per priority, very high first.
    std::array<std::deque<Job>, 3> queues_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace nappaw
