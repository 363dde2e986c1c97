#pragma once
// What the desktop panel asks of X for its own window (given by id, e.g. a Qt window's
// winId()): which pixels take clicks (the Shape input region), which pixels exist at all
// when no compositing manager blends translucency (the Shape bounding region), and the
// hints that keep the window manager from framing, focusing, moving or hiding it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "linux/X11Connection.hpp"

namespace nappaw {

// One channel of a picture in memory: pixel (x, y)'s alpha is
// pixels[y * bytesPerLine + x * bytesPerPixel + alphaOffset]. A 32-bit ARGB image on a
// little-endian machine has bytesPerPixel 4 and alphaOffset 3.
struct AlphaPlane {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t bytesPerLine = 0;
    int bytesPerPixel = 4;
    int alphaOffset = 3;
};

class X11PanelWindow {
public:
    // A pixel whose alpha is above this counts as painted.
    static constexpr std::uint8_t kOpaqueAlphaThreshold = 17;

    // displayName empty: $DISPLAY.
    explicit X11PanelWindow(const std::string& displayName = {});

    // False without a display or the Shape extension.
    bool available() const { return available_; }
    // Whether the panel's windows are to be override-redirect: the X server is Xwayland (a
    // Wayland compositor's; its outputs say so). A Wayland compositor's window
    // manager for Xwayland may take no notice of the dock type: weston frames such a window
    // with a shadow, places it below its own panel and lets the frame take clicks. There
    // override-redirect keeps every window manager away, and the compositor shows the window
    // where it is, above its ordinary windows. Elsewhere the dock type does all that and
    // keeps the panel in the window manager's stacking.
    bool panelBypassesWindowManager() const { return onXwayland_; }

    // Rectangles in the window's own pixels. Empty: every click passes through. Each
    // answers false when the server refused (for example, the window is gone).
    bool setInputRegion(std::uint32_t window, std::span<const Rect> rects);
    bool setBoundingRegion(std::uint32_t window, std::span<const Rect> rects);
    // The painted pixels (alpha above kOpaqueAlphaThreshold) become the window's shape.
    bool setBoundingRegionFromAlpha(std::uint32_t window, const AlphaPlane& plane);
    // Back to the plain rectangle (a compositing manager appeared).
    bool clearBoundingRegion(std::uint32_t window);
    // The window manager's frame around a window, when it has one without decorations (the
    // frame is exactly the window's size). A window manager that frames a shaped window
    // copies the window's shape to its frame only once it hears of a change, and until
    // then the frame's own (black) background shows where the window has just given up
    // pixels; the panel cuts that frame itself in the same breath.
    struct Frame {
        std::uint32_t window = 0;
        int offsetX = 0;
        int offsetY = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    std::optional<Frame> undecoratedFrame(std::uint32_t window);

    // The pixels of a 32-bit window a cut changes (premultiplied ARGB rows, as the server
    // takes them): the window keeps its last pixels where a cut took them away, and shows
    // them again as soon as a later cut adds that place back, before the repaint that
    // follows the cut arrives. So where the cut takes pixels away they are cleared first,
    // and where it adds pixels they are drawn at once. A patch without `bits` is cleared.
    struct PixelPatch {
        Rect rect;
        const std::uint8_t* bits = nullptr;  // the patch's first pixel
        std::size_t stride = 0;
    };
    struct CutPixels {
        std::uint32_t gc = 0;  // a graphics context of depth 32 on that connection
        std::span<const PixelPatch> cleared;
        std::span<const PixelPatch> added;
    };

    // The same two on the connection that draws the window (a toolkit's), and copied to
    // `frame` when given, sent and not waited for: they reach the server in order with
    // that connection's drawing, so a cut sent while a repaint is drawn applies together
    // with the repaint, with nothing read from the screen in between. A cut copied to a
    // frame, or sent with its pixels, holds the server for its requests, so no other client
    // sees one part without the others. False when that connection lacks the Shape extension.
    static bool sendBoundingRegion(xcb_connection_t* drawing, std::uint32_t window, std::span<const Rect> rects,
                                   std::optional<Frame> frame = std::nullopt, const CutPixels* pixels = nullptr);
    static bool sendClearBoundingRegion(xcb_connection_t* drawing, std::uint32_t window,
                                        std::optional<Frame> frame = std::nullopt);
    // The panel's repaints go out as pictures over the connection that draws it, and a
    // walking cat's repaint (about 340 KB) is more than a socket's usual send buffer (about
    // 200 KB) takes at once: each such frame would then wait on the server to read part of
    // it before the rest goes out, a wake-up more a frame. So that connection's socket gets a
    // buffer of up to a few such frames, as far as the system lets one socket have
    // (net.core.wmem_max; it reports twice the size asked for, its own bookkeeping on top).
    // One that already holds that many is left as it is. Answers the socket's send buffer
    // in bytes afterwards, as the system reports it; nullopt when there is no socket.
    static constexpr int kDrawingSendBufferBytes = 1 << 20;
    static std::optional<int> widenDrawingSendBuffer(xcb_connection_t* drawing);
    // The same for a socket: the buffer asked for and the one it has afterwards.
    static std::optional<int> widenSendBuffer(int socket, int bytes);
    std::optional<std::vector<Rect>> inputRegion(std::uint32_t window);
    std::optional<std::vector<Rect>> boundingRegion(std::uint32_t window);

    // Above other windows, on every desktop, out of the task bar and pager, never
    // focused, of the dock type (see the .cpp for why). Works before and after mapping.
    bool applyPanelHints(std::uint32_t window);
    // While one of the app's own windows is active the panel goes below the other windows
    // (out of the above layer), so it never covers that window's controls; back above when
    // no window of the app is. Asked of the window manager: the panel must be mapped.
    bool setKeptBelow(std::uint32_t window, bool below);

    // The painted pixels as rectangles: runs of each row, rows with equal runs merged.
    static std::vector<Rect> opaqueRects(const AlphaPlane& plane);

private:
    bool setRegion(std::uint8_t kind, std::uint32_t window, std::span<const Rect> rects);
    std::optional<std::vector<Rect>> region(std::uint8_t kind, std::uint32_t window);

    x11::Connection connection_;
    bool available_ = false;
    bool onXwayland_ = false;
};

}  // namespace nappaw
