#pragma once
// The small overlay that shows a bouncing Dock icon above the dock windows, which the
// playground's panel cannot draw over. It is made on the first bounce and then kept: moved
// only when the icon's place changed by more than half a point, shown while snapshots come,
// hidden (its effect cleared) when they stop, the playground hides or the screen sleeps or
// locks. It never takes a click. The toolkit makes the window; tests use a double.
#include <memory>
#include <optional>

#include "base/Geometry.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "platform/LayerImage.hpp"
#include "world/desktopplays/DirectDockBounceOverlaySnapshot.hpp"

namespace nappaw {

class PlaygroundShellWorld;

// The overlay's window: desktop coordinates (top-left origin, y down); never takes clicks.
class DockBounceOverlayPort {
public:
    virtual ~DockBounceOverlayPort() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(Rect frame) = 0;
    virtual bool isVisible() const = 0;
    // Shown (when hidden) without taking focus, and raised above the dock windows.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

class DockBounceOverlayHost {
public:
    virtual ~DockBounceOverlayHost() = default;
    // A new, hidden overlay at the frame, drawing the state's Dock bounce.
    virtual std::unique_ptr<DockBounceOverlayPort> makeOverlay(Rect frame, const MacDirectVisualEffectsState& state) = 0;
};

class PlaygroundDockBounceOverlay {
public:
    // Smaller icons are not drawn (a snapshot that failed or a hidden Dock).
    static constexpr double kMinIconSidePt = 8;
    // Room beside the icon for its smoothing, and above and below it beyond the bounce.
    static constexpr double kSideRoomPt = 2;
    static constexpr double kBounceRoomExtraPt = 4;
    // A move of this much or less leaves the overlay where it is.
    static constexpr double kFrameTolerancePt = 0.5;

    PlaygroundDockBounceOverlay(PlaygroundShellWorld& world, DockBounceOverlayHost& host);

    // The world's hand-over: a snapshot shows (or moves) the bounce; none ends it.
    void update(const std::optional<DirectDockBounceOverlaySnapshot>& snapshot);
    // The playground hid or the screen slept or locked: no bounce outlives it.
    void syncVisibility();

    // The overlay's frame for a snapshot; none when the icon is too small to draw.
    static std::optional<Rect> overlayFrame(const DirectDockBounceOverlaySnapshot& snapshot);

    DockBounceOverlayPort* panel() const { return panel_.get(); }
    const MacDirectVisualEffectsState* state() const { return state_.get(); }

private:
    bool mayShow() const;
    void hide();

    PlaygroundShellWorld& world_;
    DockBounceOverlayHost& host_;
    std::unique_ptr<MacDirectVisualEffectsState> state_;
    std::unique_ptr<DockBounceOverlayPort> panel_;
};

}  // namespace nappaw
