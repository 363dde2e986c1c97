#pragma once
// The walk of one window's accessibility tree: the page's elements with their kinds, its
// text lines merged into reading lines, the groups that may hold a video, the text
// selection, and whether a password field has the keyboard focus. Runs on the
// accessibility thread as one synchronous call, bounded by an element count and a
// deadline so that a huge page or a slow application cannot stall the scan.
//
// Rectangles come in two forms: "quartz" is desktop (root) coordinates in points, the
// playground form is the same moved by minus the visible frame's origin.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/AccessibilityTree.hpp"
#include "webplay/WebPageModel.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

namespace web_page_walk {
// Bounds of one walk: a page with thousands of nodes or an application that answers
// slowly must not hold the scan up.
inline constexpr int kMaxElements = 260;
// Each read is a round trip over the accessibility bus to the other application (a
// browser answers in about 4 ms per element, so 260 elements take about a second); the
// walk still ends after this long whatever the page, the clock looked at before every
// element, child and line. Measured on Chromium's page of the scan tests (40 elements): a
// scan takes 0.18 s and about 0.19 s of the browser's processor time; with 0.055 s it
// ends before its first page element (finding the application, its windows and its
// focus use that time up), so the walk keeps the longer bound.
inline constexpr double kDeadlineSeconds = 1.5;
inline constexpr double kLeastDeadlineSeconds = 0.01;
// Every message to the other application waits at most this long.
inline constexpr double kMessageTimeoutSeconds = 0.04;
// At most this many lines are read from one text element.
inline constexpr int kMaxLinesPerElement = 36;
// At most this many groups are kept as possible videos.
inline constexpr std::size_t kMaxVideoCandidates = 4;
// A group with more children than this holds page content, not a bare video.
inline constexpr std::size_t kBareGroupMaxChildren = 12;
// The gap factor the text lines are merged with.
inline constexpr double kMergeGapBodies = 0.3;
}  // namespace web_page_walk

// The bound of one walk. Times are uptime seconds.
struct ScanBudget {
    int maxElements = web_page_walk::kMaxElements;
    double deadlineUptimeSeconds = 0;
    int visitedCount = 0;

    bool pastDeadline(double nowUptime) const { return nowUptime >= deadlineUptimeSeconds; }
    // No more elements or no more time.
    bool spent(double nowUptime) const { return visitedCount >= maxElements || pastDeadline(nowUptime); }
};
// Deadline = now + max(seconds, 0.01).
ScanBudget makeScanBudget(int maxElements, double seconds, double nowUptime);

// One page element of a walk: its playground rectangle with its kind, its desktop
// rectangle, and the accessible element it was read from (merged lines may have none).
struct AxScanElement {
    WebElementRect rect;
    Rect quartz;
    std::optional<AccessibleElement> element;
};

// A group that may hold a playing video.
struct AxVideoCandidate {
    WebElementRect rect;  // kind video
    Rect quartz;
    AccessibleElement element;
};

struct AxSelection {
    WebElementRect rect;  // kind textLine
    Rect quartz;
};

struct AXScanOutput {
    std::vector<AxScanElement> elements;  // loop elements in visiting order, then merged lines
    std::vector<AxVideoCandidate> videoCandidates;
    std::optional<AxSelection> selection;
    bool secureInput = false;  // a focused password field was met: everything else is empty
};

// The intersection of two rectangles in the geometry sense the walk needs: nothing when
// they do not meet, a rectangle of zero width or height when they only touch.
std::optional<Rect> meetingRect(const Rect& a, const Rect& b);

// ---- Readers shared by the scanner and the walk (accessibility thread only) ----

// The element's extents; nothing when missing, not finite, or when its width or height is
// not above 0.
std::optional<Rect> elementQuartzFrame(AccessibilityTree& tree, AccessibleElement element);
// The element's role; a missing role matches nothing (other).
AccessibleRole roleOf(AccessibilityTree& tree, AccessibleElement element);
// A password text field.
bool isSecureTextField(AccessibleRole role);
// The element's first text selection, followed down to the leaf that holds the selected
// characters (the tree's selectionBounds()), bounded by the clip: nothing when there is no
// selection of at least one character, its bounds cannot be read, or the clipped bounds
// are not at least 16 × 8.
std::optional<Rect> selectionQuartzRect(AccessibilityTree& tree, AccessibleElement element, const Rect& clip);
// The application's window element that overlaps the window rectangle most (a later one
// only when strictly more); the application's active window when none overlaps.
std::optional<AccessibleElement> windowElement(AccessibilityTree& tree, AccessibleElement application,
                                               const Rect& windowQuartzRect);

// ---- The walk ----

// The kind an element's role gives it (no kind: nullopt). `frame` is its clipped desktop
// rectangle; `selected` is read only for tabs.
std::optional<WebElementKind> webElementKind(AccessibilityTree& tree, AccessibleElement element,
                                             AccessibleRole role, const Rect& frame);

// One desktop rectangle per visual line of a text element, in character order, each
// clipped and between 16 wide and 10…80 high. Stops with the budget (without counting).
std::vector<Rect> textLineQuartzRects(AccessibilityTree& tree, AccessibleElement element, const ScanBudget& budget,
                                      const Rect& clip);

// A group with no text, text field or link among at most 12 children; not when the
// budget's deadline passes before all of them were read.
bool isBareMediaGroup(AccessibilityTree& tree, AccessibleElement group, const ScanBudget& budget);

// The whole walk of the window `windowQuartzRect` (already clipped to the screen) of the
// application `ownerPID`. `petSize` is the caller's, unclamped. Only inside work submitted
// to the tree; the deadline runs on the tree's clock.
AXScanOutput walkWebWindow(AccessibilityTree& tree, std::int32_t ownerPID, const PlaygroundQuartzSpace& space,
                           const Rect& windowQuartzRect, double petSize);

}  // namespace nappaw
