// When the pet starts playing with the page in front. The trigger checks its gates, makes
// sure some kind of play is off its cooldown, opens a play in the scanning phase and starts
// the scan task; the task reads the page, adds the visual hints a play needs, lets the
// scheduler choose and hands the plan to the runtime. The hub's reactions pull the trigger
// at once for a click near the pet, for scrolling while the pet sits on a text line and for
// a selection held still; the watchers (the desktop's wheel and a 0.1 s poll of the left
// button) keep the records the scan reads. Nothing of the page's text is kept or logged.
//
// Every asynchronous step carries the generation the play was opened under and its task's
// token: a result that comes back after the play was ended or the scan cancelled changes
// nothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/PointerState.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "webplay/scan/MacWebVisualHints.hpp"
#include "world/MacWebPlayRuntime.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using WebTriggerPhase = MacWebPlayRuntime::Phase;

// The click poll and its tolerance.
constexpr double kWebTriggerClickPollSeconds = 0.1;
constexpr double kWebTriggerClickPollToleranceSeconds = 0.03;
// The selection poll runs at most this often.
constexpr double kWebTriggerSelectionPollSeconds = 2.5;
// A click at most this old can startle the pet.
constexpr double kWebTriggerStartleClickSeconds = 1.2;
// A scroll this recent, of at least this many points, makes a surf on a perched line.
constexpr double kWebTriggerRecentScrollSeconds = 1.8;
constexpr double kWebTriggerSurfScrollPoints = 4;
// Scroll events smaller than this are noise.
constexpr double kWebTriggerLeastScrollPoints = 0.5;
// The reading clock: a key this recent stops it; from this long without a key on, a recent
// scroll counts as reading, at most this far back.
constexpr double kWebTriggerReadingKeyQuietSeconds = 5;
constexpr double kWebTriggerReadingStartKeyQuietSeconds = 20;
constexpr double kWebTriggerReadingScrollSeconds = 15;
constexpr double kWebTriggerReadingMaxBackSeconds = 60;
// The pet's foot lies this many bodies below its centre.
constexpr double kWebTriggerFootBelowCentreBodies = 0.44;
// An image at least this many bodies wide and high is worth a brightness sample.
constexpr double kWebTriggerBrightImageWidthBodies = 1.5;
constexpr double kWebTriggerBrightImageHeightBodies = 1.0;
// "Never seen" input, in seconds: long past every threshold, still a finite number.
constexpr double kWebTriggerNeverSeconds = 1e9;

double webTriggerExtent(double from, double to) { return std::max(to - from, 0.0); }

bool webTriggerHasTwoLargeImages(const WebPageSnapshot& snapshot, double petSize) {
    int count = 0;
    for (const WebElementRect& e : snapshot.elements) {
        if (e.kind != WebElementKind::image) continue;
        if (webTriggerExtent(e.left, e.right) >= kWebTriggerBrightImageWidthBodies * petSize &&
            webTriggerExtent(e.top, e.bottom) >= kWebTriggerBrightImageHeightBodies * petSize && ++count >= 2)
            return true;
    }
    return false;
}

bool webTriggerHasVideo(const MacWebScanResult& scan) {
    if (!scan.videoCandidates.empty()) return true;
    return std::ranges::any_of(scan.snapshot.elements,
                               [](const WebElementRect& e) { return e.kind == WebElementKind::video; });
}

// The selection note: a new selection starts its stable time, an equal one keeps it, none
// forgets it.
void noteWebTriggerSelection(MacWebPlayRuntime& runtime, const std::optional<WebElementRect>& selection, double now) {
    if (!selection) {
        runtime.lastSelectionRect.reset();
        runtime.selectionStableSince = 0;
        return;
    }
    if (runtime.lastSelectionRect == selection) return;
    runtime.lastSelectionRect = selection;
    runtime.selectionStableSince = now;
}

double webTriggerLastPlay(const MacWebPlayRuntime& runtime, WebPlayKind kind) {
    const auto it = runtime.scheduler.lastPlayAtByKind.find(kind);
    return it == runtime.scheduler.lastPlayAtByKind.end() ? WebPlayScheduler::kNever : it->second;
}

}  // namespace

