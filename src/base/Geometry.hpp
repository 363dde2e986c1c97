/*
 * Value types for layout arithmetic that also work in constant expressions; each operation returns
 * a new value and leaves its operands unchanged. A rectangle stores only its origin and size and
 * computes its edges and centre on each call, so changing a field leaves nothing else to update.
 * Intersection and union work on edges and convert back to origin and size, and the overlap test
 * is an intersection followed by the emptiness test.
 */
#pragma once
// Points, in doubles, with screen y growing downward (origin at the top-left).
#include <algorithm>

namespace nappaw {

struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr Point center() const { return {midX(), midY()}; }
    // The negated comparisons make a NaN side count as empty, as a zero or negative side does.
    constexpr bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    // Half-open: the max edges are outside.
    constexpr bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }

    // Empty rect (all zero) when the two do not overlap.
    constexpr Rect intersection(const Rect& o) const {
        const double x0 = std::max(minX(), o.minX());
        const double y0 = std::max(minY(), o.minY());
        const double x1 = std::min(maxX(), o.maxX());
        const double y1 = std::min(maxY(), o.maxY());
        // Rects that only share an edge do not overlap: x from 0 to 10 against 10 to 20 gives x0 =
        // 10 and x1 = 10.
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // An empty rect does not widen the union.
    constexpr Rect unionWith(const Rect& o) const {
        // When both are empty the result is o, origin included.
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        const double x0 = std::min(minX(), o.minX());
        const double y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    // Negative amounts grow the rect. The size is not clamped: a width of 10 with dx = 6 becomes
    // -2, which isEmpty() reports as empty.
    constexpr Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    constexpr Rect inset(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace nappaw
