#pragma once
// Shared pieces of the fuzz targets: a promise check that stops the run with a message,
// and a private scratch folder for readers that take files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace nappaw::fuzz {

// A broken promise is a finding: say which, then stop so libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\nbroken promise at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    __builtin_trap();
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own, on tmpfs when there is one (the readers fsync), removed
// at exit. Each input starts from an empty folder through reset().
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view name) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        root_ = base / ("lumaro-" + std::string(name) + "-" + std::to_string(::getpid()));
        reset();
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return root_; }

    void reset() const {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        std::filesystem::create_directories(root_, ec);
        if (ec) {
            std::fprintf(stderr, "cannot make %s\n", root_.c_str());
            std::abort();
        }
    }

    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
        const auto file = root_ / relative;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::abort();
        }
        return file;
    }

private:
    std::filesystem::path root_;
};

}  // namespace nappaw::fuzz

// Stops the run when a promise of the code under test does not hold.
#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::nappaw::fuzz::broken(#condition, __FILE__, __LINE__))
