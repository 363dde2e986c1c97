#include "webplay/scan/MacWebElementScanner.hpp"

#include <cmath>
#include <ranges>

#include "base/RunLoop.hpp"
#include "platform/AccessibilityPermission.hpp"

namespace nappaw {

namespace {
bool isFiniteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() >= 0 && r.height() >= 0;
}

WebGeoPoint geoPoint(Point p) { return {p.x, p.y}; }

std::optional<WebGeoPoint> geoPoint(const std::optional<Point>& p) {
    if (!p) return std::nullopt;
    return geoPoint(*p);
}

// The snapshot fields of the viewport and the caller's values, before the page's own.
WebPageSnapshotFields callerFields(const MacWebScanInputs& in, const Rect& viewport) {
    WebPageSnapshotFields f;
    f.viewportLeft = viewport.minX();
    f.viewportTop = viewport.minY();
    f.viewportRight = viewport.maxX();
    f.viewportBottom = viewport.maxY();
    f.petFoot = geoPoint(in.petFootPlayground);
    f.petSize = in.petSizePt;
    return f;
}
}  // namespace

MacWebElementScanner::MacWebElementScanner(RunLoop& mainLoop, AccessibilityTree& tree, WindowList& windows,
                                           AccessibilityPermission& permission, std::int32_t ownPID)
    : mainLoop_(mainLoop), tree_(tree), windows_(windows), permission_(permission), ownPID_(ownPID) {}

MacWebElementScanner::~MacWebElementScanner() { *alive_ = false; }

void MacWebElementScanner::deliver(std::function<void()> fn) {
    mainLoop_.post([alive = alive_, fn = std::move(fn)] {
        if (*alive) fn();
    });
}

bool MacWebElementScanner::trusted() const { return permission_.accessibilityEnabled() && tree_.available(); }

std::optional<MacWebScanWindow> MacWebElementScanner::frontmostWindowCandidate(
    const std::vector<DesktopWindow>& bottomToTop, std::optional<std::int32_t> frontmostPID,
    const PlaygroundQuartzSpace& space, std::int32_t excludingPID) {
    std::optional<MacWebScanWindow> firstOther;
    for (const DesktopWindow& w : std::views::reverse(bottomToTop)) {
        if (w.layer != window_layer::kNormal) continue;
        if (w.ownerPID == 0 || w.ownerPID == excludingPID) continue;  // 0: the window names no process
        if (w.id == 0) continue;
        if (!isFiniteRect(w.bounds)) continue;
        if (w.bounds.width() < kWindowMinWidth || w.bounds.height() < kWindowMinHeight) continue;
        const std::optional<Rect> onScreen = meetingRect(w.bounds, space.quartzFullFrame);
        if (!onScreen || onScreen->width() < kOnScreenMinWidth || onScreen->height() < kOnScreenMinHeight) continue;
        const MacWebScanWindow candidate{w.ownerPID, w.id, *onScreen};
        if (frontmostPID && w.ownerPID == *frontmostPID) return candidate;
        if (!firstOther) firstOther = candidate;
    }
    return firstOther;
}

std::optional<Rect> MacWebElementScanner::currentWindowQuartzRect(const std::optional<DesktopWindow>& window,
                                                                  const PlaygroundQuartzSpace& space) {
    if (!window || !window->isOnscreen || !isFiniteRect(window->bounds)) return std::nullopt;
    if (window->hasAlpha && !(window->alpha > kRefreshMinAlpha)) return std::nullopt;
    const std::optional<Rect> onScreen = meetingRect(window->bounds, space.quartzFullFrame);
    if (!onScreen || onScreen->width() < kRefreshMinWidth || onScreen->height() < kRefreshMinHeight)
        return std::nullopt;
    return onScreen;
}

