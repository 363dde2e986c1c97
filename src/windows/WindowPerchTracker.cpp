/*
 * Follows the window the pet sits on by polling its rectangle, and answers questions about which
 * window tops the pet could sit on, leap to or land on. setMode picks the window and the polling
 * rate; poll hands a read to a worker thread, whose result is posted back to the run loop,
 * compared with the last reported rectangle and turned into an event. A generation counter and a
 * weak life pointer decide whether a late result still counts. The window-top queries read the
 * attached main list on the calling thread and find nothing until attachWindowList and
 * spaceProvider are set. The two landing queries share one cached candidate list.
 */
#include "windows/WindowPerchTracker.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ranges>
#include <thread>

#include "base/RandomSource.hpp"
#include "windows/WindowPerchReading.hpp"

namespace nappaw {

namespace {
constexpr double kTrackerBoostHoldSeconds = 0.45;     // stillness before the 60 Hz boost ends
constexpr double kTrackerSameFrameTolerancePt = 0.5;  // window managers round frames by half points
constexpr double kTrackerMinReadingDtSeconds = 1.0 / 120;  // two readings never count closer
constexpr double kTrackerFallCacheMaxAgeSeconds = 0.28;   // a falling pet re-reads the list this often
constexpr std::size_t kTrackerRandomPerchPool = 3;        // leaps go to one of the frontmost windows
constexpr double kTrackerNarrowSpanPt = 16;               // a stretch this narrow: its middle
constexpr double kTrackerSpanInsetFraction = 0.2;
constexpr double kTrackerMaxSpanInsetPt = 18;
constexpr double kTrackerRandomWeight = 0.65;             // the rest pulls toward the preferred x
// Must equal the lift WindowPerchAnchor::petStandPoint uses; otherwise catches and leaps would be
// judged at another height than the one the pet then stands at.
constexpr double kTrackerStandLiftBodies = 0.44;          // body centre above the feet
constexpr double kTrackerCatchSlackXPt = 14;              // paws reach a little past a stretch
constexpr double kTrackerPointCatchAbovePt = 14;
constexpr double kTrackerPointCatchBelowBodies = 0.9;
constexpr double kTrackerFallCatchAbovePt = 14;
constexpr double kTrackerFallCatchBelowPt = 4;
// One leap's reach from the floor (the tuning defaults "maxLeapRiseBodies" and
// "maxLeapUpDXBodies"); the world checks the walk to the take-off itself.
constexpr double kTrackerLeapRiseBodies = 1.8;
constexpr double kTrackerLeapDXBodies = 1.8;
constexpr double kTrackerFloorInsetPt = 14;  // the floor line sits this far above the canvas bottom
constexpr double kTrackerMinFloorYPt = 120;

// The list must not be empty, as front() is taken unchecked. Of equally wide spans the first one
// wins. The result refers into the list, so it lives no longer than that.
const PerchSpan& widestSpan(const std::vector<PerchSpan>& spans) {
    const PerchSpan* best = &spans.front();
    for (const auto& span : spans)
        if (span.width() > best->width()) best = &span;
    return *best;
}
}  // namespace

// ---- the query thread ----

// One serial worker with its own window list, made on the thread on first use. Jobs run in
// submission order; the destructor drops what has not started and waits for the running one.
class WindowPerchTracker::QueryQueue {
public:
    using Job = std::function<void(WindowList*)>;

    explicit QueryQueue(WindowListFactory factory)
        : factory_(std::move(factory)), thread_([this] { run(); }) {}

    ~QueryQueue() {
        {
            // Set under the lock: otherwise the worker could test the wait condition, miss the
            // change and go to sleep after the notify, and join() would wait forever.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        thread_.join();
    }

    void submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

private:
    void run() {
        // A local of the thread function, so the list is both made and destroyed on the worker
        // thread.
        std::unique_ptr<WindowList> list;
        bool made = false;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // A separate flag rather than a null test on the list, so a factory that returned
            // nothing is not called again before every job. Jobs then receive a null pointer and
            // must cope with it.
            if (!made) {
                made = true;
                if (factory_) list = factory_();
            }
            // Runs with the mutex released, so submit() on the run loop's thread does not wait for
            // a slow window read.
            job(list.get());
        }
    }

