#pragma once
// One still picture of a small region of the screen, read from the display server in
// device pixels. The pet's own pixels must never end up in a picture, and the display
// server cannot leave windows out of a read, so a source either reads the window under
// the region on its own (when the compositor keeps its contents apart) or reads the
// screen only when none of our painted rectangles meet the region; otherwise it refuses.
// Pictures stay in memory: they are never stored, sent or logged.
#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

#include "platform/LayerImage.hpp"

namespace nappaw {

// Rectangles here are device pixels of the whole desktop (origin top-left of the root, y down).
struct ScreenSliceRequest {
    PixelRect region;  // what to read; at most kMaxRegionPixels in total
    // Windows of this application to keep out of the picture (the pet's panel, overlays),
    // as the display server numbers them (top-level client windows). Empty: every window
    // of this process.
    std::vector<std::uint32_t> excludedWindows;
    // Where this application has painted pixels right now (the pet, visible effects), in
    // the same device pixels. A read of the whole screen is refused when one meets region.
    std::vector<PixelRect> ownPaintedRects;
};

enum class ScreenSliceError {
    unavailable,      // no display server connection
    badRegion,        // empty, too large, or outside the screen
    ownPixels,        // only the whole screen could be read, and our painted pixels are there
    unsupported,      // a pixel format the reader does not know
    readFailed,       // the server refused the read
    cancelled,        // the source went away before the read
};

class ScreenSliceSource {
public:
    // A request larger than this many pixels is refused unread: the largest rectangle the
    // capture asks for (640 × 320 points) on a 4× screen.
    static constexpr std::int64_t kMaxRegionPixels = 2560LL * 1280LL;

    using Completion = std::function<void(std::expected<LayerImage, ScreenSliceError>)>;

    virtual ~ScreenSliceSource() = default;

    // False when this session cannot read the screen.
    virtual bool available() const = 0;

    // Reads the region as it is on screen now (premultiplied BGRA, the region's size).
    // Called on the main actor; the completion is called once, on the main actor, also
    // for a refusal. Reads are served in the order they are asked for.
    virtual void capture(ScreenSliceRequest request, Completion completion) = 0;
};

}  // namespace nappaw
