/*
 * Turns a grid of opaque cells into closed outlines and tests points against them. fromCells is
 * the entry point: it fits the cell array to the grid, has traceOutline walk the borders between
 * filled and empty cells, and stores both. Tracing keeps filled cells on the right of every edge,
 * so outer loops and holes run in opposite directions, and the winding count in outlineContains
 * relies on that. Loops leave here in unit coordinates, and silhouettePath scales them to a real
 * rectangle.
 */
#include "desktop/BinaryHitSilhouette.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace nappaw {

namespace {

struct GridVertex {
    int x = 0;
    int y = 0;
    friend bool operator==(const GridVertex&, const GridVertex&) = default;
};

struct DirectedEdge {
    GridVertex from;
    GridVertex to;
};

// Packs x into the high 32 bits and y into the low 32, so (1, 2) and (2, 1) hash from different
// keys. The casts through uint32_t stop a negative y from spreading its sign bits over x.
struct VertexHash {
    std::size_t operator()(const GridVertex& v) const {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.x)) << 32) |
                                          static_cast<std::uint32_t>(v.y));
    }
};

// Bevel of each outline corner, in unit coordinates, and its cap as a share of the edge.
constexpr double kCornerCut = 0.014;
constexpr double kMaxCornerShare = 0.22;
// Edges shorter than this take the capped share directly, which keeps the division by the edge
// length away from zero.
constexpr double kShortEdge = 0.0001;

double length(Point p) { return std::hypot(p.x, p.y); }

// Replaces each corner with two points, one on the edge before it and one on the edge after it, in
// loop order. On an edge of length 1 the cut is 0.014 of the edge; on one of 0.02 the quotient
// would be 0.7 and the cap makes it 0.22. As the cap is below one half, the cuts from both ends of
// an edge cannot cross.
std::vector<Point> cutCorners(const std::vector<Point>& loop) {
    if (loop.size() <= 3) return loop;
    std::vector<Point> out;
    out.reserve(loop.size() * 2);
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = loop[(i + n - 1) % n];
        const Point p = loop[i];
        const Point b = loop[(i + 1) % n];
        const double la = length(a - p);
        const double lb = length(b - p);
        const double u = la < kShortEdge ? kMaxCornerShare : std::min(kCornerCut / la, kMaxCornerShare);
        const double v = lb < kShortEdge ? kMaxCornerShare : std::min(kCornerCut / lb, kMaxCornerShare);
        out.push_back({p.x + u * (a.x - p.x), p.y + u * (a.y - p.y)});
        out.push_back({p.x + v * (b.x - p.x), p.y + v * (b.y - p.y)});
    }
    return out;
}

}  // namespace

bool BinaryHitSilhouette::hasFilledCell() const {
    return std::any_of(cells.begin(), cells.end(), [](std::uint8_t c) { return c != 0; });
}

// Negative sizes become 0, and a cell array of the wrong length is cut or padded with empty cells,
// so that cell() can index it without a length check. An empty grid still gets an outline, the
// unit square; hasFilledCell tells that case apart.
BinaryHitSilhouette BinaryHitSilhouette::fromCells(std::vector<std::uint8_t> cells, int width, int height) {
    BinaryHitSilhouette s;
    s.gridWidth = std::max(width, 0);
    s.gridHeight = std::max(height, 0);
    cells.resize(static_cast<std::size_t>(s.gridWidth) * s.gridHeight, 0);
    s.normalizedPath = traceOutline(cells, s.gridWidth, s.gridHeight);
    s.cells = std::move(cells);
    return s;
}

// The comparison is strict: alpha 17 gives 0 and alpha 18 gives 1.
std::vector<std::uint8_t> BinaryHitSilhouette::cellsFromAlpha(const std::vector<std::uint8_t>& alpha) {
    std::vector<std::uint8_t> cells(alpha.size());
    std::transform(alpha.begin(), alpha.end(), cells.begin(),
                   [](std::uint8_t a) { return static_cast<std::uint8_t>(a > kOpaqueAlphaAbove ? 1 : 0); });
    return cells;
}

std::vector<std::uint8_t> BinaryHitSilhouette::dilated(const std::vector<std::uint8_t>& cells, int width, int height,
                                                       int radius) {
    if (height <= 0 || width <= 0 || radius <= 0) return cells;
    // Growth is written to a copy while at() keeps reading the input. Reading the grid being
    // written would let new cells grow further within the same pass. With radius 1, a lone inner
    // cell becomes a 3 by 3 block.
    std::vector<std::uint8_t> out = cells;
    auto at = [&](int x, int y) { return cells[static_cast<std::size_t>(y) * width + x] != 0; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y)) continue;
            bool grow = false;
            for (int yy = std::max(0, y - radius); yy <= std::min(height - 1, y + radius) && !grow; ++yy)
                for (int xx = std::max(0, x - radius); xx <= std::min(width - 1, x + radius); ++xx)
                    if (at(xx, yy)) {
                        grow = true;
                        break;
                    }
            if (grow) out[static_cast<std::size_t>(y) * width + x] = 1;
        }
    }
    return out;
}