std::optional<MacWebScanWindow> MacWebElementScanner::chooseWindow(const PlaygroundQuartzSpace& space) {
    WindowListOptions options;
    options.onscreenOnly = true;
    options.excludeDesktopElements = true;
    options.text = WindowText::skip;
    const std::optional<std::vector<DesktopWindow>> list = windows_.windows(options);
    if (!list) return std::nullopt;
    return frontmostWindowCandidate(*list, tree_.frontmostApplicationPID(), space, ownPID_);
}

void MacWebElementScanner::scanFrontmostWebWindowGeometry(
    MacWebScanInputs inputs, std::function<void(std::optional<MacWebScanResult>)> completion) {
    auto refuse = [&] { deliver([completion] { completion(std::nullopt); }); };
    if (inputs.isBlockedByPrivacyOrFocus || !trusted()) return refuse();

    const bool secure = tree_.secureInputFocused();
    const std::optional<MacWebScanWindow> window = chooseWindow(inputs.space);
    if (!window) return refuse();

    MacWebScanResult result;
    result.ownerPID = window->ownerPID;
    result.windowID = window->windowID;
    result.windowQuartzRect = window->quartzRect;
    result.windowPlaygroundRect = inputs.space.playgroundRect(window->quartzRect);

    if (secure) {
        // A password field has the keyboard focus: the window's geometry only, nothing read.
        WebPageSnapshotFields f = callerFields(inputs, result.windowPlaygroundRect);
        f.secondsSinceLastClick = kSecureSecondsSinceLastClick;
        f.isSecureInputFocused = true;
        f.hasVisualSlicePermission = permission_.screenCaptureAllowed();
        result.snapshot = WebPageSnapshot(std::move(f));
        deliver([completion, result = std::move(result)]() mutable { completion(std::move(result)); });
        return;
    }

    // The walk runs on the accessibility thread; the assembly follows there too (it only
    // touches this call's values) and the result comes back to the main actor.
    tree_.submit([this, alive = alive_, &tree = tree_, &mainLoop = mainLoop_, inputs = std::move(inputs),
                  result = std::move(result), completion = std::move(completion)]() mutable {
        AXScanOutput output =
            walkWebWindow(tree, result.ownerPID, inputs.space, result.windowQuartzRect, inputs.petSizePt);
        mainLoop.post([this, alive, inputs = std::move(inputs), result = std::move(result),
                       output = std::move(output), completion = std::move(completion)]() mutable {
            if (!*alive) return;
            WebPageSnapshotFields f = callerFields(inputs, result.windowPlaygroundRect);
            f.elements.reserve(output.elements.size());
            for (AxScanElement& e : output.elements) {
                f.elements.push_back(e.rect);
                result.quartzByElement.insert_or_assign(e.rect, e.quartz);
                if (e.element) result.axElementByRect.insert_or_assign(e.rect, *e.element);
            }
            result.videoCandidates = std::move(output.videoCandidates);
            if (output.selection) {
                f.selectionRect = output.selection->rect;
                result.selectionQuartzRect = output.selection->quartz;
            }
            f.selectionStableSeconds = inputs.selectionStableSeconds;
            f.cursorPoint = geoPoint(inputs.cursorPlayground);
            f.lastClickPoint = geoPoint(inputs.lastClickPlayground);
            f.secondsSinceLastClick = inputs.secondsSinceLastClick;
            f.secondsSinceUserInput = inputs.secondsSinceUserInput;
            f.secondsSinceTyping = inputs.secondsSinceTyping;
            f.scrollOnlyReadingSeconds = inputs.scrollOnlyReadingSeconds;
            f.recentScrollDeltaY = inputs.recentScrollDeltaY;
            f.perchedOnTextLine = inputs.perchedOnTextLine;
            f.isBlockedByPrivacyOrFocus = false;
            f.isSecureInputFocused = output.secureInput;
            f.bodyTypingWatchActive = inputs.bodyTypingWatchActive;
            f.hasVisualSlicePermission = permission_.screenCaptureAllowed();
            result.snapshot = WebPageSnapshot(std::move(f));
            completion(std::move(result));
        });
    });
}

