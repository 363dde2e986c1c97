#pragma once
// The typing companion's guard against Space switches: a window that vanishes from the window
// list right after the desktop changed is on another desktop, not minimised. While latched the
// companion stays where it is; the window coming to the front again lets go.
#include <cstdint>
#include <limits>
#include <optional>

namespace nappaw {

struct MacTypingSpaceLatch {
    enum class MinimizedDisposition : std::uint8_t { latchedOffSpace, genuineMinimize };

    // How long after a desktop change a vanished window still counts as on another desktop.
    static constexpr double kDefaultGraceSeconds = 2;

    double spaceSwitchGraceSeconds = kDefaultGraceSeconds;
    bool isLatchedOffSpace = false;
    std::optional<std::uint32_t> latchedWindowID;
    // Uptime of the last desktop change; minus infinity when none.
    double pendingSpaceSwitchAt = -std::numeric_limits<double>::infinity();

    void clear();
    MinimizedDisposition disposition(std::uint32_t windowID, double now);
    void windowBecameFront(std::uint32_t windowID, double now);
    void release(std::uint32_t windowID);

    friend bool operator==(const MacTypingSpaceLatch&, const MacTypingSpaceLatch&) = default;
};

}  // namespace nappaw