HitOutline BinaryHitSilhouette::traceOutline(const std::vector<std::uint8_t>& cells, int width, int height) {
    // Cells outside the grid count as empty, so a filled cell on the rim gets a boundary edge
    // there and its loop closes.
    auto filled = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && cells[static_cast<std::size_t>(y) * width + x] != 0;
    };
    // 1. Boundary edges with the filled side on the right (y downward), in scan order.
    std::vector<DirectedEdge> edges;
    // Used edges are only marked dead, never erased, because byStart refers to edges by index.
    std::vector<std::uint8_t> alive;
    std::unordered_map<GridVertex, std::vector<std::size_t>, VertexHash> byStart;
    auto add = [&](GridVertex a, GridVertex b) {
        byStart[a].push_back(edges.size());
        edges.push_back({a, b});
        alive.push_back(1);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!filled(x, y)) continue;
            if (!filled(x, y - 1)) add({x, y}, {x + 1, y});
            if (!filled(x + 1, y)) add({x + 1, y}, {x + 1, y + 1});
            if (!filled(x, y + 1)) add({x + 1, y + 1}, {x, y + 1});
            if (!filled(x - 1, y)) add({x, y + 1}, {x, y});
        }
    }
    // 2. Nothing filled: the whole picture.
    if (edges.empty()) return {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

    HitOutline outline;
    std::size_t remaining = edges.size();
    std::size_t cursor = 0;
    while (remaining > 0) {
        // 3. Any edge still in the set: the first in scan order.
        while (!alive[cursor]) ++cursor;
        // The cursor never has to move back: the edges before it are all used, and remaining > 0
        // guarantees a live one ahead.
        alive[cursor] = 0;
        --remaining;
        const GridVertex start = edges[cursor].from;
        GridVertex end = edges[cursor].to;
        std::vector<GridVertex> loop{start, end};
        // An upper bound on the walk; each step uses up one edge, so there are never more steps
        // than edges left.
        std::size_t steps = remaining + 4;
        int dx = end.x - start.x;
        int dy = end.y - start.y;
        // 4. Walk on, turning right where two ways meet.
        while (steps > 0) {
            --steps;
            const auto found = byStart.find(end);
            if (found == byStart.end()) break;
            std::size_t chosen = edges.size();
            std::size_t first = edges.size();
            for (std::size_t index : found->second) {
                if (!alive[index]) continue;
                if (first == edges.size()) first = index;
                const DirectedEdge& e = edges[index];
                // (-dy, dx) is a right turn with y downward: heading right (1, 0) turns to down
                // (0, 1). Where two filled cells touch only at a corner, this keeps the walk on
                // the cell it came from, so they give two loops instead of one that crosses
                // itself.
                if (e.to.x - e.from.x == -dy && e.to.y - e.from.y == dx) {
                    chosen = index;
                    break;
                }
            }
            // Without a right turn the first live edge is taken, which covers going straight on
            // and turning left.
            if (chosen == edges.size()) chosen = first;
            if (chosen == edges.size()) break;
            alive[chosen] = 0;
            --remaining;
            const DirectedEdge& e = edges[chosen];
            dx = e.to.x - e.from.x;
            dy = e.to.y - e.from.y;
            // The start is already the loop's first point, so it is not added again.
            if (e.to == start) break;
            loop.push_back(e.to);
            end = e.to;
        }
        // 5. Drop vertices in the middle of straight runs.
        std::vector<Point> corners;
        const std::size_t n = loop.size();
        for (std::size_t i = 0; i < n; ++i) {
            const GridVertex a = loop[(i + n - 1) % n];
            const GridVertex p = loop[i];
            const GridVertex b = loop[(i + 1) % n];
            const long cross = static_cast<long>(p.x - a.x) * (b.y - p.y) - static_cast<long>(p.y - a.y) * (b.x - p.x);
            // A zero cross product means the edges before and after the vertex lie on one line. A
            // row of three filled cells therefore keeps just its four corners.
            if (cross == 0) continue;
            // 6. Unit coordinates.
            corners.push_back({static_cast<double>(p.x) / width, static_cast<double>(p.y) / height});
        }
        if (corners.size() < 3) continue;
        // 7. Bevel the corners.
        outline.push_back(cutCorners(corners));
    }
    return outline;
}

HitOutline silhouettePath(const HitOutline& normalized, const Rect& rect) {
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(rect.width() > 0.5) || !(rect.height() > 0.5)) return {};
    HitOutline out;
    out.reserve(normalized.size());
    for (const auto& loop : normalized) {
        std::vector<Point> mapped;
        mapped.reserve(loop.size());
        for (const Point& p : loop) mapped.push_back({rect.minX() + p.x * rect.width(), rect.minY() + p.y * rect.height()});
        out.push_back(std::move(mapped));
    }
    return out;
}

// Counts the edges that cross the point's horizontal line on one side of it, +1 going down and -1
// going up. Inside a hole the outer loop gives +1 and the hole's loop -1, which makes 0, outside.
bool outlineContains(const HitOutline& outline, Point p) {
    int winding = 0;
    for (const auto& loop : outline) {
        const std::size_t n = loop.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = loop[i];
            const Point b = loop[(i + 1) % n];
            const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // The range is half open, a.y included and b.y not, so a vertex level with the point
            // counts once and horizontal edges count not at all.
            if (a.y <= p.y) {
                if (b.y > p.y && side > 0) ++winding;
            } else if (b.y <= p.y && side < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

}  // namespace nappaw