// What the scan task works with, fixed when the trigger fires.
struct PlaygroundWorld::WebPlayScanInputs {
    PlaygroundQuartzSpace space;
    Point petFoot;
    std::vector<std::uint32_t> excludedWindowIDs;
    Point cursor;
    double now = 0;
    std::uint64_t generation = 0;
    WebPlayConfig config;
    bool typingWatch = false;
};

bool PlaygroundWorld::webPlayTriggerGatesPass() const {
    if (!directCapabilities_ || !directCapabilities_->uiSteppingEnabled().value()) return false;
    if (!directCapabilities_->accessibilityGranted().value()) return false;
    if (webPlayRuntime_->phase != WebTriggerPhase::idle) return false;
    if (!directPlayGate(false)) return false;
    if (isWebPlaySuppressed()) return false;
    return !isSecureInputFocused();
}

bool PlaygroundWorld::tickWebPlay() {
    if (!webPlayTriggerGatesPass()) return false;
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    const double t = now();
    WebPlayConfig config = makeWebPlayConfig(services_.params);
    // Only whether a scan is worth it: some kind must be off its cooldowns.
    const bool anyReady = std::ranges::any_of(kAllWebPlayKinds, [&](WebPlayKind kind) {
        return runtime.scheduler.isReady(kind, config, WebPlayDevBoost::off, t);
    });
    if (!anyReady) return false;

    ++runtime.generation;
    runtime.phase = WebTriggerPhase::scanning;

    auto inputs = std::make_shared<WebPlayScanInputs>();
    inputs->space = quartzSpace();
    const Point pos = petPos_.value();
    inputs->petFoot = {pos.x, pos.y + kWebTriggerFootBelowCentreBodies * petSize()};
    if (directPlayWindowNumberProvider) {
        if (const auto panel = directPlayWindowNumberProvider()) inputs->excludedWindowIDs.push_back(*panel);
    }
    inputs->cursor = cursorPlaygroundPoint();
    inputs->now = t;
    inputs->generation = runtime.generation;
    inputs->config = std::move(config);
    inputs->typingWatch = activity_.value().kind == K::typingCompanion || hubCompanionBusy(t);

    WebPlayTask task = makeWebPlayTask();
    runtime.scanTask = std::move(task.handle);
    services_.runLoop.post(weakly([inputs = std::shared_ptr<const WebPlayScanInputs>(std::move(inputs)),
                                   token = std::move(task.token)](PlaygroundWorld& self) mutable {
        self.runWebPlayScan(std::move(inputs), std::move(token));
    }));
    return true;
}

void PlaygroundWorld::runWebPlayScan(std::shared_ptr<const WebPlayScanInputs> inputs,
                                     std::shared_ptr<const TimerHandle::State> token) {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (token->cancelled || runtime.generation != inputs->generation) return;
    const double t = inputs->now;
    const double size = petSize();

    MacWebScanInputs request;
    request.space = inputs->space;
    request.petFootPlayground = inputs->petFoot;
    request.petSizePt = size;
    request.cursorPlayground = inputs->cursor;
    request.lastClickPlayground = runtime.lastClickPoint;
    request.secondsSinceLastClick = std::max(t - runtime.lastClickAt, 0.0);
    request.secondsSinceUserInput = std::max(webPlaySecondsSinceUserInput(t), 0.0);
    request.secondsSinceTyping = std::max(webPlaySecondsSinceKeyDown(t), 0.0);
    request.scrollOnlyReadingSeconds = scrollOnlyReadingSeconds(t);
    request.recentScrollDeltaY = t - runtime.lastScrollAt <= kWebTriggerRecentScrollSeconds ? runtime.lastScrollDeltaY : 0.0;
    request.perchedOnTextLine = runtime.perchedTextLine;
    request.isBlockedByPrivacyOrFocus = isWebPlaySuppressed() || isSecureInputFocused();
    request.bodyTypingWatchActive = inputs->typingWatch;
    request.selectionStableSeconds = !runtime.lastSelectionRect || !(runtime.selectionStableSince > 0)
                                         ? 0.0
                                         : std::max(t - runtime.selectionStableSince, 0.0);

    MacWebElementScanner* scanner = webElementScanner_;
    if (!scanner) {
        // Nothing can read the page: the play closes as after an empty scan.
        if (finishWebPlayTask(runtime.scanTask, token)) return;
        runtime.phase = WebTriggerPhase::idle;
        return;
    }
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    scanner->scanFrontmostWebWindowGeometry(
        std::move(request), [weak, inputs, token](std::optional<MacWebScanResult> scan) {
            auto self = weak.lock();
            if (!self) return;
            MacWebPlayRuntime& rt = *self->webPlayRuntime_;
            if (token->cancelled || rt.generation != inputs->generation) return;
            if (!scan || !self->directPlayGate(false) || scan->snapshot.isSecureInputFocused) {
                if (finishWebPlayTask(rt.scanTask, token)) return;
                rt.phase = WebTriggerPhase::idle;
                return;
            }
            self->webPlayScanRead(inputs, token, std::move(*scan));
        });
}

