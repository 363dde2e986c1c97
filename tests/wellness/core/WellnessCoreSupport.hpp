#pragma once
// Shared bits of the wellness record tests: a zone of its own, local times, a scratch
// folder for suite files.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Calendar.hpp"

namespace wellness_test {

// UTC+8 without daylight saving, so local days are fixed.
inline const nappaw::Calendar& zone() {
    static const nappaw::Calendar calendar = nappaw::Calendar::fixed("CST-8");
    return calendar;
}

inline std::int64_t at(int year, int month, int day, int hour, int minute, int second = 0) {
    return zone().epochMillisOf({.year = year, .month = month, .day = day, .hour = hour, .minute = minute,
                                 .second = second});
}

class ScratchFolder {
public:
    ScratchFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("lumaro-wellcore-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

}  // namespace wellness_test
