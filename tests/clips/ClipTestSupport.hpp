#pragma once
// Helpers of the clip tests: scratch resource folders, tuning stores with chosen values,
// and small manifest texts.
#include <atomic>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "base/RandomSource.hpp"  // the store's constructor needs the whole type
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw::cliptest {

// Prints a table row by its name, so test lists read "…/rowName". Bring it into a test's
// namespace with `using cliptest::PrintTo;`.
template <typename Row>
    requires requires(const Row& row) {
        { row.name } -> std::convertible_to<const char*>;
    }
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

inline std::filesystem::path fixturesDir() { return std::filesystem::path(LUMARO_TEST_DIR) / "fixtures"; }

// A fresh folder under the temp dir, removed again at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("lumaro-clips-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        folder_ = std::make_unique<DirectoryResourceFolder>(root_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    void write(std::string_view name, std::string_view text) const {
        std::ofstream out(root_ / name, std::ios::binary);
        out << text;
    }
    // A placeholder for a movie or picture that only has to exist.
    void touch(std::string_view name) const { write(name, ""); }

    const DirectoryResourceFolder& folder() const { return *folder_; }
    const DirectoryResourceFolder* operator->() const { return folder_.get(); }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::unique_ptr<DirectoryResourceFolder> folder_;
};

// A tuning store read from a "params.json" with these members (JSON object body).
inline std::unique_ptr<MacMotionParamsStore> paramsWith(std::string_view members) {
    ScratchFolder scratch;
    scratch.write("params.json", "{" + std::string(members) + "}");
    return std::make_unique<MacMotionParamsStore>(&scratch.folder(), nullptr);
}

// One clip entry with every required key; `extra` is appended inside the object.
inline std::string clipJSON(std::string_view id, std::string_view extra = {}) {
    std::string s = R"({"id":")" + std::string(id) + R"(","file":")" + std::string(id) +
                    R"(","frames":30,"fps":24,"width":400,"height":420,"anchorX":200,"footY":380,"nativeFacingLeft":false)";
    if (!extra.empty()) s += "," + std::string(extra);
    return s + "}";
}

inline constexpr std::string_view kPlainRoot = R"("sitHeight":423,"maskGrid":8,"maskStride":6)";

// A manifest file with the given clip entries after the given root keys.
inline std::string manifestJSON(std::string_view clips, std::string_view root = kPlainRoot) {
    return "{" + std::string(root) + R"(,"clips":[)" + std::string(clips) + "]}";
}

}  // namespace nappaw::cliptest
