#pragma once
// Shared pieces of the stretch session tests: a decoder the test drives by hand, a bundle
// of empty frame files, and a resource folder that counts its look-ups.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ResourceFolder.hpp"
#include "stretch/FollowFrameDecoder.hpp"

namespace nappaw::test {

// Queued loads wait until the test runs them. A load the test "starts" decodes at once
// and no longer heeds cancellation; its result arrives when the test finishes it.
class ManualFrameDecoder final : public FollowFrameDecoder {
public:
    struct Job {
        std::shared_ptr<FollowFrameTicket> ticket;
        std::filesystem::path file;
        FollowFramePriority priority;
        std::function<void(LayerImage)> done;
        bool started = false;
        LayerImage result;
    };

    // File names (without folder) that do not decode.
    std::set<std::string> undecodable;
    int decodeCalls = 0;

    LayerImage decode(const std::filesystem::path& file) override {
        ++decodeCalls;
        if (undecodable.contains(file.filename().string())) return {};
        // Every decode is a new picture, 2 x 1 pixels.
        return LayerImage::filled(2, 1, BgraPixel{1, 2, 3, 255});
    }

    void enqueue(std::shared_ptr<FollowFrameTicket> ticket, const std::filesystem::path& file,
                 FollowFramePriority priority, std::function<void(LayerImage)> done) override {
        jobs.push_back(std::make_shared<Job>(Job{std::move(ticket), file, priority, std::move(done), false, LayerImage{}}));
    }

    // A worker takes the job: unless cancelled, it decodes and will report.
    bool start(const std::shared_ptr<Job>& job) {
        if (job->started || job->ticket->cancelled()) return false;
        job->started = true;
        job->result = decode(job->file);
        return true;
    }
    // Delivers a started job's result (as its post to the main loop would).
    void finish(const std::shared_ptr<Job>& job) {
        if (!job->started) return;
        auto done = std::move(job->done);
        job->done = nullptr;
        if (done) done(job->result);
        std::erase(jobs, job);
    }
    // Runs every queued job that is not cancelled, in queue order; drops cancelled ones.
    int runAll() {
        int ran = 0;
        while (!jobs.empty()) {
            auto job = jobs.front();
            if (start(job) || job->started) {
                finish(job);
                ++ran;
            } else {
                std::erase(jobs, job);
            }
        }
        return ran;
    }
    std::vector<std::shared_ptr<Job>> live() const {
        std::vector<std::shared_ptr<Job>> out;
        for (const auto& job : jobs)
            if (!job->ticket->cancelled()) out.push_back(job);
        return out;
    }

    std::vector<std::shared_ptr<Job>> jobs;
};

class CountingResourceFolder final : public ResourceFolder {
public:
    explicit CountingResourceFolder(std::filesystem::path root) : inner_(std::move(root)) {}
    std::optional<std::filesystem::path> find(std::string_view name, std::string_view extension,
                                              std::string_view subfolder = {}) const override {
        ++finds;
        return inner_.find(name, extension, subfolder);
    }
    std::filesystem::path root() const override { return inner_.root(); }
    mutable int finds = 0;

private:
    DirectoryResourceFolder inner_;
};

// A bundle folder holding an empty file for every frame of the given clips.
std::filesystem::path makeFrameBundle(const std::string& name, const std::vector<std::pair<std::string, int>>& clips);
// Every follow clip of both sets.
std::vector<std::pair<std::string, int>> allFollowClips();

}  // namespace nappaw::test
