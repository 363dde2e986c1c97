#pragma once
// Reads other applications' interfaces for the desktop plays and hands back plain records:
// the icons on the desktop, the controls and text rows of one window, the text caret of an
// application's focused element, and a live probe of one text row.
//
// Every read runs on the accessibility tree's queue (one work item per scan, in submission
// order, so scans never overlap); results come back on the main actor through the run
// loop, never after the scanner is gone. Scans never report errors: no trust, a missing
// application, slow answers and exhausted budgets give an empty or partial result.
//
// Trust is the desktop's Accessibility permission (the capabilities' accessibilityGranted)
// together with a reachable bus; it is checked before queuing and again on the queue.
//
// Coordinates: "quartz" rectangles are root-window points (the tree's screen coordinates,
// y down); "playground" rectangles are the same moved by minus the origin of the pet
// screen's visible frame. The conversion never clips.
//
// Password texts are never read: a window scan reports their rectangles beside the
// surfaces (so a capture can avoid them) and never enters them; the caret of a focused
// password text, or of anything within two levels below one, is never reported.
//
// This desktop has no Dock: dockAvailable() is false and the Dock scan is empty at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/AccessibilityTree.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

class RunLoop;

// One icon on the desktop. Equality over all fields.
struct MacDirectDesktopIcon {
    std::string id;       // "icon:<d|f>:<geometryHash>"
    Rect quartzRect;      // as the desktop reports it, not clipped
    Rect playgroundRect;  // the same in playground coordinates
    bool isFolder = false;  // always false here: the tree gives no file location
    friend bool operator==(const MacDirectDesktopIcon&, const MacDirectDesktopIcon&) = default;
};

// One Dock item with its badge (kept for the Dock patrol; this desktop never fills it).
struct MacDirectDockBadge {
    std::int64_t itemHash = 0;  // geometryHash with seed kDockItemHashSeed
    Rect playgroundRect;
    Rect quartzRect;
    int badgeCount = 0;  // 0: no badge; otherwise at least 1
    friend bool operator==(const MacDirectDockBadge&, const MacDirectDockBadge&) = default;
};

// One surface of a window the pet can stand on.
struct MacDirectUiSurface {
    // The raw value of a MacUiSurfaceKind: "textLine", "tab", "button", "toolbar", "card",
    // "mediaFrame" or "inputBox".
    std::string kind;
    Rect quartzRect;      // clipped to the window's rectangle
    Rect playgroundRect;  // quartzRect in playground coordinates
    friend bool operator==(const MacDirectUiSurface&, const MacDirectUiSurface&) = default;
};

// A password text met by a window scan: never a surface, never entered; reported so that
// nothing captures its pixels.
struct MacDirectSecureTextRect {
    Rect quartzRect;      // its extents clipped to the window's rectangle
    Rect playgroundRect;
    friend bool operator==(const MacDirectSecureTextRect&, const MacDirectSecureTextRect&) = default;
};

// What scanWindowUiSurfaces answers: the surfaces (all "textLine" entries first, in row
// order, then the others in walk order) and the password texts met on the way.
struct MacDirectWindowUiScan {
    std::vector<MacDirectUiSurface> surfaces;
    std::vector<MacDirectSecureTextRect> secureTexts;
    friend bool operator==(const MacDirectWindowUiScan&, const MacDirectWindowUiScan&) = default;
};

// The text caret (or the end of the selection) of a focused element.
struct MacDirectCaretRect {
    Rect quartzRect;
    Rect playgroundRect;
    friend bool operator==(const MacDirectCaretRect&, const MacDirectCaretRect&) = default;
};

// ---- progress bars ----
// A window of another application offered to the progress-bar scan: its owner, its window
// number and its rectangle in the window list (with the window manager's frame, which
// `frameExtents` gives and the scan removes before matching the tree's client areas).
struct MacDirectProgressCandidate {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect quartzRect;
    EdgeInsets frameExtents{};
    friend bool operator==(const MacDirectProgressCandidate&, const MacDirectProgressCandidate&) = default;
};

// One progress bar with a value, in one of the candidate windows. Equality over all fields.
struct MacDirectProgressBar {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    // geometryHash of the bar's quartz frame, seeded with ownerPID × 2^32 + windowID: tells
    // the bars of one window apart and stays put while the bar fills.
    std::int64_t elementHash = 0;
    Rect playgroundRect;          // the bar's frame, not clipped
    double normalizedValue = 0;   // 0 … 1
    friend bool operator==(const MacDirectProgressBar&, const MacDirectProgressBar&) = default;
};
// (end progress bars)

// geometryHash(seed:rect:): an FNV-1a hash over the seed and the rectangle rounded to a
// grid of 4 points, so that it stays the same when a frame jitters by a point or so.
std::int64_t geometryHash(std::int64_t seed, const Rect& rect);

// dockBadgeCount: the count a Dock item's status label shows; 0 without a label (nothing,
// or only white space), 1 for a badge without digits or with a figure that does not parse
// as a positive base-10 number, otherwise the number.
int dockBadgeCount(std::optional<std::string_view> statusLabel);

