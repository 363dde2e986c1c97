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
#include "typing/MacTypingCompanion.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "webplay/scan/MacWebVisualHints.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using WebTriggerPhase = MacWebPlayRuntime::Phase;

// The click poll and its tolerance.
constexpr double kWebTriggerClickPollSeconds = 0.1;
constexpr double kWebTriggerClickPollToleranceSeconds = 0.03;
// The poll reads the button alone, and a press or a release is input: a reading taken since
// the last input tells the button as it is. The display server is asked after input, and
// otherwise once in this long.
constexpr double kWebTriggerClickReadingSeconds = 5;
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
struct WebPlay::WebPlayScanInputs {
    PlaygroundQuartzSpace space;
    Point petFoot;
    std::vector<std::uint32_t> excludedWindowIDs;
    Point cursor;
    double now = 0;
    std::uint64_t generation = 0;
    WebPlayConfig config;
    bool typingWatch = false;
};

bool WebPlay::webPlayTriggerGatesPass() const {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    if (!capabilities || !capabilities->uiSteppingEnabled().value()) return false;
    if (!capabilities->accessibilityGranted().value()) return false;
    if (runtime_.phase != WebTriggerPhase::idle) return false;
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return false;
    if (isWebPlaySuppressed()) return false;
    return !hub_.isSecureInputFocused();
}

bool WebPlay::tickWebPlay() {
    if (!webPlayTriggerGatesPass()) return false;
    MacWebPlayRuntime& runtime = runtime_;
    const double t = hub_.now();
    WebPlayConfig config = makeWebPlayConfig(hub_.services().params);
    // Only whether a scan is worth it: some kind must be off its cooldowns.
    const bool anyReady = std::ranges::any_of(kAllWebPlayKinds, [&](WebPlayKind kind) {
        return runtime.scheduler.isReady(kind, config, WebPlayDevBoost::off, t);
    });
    if (!anyReady) return false;

    ++runtime.generation;
    runtime.phase = WebTriggerPhase::scanning;

    auto inputs = std::make_shared<WebPlayScanInputs>();
    inputs->space = hub_.quartzSpace();
    const Point pos = hub_.petPos().value();
    inputs->petFoot = {pos.x, pos.y + kWebTriggerFootBelowCentreBodies * hub_.petSize()};
    if (const auto panel = hub_.directPlayWindowNumber()) inputs->excludedWindowIDs.push_back(*panel);
    inputs->cursor = cursorPlaygroundPoint();
    inputs->now = t;
    inputs->generation = runtime.generation;
    inputs->config = std::move(config);
    inputs->typingWatch = hub_.activity().value().kind == K::typingCompanion || hub_.typingCompanionFamily().typingCompanion().isBusy(t);

    WebPlayTask task = makeWebPlayTask();
    runtime.scanTask = std::move(task.handle);
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    hub_.services().runLoop.post([this, world, inputs = std::shared_ptr<const WebPlayScanInputs>(std::move(inputs)),
                                  token = std::move(task.token)]() mutable {
        if (auto alive = world.lock()) runWebPlayScan(std::move(inputs), std::move(token));
    });
    return true;
}

void WebPlay::runWebPlayScan(std::shared_ptr<const WebPlayScanInputs> inputs,
                             std::shared_ptr<const TimerHandle::State> token) {
    MacWebPlayRuntime& runtime = runtime_;
    if (token->cancelled || runtime.generation != inputs->generation) return;
    const double t = inputs->now;
    const double size = hub_.petSize();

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
    request.isBlockedByPrivacyOrFocus = isWebPlaySuppressed() || hub_.isSecureInputFocused();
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
    std::weak_ptr<const void> world = hub_.lifetime();
    scanner->scanFrontmostWebWindowGeometry(
        std::move(request), [this, world, inputs, token](std::optional<MacWebScanResult> scan) {
            auto alive = world.lock();
            if (!alive) return;
            MacWebPlayRuntime& rt = runtime_;
            if (token->cancelled || rt.generation != inputs->generation) return;
            if (!scan || !hub_.directPlayHubFamily().directPlayGate(false) || scan->snapshot.isSecureInputFocused) {
                if (finishWebPlayTask(rt.scanTask, token)) return;
                rt.phase = WebTriggerPhase::idle;
                return;
            }
            webPlayScanRead(inputs, token, std::move(*scan));
        });
}

