/*
 * Runs timers and posted work on a clock that moves only when the test advances it. advance takes
 * due timers by deadline, sets the clock to each one, and drains the posts around every callback.
 * Posts are guarded by a mutex and may come from other threads; the timers and the clock have no
 * lock, so scheduling and advancing belong to one thread.
 */
#include "platform/fake/ManualRunLoop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nappaw {

ManualRunLoop::ManualRunLoop(double startUptimeSeconds, std::int64_t startEpochMillis)
    : now_(startUptimeSeconds), epochBase_(startEpochMillis), epochBaseUptime_(startUptimeSeconds) {}

ManualRunLoop::~ManualRunLoop() = default;

void ManualRunLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(fn));
        ++postsReceived_;
    }
    postArrived_.notify_all();
}

bool ManualRunLoop::waitForPost(double timeoutSeconds) {
    std::unique_lock lock(postMutex_);
    // Waits in real time for another thread's post. It neither runs the post nor moves the clock;
    // runPending or advance must follow.
    return postArrived_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [this] { return !posted_.empty(); });
}

TimerHandle ManualRunLoop::schedule(double delaySeconds, std::function<void()> fn, double toleranceSeconds) {
    // Simulates the earliest firing the tolerance permits: 5 s with a tolerance of 2 fires at 3.
    // add raises a negative result to 0.
    if (oneShotsFireEarly_ && toleranceSeconds > 0) delaySeconds -= toleranceSeconds;
    return add(delaySeconds, 0, std::move(fn));
}

TimerHandle ManualRunLoop::scheduleSharingWakeUp(double delaySeconds, std::function<void()> fn, double lateSeconds) {
    ++sharingTimersAsked_;
    lastSharingLateSeconds_ = lateSeconds;
    // The negated comparison also sends a NaN lateness down the plain path.
    if (!sharesWakeUps_ || !(lateSeconds > 0) || !std::isfinite(delaySeconds)) return add(delaySeconds, 0, std::move(fn));
    const double due = now_ + std::max(delaySeconds, 0.0);
    const double until = due + lateSeconds;
    double lead = due;
    bool found = false;
    // Looks for the earliest firing between due and until. At time 10, a delay of 1 and lateness
    // of 0.5 give 11 to 11.5.
    for (const Timer& t : timers_) {
        if (t.state->cancelled) continue;
        // A repeating timer's firing at or after the due time: its next, or one that follows.
        double at = t.deadline;
        // A repeat every 0.4 s next due at 10.3 is 0.7 short of 11, so two steps bring it to 11.1,
        // which is within reach. The small subtraction keeps rounding error from skipping a firing
        // that lands on the due time.
        if (at < due && t.interval > 0) at += std::ceil((due - at) / t.interval - 1e-9) * t.interval;
        if (at >= due - 1e-9 && at <= until + 1e-9 && (!found || at < lead)) {
            lead = at;
            found = true;
        }
    }
    // Added after it, so at the same deadline it runs in that timer's wake-up, after it.
    return add(lead - now_, 0, std::move(fn));
}

TimerHandle ManualRunLoop::scheduleRepeating(double intervalSeconds, std::function<void()> fn, double) {
    // A zero or negative interval would fire forever at one instant; treat it as 1 ms.
    const double interval = std::isfinite(intervalSeconds) && intervalSeconds > 0 ? intervalSeconds : 0.001;
    return add(interval, interval, std::move(fn));
}

TimerHandle ManualRunLoop::add(double delay, double interval, std::function<void()> fn) {
    // A delay that is negative, infinite or NaN becomes due at once, and waits for the next
    // advance to run.
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    auto state = std::make_shared<TimerHandle::State>();
    timers_.push_back({now_ + delay, interval, nextOrder_++, std::move(fn), state});
    return TimerHandle(state);
}

std::int64_t ManualRunLoop::epochMillis() const {
    // Wall time follows the uptime since the last base: a base of 1000 ms set at 5 s reads 2500 at
    // 6.5 s.
    return epochBase_ + static_cast<std::int64_t>(std::llround((now_ - epochBaseUptime_) * 1000.0));
}

void ManualRunLoop::setEpochMillis(std::int64_t epochMillis) {
    epochBase_ = epochMillis;
    // Moved together with the base, or the time already elapsed would be added to the new value.
    epochBaseUptime_ = now_;
}

void ManualRunLoop::runPending() {
    // Bounded so that work that re-posts itself forever fails a test instead of hanging it.
    for (int round = 0; round < 100000; ++round) {
        std::function<void()> fn;
        {
            std::lock_guard lock(postMutex_);
            if (posted_.empty()) return;
            // Taken out under the lock but called after its release, since the work may post again
            // and would otherwise lock the same mutex twice.
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
    }
}

bool ManualRunLoop::popDue(double limit, Timer& out) {
    std::erase_if(timers_, [](const Timer& t) { return t.state->cancelled; });
    auto it = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
        // Timers with equal deadlines run in the order they were added.
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    });
    // A nanosecond of slack so that ten 0.1 s steps reach a 1.0 s deadline.
    if (it == timers_.end() || it->deadline > limit + 1e-9) return false;
    out = std::move(*it);
    timers_.erase(it);
    return true;
}

void ManualRunLoop::advance(double seconds) {
    runPending();
    // Zero, negative or non-finite seconds leave the clock in place but still run the timers due
    // now.
    const double target = now_ + (std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    Timer t;
    while (popDue(target, t)) {
        now_ = std::max(now_, t.deadline);
        // Timers firing at the same instant count as one wake-up, which makes sharing visible in
        // the count.
        if (std::abs(now_ - lastWakeUpAt_) > 1e-9) {
            ++wakeUps_;
            lastWakeUpAt_ = now_;
        }
        // The next deadline is reckoned from the last one, not from the clock, so repeats don't
        // drift.
        if (t.interval > 0) {
            // Re-arm before running so the callback may cancel its own handle.
            timers_.push_back({t.deadline + t.interval, t.interval, nextOrder_++, t.fn, t.state});
        } else {
            t.state->cancelled = true;  // a one-shot timer that fired is no longer active
        }
        t.fn();
        // Work posted by a callback runs at that callback's time, before the next timer.
        runPending();
    }
    now_ = target;
    runPending();
}

bool ManualRunLoop::runNextTimer() {
    // Cancelled timers go first, or the clock would advance to a deadline where nothing fires.
    std::erase_if(timers_, [](const Timer& t) { return t.state->cancelled; });
    if (timers_.empty()) return false;
    const double next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                            return a.deadline < b.deadline;
                        })->deadline;
    // Every timer due by that time fires, not just one, along with repeats that fall due.
    advance(std::max(0.0, next - now_));
    return true;
}

std::size_t ManualRunLoop::pendingTimers() const {
    // Cancelled timers stay in the list until the next advance or runNextTimer, so the size alone
    // would count too many.
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.state->cancelled; }));
}

std::size_t ManualRunLoop::postsReceived() const {
    std::lock_guard lock(postMutex_);
    return postsReceived_;
}

std::size_t ManualRunLoop::pendingPosts() const {
    std::lock_guard lock(postMutex_);
    return posted_.size();
}

}  // namespace nappaw