    WindowListFactory factory_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest exists
};

// ---- values ----

std::optional<std::uint32_t> WindowPerchTracker::TrackingMode::window() const {
    switch (kind) {
        case Kind::perched:
        case Kind::activeMotion: return windowID;
        case Kind::inactive: return std::nullopt;
    }
    return std::nullopt;
}

// Compares only the fields that mean something for the kind: two activeMotion values for one
// window are equal even if isDozing differs. setMode relies on this to recognise a repeated call.
bool operator==(const WindowPerchTracker::TrackingMode& a, const WindowPerchTracker::TrackingMode& b) {
    using Kind = WindowPerchTracker::TrackingMode::Kind;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::perched: return a.windowID == b.windowID && a.isDozing == b.isDozing;
        case Kind::activeMotion: return a.windowID == b.windowID;
        case Kind::inactive: return true;
    }
    return false;
}

// As with the modes, only the fields the kind uses take part; leftover values in the others cannot
// make two events differ.
bool operator==(const WindowPerchTracker::PerchEvent& a, const WindowPerchTracker::PerchEvent& b) {
    using Kind = WindowPerchTracker::PerchEvent::Kind;
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::movedOrResized: return a.newRect == b.newRect && a.delta == b.delta && a.dt == b.dt;
        case Kind::restoredVisible: return a.newRect == b.newRect;
        case Kind::occluded:
        case Kind::minimized:
        case Kind::closedOrHidden: return true;
    }
    return false;
}

// Ten reads a second for an awake pet, six for a dozing one, and sixty while the window moves.
double WindowPerchTracker::intervalSeconds(PollRate rate) {
    switch (rate) {
        case PollRate::stationaryAwake: return 0.1;
        case PollRate::stationaryDozing: return 1.0 / 6;
        case PollRate::movingBoost60Hz: return 1.0 / 60;
    }
    return 0.1;
}

// The slack handed to the run loop with each timer: about a quarter of the interval at the two
// resting rates, but only 2.5 ms of 16.7 ms during the boost, where uneven ticks would show in the
// motion.
double WindowPerchTracker::toleranceSeconds(PollRate rate) {
    switch (rate) {
        case PollRate::stationaryAwake: return 0.025;
        case PollRate::stationaryDozing: return 0.04;
        case PollRate::movingBoost60Hz: return 0.0025;
    }
    return 0.025;
}

// Each side is compared with the last reported rectangle, not with the last one read. A window
// creeping from x 100 to 100.3 counts as still, but at 100.6 the whole 0.6 points is reported, so
// slow drift is not lost.
bool WindowPerchTracker::isSameWindowFrame(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= kTrackerSameFrameTolerancePt &&
           std::abs(a.minY() - b.minY()) <= kTrackerSameFrameTolerancePt &&
           std::abs(a.width() - b.width()) <= kTrackerSameFrameTolerancePt &&
           std::abs(a.height() - b.height()) <= kTrackerSameFrameTolerancePt;
}

// ---- life ----

WindowPerchTracker::WindowPerchTracker(RunLoop& runLoop, RandomSource& random)
    : runLoop_(runLoop), random_(random), life_(std::make_shared<WindowPerchTracker*>(this)) {}

// Belongs on the run loop's thread, since a posted result checks life_ and then uses the tracker
// there. The run loop must outlive this call: a read that finishes during the wait still posts to
// it.
WindowPerchTracker::~WindowPerchTracker() {
    pollTimer_.cancel();
    life_.reset();        // results still queued on the main loop find no tracker
    queryQueue_.reset();  // waits for a read in progress
}

// Only a pointer to the main list is kept, so the list must stay alive while queries are made. The
// factory is called later, on the worker thread. A worker that is already running keeps the
// factory it was started with.
void WindowPerchTracker::attachWindowList(WindowList& mainList, WindowListFactory queryListFactory,
                                          std::int32_t ownPID) {
    mainList_ = &mainList;
    queryListFactory_ = std::move(queryListFactory);
    ownPID_ = ownPID;
}

void WindowPerchTracker::dropFallCandidates() {
    cachedFallCandidates.clear();
    // An empty candidate list is a valid snapshot, so this flag, not emptiness, is what makes the
    // next catch read the windows again.
    hasFallSnapshot = false;
    cachedFallSnapshotUptime = 0;
}

