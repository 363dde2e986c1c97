#include "webplay/scan/MacWebPageWalk.hpp"

#include <algorithm>
#include <cmath>

#include "webplay/WebTextLineMerger.hpp"

namespace nappaw {

namespace {
// The queue of elements to visit never grows past twice the element bound.
constexpr std::size_t kMaxQueueLength = 2 * static_cast<std::size_t>(web_page_walk::kMaxElements);

// Selections smaller than this are not worth a pounce.
constexpr double kSelectionMinWidth = 16;
constexpr double kSelectionMinHeight = 8;
// A line read from a text element.
constexpr double kLineMinWidth = 16;
constexpr double kLineMinHeight = 10;
constexpr double kLineMaxHeight = 80;
// A text element whose lines cannot be read counts as one line when it is this size.
constexpr double kWholeLineMinWidth = 20;
constexpr double kWholeLineMinHeight = 10;
constexpr double kWholeLineMaxHeight = 64;
// Elements clipped smaller than this are dropped with everything below them.
constexpr double kLeastVisibleSide = 4;
// Elements smaller than this get no kind.
constexpr double kLeastElementSide = 10;
// A radio button this size is a tab of a tab bar.
constexpr double kTabMaxHeight = 56;
constexpr double kTabMinWidth = 36;
// Groups that may hold a video: at least this many pet sizes, at most this many points.
constexpr double kVideoMinWidthBodies = 1.35;
constexpr double kVideoMinHeightBodies = 0.85;
constexpr double kVideoMaxWidth = 1280;
constexpr double kVideoMaxHeight = 820;
// A merged line takes the element of the first source line within these tolerances.
constexpr double kSourceLineLeastTolerance = 8;
constexpr double kSourceLineToleranceFactor = 0.6;
constexpr double kSourceLineEdgeSlack = 8;

bool isTextBearing(AccessibleRole role) {
    return role == AccessibleRole::staticText || role == AccessibleRole::textArea ||
           role == AccessibleRole::webArea;
}

// Leaves: what is below them is their own content, not page elements.
bool isLeaf(AccessibleRole role) {
    return role == AccessibleRole::staticText || role == AccessibleRole::button ||
           role == AccessibleRole::image;
}

WebElementRect playgroundElement(const PlaygroundQuartzSpace& space, const Rect& quartz, WebElementKind kind) {
    return WebElementRect(space.playgroundRect(quartz), kind);
}

// Whether `outer` covers `inner` (within a point).
bool covers(const Rect& outer, const Rect& inner) {
    constexpr double kSlack = 1;
    return outer.minX() <= inner.minX() + kSlack && outer.minY() <= inner.minY() + kSlack &&
           outer.maxX() + kSlack >= inner.maxX() && outer.maxY() + kSlack >= inner.maxY();
}

AXScanOutput secureOutput() {
    AXScanOutput out;
    out.secureInput = true;
    return out;
}
}  // namespace

ScanBudget makeScanBudget(int maxElements, double seconds, double nowUptime) {
    ScanBudget budget;
    budget.maxElements = maxElements;
    budget.deadlineUptimeSeconds = nowUptime + std::max(seconds, web_page_walk::kLeastDeadlineSeconds);
    return budget;
}

std::optional<Rect> meetingRect(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    // NaN edges fail both comparisons below and so meet nothing.
    if (!(x1 >= x0) || !(y1 >= y0)) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<Rect> elementQuartzFrame(AccessibilityTree& tree, AccessibleElement element) {
    const std::optional<Rect> frame = tree.extents(element);
    if (!frame || !std::isfinite(frame->minX()) || !std::isfinite(frame->minY()) ||
        !std::isfinite(frame->width()) || !std::isfinite(frame->height()))
        return std::nullopt;
    if (!(frame->width() > 0) || !(frame->height() > 0)) return std::nullopt;
    return frame;
}

AccessibleRole roleOf(AccessibilityTree& tree, AccessibleElement element) {
    return tree.role(element).value_or(AccessibleRole::other);
}

bool isSecureTextField(AccessibleRole role) { return role == AccessibleRole::secureTextField; }

std::optional<Rect> selectionQuartzRect(AccessibilityTree& tree, AccessibleElement element, const Rect& clip) {
    // A container's text stands for each child by one object character, so its selection
    // covers whole children; the selected characters themselves are the selection of the
    // innermost child, which the tree follows down the embedded objects to the leaf.
    const std::optional<Rect> bounds = tree.selectionBounds(element);
    if (!bounds) return std::nullopt;
    const std::optional<Rect> clipped = meetingRect(*bounds, clip);
    if (!clipped || clipped->width() < kSelectionMinWidth || clipped->height() < kSelectionMinHeight)
        return std::nullopt;
    return clipped;
}

std::optional<AccessibleElement> windowElement(AccessibilityTree& tree, AccessibleElement application,
                                               const Rect& windowQuartzRect) {
    const std::vector<AccessibleWindow> windows = tree.windows(application);
    std::optional<AccessibleElement> kept;
    std::optional<AccessibleElement> active;
    double keptScore = 0;
    for (const AccessibleWindow& window : windows) {
        if (!window.element) continue;
        if (window.active && !active) active = window.element;
        const std::optional<Rect>& frame = window.extents;
        if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) continue;
        const std::optional<Rect> overlap = meetingRect(*frame, windowQuartzRect);
        if (!overlap) continue;
        const double score = overlap->width() * overlap->height();
        if (!kept || score > keptScore) {
            kept = window.element;
            keptScore = score;
        }
    }
    return kept ? kept : active;
}

std::optional<WebElementKind> webElementKind(AccessibilityTree& tree, AccessibleElement element,
                                             AccessibleRole role, const Rect& frame) {
    auto tabKind = [&] {
        const std::optional<AccessibleStates> states = tree.states(element);
        return states && states->selected ? WebElementKind::activeTab : WebElementKind::tab;
    };
    switch (role) {
        case AccessibleRole::video: return WebElementKind::video;
        case AccessibleRole::image: return WebElementKind::image;
        case AccessibleRole::tab: return tabKind();
        case AccessibleRole::radioButton:
            if (frame.height() <= kTabMaxHeight && frame.width() >= kTabMinWidth) return tabKind();
            return std::nullopt;
        case AccessibleRole::textField: return WebElementKind::inputBox;
        case AccessibleRole::link: return WebElementKind::link;
        case AccessibleRole::button: return WebElementKind::button;
        // The accessibility bus has no scroll-bar thumb geometry, so no thumb is ever found.
        case AccessibleRole::other:
        case AccessibleRole::application:
        case AccessibleRole::window:
        case AccessibleRole::dialog:
        case AccessibleRole::webArea:
        case AccessibleRole::staticText:
        case AccessibleRole::textArea:
        case AccessibleRole::secureTextField:
        case AccessibleRole::group: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<Rect> textLineQuartzRects(AccessibilityTree& tree, AccessibleElement element, const ScanBudget& budget,
                                      const Rect& clip) {
    std::vector<Rect> lines;
    const std::optional<int> count = tree.characterCount(element);
    if (!count || *count <= 0) return lines;
    std::int64_t index = 0;
    for (int read = 0; read < web_page_walk::kMaxLinesPerElement; ++read) {
        if (budget.spent(tree.uptimeSeconds())) break;
        const std::optional<AccessibleTextRange> line = tree.lineRange(element, static_cast<int>(index));
        if (!line) break;
        if (line->length >= 1) {
            if (const std::optional<Rect> bounds = tree.rangeBounds(element, *line)) {
                const std::optional<Rect> clipped = meetingRect(*bounds, clip);
                if (clipped && clipped->width() >= kLineMinWidth && clipped->height() >= kLineMinHeight &&
                    clipped->height() <= kLineMaxHeight)
                    lines.push_back(*clipped);
            }
        }
        index = std::max<std::int64_t>(index + 1, std::int64_t{line->start} + std::max(line->length, 1));
        if (index >= *count) break;
    }
    return lines;
}

bool isBareMediaGroup(AccessibilityTree& tree, AccessibleElement group, const ScanBudget& budget) {
    const std::optional<int> count = tree.childCount(group);
    if (!count) return true;
    if (*count > static_cast<int>(web_page_walk::kBareGroupMaxChildren)) return false;
    for (int i = 0; i < *count; ++i) {
        // Out of time: the children not read cannot clear the group.
        if (budget.pastDeadline(tree.uptimeSeconds())) return false;
        const AccessibleElement child = tree.childAt(group, i);
        if (!child) continue;
        switch (roleOf(tree, child)) {
            case AccessibleRole::staticText:
            case AccessibleRole::textArea:
            case AccessibleRole::textField:
            case AccessibleRole::link:
            // A group that holds the page itself is the browser's panel around it.
            case AccessibleRole::webArea: return false;
            default: break;
        }
    }
    return true;
}

AXScanOutput walkWebWindow(AccessibilityTree& tree, std::int32_t ownerPID, const PlaygroundQuartzSpace& space,
                           const Rect& windowQuartzRect, double petSize) {
    ScanBudget budget =
        makeScanBudget(web_page_walk::kMaxElements, web_page_walk::kDeadlineSeconds, tree.uptimeSeconds());
    tree.setMessageTimeout(web_page_walk::kMessageTimeoutSeconds);
    tree.setWorkDeadline(budget.deadlineUptimeSeconds);

    AXScanOutput out;
    const AccessibleElement application = tree.application(ownerPID);
    if (!application) return out;
    // A password field with the focus: nothing of this window may leave the walk.
    if (const AccessibleElement focused = tree.focusedElement(application)) {
        if (isSecureTextField(roleOf(tree, focused))) return secureOutput();
        if (const std::optional<Rect> selection = selectionQuartzRect(tree, focused, windowQuartzRect))
            out.selection = AxSelection{playgroundElement(space, *selection, WebElementKind::textLine), *selection};
    }

    const std::optional<AccessibleElement> root = windowElement(tree, application, windowQuartzRect);
    if (!root) return out;

    struct TextLine {
        WebElementRect rect;
        AccessibleElement element;
    };
    std::vector<TextLine> textLines;
    // Possible videos, and the pages met: the browser's panels around a page are groups
    // that look bare at first (their page is a level or two down), so a group that turns
    // out to cover a page is no candidate, and only the first four others count.
    std::vector<AxVideoCandidate> candidates;
    std::vector<Rect> pages;
    auto isPagePanel = [&](const AxVideoCandidate& c) {
        return std::ranges::any_of(pages, [&](const Rect& p) { return covers(c.quartz, p); });
    };
    auto keptCandidates = [&] {
        return static_cast<std::size_t>(std::ranges::count_if(candidates, [&](const auto& c) { return !isPagePanel(c); }));
    };
    std::vector<AccessibleElement> queue{*root};
    queue.reserve(kMaxQueueLength);

    for (std::size_t index = 0; index < queue.size(); ++index) {
        ++budget.visitedCount;
        if (budget.visitedCount > budget.maxElements) break;
        if (budget.pastDeadline(tree.uptimeSeconds())) break;

        const AccessibleElement element = queue[index];
        const bool isRoot = index == 0;
        const AccessibleRole role = roleOf(tree, element);

        if (isSecureTextField(role)) {
            const std::optional<AccessibleStates> states = tree.states(element);
            if (states && states->focused) return secureOutput();
            continue;  // dropped with everything below it
        }

        const std::optional<Rect> frame = elementQuartzFrame(tree, element);
        std::optional<Rect> clipped;
        if (frame) {
            clipped = meetingRect(*frame, windowQuartzRect);
            if (!isRoot && (!clipped || clipped->width() < kLeastVisibleSide || clipped->height() < kLeastVisibleSide))
                continue;  // out of sight: dropped with its subtree
        }

        if (role == AccessibleRole::webArea && clipped) pages.push_back(*clipped);

        if (!out.selection && (role == AccessibleRole::webArea || role == AccessibleRole::textArea)) {
            if (const std::optional<Rect> selection = selectionQuartzRect(tree, element, windowQuartzRect))
                out.selection = AxSelection{playgroundElement(space, *selection, WebElementKind::textLine), *selection};
        }

        if (isTextBearing(role)) {
            const std::vector<Rect> lines = textLineQuartzRects(tree, element, budget, windowQuartzRect);
            for (const Rect& line : lines)
                textLines.push_back({playgroundElement(space, line, WebElementKind::textLine), element});
            if (lines.empty() && role == AccessibleRole::staticText && clipped && clipped->width() >= kWholeLineMinWidth &&
                clipped->height() >= kWholeLineMinHeight && clipped->height() <= kWholeLineMaxHeight)
                textLines.push_back({playgroundElement(space, *clipped, WebElementKind::textLine), element});
        } else if (!isRoot && clipped && clipped->width() >= kLeastElementSide &&
                   clipped->height() >= kLeastElementSide) {
            if (const std::optional<WebElementKind> kind = webElementKind(tree, element, role, *clipped)) {
                out.elements.push_back({playgroundElement(space, *clipped, *kind), *clipped, element});
            } else if (role == AccessibleRole::group && clipped->width() >= kVideoMinWidthBodies * petSize &&
                       clipped->height() >= kVideoMinHeightBodies * petSize &&
                       clipped->width() <= kVideoMaxWidth && clipped->height() <= kVideoMaxHeight &&
                       keptCandidates() < web_page_walk::kMaxVideoCandidates && isBareMediaGroup(tree, element, budget)) {
                candidates.push_back({playgroundElement(space, *clipped, WebElementKind::video), *clipped, element});
            }
        }

        if (isLeaf(role)) continue;
        if (budget.visitedCount >= budget.maxElements || budget.pastDeadline(tree.uptimeSeconds())) continue;
        const std::optional<int> count = tree.childCount(element);
        if (!count || *count <= 0) continue;
        // Counts come from another application: only as many as there is room for.
        const int room = static_cast<int>(kMaxQueueLength - queue.size());
        const int wanted = std::min(*count, room);
        for (int i = 0; i < wanted; ++i) {
            // One message per child: a wide container must not outlast the deadline.
            if (budget.pastDeadline(tree.uptimeSeconds())) break;
            if (const AccessibleElement child = tree.childAt(element, i)) queue.push_back(child);
        }
    }

    for (AxVideoCandidate& c : candidates) {
        if (out.videoCandidates.size() >= web_page_walk::kMaxVideoCandidates) break;
        if (!isPagePanel(c)) out.videoCandidates.push_back(std::move(c));
    }

    // Text fragments become reading lines; each keeps the element of the first source line
    // it covers.
    std::vector<WebElementRect> fragments;
    fragments.reserve(textLines.size());
    for (const TextLine& line : textLines) fragments.push_back(line.rect);
    const std::vector<WebElementRect> merged =
        WebTextLineMerger::mergeLines(fragments, petSize, web_page_walk::kMergeGapBodies);
    const Rect& visible = space.quartzVisibleFrame;
    for (const WebElementRect& line : merged) {
        const Rect quartz{line.left + visible.minX(), line.top + visible.minY(), std::max(line.right - line.left, 0.0),
                          std::max(line.bottom - line.top, 0.0)};
        const double height = line.bottom - line.top;
        const double tolerance = (height >= 0 && kSourceLineToleranceFactor * height >= kSourceLineLeastTolerance)
                                     ? kSourceLineToleranceFactor * height
                                     : kSourceLineLeastTolerance;
        const double centre = line.top + std::max(height, 0.0) / 2;
        std::optional<AccessibleElement> owner;
        for (const TextLine& source : textLines) {
            const double sourceCentre = source.rect.top + std::max(source.rect.bottom - source.rect.top, 0.0) / 2;
            if (std::abs(sourceCentre - centre) <= tolerance && source.rect.left >= line.left - kSourceLineEdgeSlack &&
                source.rect.right <= line.right + kSourceLineEdgeSlack) {
                owner = source.element;
                break;
            }
        }
        out.elements.push_back({line, quartz, owner});
    }
    return out;
}

}  // namespace nappaw
