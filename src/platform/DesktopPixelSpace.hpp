#pragma once
// The desktop in two spaces: the X server's root pixels, and the points the world, the
// panel and the screen list use (the toolkit's device-independent pixels). Each screen
// keeps its top-left corner in both spaces and scales around it by its pixel ratio, as the
// toolkit lays screens out, so a screen's points are origin + (pixel - origin) / ratio.
// Every backend that reads root pixels (pointer, windows, other applications' elements,
// screen reads, the panel's input shape) converts here, at its edge.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

struct PixelScreen {
    Rect pixels;       // root pixels
    double ratio = 1;  // pixels per point; outside kMinRatio … kMaxRatio counts as 1
    friend bool operator==(const PixelScreen&, const PixelScreen&) = default;
};

class DesktopPixelSpace {
public:
    static constexpr double kMinRatio = 0.25;
    static constexpr double kMaxRatio = 8;

    // No screens: pixels are points.
    DesktopPixelSpace() = default;
    explicit DesktopPixelSpace(std::vector<PixelScreen> screens);

    const std::vector<PixelScreen>& screens() const { return screens_; }

    // By the screen that holds the point (else the nearest one).
    Point toPoints(Point pixel) const;
    Point toPixels(Point point) const;
    // By the screen the rectangle overlaps most (else the one nearest its centre). A
    // rectangle that is not finite stays as it is.
    Rect toPoints(const Rect& pixels) const;
    Rect toPixels(const Rect& points) const;
    // Pixels per point where the point (in points) lies.
    double ratioAt(Point point) const;

    friend bool operator==(const DesktopPixelSpace&, const DesktopPixelSpace&) = default;

private:
    enum class Space { pixels, points };
    // Index of the screen for a point or rectangle given in `space`; none without screens.
    const PixelScreen* screenFor(const Rect& r, Space space) const;
    static Rect pointsOf(const PixelScreen& s);

    std::vector<PixelScreen> screens_;
};

// The current pixel space, shared by the main actor that follows the screens and the
// worker threads that convert what they read.
class SharedDesktopPixelSpace {
public:
    DesktopPixelSpace current() const {
        std::lock_guard lock(mutex_);
        return space_;
    }
    void set(DesktopPixelSpace space) {
        std::lock_guard lock(mutex_);
        space_ = std::move(space);
    }

private:
    mutable std::mutex mutex_;
    DesktopPixelSpace space_;
};

using DesktopPixelSpaceRef = std::shared_ptr<const SharedDesktopPixelSpace>;

// The space's current value; pixels are points without one.
inline DesktopPixelSpace currentPixelSpace(const DesktopPixelSpaceRef& ref) {
    return ref ? ref->current() : DesktopPixelSpace{};
}

}  // namespace nappaw
