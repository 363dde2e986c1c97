#pragma once
// Reads the window the user is looking at for the web play: chooses the window from the
// window list, walks its accessibility tree on the accessibility thread and hands back
// the window's geometry, a page snapshot in playground coordinates, the desktop rectangle
// and the accessible element behind every element, the groups that may hold a video and
// the text selection. Two cheaper probes serve a play that is already running.
//
// Nothing is read while a password field has the keyboard focus or while accessibility
// is off; any application's window qualifies (no list of browsers).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/AccessibilityTree.hpp"
#include "platform/WindowList.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/scan/MacWebPageWalk.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

class AccessibilityPermission;
class RunLoop;

struct MacWebScanResult {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect windowQuartzRect;      // the window's bounds clipped to the screen, desktop points
    Rect windowPlaygroundRect;  // the same in playground coordinates
    WebPageSnapshot snapshot;
    // For every element of the snapshot its desktop rectangle, and the accessible element
    // it was read from when it has one. A later element equal to an earlier one overwrites.
    std::unordered_map<WebElementRect, Rect> quartzByElement;
    std::unordered_map<WebElementRect, AccessibleElement> axElementByRect;
    // Groups that may hold a playing video; the visual hints promote the moving ones.
    std::vector<AxVideoCandidate> videoCandidates;
    std::optional<Rect> selectionQuartzRect;
};

struct MacWebTargetProbeResult {
    std::optional<WebElementRect> windowPlaygroundRect;     // kind paragraphGap
    std::optional<WebElementRect> targetPlaygroundRect;     // kind textLine
    std::optional<WebElementRect> selectionPlaygroundRect;  // kind textLine
    bool isSecureInput = false;
    friend bool operator==(const MacWebTargetProbeResult&, const MacWebTargetProbeResult&) = default;
};

struct MacWebSelectionProbeResult {
    std::optional<WebElementRect> selectionRect;  // kind textLine
    bool isSecureInput = false;
    friend bool operator==(const MacWebSelectionProbeResult&, const MacWebSelectionProbeResult&) = default;
};

// What the caller knows when it asks for a scan; the scan passes it into the snapshot.
// Points are playground coordinates.
struct MacWebScanInputs {
    PlaygroundQuartzSpace space;
    Point petFootPlayground;
    double petSizePt = 104;
    std::optional<Point> cursorPlayground;
    std::optional<Point> lastClickPlayground;
    double secondsSinceLastClick = 0;
    double secondsSinceUserInput = 0;
    double secondsSinceTyping = 0;
    double scrollOnlyReadingSeconds = 0;
    double recentScrollDeltaY = 0;
    std::optional<WebElementRect> perchedOnTextLine;
    bool isBlockedByPrivacyOrFocus = false;
    bool bodyTypingWatchActive = false;
    double selectionStableSeconds = 0;
};

// The window a scan reads.
struct MacWebScanWindow {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect quartzRect;  // clipped to the screen
    friend bool operator==(const MacWebScanWindow&, const MacWebScanWindow&) = default;
};

class MacWebElementScanner {
public:
    // Window sizes a scan accepts (points): the whole window, and its part on the screen.
    static constexpr double kWindowMinWidth = 320;
    static constexpr double kWindowMinHeight = 220;
    static constexpr double kOnScreenMinWidth = 260;
    static constexpr double kOnScreenMinHeight = 180;
    // A known window that shrank or faded below these is gone for a running play.
    static constexpr double kRefreshMinWidth = 200;
    static constexpr double kRefreshMinHeight = 140;
    static constexpr double kRefreshMinAlpha = 0.01;
    // A target that stays visible at least this much.
    static constexpr double kTargetMinWidth = 8;
    static constexpr double kTargetMinHeight = 6;
    // The snapshot's age of the last click when nothing may be read.
    static constexpr double kSecureSecondsSinceLastClick = 999;

    // All on the main actor; everything passed must outlive the scanner. Results come
    // back later on the main actor, never after the scanner is gone.
    MacWebElementScanner(RunLoop& mainLoop, AccessibilityTree& tree, WindowList& windows,
                         AccessibilityPermission& permission, std::int32_t ownPID);
    ~MacWebElementScanner();
    MacWebElementScanner(const MacWebElementScanner&) = delete;
    MacWebElementScanner& operator=(const MacWebElementScanner&) = delete;

    // The full scan. Nothing when the caller is blocked, accessibility is off or no window
    // qualifies. With a password field focused on the desktop: the window's geometry and an
    // empty, secure snapshot, without reading the window at all.
    void scanFrontmostWebWindowGeometry(MacWebScanInputs inputs,
                                        std::function<void(std::optional<MacWebScanResult>)> completion);

    // Re-reads a running play's window, its target element and (checkSelection) the
    // selection of the focused element.
    void probeActiveSession(std::int32_t ownerPID, std::uint32_t windowID,
                            std::optional<AccessibleElement> targetElement, bool checkSelection,
                            PlaygroundQuartzSpace space, std::function<void(MacWebTargetProbeResult)> completion);

    // Only the selection of the focused element of the window a scan would read.
    void probeSelectionGeometryOnly(PlaygroundQuartzSpace space,
                                    std::function<void(MacWebSelectionProbeResult)> completion);

    // -- The steps, pure. --

    // The first qualifying window of the frontmost application, else the first qualifying
    // window of any other; `bottomToTop` as the window list gives it.
    static std::optional<MacWebScanWindow> frontmostWindowCandidate(const std::vector<DesktopWindow>& bottomToTop,
                                                                    std::optional<std::int32_t> frontmostPID,
                                                                    const PlaygroundQuartzSpace& space,
                                                                    std::int32_t excludingPID);
    // A known window's clipped rectangle now; nothing when it is gone, hidden, faded or
    // too small.
    static std::optional<Rect> currentWindowQuartzRect(const std::optional<DesktopWindow>& window,
                                                       const PlaygroundQuartzSpace& space);

private:
    std::optional<MacWebScanWindow> chooseWindow(const PlaygroundQuartzSpace& space);
    bool trusted() const;
    // Runs `deliver` on the main actor unless the scanner is gone by then.
    void deliver(std::function<void()> fn);

    RunLoop& mainLoop_;
    AccessibilityTree& tree_;
    WindowList& windows_;
    AccessibilityPermission& permission_;
    std::int32_t ownPID_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
