#pragma once
// A picture reduced to a grid of opaque cells (alpha above 17 of 255) with the traced outline
// of those cells. Hit tests read one cell; hit shapes stretch the outline over the picture.
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

// Closed loops of points, each loop implicitly closed; outer outlines and holes together.
using HitOutline = std::vector<std::vector<Point>>;

struct BinaryHitSilhouette {
    // A pixel counts as opaque above this alpha.
    static constexpr std::uint8_t kOpaqueAlphaAbove = 17;

    int gridWidth = 0;
    int gridHeight = 0;
    // Row-major, row 0 at the top of the picture; 1 for a filled cell.
    std::vector<std::uint8_t> cells;
    // Unit coordinates: x = column / gridWidth, y = row / gridHeight, y downward.
    HitOutline normalizedPath;

    bool cell(int column, int row) const {
        return column >= 0 && row >= 0 && column < gridWidth && row < gridHeight &&
               cells[static_cast<std::size_t>(row) * gridWidth + column] != 0;
    }
    bool hasFilledCell() const;

    // The silhouette of a grid, outline traced.
    static BinaryHitSilhouette fromCells(std::vector<std::uint8_t> cells, int width, int height);
    // Cells whose alpha byte exceeds 17.
    static std::vector<std::uint8_t> cellsFromAlpha(const std::vector<std::uint8_t>& alpha);
    // Grows the filled cells by `radius` rings (the square neighbourhood, clamped to the grid).
    static std::vector<std::uint8_t> dilated(const std::vector<std::uint8_t>& cells, int width, int height,
                                             int radius);
    // The outline of the filled cells; the unit square when nothing is filled.
    static HitOutline traceOutline(const std::vector<std::uint8_t>& cells, int width, int height);

    friend bool operator==(const BinaryHitSilhouette&, const BinaryHitSilhouette&) = default;
};

// The outline stretched into `rect`; empty unless the rectangle is wider and taller than 0.5.
HitOutline silhouettePath(const HitOutline& normalized, const Rect& rect);

// Non-zero winding test of a point against an outline.
bool outlineContains(const HitOutline& outline, Point p);

}  // namespace nappaw