// A walk's budget: elements visited and a deadline on the tree's clock.
struct AXScanBudget {
    int maxElements = 240;
    double deadlineSeconds = 0;  // tree uptime
    int visited = 0;

    // The deadline is at least 0.005 s after now.
    static AXScanBudget make(int maxElements, double seconds, double nowSeconds);
    // True while one more element may be visited now (does not count it).
    bool allowsAnother(double nowSeconds) const { return visited + 1 <= maxElements && nowSeconds < deadlineSeconds; }
    bool expired(double nowSeconds) const { return !(nowSeconds < deadlineSeconds); }
};

// One re-read of a probed row's top: where it is now, gone (no box, or no trust), or
// unknown (the queue did not answer in time: busy with a scan, which says nothing of the
// row).
struct MacDirectRowTopReading {
    enum class Kind : std::uint8_t { top, gone, unknown };
    Kind kind = Kind::unknown;
    double topQuartz = 0;  // with `top`

    static MacDirectRowTopReading at(double topQuartz) { return {Kind::top, topQuartz}; }
    static MacDirectRowTopReading gone() { return {Kind::gone, 0}; }
    static MacDirectRowTopReading unknown() { return {Kind::unknown, 0}; }
    friend bool operator==(const MacDirectRowTopReading&, const MacDirectRowTopReading&) = default;
};

// The text row under a perch: the element at the row's centre, the line's character range
// when the element has text lines, and the row's top at capture time. Its fields never
// change; currentTopQuartz() reads the row's top now. A small value (copies read the same
// row); holding it after the tree is gone is a fault (the app keeps the tree for its
// lifetime).
class MacDirectRowLiveProbe {
public:
    // Longest the calling thread waits for one re-read, queue time included.
    static constexpr double kReadWaitSeconds = 0.008;

    MacDirectRowLiveProbe(AccessibilityTree& tree, std::shared_ptr<const std::atomic<bool>> trusted,
                          AccessibleElement element, std::optional<AccessibleTextRange> lineRange,
                          double capturedTopQuartz);

    AccessibleElement element() const { return element_; }
    const std::optional<AccessibleTextRange>& lineRange() const { return lineRange_; }
    double capturedTopQuartz() const { return capturedTopQuartz_; }

    // The row's top now (quartz y): with a line range the top of that range's box, without
    // one the top of the element's extents. Gone when trust is gone or the element or its
    // line has no box; unknown when the queue did not answer within kReadWaitSeconds.
    // Blocks the calling thread (the main actor) at most that long; never call it from
    // queue work.
    MacDirectRowTopReading currentTopQuartz() const;

    friend bool operator==(const MacDirectRowLiveProbe& a, const MacDirectRowLiveProbe& b) {
        return a.tree_ == b.tree_ && a.element_ == b.element_ && a.lineRange_ == b.lineRange_ &&
               a.capturedTopQuartz_ == b.capturedTopQuartz_;
    }

private:
    AccessibilityTree* tree_;
    std::shared_ptr<const std::atomic<bool>> trusted_;
    AccessibleElement element_;
    std::optional<AccessibleTextRange> lineRange_;
    double capturedTopQuartz_ = 0;
};

class MacAXDesktopScanner {
public:
    // Budgets per scan.
    static constexpr int kMaxElements = 240;
    static constexpr int kMaxQueuedElements = 2 * kMaxElements;
    static constexpr double kDesktopIconsSeconds = 0.05;
    static constexpr double kWindowSurfacesSeconds = 0.12;
    static constexpr double kProgressBarsSeconds = 0.12;
    // Message time-outs.
    static constexpr double kApplicationTimeoutSeconds = 0.04;
    static constexpr double kProbeCaptureTimeoutSeconds = 0.02;
    static constexpr double kProbeReadTimeoutSeconds = 0.008;
    // Hash seeds.
    static constexpr std::int64_t kDesktopFolderHashSeed = 16;
    static constexpr std::int64_t kDesktopIconHashSeed = 17;
    static constexpr std::int64_t kDockItemHashSeed = 53444;
    // Windows of an application compared by rectangle before the looser tests.
    static constexpr int kMaxMatchedWindows = 16;
    static constexpr double kWindowMatchMaxScore = 48;
    static constexpr double kWindowMatchMinOverlap = 40;
    // Lines read per text element.
    static constexpr int kMaxLinesPerText = 48;
    // The desktop's own frame among the desktop application's top-level elements.
    static constexpr double kDesktopFrameMaxScore = 48;

    // The walks' time budgets (seconds). The defaults are the product's; a test against a
    // real program on a slow machine (a sanitizer build) may widen them.
    struct TimeBudgets {
        double desktopIconsSeconds = kDesktopIconsSeconds;
        double windowSurfacesSeconds = kWindowSurfacesSeconds;
        double progressBarsSeconds = kProgressBarsSeconds;
    };

    // All on the main actor; everything passed must outlive the scanner (and every probe
    // it made). accessibilityGranted: the capabilities' Accessibility permission.
    MacAXDesktopScanner(RunLoop& mainLoop, AccessibilityTree& tree, const Published<bool>& accessibilityGranted);
    MacAXDesktopScanner(RunLoop& mainLoop, AccessibilityTree& tree, const Published<bool>& accessibilityGranted,
                        TimeBudgets budgets);
    ~MacAXDesktopScanner();
    MacAXDesktopScanner(const MacAXDesktopScanner&) = delete;
    MacAXDesktopScanner& operator=(const MacAXDesktopScanner&) = delete;

