#pragma once
// Which windows of other applications are on the pet's screen, for the desktop plays: as
// occluders of desktop icons, as candidates of the scans, and to find the front window the
// follow-window play watches. Pure: works on a window list the caller has just read.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/WindowList.hpp"

namespace nappaw {

// One window of another application.
struct DirectPlayWindowRecord {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect quartzRect;      // desktop (root) coordinates, y down
    Rect playgroundRect;  // quartzRect moved by minus the visible frame's origin
    friend bool operator==(const DirectPlayWindowRecord&, const DirectPlayWindowRecord&) = default;
};

// The pet's screen in desktop coordinates (the world's quartzSpace()).
struct DirectPlayScreenFrames {
    Rect quartzFullFrame;
    Rect quartzVisibleFrame;
};

namespace direct_play_windows {
// A window must be at least this big to count, and overlap the pet's screen by at least
// the second size: smaller ones are palettes, tooltips and slivers no play can use.
inline constexpr double kLeastWindowWidthPt = 120;
inline constexpr double kLeastWindowHeightPt = 80;
inline constexpr double kLeastOverlapWidthPt = 80;
inline constexpr double kLeastOverlapHeightPt = 60;
// At or below this opacity a window is as good as invisible.
inline constexpr double kLeastVisibleAlpha = 0.05;
// Frames this close count as the same (window managers round frames by half points).
inline constexpr double kSameFrameTolerancePt = 0.5;
}  // namespace direct_play_windows

// Whether a window covering exactly the pet's screen counts (a full-screen application).
enum class ScreenSizedWindows : std::uint8_t { leaveOut, include };

// The normal (layer 0) windows of other processes on the pet's screen, front to back.
// windowsBottomToTop: the window list as WindowList answers it (frontmost last).
std::vector<DirectPlayWindowRecord> otherAppWindowsOnScreen(std::span<const DesktopWindow> windowsBottomToTop,
                                                            const DirectPlayScreenFrames& screen, std::int32_t ownPID,
                                                            ScreenSizedWindows screenSized);

// The frontmost application's front window among those (screen-sized ones included);
// nothing when there is no frontmost application or it is this process.
std::optional<DirectPlayWindowRecord> frontWindowRecord(std::span<const DesktopWindow> windowsBottomToTop,
                                                        const DirectPlayScreenFrames& screen,
                                                        std::optional<std::int32_t> frontPID, std::int32_t ownPID);

}  // namespace nappaw