// ---- tracking ----

void WindowPerchTracker::recordAnchor(std::optional<Rect> anchorRect, double now) {
    lastReportedRect_ = anchorRect;
    lastSampleUptime_ = now;
    // Zero stands for no movement seen yet; setMode tests for it before it keeps the boost.
    lastMovementDetectedUptime_ = 0;
    wasUnavailableSinceLastVisible_ = false;
}

// Moves to another mode and starts, retunes or stops the polling. The comparison baseline is
// replaced only when the window changes. Going from perched to activeMotion and back on one window
// keeps the old rectangle and sample time, so the first poll afterwards reports the whole move
// made in between, with the time it took.
void WindowPerchTracker::setMode(const TrackingMode& next, std::optional<Rect> anchorRect) {
    const TrackingMode old = mode_;
    const double now = runLoop_.uptimeSeconds();
    const auto oldWindow = old.window();
    const auto newWindow = next.window();
    const bool otherWindow = oldWindow != newWindow;  // also inactive to a window and back
    if (otherWindow) {
        recordAnchor(anchorRect, now);
    } else if (!lastReportedRect_ && anchorRect) {
        // Same window but no baseline so far: take the caller's rectangle, and leave the movement
        // time alone so a running boost is not cut short.
        lastReportedRect_ = anchorRect;
        lastSampleUptime_ = now;
    }

    switch (next.kind) {
        case TrackingMode::Kind::perched: {
            // A repeated call leaves the timer and any read in progress untouched; only a missing
            // baseline may have been filled in above.
            if (old == next) return;
            mode_ = next;
            PollRate rate = next.isDozing ? PollRate::stationaryDozing : PollRate::stationaryAwake;
            // Keeps the boost when the pet starts or stops dozing on a window that has just moved.
            // With movement seen at 10.0 s, a change at 10.3 s stays at 60 Hz, while one at 10.5 s
            // gets the resting rate.
            if (!otherWindow && lastMovementDetectedUptime_ > 0 &&
                now - lastMovementDetectedUptime_ < kTrackerBoostHoldSeconds) {
                rate = PollRate::movingBoost60Hz;
            }
            schedulePoll(rate, otherWindow);
            return;
        }
        case TrackingMode::Kind::activeMotion:
            if (old == next) return;
            mode_ = next;
            // Reads stop while the pet is in motion, but the baseline stays for the return to
            // perched.
            stopPolling();
            return;
        case TrackingMode::Kind::inactive:
            if (old.kind == TrackingMode::Kind::inactive) return;
            mode_ = next;
            stopPolling();
            lastReportedRect_.reset();
            lastMovementDetectedUptime_ = 0;
            wasUnavailableSinceLastVisible_ = false;
            return;
    }
}

// Does nothing if the timer already runs at this rate, which keeps its rhythm and lets a read in
// progress count. Any other change goes through stopPolling and so discards such a read.
void WindowPerchTracker::schedulePoll(PollRate rate, bool resetClock) {
    if (pollTimer_.active() && activePollRate_ == rate) return;
    stopPolling();
    // Without a sample time, the first movement would be measured from the clock's zero and come
    // out far too slow.
    if (resetClock || lastSampleUptime_ <= 0) lastSampleUptime_ = runLoop_.uptimeSeconds();
    // The handle cancels the timer when the tracker goes, so the tick may use `this`.
    pollTimer_ = runLoop_.scheduleRepeating(intervalSeconds(rate), [this] { poll(); }, toleranceSeconds(rate));
    activePollRate_ = rate;
}

void WindowPerchTracker::stopPolling() {
    pollTimer_.cancel();
    activePollRate_.reset();
    // The flag and the generation change together. A flag left set would block polling under the
    // new timer, and without the new generation a late result would clear the flag of a newer
    // read.
    isPollInFlight_ = false;
    ++pollGeneration_;  // wraps
}