void PlaygroundWorld::webPlayScanRead(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                                      const std::shared_ptr<const TimerHandle::State>& token, MacWebScanResult scan) {
    const MacWebPlayRuntime& runtime = *webPlayRuntime_;
    const WebPlayConfig& config = inputs->config;
    const double t = inputs->now;
    const double size = petSize();
    // The hints cost screen captures: only for a play that could use them.
    const bool globalPassed = t - runtime.scheduler.lastAnyPlayAt >= config.globalCooldownSeconds;
    const bool sampleBrightness = globalPassed &&
                                  runtime.scheduler.isReady(WebPlayKind::imagenap, config, WebPlayDevBoost::off, t) &&
                                  webTriggerHasTwoLargeImages(scan.snapshot, size);
    const bool detectMotion = globalPassed &&
                              runtime.scheduler.isReady(WebPlayKind::watch, config, WebPlayDevBoost::off, t) &&
                              webTriggerHasVideo(scan);
    if (!sampleBrightness && !detectMotion) {
        webPlayScanChoose(inputs, token, scan);
        return;
    }
    MacScreenSliceCapturer* capturer = webSliceCapturer_;
    if (!capturer) {
        webPlayScanChoose(inputs, token, scan);
        return;
    }
    MacWebVisualHintsRequest request;
    request.sampleImageBrightness = sampleBrightness;
    request.detectVideoMotion = detectMotion;
    request.excludingWindowIDs = inputs->excludedWindowIDs;
    request.petSize = petSize();
    request.isCancelled = [token] { return token->cancelled; };
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    enrichVisualHints(services_.runLoop, sliceCaptureOf(*capturer), std::move(scan), std::move(request),
                      [weak, inputs, token](MacWebScanResult enriched) {
                          auto self = weak.lock();
                          if (!self) return;
                          if (token->cancelled || self->webPlayRuntime_->generation != inputs->generation) return;
                          self->webPlayScanChoose(inputs, token, enriched);
                      });
}

void PlaygroundWorld::webPlayScanChoose(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                                        const std::shared_ptr<const TimerHandle::State>& token,
                                        const MacWebScanResult& scan) {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (finishWebPlayTask(runtime.scanTask, token)) return;
    if (!directPlayGate(false)) {
        runtime.phase = WebTriggerPhase::idle;
        return;
    }
    const double t = now();
    noteWebTriggerSelection(runtime, scan.snapshot.selectionRect, t);
    const auto plan = runtime.scheduler.choosePlan(scan.snapshot, inputs->config, t, services_.random);
    if (!plan) {
        runtime.phase = WebTriggerPhase::idle;
        return;
    }
    logNextTypingAction(rawValue(plan->kind), t);
    beginWebPlaySession(*plan, scan, inputs->generation);
}