void WebPlay::webPlayScanRead(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                              const std::shared_ptr<const TimerHandle::State>& token, MacWebScanResult scan) {
    const MacWebPlayRuntime& runtime = runtime_;
    const WebPlayConfig& config = inputs->config;
    const double t = inputs->now;
    const double size = hub_.petSize();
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
    MacScreenSliceCapturer* capturer = hub_.webSliceCapturer();
    if (!capturer) {
        webPlayScanChoose(inputs, token, scan);
        return;
    }
    MacWebVisualHintsRequest request;
    request.sampleImageBrightness = sampleBrightness;
    request.detectVideoMotion = detectMotion;
    request.excludingWindowIDs = inputs->excludedWindowIDs;
    request.petSize = hub_.petSize();
    request.isCancelled = [token] { return token->cancelled; };
    std::weak_ptr<const void> world = hub_.lifetime();
    enrichVisualHints(hub_.services().runLoop, sliceCaptureOf(*capturer), std::move(scan), std::move(request),
                      [this, world, inputs, token](MacWebScanResult enriched) {
                          auto alive = world.lock();
                          if (!alive) return;
                          if (token->cancelled || runtime_.generation != inputs->generation) return;
                          webPlayScanChoose(inputs, token, enriched);
                      });
}

void WebPlay::webPlayScanChoose(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                                const std::shared_ptr<const TimerHandle::State>& token,
                                const MacWebScanResult& scan) {
    MacWebPlayRuntime& runtime = runtime_;
    if (finishWebPlayTask(runtime.scanTask, token)) return;
    if (!hub_.directPlayHubFamily().directPlayGate(false)) {
        runtime.phase = WebTriggerPhase::idle;
        return;
    }
    const double t = hub_.now();
    noteWebTriggerSelection(runtime, scan.snapshot.selectionRect, t);
    const auto plan = runtime.scheduler.choosePlan(scan.snapshot, inputs->config, t, hub_.services().random);
    if (!plan) {
        runtime.phase = WebTriggerPhase::idle;
        return;
    }
    hub_.typingCompanionFamily().logNextTypingAction(rawValue(plan->kind), t);
    beginWebPlaySession(*plan, scan, inputs->generation);
}