    // Accessibility granted and the bus reachable, now.
    bool trusted() const;

    // The icons on the desktop: in the application owning the desktop-type window, its
    // elements of role icon, desktop icon or list item inside the desktop's frame, at least
    // 16 x 16, with at least 16 x 16 on the pet's screen, and less than 20 % covered by any
    // of `occludingRects` (playground coordinates). Walk order; empty on a desktop that
    // publishes no icons.
    void scanDesktopIcons(PlaygroundQuartzSpace space, std::vector<Rect> occludingRects,
                          std::function<void(std::vector<MacDirectDesktopIcon>)> completion);

    // No Dock on this desktop: false, and the Dock scan answers empty at once.
    static constexpr bool dockAvailable() { return false; }
    void scanDockBadgedIcons(PlaygroundQuartzSpace space, bool includeUnbadged,
                             std::function<void(std::vector<MacDirectDockBadge>)> completion);

    // The surfaces of one window of `ownerPID`. `windowQuartzRect` is the window list's
    // rectangle (with the window manager's frame); `frameExtents` is that frame
    // (_NET_FRAME_EXTENTS), removed before the rectangle is compared with the tree's
    // windows, which report the client area. Empty at once for a pid <= 0 or an empty
    // rectangle.
    void scanWindowUiSurfaces(std::int32_t ownerPID, Rect windowQuartzRect, PlaygroundQuartzSpace space,
                              std::function<void(MacDirectWindowUiScan)> completion,
                              EdgeInsets frameExtents = {});

    // The caret (or the end of the first selection) of the application's focused element,
    // at least 2 wide, 6 to 120 high, touching the visible frame. Nothing for a password
    // text (the focused element, its parent or its grandparent).
    void scanFocusedCaretRect(std::int32_t ownerPID, PlaygroundQuartzSpace space,
                              std::function<void(std::optional<MacDirectCaretRect>)> completion);

    // A probe of the text row under `targetQuartzRect` (its centre). Nothing at once for a
    // pid <= 0 or an empty rectangle.
    void captureRowLiveProbe(std::int32_t ownerPID, Rect targetQuartzRect,
                             std::function<void(std::optional<MacDirectRowLiveProbe>)> completion);

    // ---- progress bars ----
    // Candidate windows scanned in the order given (at most kMaxProgressCandidates).
    static constexpr std::size_t kMaxProgressCandidates = 3;
    // Smallest bar (points): thinner or shorter ones are decoration.
    static constexpr double kProgressBarMinWidth = 36;
    static constexpr double kProgressBarMinHeight = 3;
    // Every progress bar with a value in the first three candidates' windows, in walk order,
    // under one budget of kMaxElements elements and progressBarsSeconds for the whole scan.
    // A candidate with a pid <= 0 ends the scan with what was found. Empty at once without
    // trust or candidates. Password texts are never entered.
    void scanTopWindowsProgressBars(std::vector<MacDirectProgressCandidate> candidates, PlaygroundQuartzSpace space,
                                    std::function<void(std::vector<MacDirectProgressBar>)> completion);
    // A bar's reading mapped onto 0 … 1: (current − min) / (max − min), clamped. A missing
    // minimum reads 0, a missing maximum 100 when the current value is above 1, else 1.
    // Nothing without a current value, for anything not finite, and when max <= min (a busy
    // indicator).
    static std::optional<double> normalizedProgressValue(const AccessibleProgress& progress);
    // (end progress bars)

    // A password text has the keyboard focus on the desktop (any thread): no capture then.
    bool secureTextFocused() const { return tree_.secureInputFocused(); }

    // ---- The steps, pure ----
    // surfaceKind: the kind of a non-text element of `role` whose frame clipped to the
    // window is `clipped`; nothing when the role gives no surface or a size test fails.
    static std::optional<std::string_view> surfaceKind(AccessibleUiRole role, const Rect& clipped);
    // Line fragments into rows: clipped to `clipRect`, thin or tall ones dropped, sorted by
    // top, and merged where they overlap vertically by more than half the smaller height.
    static std::vector<Rect> mergeTextRows(std::vector<Rect> fragments, const Rect& clipRect);
    // How far apart two frames are: the sum of the differences of their corners and sizes.
    static double frameDistance(const Rect& a, const Rect& b);
    // The window's element from its client rectangle: the closest of the first windows by
    // rectangle, else the first that overlaps it enough, else the active one.
    static AccessibleElement matchWindowElement(AccessibilityTree& tree, AccessibleElement app,
                                                const Rect& clientRect);

private:
    void deliver(std::function<void()> fn);

    RunLoop& mainLoop_;
    AccessibilityTree& tree_;
    // The permission mirrored for the queue's thread.
    std::shared_ptr<std::atomic<bool>> granted_;
    Subscription grantedSubscription_;
    TimeBudgets budgets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
