#pragma once
// What the desktop panel needs of the window system for its own window, given by its
// native id: the hints that keep it unframed, unfocused, above and on every desktop; the
// region that takes clicks; the region that exists at all when no compositing manager
// blends translucent pixels (only the painted ones); and whether such a manager runs.
// The application wires in the X11 backends; tests may pass a double.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

class PlaygroundPanelWindowSystem {
public:
    virtual ~PlaygroundPanelWindowSystem() = default;

    // Whether the panel's window is made override-redirect, out of every window manager's
    // reach (where the window manager would frame and place even a window with the hints).
    virtual bool bypassesWindowManager() const { return false; }
    // Before mapping and again after: the window manager reads some hints only then.
    virtual void applyPanelHints(std::uintptr_t window) = 0;
    // Window pixels; empty: every click passes through.
    virtual void setInputRegion(std::uintptr_t window, std::span<const Rect> rects) = 0;
    virtual void setBoundingRegion(std::uintptr_t window, std::span<const Rect> rects) = 0;
    // The pixels a cut changes, from the repaint it goes with (device pixels): the places
    // it takes away (their pixels cleared) and the ones it adds (their pixels from the
    // picture: premultiplied ARGB rows starting at `bits`, covering `picture`).
    struct CutPixels {
        std::span<const Rect> cleared;
        std::span<const Rect> added;
        const std::uint8_t* bits = nullptr;
        std::size_t stride = 0;
        Rect picture;
    };
    // The cut with the pixels it changes, for a window system whose windows keep the pixels
    // a cut took away and show them again where a later cut adds the place back. By default
    // the cut alone.
    virtual void setBoundingRegion(std::uintptr_t window, std::span<const Rect> rects, const CutPixels& changed) {
        (void)changed;
        setBoundingRegion(window, rects);
    }
    virtual void clearBoundingRegion(std::uintptr_t window) = 0;
    // Changes arrive on the main thread.
    virtual const Published<bool>& compositorRunning() const = 0;
    // Below the other windows while one of the app's own windows is active, above again
    // after (the window is mapped). A window system that cannot stack it leaves it as it is.
    virtual void setKeptBelow(std::uintptr_t window, bool below) {
        (void)window;
        (void)below;
    }
};

}  // namespace nappaw