// The timer's tick. At most one read is under way for the current generation: if the window system
// is slow, ticks are skipped instead of piling up in the queue.
void WindowPerchTracker::poll() {
    if (isPollInFlight_ || mode_.kind != TrackingMode::Kind::perched) return;
    if (!queryListFactory_) return;  // nothing to read the window with
    const auto geo = geometry();
    if (!geo) return;
    const std::uint32_t windowID = mode_.windowID;
    const std::uint64_t generation = pollGeneration_;
    isPollInFlight_ = true;
    // The thread is started by the first poll that needs it and then kept, so stopping and
    // restarting the polling does not recreate its window list.
    if (!queryQueue_) queryQueue_ = std::make_unique<QueryQueue>(queryListFactory_);
    std::weak_ptr<WindowPerchTracker*> weak = life_;
    RunLoop* loop = &runLoop_;
    // Captures copies and the weak pointer, never `this`, because the job runs on the worker
    // thread and must not touch the tracker's state. The window space is the one valid when the
    // poll began.
    queryQueue_->submit([weak, loop, windowID, generation, space = geo->space](WindowList* list) {
        // If the factory gave no list, the window is treated as gone, just as when its entry
        // cannot be found.
        const PerchWindowSnapshot result =
            list ? nappaw::windowSnapshot(*list, windowID, space) : PerchWindowSnapshot::closedOrHidden();
        loop->post([weak, windowID, generation, result] {
            // The lock keeps only the small pointer holder alive, not the tracker. It is enough
            // because this runs on the loop's thread.
            const auto life = weak.lock();
            if (!life) return;
            WindowPerchTracker& self = **life;
            // A read that outlived its polling is dropped without touching the new poll's flag.
            if (self.pollGeneration_ != generation) return;
            self.isPollInFlight_ = false;
            // The generation does not catch a change from one window to another at the same rate,
            // since schedulePoll then leaves the timer alone. The window number does: the old
            // window's result is dropped here after the flag has been freed.
            if (self.mode_.kind == TrackingMode::Kind::perched && self.mode_.windowID == windowID) {
                self.handlePollResult(result, self.mode_.isDozing);
            }
        });
    });
}

void WindowPerchTracker::report(const PerchEvent& event) {
    if (onPerchEvent) onPerchEvent(event);
}

// Turns one reading into at most one event and adjusts the rate. Polling goes on while the window
// is unavailable, which is how its return is noticed, and the unavailable event is repeated at
// every reading until the window is back or the mode changes.
void WindowPerchTracker::handlePollResult(const PerchWindowSnapshot& result, bool dozing) {
    const double now = runLoop_.uptimeSeconds();
    switch (result.kind) {
        case PerchWindowSnapshot::Kind::minimized:
            wasUnavailableSinceLastVisible_ = true;
            report(PerchEvent::minimized());
            return;
        case PerchWindowSnapshot::Kind::closedOrHidden:
            wasUnavailableSinceLastVisible_ = true;
            report(PerchEvent::closedOrHidden());
            return;
        case PerchWindowSnapshot::Kind::occluded:
            // Does not mark the window as unavailable, so the next visible reading is compared
            // with the old rectangle and any move made meanwhile arrives as an ordinary
            // movedOrResized.
            report(PerchEvent::occluded());
            return;
        case PerchWindowSnapshot::Kind::visible: break;
    }
    const Rect rect = result.rect;
    if (wasUnavailableSinceLastVisible_) {
        // Back after a minimise or a hide: wherever it came back, the world re-anchors.
        wasUnavailableSinceLastVisible_ = false;
        lastReportedRect_ = rect;
        lastSampleUptime_ = now;
        report(PerchEvent::restoredVisible(rect));
        return;
    }
    // A first sight with nothing to compare it to only sets the baseline; no event is sent.
    if (!lastReportedRect_) {
        lastReportedRect_ = rect;
        lastSampleUptime_ = now;
        return;
    }
    if (isSameWindowFrame(rect, *lastReportedRect_)) {
        // The time advances although the rectangle stays. When the window next moves, dt then
        // covers the last interval alone and not the whole rest before it, which would make the
        // speed look tiny.
        lastSampleUptime_ = now;
        if (activePollRate_ == PollRate::movingBoost60Hz && now - lastMovementDetectedUptime_ >= kTrackerBoostHoldSeconds) {
            schedulePoll(dozing ? PollRate::stationaryDozing : PollRate::stationaryAwake, false);
        }
        return;
    }
    // The shift of the top left corner. A window going from (100, 50) to (112, 50) gives (12, 0);
    // one resized at its right edge gives (0, 0) and shows the change only in the new rectangle.
    const Point delta{rect.minX() - lastReportedRect_->minX(), rect.minY() - lastReportedRect_->minY()};
    double dt = now - lastSampleUptime_;
    // Two results can arrive almost together. A 12 point move over 5 ms would read as 2400 pt/s;
    // counted as 1/120 s it reads as 1440. The negated test also replaces a NaN.
    if (!(dt > kTrackerMinReadingDtSeconds)) dt = kTrackerMinReadingDtSeconds;
    // All state is stored before the report, because the handler may call setMode or sampleNow,
    // and those read and write these same fields. The tracker must outlive its handler, as mode_
    // is read again afterwards.
    lastReportedRect_ = rect;
    lastSampleUptime_ = now;
    lastMovementDetectedUptime_ = now;
    report(PerchEvent::movedOrResized(rect, delta, dt));
    // The handler may have changed the mode.
    if (mode_.kind == TrackingMode::Kind::perched && activePollRate_ != PollRate::movingBoost60Hz) {
        schedulePoll(PollRate::movingBoost60Hz, false);
    }
}

