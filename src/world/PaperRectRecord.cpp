#include "world/PaperRectRecord.hpp"

#include <cmath>

namespace nappaw {

namespace {

// A reported rectangle this small or smaller in either direction counts as none.
constexpr double kMinRenderedSidePt = 10;
// A reported rectangle closer than this to the stored one in every component changes nothing.
constexpr double kRenderedTolerancePt = 0.5;

bool isWithinTolerance(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) < kRenderedTolerancePt && std::abs(a.minY() - b.minY()) < kRenderedTolerancePt &&
           std::abs(a.width() - b.width()) < kRenderedTolerancePt &&
           std::abs(a.height() - b.height()) < kRenderedTolerancePt;
}

}  // namespace

bool recordRenderedRect(Published<std::optional<Rect>>& stored, std::optional<Rect> rect, bool accepted) {
    const bool counts = accepted && rect && rect->width() > kMinRenderedSidePt && rect->height() > kMinRenderedSidePt;
    if (counts) {
        if (stored.value() && isWithinTolerance(*stored.value(), *rect)) return false;
        return stored.set(rect);
    }
    return stored.set(std::nullopt);
}

}  // namespace nappaw
