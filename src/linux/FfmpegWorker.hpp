#pragma once
// One thread that runs the decoding jobs given to it, one after another.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nappaw {

class FfmpegWorker {
public:
    FfmpegWorker();
    // Drops the jobs not yet started and waits for the one running (one frame's decode).
    ~FfmpegWorker();
    FfmpegWorker(const FfmpegWorker&) = delete;
    FfmpegWorker& operator=(const FfmpegWorker&) = delete;

    void post(std::function<void()> job);
    // Drops the jobs not yet started.
    void clear();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts after the fields it uses exist
};

}  // namespace nappaw