void MacWebElementScanner::probeActiveSession(std::int32_t ownerPID, std::uint32_t windowID,
                                              std::optional<AccessibleElement> targetElement, bool checkSelection,
                                              PlaygroundQuartzSpace space,
                                              std::function<void(MacWebTargetProbeResult)> completion) {
    auto answer = [&](MacWebTargetProbeResult r) { deliver([completion, r] { completion(r); }); };
    if (tree_.secureInputFocused()) {
        MacWebTargetProbeResult secure;
        secure.isSecureInput = true;
        return answer(secure);
    }
    if (!trusted()) return answer({});

    // The window list belongs to the main actor: the window is refreshed here, the rest is
    // read on the accessibility thread.
    const std::optional<Rect> window = currentWindowQuartzRect(windows_.window(windowID, WindowText::skip), space);
    if (!window) return answer({});

    tree_.submit([alive = alive_, &tree = tree_, &mainLoop = mainLoop_, ownerPID, targetElement, checkSelection,
                  space, window = *window, completion = std::move(completion)] {
        MacWebTargetProbeResult r;
        r.windowPlaygroundRect = WebElementRect(space.playgroundRect(window), WebElementKind::paragraphGap);
        tree.setMessageTimeout(web_page_walk::kMessageTimeoutSeconds);
        const AccessibleElement application = tree.application(ownerPID);
        const AccessibleElement focused = application ? tree.focusedElement(application) : AccessibleElement{};
        if (focused && isSecureTextField(roleOf(tree, focused))) {
            r.isSecureInput = true;
        } else {
            if (targetElement && *targetElement) {
                if (const std::optional<Rect> frame = elementQuartzFrame(tree, *targetElement)) {
                    const std::optional<Rect> visible = meetingRect(*frame, window);
                    if (visible && visible->width() >= kTargetMinWidth && visible->height() >= kTargetMinHeight)
                        r.targetPlaygroundRect =
                            WebElementRect(space.playgroundRect(*visible), WebElementKind::textLine);
                }
            }
            if (checkSelection && focused) {
                if (const std::optional<Rect> selection = selectionQuartzRect(tree, focused, window))
                    r.selectionPlaygroundRect =
                        WebElementRect(space.playgroundRect(*selection), WebElementKind::textLine);
            }
        }
        mainLoop.post([alive, r, completion] {
            if (*alive) completion(r);
        });
    });
}

void MacWebElementScanner::probeSelectionGeometryOnly(PlaygroundQuartzSpace space,
                                                      std::function<void(MacWebSelectionProbeResult)> completion) {
    auto answer = [&](MacWebSelectionProbeResult r) { deliver([completion, r] { completion(r); }); };
    if (tree_.secureInputFocused()) {
        MacWebSelectionProbeResult secure;
        secure.isSecureInput = true;
        return answer(secure);
    }
    if (!trusted()) return answer({});
    const std::optional<MacWebScanWindow> window = chooseWindow(space);
    if (!window) return answer({});

    tree_.submit([alive = alive_, &tree = tree_, &mainLoop = mainLoop_, space, window = *window,
                  completion = std::move(completion)] {
        MacWebSelectionProbeResult r;
        tree.setMessageTimeout(web_page_walk::kMessageTimeoutSeconds);
        const AccessibleElement application = tree.application(window.ownerPID);
        const AccessibleElement focused = application ? tree.focusedElement(application) : AccessibleElement{};
        if (focused) {
            if (isSecureTextField(roleOf(tree, focused))) {
                r.isSecureInput = true;
            } else if (const std::optional<Rect> selection = selectionQuartzRect(tree, focused, window.quartzRect)) {
                r.selectionRect = WebElementRect(space.playgroundRect(*selection), WebElementKind::textLine);
            }
        }
        mainLoop.post([alive, r, completion] {
            if (*alive) completion(r);
        });
    });
}

}  // namespace nappaw