// Reads a window at once on the calling thread, whatever the mode, and sends no event. A visible
// result becomes the new baseline, so the next poll does not report the same move a second time.
// The unavailable mark is left as it is, so restoredVisible is still sent by the next visible
// poll.
PerchWindowSnapshot WindowPerchTracker::sampleNow(std::uint32_t windowID) {
    const auto geo = geometry();
    if (!geo) return PerchWindowSnapshot::closedOrHidden();
    const PerchWindowSnapshot result = windowSnapshot(windowID, geo->space);
    switch (result.kind) {
        case PerchWindowSnapshot::Kind::visible:
            lastReportedRect_ = result.rect;
            lastSampleUptime_ = runLoop_.uptimeSeconds();
            break;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::minimized:
        case PerchWindowSnapshot::Kind::closedOrHidden: break;
    }
    return result;
}

PerchWindowSnapshot WindowPerchTracker::windowSnapshot(std::uint32_t windowID, const PlaygroundQuartzSpace& space) {
    if (!mainList_) return PerchWindowSnapshot::closedOrHidden();
    // Qualified, because the member function of the same name hides the free one.
    return nappaw::windowSnapshot(*mainList_, windowID, space);
}

// ---- window-top queries ----

std::optional<WindowPerchSpaceSnapshot> WindowPerchTracker::geometry() const {
    // Asked afresh on each call, so a changed canvas or pet size takes effect with the next query.
    if (!spaceProvider) return std::nullopt;
    return spaceProvider();
}

// Takes the caller's geometry instead of fetching its own, so the candidates and the caller's
// later arithmetic rest on the same canvas and pet size.
std::vector<PerchWindowCandidate> WindowPerchTracker::candidatesFor(const WindowPerchSpaceSnapshot& geo) {
    if (!mainList_) return {};
    return nappaw::perchCandidates(*mainList_, PerchCandidateInputs{.space = geo.space,
                                                                    .excludingPID = ownPID_,
                                                                    .canvasSize = geo.canvasSize,
                                                                    .petSizePt = geo.petSize,
                                                                    .furnitureRect = geo.furnitureRect});
}

std::vector<PerchWindowCandidate> WindowPerchTracker::perchCandidates() {
    const auto geo = geometry();
    if (!geo) return {};
    return candidatesFor(*geo);
}

std::optional<DesktopIconStrollTarget> WindowPerchTracker::desktopIconStrollTarget(double petX) {
    const auto geo = geometry();
    if (!geo || !mainList_) return std::nullopt;
    WindowListOptions options;
    options.onscreenOnly = true;
    options.excludeDesktopElements = false;  // the desktop's own windows are what it looks for
    options.text = WindowText::skip;
    const auto list = mainList_->windows(options);
    if (!list) return std::nullopt;
    std::vector<DesktopIconStrollWindow> windows;
    windows.reserve(list->size());
    for (const DesktopWindow& w : *list | std::views::reverse) {  // front to back
        if (w.ownerPID == 0 || w.ownerPID == ownPID_) continue;  // 0: the window names no process
        // A window that states no alpha is passed on as having none, not as opaque, and the choice
        // of how to treat it is left to the chooser.
        windows.push_back({.bounds = w.bounds,
                           .layer = w.layer,
                           .alpha = w.hasAlpha ? std::optional<double>(w.alpha) : std::nullopt});
    }
    return chooseDesktopIconStrollTarget(windows,
                                         {.desktop = window_layer::kDesktop, .desktopIcon = window_layer::kDesktopIcon},
                                         {.fullFrame = geo->space.quartzFullFrame,
                                          .visibleFrame = geo->space.quartzVisibleFrame,
                                          .canvasSize = geo->canvasSize,
                                          .petSizePt = geo->petSize,
                                          .furnitureRect = geo->furnitureRect},
                                         petX, random_);
}