void PlaygroundWorld::tickWebPlayReactions(double t) {
    if (!webPlayTriggerGatesPass()) return;
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (runtime.reactivePollTask.active()) return;
    const WebPlayConfig config = makeWebPlayConfig(services_.params);
    const double size = petSize();

    // A click next to the pet startles it.
    const double clickAge = t - runtime.lastClickAt;
    if (runtime.lastClickPoint && clickAge >= 0 && clickAge <= kWebTriggerStartleClickSeconds &&
        t - webTriggerLastPlay(runtime, WebPlayKind::startle) >= config.cooldown(WebPlayKind::startle)) {
        const Point pos = petPos_.value();
        const Point click = *runtime.lastClickPoint;
        const double distance = std::hypot(click.x - pos.x, click.y - (pos.y + kWebTriggerFootBelowCentreBodies * size));
        if (distance <= size * config.startleRadiusBodies) {
            tickWebPlay();
            return;
        }
    }
    // Scrolling while the pet sits on a text line makes it surf.
    if (runtime.perchedTextLine && t - runtime.lastScrollAt <= kWebTriggerRecentScrollSeconds &&
        std::abs(runtime.lastScrollDeltaY) >= kWebTriggerSurfScrollPoints &&
        t - webTriggerLastPlay(runtime, WebPlayKind::surf) >= config.cooldown(WebPlayKind::surf)) {
        tickWebPlay();
        return;
    }
    // A selection held still is pounced on: looked at every 2.5 s.
    if (t - runtime.lastReactivePollAt >= kWebTriggerSelectionPollSeconds) {
        runtime.lastReactivePollAt = t;
        pollWebPlaySelection(config.pounceHoldSeconds, config.cooldown(WebPlayKind::pounce));
    }
}

void PlaygroundWorld::pollWebPlaySelection(double pounceHoldSeconds, double pounceCooldown) {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    WebPlayTask task = makeWebPlayTask();
    runtime.reactivePollTask = std::move(task.handle);
    const PlaygroundQuartzSpace space = quartzSpace();
    auto handle = [pounceHoldSeconds, pounceCooldown](PlaygroundWorld& self,
                                                      const std::shared_ptr<const TimerHandle::State>& token,
                                                      const MacWebSelectionProbeResult& result) {
        MacWebPlayRuntime& rt = *self.webPlayRuntime_;
        if (finishWebPlayTask(rt.reactivePollTask, token)) return;
        if (rt.phase != WebTriggerPhase::idle || result.isSecureInput) return;
        const double t = self.now();
        noteWebTriggerSelection(rt, result.selectionRect, t);
        if (!result.selectionRect) return;
        const double since = rt.selectionStableSince;
        const double stable = rt.lastSelectionRect && since > 0 && t - since >= 0 ? t - since : 0.0;
        if (stable >= pounceHoldSeconds && t - webTriggerLastPlay(rt, WebPlayKind::pounce) >= pounceCooldown)
            self.tickWebPlay();
    };
    services_.runLoop.post(weakly([space, handle, token = std::move(task.token)](PlaygroundWorld& self) {
        if (token->cancelled) return;
        MacWebElementScanner* scanner = self.webElementScanner_;
        if (!scanner) {
            handle(self, token, MacWebSelectionProbeResult{});
            return;
        }
        std::weak_ptr<PlaygroundWorld> weak = self.weak_from_this();
        scanner->probeSelectionGeometryOnly(space, [weak, handle, token](MacWebSelectionProbeResult result) {
            if (auto world = weak.lock()) handle(*world, token, result);
        });
    }));
}

void PlaygroundWorld::installWebPlayMonitors(bool wanted) {
    const bool allowed = directCapabilities_ && directCapabilities_->uiSteppingEnabled().value() &&
                         directCapabilities_->accessibilityGranted().value();
    if (!wanted || !allowed) {
        removeWebPlayMonitors();
        return;
    }
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (!runtime.scrollMonitor && directPlayInput_) {
        std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
        // Empty when the desktop's wheel cannot be watched; clicks still come by the poll.
        runtime.scrollMonitor = directPlayInput_->watchWheel([weak](const WheelNotch& notch) {
            if (auto self = weak.lock()) self->noteWebPlayScroll(notch.deltaY);
        });
    }
    if (!runtime.clickPollTimer.active()) {
        runtime.clickPollTimer = services_.runLoop.scheduleRepeating(
            kWebTriggerClickPollSeconds, weakly([](PlaygroundWorld& self) { self.pollWebPlayClick(); }),
            kWebTriggerClickPollToleranceSeconds);
    }
}

