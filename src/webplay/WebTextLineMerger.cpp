#include "webplay/WebTextLineMerger.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace nappaw::WebTextLineMerger {

namespace {

// Smaller pieces are glyph debris, not words.
constexpr double kLeastFragmentWidth = 12;
constexpr double kLeastFragmentHeight = 8;
// A fragment joins a row when its centre is within this share of the smaller height of the
// row's first member, but never less than the floor.
constexpr double kRowToleranceShare = 0.55;
constexpr double kLeastRowTolerance = 6;
constexpr double kLeastPetSize = 40;
constexpr double kLeastMergeGap = 12;

bool isUsableFragment(const WebElementRect& r) {
    return r.kind == WebElementKind::textLine && r.isValid() && r.width() >= kLeastFragmentWidth &&
           r.height() >= kLeastFragmentHeight;
}

double rowTolerance(double fragmentHeight, double firstHeight) {
    if (std::isnan(firstHeight) || std::isnan(fragmentHeight)) return kLeastRowTolerance;
    return std::max(kRowToleranceShare * std::min(fragmentHeight, firstHeight), kLeastRowTolerance);
}

WebElementRect unionLine(const WebElementRect& a, const WebElementRect& b) {
    return WebElementRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom), WebElementKind::textLine);
}

// Puts `items` into the order `order` names (order[k] = the index of the item that goes to
// position k), following cycles so no second copy of the items is needed.
void permuteInPlace(std::vector<WebElementRect>& items, std::vector<std::uint32_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        WebElementRect held = std::move(items[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        items[at] = std::move(held);
        order[at] = static_cast<std::uint32_t>(at);
    }
}

}  // namespace

std::vector<WebElementRect> mergeLines(const std::vector<WebElementRect>& fragments, double petSize,
                                       double gapBodies) {
    // Everything below sorts indices into `fragments`: the rectangles are large, and a
    // stable sort copies what it sorts into a temporary buffer.
    std::vector<std::uint32_t> kept;
    kept.reserve(fragments.size());
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (isUsableFragment(fragments[i])) kept.push_back(static_cast<std::uint32_t>(i));
    }
    if (kept.empty()) return {};
    std::stable_sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
        return precedesInReadingOrder(fragments[a], fragments[b]);
    });

    // Rows: each fragment, in reading order, joins the first row (in creation order) whose
    // first member's centre is within tolerance. A row's tolerance never exceeds
    // max(0.55 h, 6) of the fragment's own height h, so only rows whose first centre lies
    // that near are looked at, through an index sorted by that centre.
    struct RowStart {
        double centerY;
        double height;
    };
    std::vector<RowStart> rows;
    std::vector<std::pair<double, std::uint32_t>> rowsByCenter;  // (first centre, row)
    std::vector<std::uint32_t> rowOf(fragments.size());
    for (std::uint32_t i : kept) {
        const WebElementRect& fragment = fragments[i];
        const double centerY = fragment.centerY();
        const double height = fragment.height();
        const double reach = std::max(kRowToleranceShare * height, kLeastRowTolerance);
        auto it = std::lower_bound(rowsByCenter.begin(), rowsByCenter.end(), centerY - reach,
                                   [](const auto& entry, double y) { return entry.first < y; });
        auto home = static_cast<std::uint32_t>(rows.size());
        for (; it != rowsByCenter.end() && it->first <= centerY + reach; ++it) {
            const RowStart& row = rows[it->second];
            if (it->second < home && std::abs(centerY - row.centerY) <= rowTolerance(height, row.height)) {
                home = it->second;
            }
        }
        if (home == rows.size()) {
            rows.push_back({centerY, height});
            const auto at = std::upper_bound(rowsByCenter.begin(), rowsByCenter.end(), centerY,
                                             [](double y, const auto& entry) { return y < entry.first; });
            rowsByCenter.insert(at, {centerY, home});
        }
        rowOf[i] = home;
    }

    // NaN sizes and factors fall back to the floors rather than poisoning the gap.
    const double size = std::isnan(petSize) ? kLeastPetSize : std::max(petSize, kLeastPetSize);
    const double gap = std::max(std::isnan(gapBodies) ? 0.0 : gapBodies * size, kLeastMergeGap);

    // Rows in creation order, each left to right (members keep reading order on ties).
    std::stable_sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (rowOf[a] != rowOf[b]) return rowOf[a] < rowOf[b];
        return fragments[a].left < fragments[b].left;
    });

    std::vector<WebElementRect> lines;
    lines.reserve(kept.size());
    std::size_t k = 0;
    while (k < kept.size()) {
        const std::uint32_t row = rowOf[kept[k]];
        WebElementRect current = fragments[kept[k]];
        for (++k; k < kept.size() && rowOf[kept[k]] == row; ++k) {
            const WebElementRect& next = fragments[kept[k]];
            if (next.left - current.right <= gap) {
                current = unionLine(current, next);
            } else {
                lines.push_back(current);
                current = next;
            }
        }
        lines.push_back(current);
    }

    std::vector<std::uint32_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return precedesInReadingOrder(lines[a], lines[b]);
    });
    permuteInPlace(lines, order);
    return lines;
}

}  // namespace nappaw::WebTextLineMerger
