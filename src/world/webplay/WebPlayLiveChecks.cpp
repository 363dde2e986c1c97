// The live checks of a running web play. While a play runs the user keeps working: the page
// scrolls, the window moves or shrinks, the word the pet aims at vanishes, the selection a
// pounce waits on is cleared, a password field takes the keyboard. The phase tick starts one
// probe at a time that re-reads the window, the target element and (for a pounce) the
// selection; back on the main actor its answer either lets the play go on or ends it with a
// reason. The end chooses how the pet leaves.
#include <optional>
#include <utility>

#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/WorldHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/webplay/WebPlayProbeContext.hpp"

namespace nappaw {

namespace {

using Phase = MacWebPlayRuntime::Phase;

}  // namespace

void WebPlay::startWebPlayProbe(double now) {
    (void)now;  // the probe reads the desktop as it is when it runs
    MacWebPlayRuntime& rt = runtime_;
    if (!rt.activePlan || !rt.activeScan || !webElementScanner_) return;
    const MacWebScanResult& scan = *rt.activeScan;
    WebPlayProbeContext context;
    context.generation = rt.generation;
    context.ownerPID = scan.ownerPID;
    context.windowID = scan.windowID;
    context.targetElement = rt.activeTargetElement;
    context.targetElementRect = rt.activeTargetElementRect;
    context.checkSelection = rt.activePlan->kind == WebPlayKind::pounce;
    context.space = hub_.quartzSpace();
    context.plan = *rt.activePlan;
    context.windowOrigin = {scan.windowPlaygroundRect.minX(), scan.windowPlaygroundRect.minY()};
    context.petSize = hub_.petSize();
    runWebPlayProbe(context);
}

void WebPlay::runWebPlayProbe(const WebPlayProbeContext& context) {
    if (!webElementScanner_) return;
    MacWebPlayRuntime& rt = runtime_;
    WebPlayTask task = makeWebPlayTask();
    rt.probeTask = std::move(task.handle);
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    webElementScanner_->probeActiveSession(
        context.ownerPID, context.windowID, context.targetElement, context.checkSelection, context.space,
        [this, world, context, token = std::move(task.token)](MacWebTargetProbeResult result) {
            auto alive = world.lock();
            if (!alive) return;
            // This probe is over: its slot empties unless a newer probe holds it.
            const bool cancelled = finishWebPlayTask(runtime_.probeTask, token);
            evaluateWebPlayProbe(result, context, cancelled);
        });
}

std::optional<WebPlayInterruptReason> WebPlay::evaluateWebPlayProbe(const MacWebTargetProbeResult& probe,
                                                                     const WebPlayProbeContext& context,
                                                                     bool cancelled) {
    const MacWebPlayRuntime& rt = runtime_;
    if (cancelled || rt.generation != context.generation || rt.phase == Phase::idle) return std::nullopt;

    const WebPlayPlan& plan = context.plan;
    std::optional<WebPlayInterruptReason> reason;
    if (probe.isSecureInput || isWebPlaySuppressed() || hub_.isSecureInputFocused()) {
        reason = WebPlayInterruptReason::fullscreenOrMeeting;
    } else {
        std::optional<WebElementRect> current;
        if (plan.kind == WebPlayKind::pounce) {
            current = probe.selectionPlaygroundRect;
            // Only while the pet stares at the selection or lies on it does its loss end the
            // play as a cleared selection; on the way there it is a lost target.
            const bool watching = rt.phase == Phase::staring || rt.phase == Phase::holding;
            if (watching &&
                WebPlaySessionGuard::isSelectionCleared(plan.kind, plan.variant, context.checkSelection, current)) {
                reason = WebPlayInterruptReason::selectionCleared;
            }
        } else {
            // Without an element the target cannot be seen to move: the plan's rectangle stands.
            current = context.targetElement ? probe.targetPlaygroundRect : std::optional(plan.targetRect);
        }
        if (!reason) {
            std::optional<Rect> window;
            if (probe.windowPlaygroundRect) window = probe.windowPlaygroundRect->rect();
            // The probe re-reads the element, so its rectangle is measured against where that
            // element was: a word made up inside a line element is not the line.
            const WebElementRect& planned =
                plan.kind != WebPlayKind::pounce && context.targetElement && context.targetElementRect
                    ? *context.targetElementRect
                    : plan.targetRect;
            if (!WebPlaySessionGuard::isTargetStillValid(plan.kind, planned, current, context.windowOrigin, window,
                                                         context.petSize)) {
                reason = WebPlayInterruptReason::targetGoneOrScrolled;
            }
        }
    }
    if (reason) endWebPlay(*reason, false);
    return reason;
}

}  // namespace nappaw
