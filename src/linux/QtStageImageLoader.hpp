#pragma once
// Reads still pictures for the clip stage with Qt's image readers, off the main thread.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "base/RunLoop.hpp"
#include "stage/StageImageLoader.hpp"

namespace nappaw {

// Largest picture side accepted; the bundle's masks are a few hundred pixels.
inline constexpr int kMaxStageImageSide = 4096;

// Decodes one file into premultiplied BGRA; the empty image when it cannot.
LayerImage decodeStageImage(const std::filesystem::path& file);

class QtStageImageLoader final : public StageImageLoader {
public:
    explicit QtStageImageLoader(RunLoop& mainLoop);
    ~QtStageImageLoader() override;

    void load(const std::filesystem::path& file, std::function<void(LayerImage)> done) override;

private:
    struct Job {
        std::filesystem::path file;
        std::function<void(LayerImage)> done;
    };
    void run();

    RunLoop& mainLoop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace nappaw
