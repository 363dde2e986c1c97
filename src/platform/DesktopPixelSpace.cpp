#include "platform/DesktopPixelSpace.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace nappaw {

namespace {

bool finite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

double distanceSquared(const Rect& r, Point p) {
    const double dx = p.x < r.minX() ? r.minX() - p.x : (p.x > r.maxX() ? p.x - r.maxX() : 0);
    const double dy = p.y < r.minY() ? r.minY() - p.y : (p.y > r.maxY() ? p.y - r.maxY() : 0);
    return dx * dx + dy * dy;
}

}  // namespace

DesktopPixelSpace::DesktopPixelSpace(std::vector<PixelScreen> screens) {
    for (PixelScreen& s : screens) {
        if (!finite(s.pixels) || s.pixels.isEmpty()) continue;
        if (!(std::isfinite(s.ratio) && s.ratio >= kMinRatio && s.ratio <= kMaxRatio)) s.ratio = 1;
        screens_.push_back(s);
    }
}

Rect DesktopPixelSpace::pointsOf(const PixelScreen& s) {
    return {s.pixels.minX(), s.pixels.minY(), s.pixels.width() / s.ratio, s.pixels.height() / s.ratio};
}

const PixelScreen* DesktopPixelSpace::screenFor(const Rect& r, Space space) const {
    const PixelScreen* best = nullptr;
    double bestArea = 0;
    for (const PixelScreen& s : screens_) {
        const Rect frame = space == Space::pixels ? s.pixels : pointsOf(s);
        // An empty rectangle (a point) overlaps nothing: the first screen that holds it.
        if (r.isEmpty()) {
            if (frame.contains(r.origin)) return &s;
            continue;
        }
        const Rect overlap = frame.intersection(r);
        const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            best = &s;
            bestArea = area;
        }
    }
    if (best) return best;
    double nearest = std::numeric_limits<double>::infinity();
    for (const PixelScreen& s : screens_) {
        const double d = distanceSquared(space == Space::pixels ? s.pixels : pointsOf(s), r.center());
        if (d < nearest) {
            nearest = d;
            best = &s;
        }
    }
    return best;
}

Point DesktopPixelSpace::toPoints(Point pixel) const {
    const PixelScreen* s = screenFor(Rect(pixel, Size{}), Space::pixels);
    if (!s) return pixel;
    const Point o = s->pixels.origin;
    return {o.x + (pixel.x - o.x) / s->ratio, o.y + (pixel.y - o.y) / s->ratio};
}

Point DesktopPixelSpace::toPixels(Point point) const {
    const PixelScreen* s = screenFor(Rect(point, Size{}), Space::points);
    if (!s) return point;
    const Point o = s->pixels.origin;
    return {o.x + (point.x - o.x) * s->ratio, o.y + (point.y - o.y) * s->ratio};
}

Rect DesktopPixelSpace::toPoints(const Rect& pixels) const {
    const PixelScreen* s = finite(pixels) ? screenFor(pixels, Space::pixels) : nullptr;
    if (!s) return pixels;
    const Point o = s->pixels.origin;
    return {o.x + (pixels.minX() - o.x) / s->ratio, o.y + (pixels.minY() - o.y) / s->ratio, pixels.width() / s->ratio,
            pixels.height() / s->ratio};
}

Rect DesktopPixelSpace::toPixels(const Rect& points) const {
    const PixelScreen* s = finite(points) ? screenFor(points, Space::points) : nullptr;
    if (!s) return points;
    const Point o = s->pixels.origin;
    return {o.x + (points.minX() - o.x) * s->ratio, o.y + (points.minY() - o.y) * s->ratio, points.width() * s->ratio,
            points.height() * s->ratio};
}

double DesktopPixelSpace::ratioAt(Point point) const {
    const PixelScreen* s = screenFor(Rect(point, Size{}), Space::points);
    return s ? s->ratio : 1;
}

}  // namespace nappaw