// Asks only whether the list has an entry; unlike parseWindow it does not judge size, alpha or
// visibility. Also false while no main list is attached.
bool WindowPerchTracker::isWindowListed(std::uint32_t windowID) {
    return mainList_ && mainList_->window(windowID, WindowText::skip).has_value();
}

// The result points into the given list, so callers keep that list in a local variable for as long
// as they use the candidate.
const PerchWindowCandidate* WindowPerchTracker::findCandidate(const std::vector<PerchWindowCandidate>& list,
                                                              std::uint32_t windowID) const {
    const auto it = std::ranges::find(list, windowID, &PerchWindowCandidate::windowID);
    return it == list.end() ? nullptr : &*it;
}

// Turns a canvas x into an offset from the window's left edge and clamps it, so the anchor may lie
// elsewhere than asked. For a pet of 100 on a window from 400 to 1000, x 500 gives offset 100,
// which the left margin of 152 raises to put the pet at 552.
WindowPerchAnchor WindowPerchTracker::clampedAnchor(const PerchWindowCandidate& candidate, double x,
                                                    double petSize) const {
    WindowPerchAnchor anchor{.windowID = candidate.windowID,
                             .windowRect = candidate.playgroundRect,
                             .anchorOffsetX = x - candidate.playgroundRect.minX(),
                             .restPosture = WindowRestPosture::sitting};
    anchor.clampAnchorOffset(petSize);
    return anchor;
}

std::optional<WindowPerchAnchor> WindowPerchTracker::randomPerchAnchor(std::optional<std::uint32_t> excludingWindowID,
                                                                       double preferredX) {
    const auto geo = geometry();
    if (!geo) return std::nullopt;
    std::vector<PerchWindowCandidate> pool;
    for (auto& candidate : candidatesFor(*geo)) {
        if (excludingWindowID && candidate.windowID == *excludingWindowID) continue;
        if (candidate.unoccludedCenterSpans.empty()) continue;
        pool.push_back(std::move(candidate));
        // Candidates come frontmost first, so stopping here limits the draw to the front three
        // usable windows.
        if (pool.size() == kTrackerRandomPerchPool) break;
    }
    if (pool.empty()) return std::nullopt;
    const auto index = static_cast<std::size_t>(random_.nextBelow(pool.size()));
    // The min keeps the index inside the pool even if the random source should return its upper
    // bound.
    const PerchWindowCandidate& chosen = pool[std::min(index, pool.size() - 1)];
    const PerchSpan& span = widestSpan(chosen.unoccludedCenterSpans);
    double x = (span.lower + span.upper) / 2;
    if (span.width() > kTrackerNarrowSpanPt) {
        // Keeps the pet off the ends of the stretch. For 200 to 300 the inset is 20, capped at 18,
        // leaving 218 to 282. With preferredX 400 and a draw of 0.5, preferred is 282 and drawn
        // 250, so x is 0.65 * 250 + 0.35 * 282 = 261.2.
        const double inset = std::min(kTrackerSpanInsetFraction * span.width(), kTrackerMaxSpanInsetPt);
        const double lo = span.lower + inset;
        const double hi = span.upper - inset;
        const double preferred = std::min(hi, std::max(lo, preferredX));
        const double drawn = std::min(hi, lo + random_.nextUnit() * (hi - lo));
        // A weighted mean of two values inside the range stays inside it, so x needs no further
        // check against the stretch.
        x = kTrackerRandomWeight * drawn + (1 - kTrackerRandomWeight) * preferred;
    }
    return clampedAnchor(chosen, x, geo->petSize);
}

