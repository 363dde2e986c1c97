#pragma once
// A real clip stage over a scratch resource folder: a small clip manifest whose clips are
// drawn one clip pixel per point (pet size 100), movies from either the fake service or
// real fixture files decoded with FFmpeg, and a manual run loop.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77ClipRoster.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/MovieService.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::testing {

// sitDisplayRatio × petSize / sitHeight = 1 point per clip pixel at this pet size.
inline constexpr double kPetSize = 100;

// Clips of 40 × 40 clip pixels with the feet at (10, 36): "pose.r" faces right,
// "pose.l" is drawn facing left (shown mirrored).
inline constexpr int kClipSide = 40;
inline constexpr int kClipAnchorX = 10;
inline constexpr int kClipFootY = 36;
inline constexpr int kClipFrames = 4;
inline constexpr int kClipFps = 30;

inline std::string clipEntry(const std::string& id, bool facingLeft) {
    return R"({"id":")" + id + R"(","file":")" + id + R"(","frames":4,"fps":30,"width":40,"height":40,)" +
           R"("anchorX":10,"footY":36,"nativeFacingLeft":)" + (facingLeft ? "true" : "false") + "}";
}

inline std::string manifestText() {
    return R"({"sitHeight":98,"sitDisplayRatio":0.98,"maskGrid":8,"maskStride":6,"clips":[)" +
           clipEntry("pose.r", false) + "," + clipEntry("pose.l", true) + "]}";
}

class ScratchResources {
public:
    ScratchResources() {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("lumaro-stageview-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        folder_ = std::make_unique<DirectoryResourceFolder>(root_);
    }
    ~ScratchResources() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchResources(const ScratchResources&) = delete;
    ScratchResources& operator=(const ScratchResources&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const DirectoryResourceFolder& folder() const { return *folder_; }
    std::filesystem::path movie(const std::string& clipID) const { return root_ / (clipID + ".mov"); }

private:
    std::filesystem::path root_;
    std::unique_ptr<DirectoryResourceFolder> folder_;
};

inline std::shared_ptr<const Diz77ClipCatalog> makeCatalog(const ScratchResources& resources) {
    const std::string text = manifestText();
    Diz77ClipManifest manifest(text, std::nullopt, &resources.folder(), MovieCheck::skip, TypingClips::skip);
    return std::make_shared<Diz77ClipCatalog>("test.stageview", Diz77ClipRoster::emptyRoster(), std::move(manifest),
                                              std::nullopt);
}

inline Diz77ClipPlan onePlan(const std::string& clipID, std::int64_t startFrame, std::optional<std::int64_t> endFrame,
                             bool holdsLastFrame) {
    Diz77ClipPlan plan;
    plan.kind = Diz77ClipPlan::Kind::ambient;
    Diz77ClipStep step;
    step.clip = clipID;
    step.startFrame = startFrame;
    step.endFrame = endFrame;
    plan.steps.push_back(step);
    plan.holdsLastFrame = holdsLastFrame;
    return plan;
}

}  // namespace nappaw::testing
