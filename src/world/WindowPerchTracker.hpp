#pragma once
// The window the pet perches on and what the window tracker must watch. This first cut never
// perches: there is no window list yet, so every window question answers none and the mode
// the world sets is only remembered; the window-perching issue grows it.
#include <cstdint>
#include <optional>
#include <string>

#include <functional>

#include "base/Geometry.hpp"
#include "world/PlaygroundGaze.hpp"

namespace nappaw {

enum class WindowRestPosture : std::uint8_t { sitting, lying };

struct WindowPerchAnchor {
    std::uint32_t windowID = 0;
    Rect windowRect;
    double anchorOffsetX = 0;
    WindowRestPosture restPosture = WindowRestPosture::sitting;
    friend bool operator==(const WindowPerchAnchor&, const WindowPerchAnchor&) = default;
};

struct WindowPerchTrackingMode {
    enum class Kind : std::uint8_t { perched, activeMotion, inactive };
    Kind kind = Kind::inactive;
    std::uint32_t windowID = 0;  // perched and activeMotion
    bool isDozing = false;       // perched

    static WindowPerchTrackingMode inactive() { return {}; }
    static WindowPerchTrackingMode perched(std::uint32_t id, bool dozing) { return {Kind::perched, id, dozing}; }
    static WindowPerchTrackingMode activeMotion(std::uint32_t id) { return {Kind::activeMotion, id, false}; }

    friend bool operator==(const WindowPerchTrackingMode& a, const WindowPerchTrackingMode& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::inactive) return true;
        return a.windowID == b.windowID && (a.kind != Kind::perched || a.isDozing == b.isDozing);
    }
};

// A window top a leap from the floor near some x can reach.
struct WindowTopTarget {
    double x = 0;
    double topY = 0;
    bool flag = false;  // handed on to the leap onto that window
};

// The playground's geometry the tracker asks the world for on demand.
struct WindowPerchSpaceSnapshot {
    PlaygroundQuartzSpace space;
    Size canvasSize;
    double petSize = 0;
    Rect furnitureRect;  // canvas points
    double anchorOffsetX = 0;
    friend bool operator==(const WindowPerchSpaceSnapshot&, const WindowPerchSpaceSnapshot&) = default;
};

// What became of the window the pet perches on.
enum class WindowPerchEvent : std::uint8_t { movedOrResized, restored, occluded, minimized, closedOrHidden };

class WindowPerchTracker {
public:
    // Filled by the world (holding it weakly): the geometry snapshot, none once it is gone;
    // and the reaction to each event of the perched window.
    std::function<std::optional<WindowPerchSpaceSnapshot>()> spaceProvider;
    std::function<void(WindowPerchEvent)> onPerchEvent;

    // Another window near the pet to perch on (none while there is no window list).
    std::optional<WindowPerchAnchor> candidates(std::optional<std::uint32_t> /*excludingWindowID*/) const {
        return std::nullopt;
    }
    std::optional<WindowTopTarget> reachableWindowTop(double /*x*/) const { return std::nullopt; }
    const std::optional<WindowPerchAnchor>& activeWindowPerch() const { return activeWindowPerch_; }
    // The window perch the pet sits on (the perching family commits and clears it).
    void setActiveWindowPerch(std::optional<WindowPerchAnchor> perch) { activeWindowPerch_ = std::move(perch); }
    // The prerecorded window clip of the current activity; none without window play.
    std::optional<std::string> currentWindowFlowClipID() const { return std::nullopt; }

    void setMode(WindowPerchTrackingMode mode, std::optional<Rect> anchor) {
        mode_ = mode;
        anchor_ = anchor;
        ++modeWrites;
    }
    const WindowPerchTrackingMode& mode() const { return mode_; }
    // Drops the cached window list taken for a fall.
    void dropFallCandidates() { ++fallCacheDrops; }

    int modeWrites = 0;
    int fallCacheDrops = 0;

private:
    std::optional<WindowPerchAnchor> activeWindowPerch_;
    WindowPerchTrackingMode mode_;
    std::optional<Rect> anchor_;
};

}  // namespace nappaw