// Gives one drawn anchor, not a list, and draws again on every call, so two calls in a row may
// name different windows.
std::optional<WindowPerchAnchor> WindowPerchTracker::candidates(std::optional<std::uint32_t> excludingWindowID,
                                                                double petX) {
    return randomPerchAnchor(excludingWindowID, petX);
}

// Offers one anchor per candidate window, at the free point closest to nearX. With stretches 100
// to 200 and 300 to 400 and nearX 240, the points are 200 and 300; 200 wins at a distance of 40.
// The order stays frontmost first.
std::vector<WindowPerchAnchor> WindowPerchTracker::perchAnchors(double nearX) {
    const auto geo = geometry();
    if (!geo) return {};
    std::vector<WindowPerchAnchor> anchors;
    for (const auto& candidate : candidatesFor(*geo)) {
        std::optional<double> best;
        for (const auto& span : candidate.unoccludedCenterSpans) {
            const double point = std::min(span.upper, std::max(span.lower, nearX));
            if (!best || std::abs(point - nearX) < std::abs(*best - nearX)) best = point;
        }
        if (best) anchors.push_back(clampedAnchor(candidate, *best, geo->petSize));
    }
    return anchors;
}

std::optional<std::pair<WindowPerchAnchor, PerchSpan>> WindowPerchTracker::widestUnoccludedSpan(
    std::uint32_t windowID, double preferredX) {
    const auto geo = geometry();
    if (!geo) return std::nullopt;
    const auto list = candidatesFor(*geo);
    const PerchWindowCandidate* candidate = findCandidate(list, windowID);
    if (!candidate || candidate->unoccludedCenterSpans.empty()) return std::nullopt;
    const PerchSpan span = widestSpan(candidate->unoccludedCenterSpans);
    const double x = std::min(span.upper, std::max(span.lower, preferredX));
    // The span is returned as measured, while the anchor has also been clamped to the window's
    // margins.
    return std::pair{clampedAnchor(*candidate, x, geo->petSize), span};
}

// Prefers the stretch that contains nearX, ends included, and otherwise takes the one whose nearer
// end is closest.
std::optional<PerchSpan> WindowPerchTracker::unoccludedSpan(std::uint32_t windowID, double nearX) {
    const auto geo = geometry();
    if (!geo) return std::nullopt;
    const auto list = candidatesFor(*geo);
    const PerchWindowCandidate* candidate = findCandidate(list, windowID);
    if (!candidate || candidate->unoccludedCenterSpans.empty()) return std::nullopt;
    const auto& spans = candidate->unoccludedCenterSpans;
    for (const auto& span : spans)
        if (span.lower <= nearX && nearX <= span.upper) return span;
    const PerchSpan* best = nullptr;
    double bestDistance = 0;
    for (const auto& span : spans) {
        const double distance = std::min(std::abs(span.lower - nearX), std::abs(span.upper - nearX));
        if (!best || distance < bestDistance) {
            best = &span;
            bestDistance = distance;
        }
    }
    // Never null here: the list was found not to be empty, and the first span is taken
    // unconditionally.
    return *best;
}

std::optional<PerchSpan> WindowPerchTracker::strollSpan(std::uint32_t windowID, double nearX) {
    return unoccludedSpan(windowID, nearX);
}

// Finds the window top nearest to x that one leap from the floor can reach in height. For a canvas
// 1000 high and a pet of 100, the floor line is 986. A top at 850 means a rise of 136, within the
// limit of 180; one at 700 needs 286 and is skipped.
std::optional<WindowTopTarget> WindowPerchTracker::reachableWindowTop(double x) {
    const auto geo = geometry();
    if (!geo) return std::nullopt;
    const double pet = geo->petSize;
    const double floorStand =
        std::max(geo->canvasSize.height - kTrackerFloorInsetPt, kTrackerMinFloorYPt) - kTrackerStandLiftBodies * pet;
    std::optional<WindowTopTarget> best;
    double bestDistance = 0;
    for (const auto& anchor : perchAnchors(x)) {
        const double stand = anchor.windowRect.minY() - kTrackerStandLiftBodies * pet;
        const double rise = floorStand - stand;
        if (!(rise > 0 && rise <= kTrackerLeapRiseBodies * pet)) continue;
        const double topX = anchor.windowRect.minX() + anchor.anchorOffsetX;
        const double distance = std::abs(topX - x);
        // Only a strictly smaller distance replaces the best, so of two equally near tops the
        // frontmost window keeps its place.
        if (best && !(distance < bestDistance)) continue;
        // A top too far sideways is still returned, with the flag false; the flag is true when it
        // lies within 1.8 pet sizes of x.
        best = WindowTopTarget{.x = topX,
                               .topY = anchor.windowRect.minY(),
                               .flag = distance <= kTrackerLeapDXBodies * pet,
                               .windowID = anchor.windowID};
        bestDistance = distance;
    }
    return best;
}

