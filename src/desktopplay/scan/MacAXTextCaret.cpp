// Where the user types (the caret of an application's focused element), and the live probe
// of the text row the pet perches on.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "base/RunLoop.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"

namespace nappaw {

namespace {

// A caret this high or lower is no caret of a text line (points).
constexpr double kCaretMinHeight = 6;
constexpr double kCaretMaxHeight = 120;
constexpr double kCaretMinWidth = 2;
// The focused element and this many levels above it must not be a password text.
constexpr int kCaretSecureLevels = 3;
// The probed element and this many levels above it are asked for text at the point.
constexpr int kProbeTextLevels = 3;

bool caretIsFinite(double v) { return std::isfinite(v); }

// The element under `point`: within the application's active window first, then its other
// windows in the bus's order.
AccessibleElement caretElementAt(AccessibilityTree& tree, AccessibleElement app, Point point) {
    const std::vector<AccessibleWindow> windows = tree.windows(app);
    for (const int pass : {0, 1}) {
        for (const AccessibleWindow& w : windows) {
            if ((pass == 0) != w.active) continue;
            if (!w.extents || !w.extents->contains(point)) continue;
            if (const AccessibleElement e = tree.elementAtPoint(w.element, point)) return e;
        }
    }
    return {};
}

// One re-read of a probe's row: shared by the waiting caller and the queue's work, so the
// work may finish after the caller gave up.
struct ProbeReadSlot {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<double> top;
};

}  // namespace

MacDirectRowLiveProbe::MacDirectRowLiveProbe(AccessibilityTree& tree, std::shared_ptr<const std::atomic<bool>> trusted,
                                             AccessibleElement element, std::optional<AccessibleTextRange> lineRange,
                                             double capturedTopQuartz)
    : tree_(&tree),
      trusted_(std::move(trusted)),
      element_(element),
      lineRange_(lineRange),
      capturedTopQuartz_(capturedTopQuartz) {}

MacDirectRowTopReading MacDirectRowLiveProbe::currentTopQuartz() const {
    if (!tree_ || !trusted_ || !trusted_->load() || !tree_->available()) return MacDirectRowTopReading::gone();
    auto slot = std::make_shared<ProbeReadSlot>();
    tree_->submit([slot, &tree = *tree_, trusted = trusted_, element = element_, lineRange = lineRange_] {
        std::optional<double> top;
        if (trusted->load()) {
            tree.setMessageTimeout(MacAXDesktopScanner::kProbeReadTimeoutSeconds);
            if (lineRange) {
                // A line without a box scrolled away: no falling back to the element's frame.
                const auto box = tree.rangeBounds(element, *lineRange);
                if (box && std::isfinite(box->minY()) && box->height() > 0) top = box->minY();
            } else if (const auto frame = tree.extents(element)) {
                top = frame->minY();
            }
        }
        std::lock_guard lock(slot->mutex);
        slot->top = top;
        slot->finished = true;
        slot->done.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    const auto wait = std::chrono::duration<double>(kReadWaitSeconds);
    // Not answered in time: the queue is busy, which says nothing about the row.
    if (!slot->done.wait_for(lock, wait, [&] { return slot->finished; })) return MacDirectRowTopReading::unknown();
    return slot->top ? MacDirectRowTopReading::at(*slot->top) : MacDirectRowTopReading::gone();
}

void MacAXDesktopScanner::scanFocusedCaretRect(std::int32_t ownerPID, PlaygroundQuartzSpace space,
                                               std::function<void(std::optional<MacDirectCaretRect>)> completion) {
    if (!trusted() || ownerPID <= 0) {
        deliver([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    tree_.submit([&tree = tree_, &mainLoop = mainLoop_, alive = alive_, granted = granted_, ownerPID, space,
                  completion = std::move(completion)]() mutable {
        std::optional<MacDirectCaretRect> result;
        auto finish = [&] {
            mainLoop.post([alive, completion = std::move(completion), result]() mutable {
                if (*alive) completion(result);
            });
        };
        if (!granted->load() || !tree.available()) return finish();
        tree.setMessageTimeout(kApplicationTimeoutSeconds);
        const AccessibleElement app = tree.application(ownerPID);
        if (!app) return finish();
        const AccessibleElement focused = tree.focusedElement(app);
        if (!focused) return finish();
        AccessibleElement level = focused;
        for (int i = 0; i < kCaretSecureLevels && level; ++i) {
            if (tree.uiRole(level) == AccessibleUiRole::passwordText) return finish();
            level = tree.parent(level);
        }
        // The end of a selection, else the caret.
        std::optional<int> offset;
        if (const auto selection = tree.firstSelection(focused)) {
            offset = selection->start + selection->length;
        } else {
            offset = tree.caretOffset(focused);
        }
        if (!offset) return finish();
        const auto box = tree.caretBounds(focused, *offset);
        if (!box || !caretIsFinite(box->minX()) || !caretIsFinite(box->minY()) || !caretIsFinite(box->width()) ||
            box->height() < kCaretMinHeight || box->height() > kCaretMaxHeight) {
            return finish();
        }
        const Rect caret{box->minX(), box->minY(), std::max(box->width(), kCaretMinWidth), box->height()};
        if (!caret.intersects(space.quartzVisibleFrame)) return finish();
        result = MacDirectCaretRect{caret, space.playgroundRect(caret)};
        finish();
    });
}

void MacAXDesktopScanner::captureRowLiveProbe(std::int32_t ownerPID, Rect targetQuartzRect,
                                              std::function<void(std::optional<MacDirectRowLiveProbe>)> completion) {
    if (!trusted() || ownerPID <= 0 || targetQuartzRect.isEmpty() || !std::isfinite(targetQuartzRect.width()) ||
        !std::isfinite(targetQuartzRect.height()) || !std::isfinite(targetQuartzRect.minX()) ||
        !std::isfinite(targetQuartzRect.minY())) {
        deliver([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    tree_.submit([&tree = tree_, &mainLoop = mainLoop_, alive = alive_, granted = granted_, ownerPID,
                  target = targetQuartzRect, completion = std::move(completion)]() mutable {
        std::optional<MacDirectRowLiveProbe> result;
        auto finish = [&] {
            mainLoop.post([alive, completion = std::move(completion), result]() mutable {
                if (*alive) completion(result);
            });
        };
        if (!granted->load() || !tree.available()) return finish();
        tree.setMessageTimeout(kProbeCaptureTimeoutSeconds);
        const AccessibleElement app = tree.application(ownerPID);
        if (!app) return finish();
        const Point centre = target.center();
        AccessibleElement element = caretElementAt(tree, app, centre);
        if (!element) return finish();
        // The line under the centre: of the element, or of the text a level or two above it
        // (toolkits put a text's viewport, which holds no text, in front of it).
        std::optional<int> offset;
        AccessibleElement holder = element;
        for (int level = 0; level < kProbeTextLevels && holder && !offset; ++level) {
            offset = tree.offsetAtPoint(holder, centre);
            if (offset) element = holder;
            else holder = tree.parent(holder);
        }
        if (offset) {
            AccessibleTextRange candidate{*offset, 1};
            if (const auto line = tree.lineRange(element, *offset); line && line->length > 0) candidate = *line;
            const auto box = tree.rangeBounds(element, candidate);
            if (box && std::isfinite(box->minY()) && box->height() > 0) {
                result.emplace(tree, granted, element, candidate, box->minY());
                return finish();
            }
        }
        // No text lines: the element's frame.
        if (const auto frame = tree.extents(element)) result.emplace(tree, granted, element, std::nullopt, frame->minY());
        finish();
    });
}

}  // namespace nappaw
