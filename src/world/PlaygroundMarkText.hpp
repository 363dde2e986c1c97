#pragma once
// printf-style text of the behaviour marks the locomotion code writes ("%.0f" and friends).
#include <cstdio>
#include <string>

namespace nappaw {

template <typename... Args>
std::string markText(const char* pattern, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}

}  // namespace nappaw
