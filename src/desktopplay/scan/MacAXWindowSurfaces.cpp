// The surfaces of one window: its controls, panels and pictures by role, and its text
// rows through the Text interface, in one bounded breadth-first walk.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/RunLoop.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"

namespace nappaw {

namespace {

// Size tests of the walk (points, on the frame clipped to the window).
constexpr double kSurfDropMinSide = 4;           // thinner: dropped with everything below
constexpr double kSurfMinWidth = 24;
constexpr double kSurfMinHeight = 14;
constexpr double kSurfMaxHeight = 220;
constexpr double kSurfStaticMinWidth = 20;       // a static text taken whole
constexpr double kSurfStaticMinHeight = 8;
constexpr double kSurfStaticMaxHeight = 64;
constexpr double kSurfRowMinWidth = 12;          // one text row
constexpr double kSurfRowMinHeight = 8;
constexpr double kSurfRowMaxHeight = 120;

bool surfIsWholeText(AccessibleUiRole role) {
    return role == AccessibleUiRole::paragraph || role == AccessibleUiRole::staticText ||
           role == AccessibleUiRole::label || role == AccessibleUiRole::heading;
}

bool surfIsText(AccessibleUiRole role) {
    return surfIsWholeText(role) || role == AccessibleUiRole::multiLineText || role == AccessibleUiRole::documentWeb;
}

// Read whole: their children are never entered.
bool surfIsLeaf(AccessibleUiRole role) {
    return surfIsWholeText(role) || role == AccessibleUiRole::pushButton || role == AccessibleUiRole::toggleButton ||
           role == AccessibleUiRole::menuButton || role == AccessibleUiRole::image;
}

bool surfIsRow(const Rect& r) {
    return !r.isEmpty() && r.width() >= kSurfRowMinWidth && r.height() >= kSurfRowMinHeight &&
           r.height() <= kSurfRowMaxHeight;
}

bool surfBudgetLeft(const AXScanBudget& budget, double now) {
    return budget.visited < budget.maxElements && !budget.expired(now);
}

// The rows of one text element, in line order; the lines' text is never read.
std::vector<Rect> surfTextLines(AccessibilityTree& tree, AccessibleElement element, const AXScanBudget& budget,
                                const Rect& clip) {
    std::vector<Rect> rows;
    const int count = tree.characterCount(element).value_or(0);
    if (count <= 0) return rows;
    constexpr int kMaxLines = MacAXDesktopScanner::kMaxLinesPerText;
    int index = 0;
    int lines = 0;
    std::optional<int> lastStart;
    // A toolkit that leaves each line's break out of the line's range (Qt's widgets) answers
    // the break's offset with the line before it: that line is not read again, and from then
    // on the walk steps over each line's break.
    bool breaksLeftOut = false;
    for (int asked = 0; lines < kMaxLines && asked < 2 * kMaxLines; ++asked) {
        if (!surfBudgetLeft(budget, tree.uptimeSeconds())) break;
        const auto line = tree.lineRange(element, index);
        if (!line) break;
        const bool again = lastStart == line->start;
        if (again) {
            breaksLeftOut = true;
        } else {
            ++lines;
            lastStart = line->start;
            if (line->length >= 1) {
                if (const auto box = tree.rangeBounds(element, *line)) {
                    // Lines come in order: once one starts below the visible part, so do the rest.
                    if (box->minY() >= clip.maxY()) break;
                    const Rect clipped = box->intersection(clip);
                    if (surfIsRow(clipped)) rows.push_back(clipped);
                }
            }
        }
        const long long end = static_cast<long long>(line->start) + line->length;
        const long long next = std::max<long long>(static_cast<long long>(index) + 1,
                                                   breaksLeftOut && !again ? end + 1 : std::max(end, line->start + 1LL));
        if (next >= count) break;
        index = static_cast<int>(next);
    }
    return rows;
}

}  // namespace

std::optional<std::string_view> MacAXDesktopScanner::surfaceKind(AccessibleUiRole role, const Rect& clipped) {
    const double w = clipped.width();
    const double h = clipped.height();
    switch (role) {
    case AccessibleUiRole::pageTab:
    case AccessibleUiRole::pageTabList:
        if (h <= 64) return "tab";
        return std::nullopt;
    case AccessibleUiRole::radioButton: return "button";
    case AccessibleUiRole::pushButton:
    case AccessibleUiRole::toggleButton:
    case AccessibleUiRole::checkBox:
    case AccessibleUiRole::menuButton:
    case AccessibleUiRole::comboBox:
        if (h <= 88) return "button";
        return std::nullopt;
    case AccessibleUiRole::toolBar:
        if (h <= 96) return "toolbar";
        return std::nullopt;
    case AccessibleUiRole::entry:
    case AccessibleUiRole::editableComboBox:
        if (h <= 72) return "inputBox";
        return std::nullopt;
    case AccessibleUiRole::image:
        if (w >= 36 && h >= 28) return "mediaFrame";
        return std::nullopt;
    case AccessibleUiRole::panel:
    case AccessibleUiRole::section:
    case AccessibleUiRole::grouping:
    case AccessibleUiRole::tableCell:
    case AccessibleUiRole::tableRow:
    case AccessibleUiRole::listItem:
    case AccessibleUiRole::treeItem:
        if (w >= 48 && h >= 24 && h <= 180) return "card";
        return std::nullopt;
    case AccessibleUiRole::other:
    case AccessibleUiRole::application:
    case AccessibleUiRole::window:
    case AccessibleUiRole::dialog:
    case AccessibleUiRole::passwordText:
    case AccessibleUiRole::paragraph:
    case AccessibleUiRole::staticText:
    case AccessibleUiRole::label:
    case AccessibleUiRole::heading:
    case AccessibleUiRole::multiLineText:
    case AccessibleUiRole::documentWeb:
    case AccessibleUiRole::icon:
    case AccessibleUiRole::desktopIcon: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<Rect> MacAXDesktopScanner::mergeTextRows(std::vector<Rect> fragments, const Rect& clipRect) {
    std::vector<Rect> pieces;
    pieces.reserve(fragments.size());
    for (const Rect& f : fragments) {
        const Rect clipped = f.intersection(clipRect);
        if (surfIsRow(clipped)) pieces.push_back(clipped);
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    std::vector<Rect> rows;
    for (const Rect& piece : pieces) {
        bool merged = false;
        for (Rect& row : rows) {
            const double overlap = std::max(0.0, std::min(row.maxY(), piece.maxY()) - std::max(row.minY(), piece.minY()));
            if (overlap > std::min(row.height(), piece.height()) / 2) {
                row = row.unionWith(piece);
                merged = true;
                break;
            }
        }
        if (!merged) rows.push_back(piece);
    }
    return rows;
}

void MacAXDesktopScanner::scanWindowUiSurfaces(std::int32_t ownerPID, Rect windowQuartzRect,
                                               PlaygroundQuartzSpace space,
                                               std::function<void(MacDirectWindowUiScan)> completion,
                                               EdgeInsets frameExtents) {
    if (!trusted() || ownerPID <= 0 || windowQuartzRect.isEmpty() || !std::isfinite(windowQuartzRect.width()) ||
        !std::isfinite(windowQuartzRect.height())) {
        deliver([completion = std::move(completion)] { completion({}); });
        return;
    }
    tree_.submit([&tree = tree_, &mainLoop = mainLoop_, alive = alive_, granted = granted_, ownerPID,
                  window = windowQuartzRect, frameExtents, space, seconds = budgets_.windowSurfacesSeconds,
                  completion = std::move(completion)]() mutable {
        MacDirectWindowUiScan result;
        auto finish = [&] {
            mainLoop.post([alive, completion = std::move(completion), result = std::move(result)]() mutable {
                if (*alive) completion(std::move(result));
            });
        };
        if (!granted->load() || !tree.available()) return finish();
        AXScanBudget budget = AXScanBudget::make(kMaxElements, seconds, tree.uptimeSeconds());
        tree.setMessageTimeout(kApplicationTimeoutSeconds);
        tree.setWorkDeadline(budget.deadlineSeconds);
        const AccessibleElement app = tree.application(ownerPID);
        if (!app) return finish();
        // The tree reports the client area; the window list's rectangle holds the frame.
        Rect client = window.inset(frameExtents);
        if (client.isEmpty()) client = window;
        const AccessibleElement root = MacAXDesktopScanner::matchWindowElement(tree, app, client);
        if (!root) return finish();

        std::vector<Rect> textRows;
        std::vector<MacDirectUiSurface> others;
        std::vector<AccessibleElement> queue{root};
        queue.reserve(kMaxQueuedElements);
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (static_cast<int>(i) + 1 > budget.maxElements || budget.expired(tree.uptimeSeconds())) break;
            budget.visited = static_cast<int>(i) + 1;
            const AccessibleElement element = queue[i];
            const AccessibleUiRole role = tree.uiRole(element).value_or(AccessibleUiRole::other);
            const std::optional<Rect> frame = tree.extents(element);
            std::optional<Rect> clipped;
            if (frame) clipped = frame->intersection(window);
            if (i > 0 && clipped &&
                (clipped->isEmpty() || clipped->width() < kSurfDropMinSide || clipped->height() < kSurfDropMinSide)) {
                continue;  // outside the window: not entered
            }
            if (role == AccessibleUiRole::passwordText) {
                // Never a surface and never entered; reported so no capture meets it.
                if (clipped && !clipped->isEmpty()) {
                    result.secureTexts.push_back({*clipped, space.playgroundRect(*clipped)});
                }
                continue;
            }
            if (surfIsText(role)) {
                // Rows scrolled out of their element are not on the screen, even inside the window.
                const Rect rowClip = clipped && !clipped->isEmpty() ? *clipped : window;
                std::vector<Rect> rows = surfTextLines(tree, element, budget, rowClip);
                if (!rows.empty()) {
                    textRows.insert(textRows.end(), rows.begin(), rows.end());
                } else if (surfIsWholeText(role) && clipped && !clipped->isEmpty() &&
                           clipped->width() >= kSurfStaticMinWidth && clipped->height() >= kSurfStaticMinHeight &&
                           clipped->height() <= kSurfStaticMaxHeight) {
                    textRows.push_back(*clipped);
                }
            } else if (i > 0 && clipped && !clipped->isEmpty() && clipped->width() >= kSurfMinWidth &&
                       clipped->height() >= kSurfMinHeight && clipped->height() <= kSurfMaxHeight) {
                if (const auto kind = surfaceKind(role, *clipped)) {
                    others.push_back({std::string(*kind), *clipped, space.playgroundRect(*clipped)});
                }
            }
            if (surfIsLeaf(role)) continue;
            if (!surfBudgetLeft(budget, tree.uptimeSeconds())) continue;
            const int room = kMaxQueuedElements - static_cast<int>(queue.size());
            if (room <= 0) continue;
            const int n = std::min(tree.childCount(element).value_or(0), room);
            for (int c = 0; c < n; ++c) {
                if (budget.expired(tree.uptimeSeconds())) break;  // one message per child
                if (const AccessibleElement child = tree.childAt(element, c)) queue.push_back(child);
            }
        }
        for (const Rect& row : mergeTextRows(std::move(textRows), window)) {
            result.surfaces.push_back({"textLine", row, space.playgroundRect(row)});
        }
        result.surfaces.insert(result.surfaces.end(), others.begin(), others.end());
        finish();
    });
}

double MacAXDesktopScanner::frameDistance(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) + std::abs(a.minY() - b.minY()) + std::abs(a.width() - b.width()) +
           std::abs(a.height() - b.height());
}

AccessibleElement MacAXDesktopScanner::matchWindowElement(AccessibilityTree& tree, AccessibleElement app,
                                                          const Rect& clientRect) {
    const std::vector<AccessibleWindow> windows = tree.windows(app);
    AccessibleElement best;
    double bestScore = std::numeric_limits<double>::infinity();
    const std::size_t compared = std::min<std::size_t>(windows.size(), kMaxMatchedWindows);
    for (std::size_t i = 0; i < compared; ++i) {
        if (!windows[i].extents) continue;
        const double score = frameDistance(*windows[i].extents, clientRect);
        if (score < bestScore) {
            bestScore = score;
            best = windows[i].element;
        }
    }
    if (best && bestScore <= kWindowMatchMaxScore) return best;
    for (const AccessibleWindow& w : windows) {
        if (!w.extents) continue;
        const Rect overlap = w.extents->intersection(clientRect);
        if (overlap.width() >= kWindowMatchMinOverlap && overlap.height() >= kWindowMatchMinOverlap) return w.element;
    }
    for (const AccessibleWindow& w : windows) {
        if (w.active) return w.element;
    }
    return {};
}

}  // namespace nappaw
