#pragma once
// A 1920 x 1080 screen with a 24 pt top panel, and windows described the short way.
#include <optional>

#include "platform/WindowList.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw::winlist_test {

inline constexpr double kPanelPt = 24;
inline const PlaygroundQuartzSpace kSpace{Rect(0, 0, 1920, 1080), Rect(0, kPanelPt, 1920, 1080 - kPanelPt)};
inline constexpr std::int32_t kOwnPID = 777;
inline constexpr std::int32_t kOtherPID = 4242;

struct Win {
    Win(DesktopWindowId windowID, Rect rootBounds) : id(windowID), bounds(rootBounds) {}
    DesktopWindowId id = 0;
    Rect bounds;  // root coordinates
    std::int32_t pid = kOtherPID;
    int layer = window_layer::kNormal;
    bool onScreen = true;
    std::optional<double> alpha;

    DesktopWindow entry() const {
        DesktopWindow w;
        w.id = id;
        w.ownerName = "Other";
        w.windowName = "title";
        w.ownerPID = pid;
        w.layer = layer;
        w.isOnscreen = onScreen;
        w.alpha = alpha.value_or(1.0);
        w.hasAlpha = alpha.has_value();
        w.bounds = bounds;
        return w;
    }
};

// A root rectangle whose playground top-left is (x, y).
inline Rect at(double x, double y, double w, double h) { return Rect(x, y + kPanelPt, w, h); }

}  // namespace nappaw::winlist_test
