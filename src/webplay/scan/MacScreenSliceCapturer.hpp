#pragma once
// One still picture of a small rectangle of the screen for the web and desktop plays: how
// bright an image is, whether a video moves, the word the pet is about to push. The pet
// is never in the picture (the source refuses rather than show it), pixels that show any
// of the focused password field are never read, and every refusal is simply no
// picture: nothing is asked of the user, nothing is logged, and the picture is only
// ever held in memory by the caller.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "platform/LayerImage.hpp"
#include "platform/ScreenSliceSource.hpp"

namespace nappaw {

// One screen as the capture sees it.
struct SliceDisplay {
    Rect frame;                 // desktop points (the window list's coordinates)
    Point pixelOrigin;          // the device pixel at the frame's top-left corner
    double pixelsPerPoint = 1;  // the screen's pixel ratio; outside 1 … 4 counts as unknown
    friend constexpr bool operator==(const SliceDisplay&, const SliceDisplay&) = default;
};

class MacScreenSliceCapturer {
public:
    // The requested rectangle, in points.
    static constexpr double kMinWidthPt = 8;
    static constexpr double kMaxWidthPt = 640;
    static constexpr double kMinHeightPt = 4;
    static constexpr double kMaxHeightPt = 320;
    // The picture, in pixels.
    static constexpr int kMinPictureWidth = 8;
    static constexpr int kMaxPictureWidth = 1024;
    static constexpr int kMinPictureHeight = 4;
    static constexpr int kMaxPictureHeight = 512;
    // The scale used when a screen's pixel ratio is unknown or implausible.
    static constexpr double kFallbackScale = 2;

    struct Providers {
        // The screens; empty: nothing can be captured.
        std::function<std::vector<SliceDisplay>()> displays;
        // Where this application paints right now (the pet's rectangle and every visible
        // effect), desktop points. Unset: nothing is painted.
        std::function<std::vector<Rect>()> ownPaintedRects;
        // The password field that has the keyboard focus, desktop points. Unset or none:
        // no such field. A rectangle that is not finite meets every capture.
        std::function<std::optional<Rect>()> focusedPasswordRect;
    };

    using Completion = std::function<void(std::optional<LayerImage>)>;

    // Main actor. source must outlive the capturer.
    MacScreenSliceCapturer(RunLoop& mainLoop, ScreenSliceSource& source, Providers providers);
    ~MacScreenSliceCapturer();
    MacScreenSliceCapturer(const MacScreenSliceCapturer&) = delete;
    MacScreenSliceCapturer& operator=(const MacScreenSliceCapturer&) = delete;

    // The screen inside quartzRect (desktop points) without the listed windows (empty:
    // without any window of this application). Main actor; the completion is called
    // once, later, on the main actor (also for a refusal), with the picture (premultiplied
    // BGRA, the size of the picture limits) or none. Never called once the capturer is
    // gone.
    void captureSlice(Rect quartzRect, std::vector<std::uint32_t> excludingWindowIDs, Completion completion);

    // -- The steps, pure. --

    // Non-empty, all four components finite, 8 … 640 × 4 … 320 points.
    static bool isCapturableRect(const Rect& rect);
    // The screen whose frame overlaps rect the most; the first on equal areas; none when
    // no frame overlaps it.
    static std::optional<std::size_t> bestDisplay(const std::vector<SliceDisplay>& displays, const Rect& rect);
    // The pixel ratio when it lies in 1 … 4, else kFallbackScale.
    static double pixelScale(const SliceDisplay& display);

    struct Plan {
        std::size_t display = 0;  // index of the chosen screen
        PixelRect region;         // device pixels to read
        int pictureWidth = 0;
        int pictureHeight = 0;
        double scale = 1;
        friend constexpr bool operator==(const Plan&, const Plan&) = default;
    };
    // What to read for rect, and the size of the picture; none when the rectangle is
    // refused (limits, no screen, too little of it on the screen).
    static std::optional<Plan> plan(const std::vector<SliceDisplay>& displays, const Rect& rect);
    // rect (desktop points) in the device pixels of display, rounded outward.
    static PixelRect toPixels(const SliceDisplay& display, const Rect& rect);
    // The picture scaled to width × height (area average when shrinking); the same image
    // when it already has that size.
    static LayerImage scaledToFit(const LayerImage& picture, int width, int height);

private:
    struct Shared;
    RunLoop& mainLoop_;
    ScreenSliceSource& source_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace nappaw