// Fills the list both catchingWindow functions search, and returns the time of the reading. Zero
// means there was no geometry and the cache is now empty.
double WindowPerchTracker::snapshotFallCandidates() {
    const auto geo = geometry();
    if (!geo) {
        dropFallCandidates();
        return 0;
    }
    cachedFallCandidates = candidatesFor(*geo);
    hasFallSnapshot = true;
    cachedFallSnapshotUptime = runLoop_.uptimeSeconds();
    return cachedFallSnapshotUptime;
}

// Finds the window whose standing height is closest to a given point. A cached list is used
// whatever its age. For a pet of 100 and a top at 500 the stand is 456, and y from 442 to 546 is
// accepted: little above, but much of a body below.
std::optional<WindowPerchAnchor> WindowPerchTracker::catchingWindow(double x, double y) {
    auto geo = geometry();
    if (!geo) return std::nullopt;
    if (!hasFallSnapshot) snapshotFallCandidates();
    const double pet = geo->petSize;
    const PerchWindowCandidate* best = nullptr;
    double bestDistance = 0;
    for (const auto& candidate : cachedFallCandidates) {
        const double stand = candidate.playgroundRect.minY() - kTrackerStandLiftBodies * pet;
        if (!(stand - kTrackerPointCatchAbovePt <= y && y <= stand + kTrackerPointCatchBelowBodies * pet)) continue;
        const bool overSpan = std::ranges::any_of(candidate.unoccludedCenterSpans, [&](const PerchSpan& span) {
            return span.lower - kTrackerCatchSlackXPt <= x && x <= span.upper + kTrackerCatchSlackXPt;
        });
        if (!overSpan) continue;
        const double distance = std::abs(y - stand);
        if (!best || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    // x may lie up to 14 points outside the free stretch, and the anchor is then clamped to the
    // window's margins.
    return clampedAnchor(*best, x, pet);
}

// Tests the path fallen since the last step, not just its end, so a fast pet cannot pass a top
// between two frames. With the stand at 456, a fall from 430 to 480 is caught; one starting at 475
// is already past it. excludingWindowID keeps one window from catching the pet.
std::optional<WindowPerchAnchor> WindowPerchTracker::catchingWindow(double x, double fromY, double toY,
                                                                    std::optional<std::uint32_t> excludingWindowID) {
    if (fromY > toY) return std::nullopt;  // only a pet moving down the screen is caught
    const auto geo = geometry();
    if (!geo) return std::nullopt;
    // The age limit lets a long fall notice windows that move or open, without reading the whole
    // list on every step.
    if (!hasFallSnapshot || runLoop_.uptimeSeconds() - cachedFallSnapshotUptime > kTrackerFallCacheMaxAgeSeconds) {
        snapshotFallCandidates();
    }
    const double pet = geo->petSize;
    for (const auto& candidate : cachedFallCandidates) {
        if (excludingWindowID && candidate.windowID == *excludingWindowID) continue;
        const double stand = candidate.playgroundRect.minY() - kTrackerStandLiftBodies * pet;
        if (!(fromY <= stand + kTrackerFallCatchAbovePt && toY >= stand - kTrackerFallCatchBelowPt)) continue;
        const bool overSpan = std::ranges::any_of(candidate.unoccludedCenterSpans, [&](const PerchSpan& span) {
            return span.lower - kTrackerCatchSlackXPt <= x && x <= span.upper + kTrackerCatchSlackXPt;
        });
        // The first match wins, which is the frontmost window and not necessarily the highest one
        // crossed in this step.
        if (overSpan) return clampedAnchor(candidate, x, pet);
    }
    return std::nullopt;
}

}  // namespace nappaw
