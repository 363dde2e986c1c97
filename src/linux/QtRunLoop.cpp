#include "linux/QtRunLoop.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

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

// The loop's context object: runs posted work on its thread.
class LoopContext final : public QObject {
public:
    bool event(QEvent* event) override {
        if (__tsan_acquire) __tsan_acquire(&queueLock);
        if (event->type() != PostedWork::type()) return QObject::event(event);
        static_cast<PostedWork*>(event)->run();
        return true;
    }
};

}  // namespace

QtRunLoop::QtRunLoop() : context_(std::make_unique<LoopContext>()) {}
QtRunLoop::~QtRunLoop() = default;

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

TimerHandle QtRunLoop::start(double seconds, bool repeating, std::function<void()> fn, double tolerance) {
    if (repeating && keepsGrid(seconds, tolerance)) return startOnGrid(seconds, std::move(fn), tolerance);
    auto state = std::make_shared<TimerHandle::State>();
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(!repeating);
    const double ms = std::isfinite(seconds) && seconds > 0 ? seconds * 1000.0 : 0.0;
    timer->setInterval(static_cast<int>(std::min(ms, 2.0e9)));
    // Short, tight timers need precise wake-ups; the rest may coalesce within their tolerance.
    timer->setTimerType(coalesces(seconds, tolerance) ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, repeating, fn = std::move(fn)] {
        if (state->cancelled) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!repeating) {
            state->cancelled = true;
            timer->deleteLater();
        }
        fn();
    });
    QPointer<QTimer> weakTimer(timer);
    state->onCancel = [weakTimer] {
        if (weakTimer) {
            weakTimer->stop();
            weakTimer->deleteLater();
        }
    };
    timer->start();
    return TimerHandle(state);
}

TimerHandle QtRunLoop::startOnGrid(double seconds, std::function<void()> fn, double tolerance) {
    // One single-shot timer, restarted for each firing at the time gridDue picks; the next
    // ideal time follows the previous due time, so once on the grid it stays there. Coarse:
    // Qt then rounds each start onto the grid's point (the very second, or the quarter or
    // tenth of one), so timers armed a fraction of a millisecond apart for the same point
    // still fire in one wake-up.
    auto state = std::make_shared<TimerHandle::State>();
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    const double period = seconds;
    const double allowed = std::min(tolerance, period / 2);
    const double grid = gridFor(period);
    auto due = std::make_shared<double>(gridDue(uptimeSeconds() + period, allowed, grid));
    const auto arm = [this, timer, due] {
        const double wait = std::max(*due - uptimeSeconds(), 0.0);
        timer->start(static_cast<int>(std::min(std::ceil(wait * 1000.0), 2.0e9)));
    };
    const auto fire = [this, timer, state, due, period, allowed, grid, arm, fn = std::move(fn)] {
        if (state->cancelled) {
            timer->deleteLater();
            return;
        }
        // A late wake-up (a busy loop, a suspended machine) does not bunch firings up.
        double next = *due + period;
        const double now = uptimeSeconds();
        if (next <= now) next = now + period;
        *due = gridDue(next, allowed, grid);
        arm();
        fn();
    };
    QObject::connect(timer, &QTimer::timeout, timer, fire);
    QPointer<QTimer> weakTimer(timer);
    state->onCancel = [weakTimer] {
        if (weakTimer) {
            weakTimer->stop();
            weakTimer->deleteLater();
        }
    };
    arm();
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