void PlaygroundWorld::removeWebPlayMonitors() {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    runtime.scrollMonitor.reset();
    runtime.clickPollTimer.cancel();
    runtime.stopSessionWatch();
}

void PlaygroundWorld::noteWebPlayScroll(double deltaY) {
    if (!std::isfinite(deltaY) || std::abs(deltaY) < kWebTriggerLeastScrollPoints) return;
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    const double t = now();
    runtime.lastScrollDeltaY = -deltaY;
    runtime.lastScrollAt = t;
    forgetWebReadingBeforeLastKey();
    if (!(webPlaySecondsSinceKeyDown(t) >= kWebTriggerReadingKeyQuietSeconds)) {
        runtime.scrollOnlyReadingSince.reset();
    } else if (!runtime.scrollOnlyReadingSince) {
        runtime.scrollOnlyReadingSince = t;
    }
}

void PlaygroundWorld::pollWebPlayClick() {
    PointerState* pointer = services_.pointer;
    const auto snapshot = pointer ? pointer->query() : std::nullopt;
    if (!snapshot) return;  // no answer: the button is read again at the next poll
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    const bool pressed = (snapshot->buttons & pointer::kLeftButton) != 0;
    if (pressed && !runtime.lastMousePressed) {
        runtime.lastClickPoint = canvasPoint(snapshot->location);
        runtime.lastClickAt = now();
    }
    runtime.lastMousePressed = pressed;
}

Point PlaygroundWorld::cursorPlaygroundPoint() const {
    PointerState* pointer = services_.pointer;
    const auto snapshot = pointer ? pointer->query() : std::nullopt;
    // The wand's last known pointer when the display does not answer.
    return canvasPoint(snapshot ? snapshot->location : wandInput_->mouseScreenLocation);
}

double PlaygroundWorld::scrollOnlyReadingSeconds(double t) {
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    forgetWebReadingBeforeLastKey();
    const double sinceKey = webPlaySecondsSinceKeyDown(t);
    if (!(sinceKey >= kWebTriggerReadingKeyQuietSeconds)) {
        runtime.scrollOnlyReadingSince.reset();
        return 0;
    }
    // The wheel watcher is this desktop's only view of scrolling.
    if (sinceKey >= kWebTriggerReadingStartKeyQuietSeconds && t - runtime.lastScrollAt < kWebTriggerReadingScrollSeconds) {
        if (runtime.scrollOnlyReadingSince) return t - *runtime.scrollOnlyReadingSince;
        const double back = std::min(sinceKey, kWebTriggerReadingMaxBackSeconds);
        runtime.scrollOnlyReadingSince = t - back;
        return back;
    }
    return 0;
}

void PlaygroundWorld::forgetWebReadingBeforeLastKey() {
    // A key pressed after the reading began ends that reading, even when nothing looked at
    // the clock within the 5 s after the key: the next reading starts afresh.
    MacWebPlayRuntime& runtime = *webPlayRuntime_;
    if (!runtime.scrollOnlyReadingSince || !directPlayInput_) return;
    const auto keyAt = directPlayInput_->activity().lastKeyPressAt;
    if (keyAt && *keyAt > *runtime.scrollOnlyReadingSince) runtime.scrollOnlyReadingSince.reset();
}

double PlaygroundWorld::webPlaySecondsSinceKeyDown(double t) const {
    if (!directPlayInput_) return kWebTriggerNeverSeconds;
    const InputActivity activity = directPlayInput_->activity();
    if (!activity.lastKeyPressAt) return kWebTriggerNeverSeconds;
    return std::min(t - *activity.lastKeyPressAt, kWebTriggerNeverSeconds);
}

double PlaygroundWorld::webPlaySecondsSinceUserInput(double t) const {
    if (!directPlayInput_) return kWebTriggerNeverSeconds;
    const InputActivity activity = directPlayInput_->activity();
    double since = kWebTriggerNeverSeconds;
    if (activity.lastKeyPressAt) since = std::min(since, t - *activity.lastKeyPressAt);
    if (activity.lastMouseEventAt) since = std::min(since, t - *activity.lastMouseEventAt);
    return since;
}

}  // namespace nappaw
