#include "platform/ArrivalCapture.hpp"

#include <algorithm>

namespace nappaw {

bool ArrivalHitShape::hits(Point p) const {
    if (!clip.contains(p)) return false;
    if (columns == 0 && rows == 0 && cells.empty()) return true;
    if (columns <= 0 || rows <= 0) return false;
    // Fewer cells than the grid is bad data: it hits nowhere rather than read past the end.
    if (cells.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) return false;
    const Point q{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    if (!(picture.width() > 1) || !(picture.height() > 1) || !picture.contains(q)) return false;
    const double u = (q.x - picture.minX()) / picture.width();
    const double v = (q.y - picture.minY()) / picture.height();
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;  // a NaN fails here too
    const int column = std::clamp(static_cast<int>(u * columns), 0, columns - 1);
    const int row = std::clamp(static_cast<int>(v * rows), 0, rows - 1);
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)] != 0;
}

ArrivalHitShape ArrivalHitShape::moved(double dx, double dy) const {
    ArrivalHitShape out = *this;
    out.clip = Rect(clip.minX() + dx, clip.minY() + dy, clip.width(), clip.height());
    // The picture's point of desktop p + (dx, dy) is the old one of p.
    out.tx = tx - a * dx - c * dy;
    out.ty = ty - b * dx - d * dy;
    return out;
}

bool ArrivalCapture::hits(Point p) const {
    return std::ranges::any_of(shapes, [&](const ArrivalHitShape& s) { return s.hits(p); });
}

}  // namespace nappaw