void WebPlay::tickWebPlayReactions(double t) {
    if (!webPlayTriggerGatesPass()) return;
    MacWebPlayRuntime& runtime = runtime_;
    if (runtime.reactivePollTask.active()) return;
    const WebPlayConfig config = makeWebPlayConfig(hub_.services().params);
    const double size = hub_.petSize();

    // A click next to the pet startles it.
    const double clickAge = t - runtime.lastClickAt;
    if (runtime.lastClickPoint && clickAge >= 0 && clickAge <= kWebTriggerStartleClickSeconds &&
        t - webTriggerLastPlay(runtime, WebPlayKind::startle) >= config.cooldown(WebPlayKind::startle)) {
        const Point pos = hub_.petPos().value();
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

void WebPlay::pollWebPlaySelection(double pounceHoldSeconds, double pounceCooldown) {
    MacWebPlayRuntime& runtime = runtime_;
    WebPlayTask task = makeWebPlayTask();
    runtime.reactivePollTask = std::move(task.handle);
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    auto handle = [this, pounceHoldSeconds, pounceCooldown](const std::shared_ptr<const TimerHandle::State>& token,
                                                            const MacWebSelectionProbeResult& result) {
        MacWebPlayRuntime& rt = runtime_;
        if (finishWebPlayTask(rt.reactivePollTask, token)) return;
        if (rt.phase != WebTriggerPhase::idle || result.isSecureInput) return;
        const double t = hub_.now();
        noteWebTriggerSelection(rt, result.selectionRect, t);
        if (!result.selectionRect) return;
        const double since = rt.selectionStableSince;
        const double stable = rt.lastSelectionRect && since > 0 && t - since >= 0 ? t - since : 0.0;
        if (stable >= pounceHoldSeconds && t - webTriggerLastPlay(rt, WebPlayKind::pounce) >= pounceCooldown)
            tickWebPlay();
    };
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    hub_.services().runLoop.post([this, world, space, handle, token = std::move(task.token)] {
        auto alive = world.lock();
        if (!alive || token->cancelled) return;
        MacWebElementScanner* scanner = webElementScanner_;
        if (!scanner) {
            handle(token, MacWebSelectionProbeResult{});
            return;
        }
        scanner->probeSelectionGeometryOnly(space, [world, handle, token](MacWebSelectionProbeResult result) {
            if (auto alive = world.lock()) handle(token, result);
        });
    });
}

void WebPlay::installWebPlayMonitors(bool wanted) {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    const bool allowed = capabilities && capabilities->uiSteppingEnabled().value() &&
                         capabilities->accessibilityGranted().value();
    if (!wanted || !allowed) {
        removeWebPlayMonitors();
        return;
    }
    MacWebPlayRuntime& runtime = runtime_;
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    if (!runtime.scrollMonitor && input) {
        // The world owns this family: while the world lives, so does the family.
        std::weak_ptr<const void> world = hub_.lifetime();
        // Empty when the desktop's wheel cannot be watched; clicks still come by the poll.
        runtime.scrollMonitor = input->watchWheel([this, world](const WheelNotch& notch) {
            if (auto alive = world.lock()) noteWebPlayScroll(notch.deltaY);
        });
    }
    if (!runtime.clickPollTimer.active()) {
        std::weak_ptr<const void> world = hub_.lifetime();
        runtime.clickPollTimer = hub_.services().runLoop.scheduleRepeating(
            kWebTriggerClickPollSeconds,
            [this, world] {
                if (auto alive = world.lock()) pollWebPlayClick();
            },
            kWebTriggerClickPollToleranceSeconds);
    }
}

void WebPlay::removeWebPlayMonitors() {
    MacWebPlayRuntime& runtime = runtime_;
    runtime.scrollMonitor.reset();
    runtime.clickPollTimer.cancel();
    runtime.stopSessionWatch();
}

void WebPlay::noteWebPlayScroll(double deltaY) {
    if (!std::isfinite(deltaY) || std::abs(deltaY) < kWebTriggerLeastScrollPoints) return;
    MacWebPlayRuntime& runtime = runtime_;
    const double t = hub_.now();
    runtime.lastScrollDeltaY = -deltaY;
    runtime.lastScrollAt = t;
    forgetWebReadingBeforeLastKey();
    if (!(webPlaySecondsSinceKeyDown(t) >= kWebTriggerReadingKeyQuietSeconds)) {
        runtime.scrollOnlyReadingSince.reset();
    } else if (!runtime.scrollOnlyReadingSince) {
        runtime.scrollOnlyReadingSince = t;
    }
}

void WebPlay::pollWebPlayClick() {
    PointerState* pointer = hub_.services().pointer;
    const auto snapshot = pointer ? pointer->queryReusing(kWebTriggerClickReadingSeconds) : std::nullopt;
    if (!snapshot) return;  // no answer: the button is read again at the next poll
    MacWebPlayRuntime& runtime = runtime_;
    const bool pressed = (snapshot->buttons & pointer::kLeftButton) != 0;
    if (pressed && !runtime.lastMousePressed) {
        runtime.lastClickPoint = hub_.canvasPoint(snapshot->location);
        runtime.lastClickAt = hub_.now();
    }
    runtime.lastMousePressed = pressed;
}

Point WebPlay::cursorPlaygroundPoint() const {
    PointerState* pointer = hub_.services().pointer;
    const auto snapshot = pointer ? pointer->query() : std::nullopt;
    // The wand's last known pointer when the display does not answer.
    return hub_.canvasPoint(snapshot ? snapshot->location : hub_.wandInput().mouseScreenLocation);
}

double WebPlay::scrollOnlyReadingSeconds(double t) {
    MacWebPlayRuntime& runtime = runtime_;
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

void WebPlay::forgetWebReadingBeforeLastKey() {
    // A key pressed after the reading began ends that reading, even when nothing looked at
    // the clock within the 5 s after the key: the next reading starts afresh.
    MacWebPlayRuntime& runtime = runtime_;
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    if (!runtime.scrollOnlyReadingSince || !input) return;
    const auto keyAt = input->activity().lastKeyPressAt;
    if (keyAt && *keyAt > *runtime.scrollOnlyReadingSince) runtime.scrollOnlyReadingSince.reset();
}

double WebPlay::webPlaySecondsSinceKeyDown(double t) const {
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    if (!input) return kWebTriggerNeverSeconds;
    const InputActivity activity = input->activity();
    if (!activity.lastKeyPressAt) return kWebTriggerNeverSeconds;
    return std::min(t - *activity.lastKeyPressAt, kWebTriggerNeverSeconds);
}

double WebPlay::webPlaySecondsSinceUserInput(double t) const {
    InputActivitySource* input = hub_.directPlayHubFamily().directPlayInput();
    if (!input) return kWebTriggerNeverSeconds;
    const InputActivity activity = input->activity();
    double since = kWebTriggerNeverSeconds;
    if (activity.lastKeyPressAt) since = std::min(since, t - *activity.lastKeyPressAt);
    if (activity.lastMouseEventAt) since = std::min(since, t - *activity.lastMouseEventAt);
    return since;
}

}  // namespace nappaw
