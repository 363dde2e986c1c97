/*
 * Runs queued jobs in order on one thread that sleeps while the queue is empty. The mutex guards
 * the queue and the stop flag but is not held while a job runs, so callers can post or clear
 * during a long one.
 */
#include "linux/FfmpegWorker.hpp"

namespace nappaw {

FfmpegWorker::FfmpegWorker() : thread_([this] { run(); }) {}

FfmpegWorker::~FfmpegWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void FfmpegWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void FfmpegWorker::clear() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
    }
    // Destroyed outside the lock: a job's captures may be large.
}

void FfmpegWorker::run() {
    for (;;) {
        // Declared inside the loop so a finished job's captures are freed before the next wait.
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace nappaw
