#pragma once
// What the coordinator asks of the desktop panel's window, of the toolkit that makes it,
// and of the pointer's cursor. The toolkit layer implements these; tests use doubles.
// Frames are desktop coordinates (origin top-left of the whole desktop, y downward).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/WindowList.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

// The hosting view's three questions (installed by the coordinator, holding it weakly):
// the interactive rectangles and the precise test, both in the view's top-left
// coordinates, and whether every click inside the view must be taken (a drag).
struct PlaygroundHitProviders {
    std::function<std::vector<Rect>()> hitRects;
    std::function<bool(Point)> preciseHitTester;
    std::function<bool()> forceCapture;
};

class PlaygroundPanelPort {
public:
    virtual ~PlaygroundPanelPort() = default;

    virtual Rect frame() const = 0;
    // Moves and sizes the panel; the container and hosting views follow.
    virtual void setFrame(Rect frame) = 0;
    // The container's and the hosting view's current sizes.
    virtual Size containerSize() const = 0;
    virtual Size hostingSize() const = 0;
    virtual bool isVisible() const = 0;
    // Shown above other windows without taking focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual double alpha() const = 0;
    // seconds 0: at once; otherwise eased out over that time.
    virtual void setAlpha(double alpha, double seconds) = 0;
    // Pass through (true) or capture (false). While capturing the panel takes clicks where
    // the hosting view's hit providers say so; refreshCaptureRegion() follows their change.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual void refreshCaptureRegion() = 0;
    // The input region capturing sets now, in the window's pixels.
    virtual std::vector<Rect> captureRegionPixels() const = 0;
    // Something else (the backend that reads the pointer's moves) gave the window the
    // capture region: the panel captures, and hands over its next region whatever it sent last.
    virtual void captureRegionSetElsewhere() = 0;
    // The window number the window list knows the panel by; none before it exists.
    virtual std::optional<DesktopWindowId> windowNumber() const = 0;
};

class PlaygroundPanelHost {
public:
    virtual ~PlaygroundPanelHost() = default;
    // A new, hidden panel with the root view of the world inside its hosting view.
    virtual std::unique_ptr<PlaygroundPanelPort> makePanel(Rect frame, PlaygroundHitProviders providers) = 0;
};

class PlaygroundCursorPort {
public:
    virtual ~PlaygroundCursorPort() = default;
    // The cursor the pointer shows now; none when it is one the playground never sets.
    virtual std::optional<PlaygroundHoverCursor> current() const = 0;
    virtual void set(PlaygroundHoverCursor cursor) = 0;
};

}  // namespace nappaw
