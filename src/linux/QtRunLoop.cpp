#include "linux/QtRunLoop.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

// The thread sanitizer cannot see the lock of Qt's event queue; these tell it that what a
// thread wrote before post() happens before the posted work runs. Weak: absent, and so
// skipped, in builds without the sanitizer.
extern "C" void __tsan_release(void* address) __attribute__((weak));
extern "C" void __tsan_acquire(void* address) __attribute__((weak));

namespace nappaw {

namespace {

// Stands for the lock of Qt's event queue in the sanitizer's eyes.
char queueLock;

// Work posted to the loop, carried by its own event: built whole before it is queued.
class PostedWork final : public QEvent {
public:
    explicit PostedWork(std::function<void()> work) : QEvent(type()), work_(std::move(work)) {}
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    void run() { work_(); }

private:
    std::function<void()> work_;
};

}  // namespace

// The loop's context object: runs posted work on its thread, and the timers' events. The
// timers are Qt timers of this object, not timer objects of their own: starting, firing and
// stopping one allocates nothing and posts nothing (a timer object would be deleted later,
// through an event of its own that wakes the loop once more).
class QtRunLoop::Context final : public QObject {
public:
    explicit Context(QtRunLoop& loop) : loop_(loop) {}
    bool event(QEvent* event) override {
        if (__tsan_acquire) __tsan_acquire(&queueLock);
        if (event->type() != PostedWork::type()) return QObject::event(event);
        static_cast<PostedWork*>(event)->run();
        return true;
    }

protected:
    void timerEvent(QTimerEvent* event) override { loop_.timerFired(event->timerId()); }

private:
    QtRunLoop& loop_;
};

QtRunLoop::QtRunLoop() : context_(std::make_unique<Context>(*this)) {}
QtRunLoop::~QtRunLoop() {
    // The context's timers die with it; the slots go first, so a handle cancelled later
    // finds nothing to stop.
    slots_.clear();
}

void QtRunLoop::post(std::function<void()> fn) {
    // Queued onto the context object's thread (the GUI thread) from any thread. Work posted
    // after the loop is gone is dropped together with the context.
    auto* work = new PostedWork(std::move(fn));
    if (__tsan_release) __tsan_release(&queueLock);
    QCoreApplication::postEvent(context_.get(), work);
}

TimerHandle QtRunLoop::schedule(double delaySeconds, std::function<void()> fn, double toleranceSeconds) {
    return start(delaySeconds, false, std::move(fn), toleranceSeconds);
}

TimerHandle QtRunLoop::scheduleRepeating(double intervalSeconds, std::function<void()> fn,
                                         double toleranceSeconds) {
    return start(intervalSeconds, true, std::move(fn), toleranceSeconds);
}

namespace {
// Qt's timers count whole milliseconds: a delay is rounded up, so the timer never fires
// before its time. Rounded down, a timer for the next frame boundary (16.7 ms away) would
// fire short of it, and a clock that asks again for the rest of that millisecond would ask
// for a 0 ms timer, turn after turn, until the boundary passed.
int toMilliseconds(double seconds) {
    const double ms = std::isfinite(seconds) && seconds > 0 ? seconds * 1000.0 : 0.0;
    // A hair below a whole millisecond counts as that millisecond (seconds × 1000 rounds).
    return static_cast<int>(std::min(std::ceil(ms - 1e-6), 2.0e9));
}
}  // namespace

void QtRunLoop::arm(const std::shared_ptr<Slot>& slot, int ms, bool coarse) {
    stop(*slot);
    slot->id = context_->startTimer(std::chrono::milliseconds(std::max(ms, 0)),
                                    coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    slot->dueAt = uptimeSeconds() + std::max(ms, 0) / 1000.0;
    if (slot->id != 0) slots_[slot->id] = slot;
}

void QtRunLoop::stop(Slot& slot) {
    if (slot.id == 0) return;
    context_->killTimer(slot.id);
    slots_.erase(slot.id);
    slot.id = 0;
}

void QtRunLoop::timerFired(int id) {
    const auto found = slots_.find(id);
    if (found == slots_.end()) return;
    // Held while it runs: the work may stop its own timer.
    const std::shared_ptr<Slot> slot = found->second;
    ++timerWakeUps_;
    if (slot->qtRepeats) {
        const double now = uptimeSeconds();
        slot->dueAt += slot->period;
        if (slot->dueAt <= now) slot->dueAt = now + slot->period;
    }
    // Sharing timers started by this firing's work (a nested loop's firings place their own).
    const std::size_t startedBefore = startedWhileFiring_.size();
    ++firingDepth_;
    runDueSharing(slot.get());
    slot->onTimer();
    --firingDepth_;
    // Placed again now that the timer which woke the loop has set its next firing.
    std::vector<std::weak_ptr<Slot>> started(startedWhileFiring_.begin() + static_cast<std::ptrdiff_t>(startedBefore),
                                             startedWhileFiring_.end());
    startedWhileFiring_.resize(startedBefore);
    for (const auto& entry : started)
        if (const auto sharing = entry.lock()) placeSharing(sharing);
}

namespace {
constexpr double kNotSharing = std::numeric_limits<double>::infinity();
// How long after the firing it shares a sharing timer is set for (two Qt milliseconds of
// rounding): should that timer go or fire late, the sharing timer runs by itself.
constexpr double kShareMarginSeconds = 0.002;
}  // namespace

void QtRunLoop::runDueSharing(const Slot* woke) {
    if (sharing_.empty()) return;
    const double now = uptimeSeconds();
    std::vector<std::shared_ptr<Slot>> due;
    std::erase_if(sharing_, [&](const std::weak_ptr<Slot>& entry) {
        const auto slot = entry.lock();
        if (!slot || slot->sharedFrom == kNotSharing) return true;
        if (slot.get() != woke && slot->sharedFrom <= now) due.push_back(slot);
        return false;
    });
    std::ranges::stable_sort(due, {}, &Slot::sharedFrom);
    // One that ran may have cancelled another.
    for (const auto& slot : due)
        if (slot->sharedFrom != kNotSharing) slot->onTimer();
}

void QtRunLoop::placeSharing(const std::shared_ptr<Slot>& slot) {
    if (slot->sharedFrom == kNotSharing) return;  // ran or cancelled
    double lead = kNotSharing;
    for (const auto& [id, other] : slots_) {
        if (other == slot) continue;
        // A repeating timer's firing at or after the due time: its next, or one that follows.
        double at = other->dueAt;
        if (at < slot->sharedFrom && other->period > 0)
            at += std::ceil((slot->sharedFrom - at) / other->period) * other->period;
        if (at >= slot->sharedFrom && at <= slot->sharedUntil) lead = std::min(lead, at);
    }
    const double at = lead == kNotSharing ? slot->sharedFrom : std::min(lead + kShareMarginSeconds, slot->sharedUntil);
    arm(slot, toMilliseconds(at - uptimeSeconds()), false);
    // A sharing timer set earlier, for before this one's firing, waits for it when that
    // firing is in its reach (two chains of frames, each set after the other's last one).
    for (const auto& entry : sharing_) {
        const auto other = entry.lock();
        if (!other || other == slot || other->sharedFrom == kNotSharing || other->id == 0) continue;
        if (other->dueAt < slot->dueAt && slot->dueAt >= other->sharedFrom && slot->dueAt <= other->sharedUntil)
            arm(other, toMilliseconds(std::min(slot->dueAt + kShareMarginSeconds, other->sharedUntil) - uptimeSeconds()),
                false);
    }
}

TimerHandle QtRunLoop::scheduleSharingWakeUp(double delaySeconds, std::function<void()> fn, double lateSeconds) {
    if (!(lateSeconds > 0) || !std::isfinite(lateSeconds)) return schedule(delaySeconds, std::move(fn));
    auto state = std::make_shared<TimerHandle::State>();
    auto slot = std::make_shared<Slot>();
    const double delay = std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0.0;
    slot->sharedFrom = uptimeSeconds() + delay;
    slot->sharedUntil = slot->sharedFrom + lateSeconds;
    const std::weak_ptr<Slot> weakSlot = slot;
    slot->onTimer = [this, weakSlot, state, fn = std::move(fn)] {
        const auto self = weakSlot.lock();
        if (!self) return;
        self->sharedFrom = kNotSharing;
        stop(*self);
        if (state->cancelled) return;
        state->cancelled = true;
        state->onCancel = nullptr;
        fn();
    };
    state->onCancel = [this, weakSlot] {
        if (const auto self = weakSlot.lock()) {
            self->sharedFrom = kNotSharing;
            stop(*self);
        }
    };
    sharing_.push_back(slot);
    placeSharing(slot);
    if (firingDepth_ > 0) startedWhileFiring_.push_back(slot);
    return TimerHandle(state);
}

TimerHandle QtRunLoop::start(double seconds, bool repeating, std::function<void()> fn, double tolerance) {
    if (repeating && keepsGrid(seconds, tolerance)) return startRearmed(seconds, std::move(fn), tolerance, true);
    // Qt repeats a timer every whole number of milliseconds: a period between two (the
    // motion clock's 16.7 ms) is kept by timing each firing from the last one's due time.
    if (repeating && std::abs(seconds * 1000.0 - std::round(seconds * 1000.0)) > 1e-6)
        return startRearmed(seconds, std::move(fn), tolerance, false);
    auto state = std::make_shared<TimerHandle::State>();
    auto slot = std::make_shared<Slot>();
    const std::weak_ptr<Slot> weakSlot = slot;
    // The slot keeps the state, the state's cancel only looks the slot up: no cycle.
    slot->onTimer = [this, weakSlot, state, repeating, fn = std::move(fn)] {
        const auto self = weakSlot.lock();
        if (!self) return;
        if (state->cancelled) {
            stop(*self);
            return;
        }
        if (!repeating) {
            state->cancelled = true;
            state->onCancel = nullptr;
            stop(*self);
        }
        fn();
    };
    state->onCancel = [this, weakSlot] {
        if (const auto self = weakSlot.lock()) stop(*self);
    };
    // Short, tight timers need precise wake-ups; the rest may coalesce within their tolerance.
    arm(slot, toMilliseconds(seconds), coalesces(seconds, tolerance));
    if (repeating) {
        slot->period = toMilliseconds(seconds) / 1000.0;
        slot->qtRepeats = true;
    }
    return TimerHandle(state);
}

TimerHandle QtRunLoop::startRearmed(double seconds, std::function<void()> fn, double tolerance, bool onGrid) {
    // One timer, restarted for each firing at its next due time, which follows the previous
    // due time, not the moment it fired: the period holds on average, and a firing is never
    // early. On a grid, the due time is the one gridDue picks, so once on the grid it stays
    // there. Coarse: Qt then rounds each start onto the grid's point (the very second, or
    // the quarter or tenth of one), so timers armed a fraction of a millisecond apart for the
    // same point still fire in one wake-up.
    auto state = std::make_shared<TimerHandle::State>();
    auto slot = std::make_shared<Slot>();
    const std::weak_ptr<Slot> weakSlot = slot;
    const double period = seconds;
    const double allowed = onGrid ? std::min(tolerance, period / 2) : 0.0;
    const double grid = onGrid ? gridFor(period) : 0.0;
    const bool coarse = onGrid || coalesces(seconds, tolerance);
    const auto waitFor = [this](double due) { return toMilliseconds(due - uptimeSeconds()); };
    double due = gridDue(uptimeSeconds() + period, allowed, grid);
    slot->onTimer = [this, weakSlot, state, due, period, allowed, grid, coarse, waitFor,
                     fn = std::move(fn)]() mutable {
        const auto self = weakSlot.lock();
        if (!self) return;
        if (state->cancelled) {
            stop(*self);
            return;
        }
        // A late wake-up (a busy loop, a suspended machine) does not bunch firings up.
        double next = due + period;
        const double now = uptimeSeconds();
        if (next <= now) next = now + period;
        due = gridDue(next, allowed, grid);
        arm(self, waitFor(due), coarse);
        fn();
    };
    state->onCancel = [this, weakSlot] {
        if (const auto self = weakSlot.lock()) stop(*self);
    };
    slot->period = period;
    arm(slot, waitFor(due), coarse);
    return TimerHandle(state);
}

double QtRunLoop::gridDue(double idealUptime, double toleranceSeconds, double gridSeconds) {
    if (!std::isfinite(idealUptime) || !(toleranceSeconds > 0) || !(gridSeconds > 0)) return idealUptime;
    const double point = std::round(idealUptime / gridSeconds) * gridSeconds;
    const double offset = point - idealUptime;
    if (std::abs(offset) <= toleranceSeconds) return point;
    return idealUptime + std::copysign(toleranceSeconds, offset);
}

namespace {
// Whether the period goes a whole number of times into a second (as 0.1, 1/6 and 0.25 do).
bool dividesASecond(double seconds) {
    const double perSecond = 1.0 / seconds;
    return std::abs(perSecond - std::round(perSecond)) < 1e-6;
}
}  // namespace

bool QtRunLoop::keepsGrid(double seconds, double toleranceSeconds) {
    if (!std::isfinite(seconds) || !coalesces(seconds, toleranceSeconds)) return false;
    return seconds >= kGridSeconds || (seconds >= kShortestGridSeconds - 1e-9 && dividesASecond(seconds));
}

double QtRunLoop::gridFor(double seconds) { return seconds >= kGridSeconds ? kGridSeconds : seconds; }

bool QtRunLoop::coalesces(double seconds, double toleranceSeconds) {
    // Qt's coarse timers move by up to 5 % of their period. A tolerance of exactly that share,
    // however its caller rounded it (period / 20 or period * 0.05), qualifies.
    constexpr double kCoarseShare = 0.05;
    constexpr double kRounding = 1e-9;
    return toleranceSeconds > 0 && std::isfinite(seconds) &&
           toleranceSeconds >= kCoarseShare * seconds * (1 - kRounding);
}

double QtRunLoop::uptimeSeconds() const {
    // The boot clock: steady like the monotonic one, and it goes on while the machine sleeps,
    // so a closed lid counts as time away.
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::int64_t QtRunLoop::epochMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace nappaw
