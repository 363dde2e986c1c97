#pragma once
// The main actor's clock and queue. Core code gets time and deferral only from here, so
// tests can drive it in virtual time.
#include <cstdint>
#include <functional>
#include <memory>

namespace nappaw {

// Owned handle of a scheduled timer. Dropping it (or calling cancel) stops the timer;
// a handle that was moved from, or default-constructed, holds nothing.
class TimerHandle {
public:
    struct State {
        bool cancelled = false;
        // Set by a backend that frees its timer at once on cancellation (main actor only).
        std::function<void()> onCancel;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (state_ && !state_->cancelled) {
            state_->cancelled = true;
            if (auto onCancel = std::move(state_->onCancel)) onCancel();
        }
        state_.reset();
    }
    // True while the timer may still fire (a one-shot timer that fired stays "active"
    // only until its backend forgets it; callers keep their own phase for that).
    bool active() const { return state_ && !state_->cancelled; }

private:
    std::shared_ptr<State> state_;
};

class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Runs fn on the main actor after the current work. Safe to call from any thread.
    virtual void post(std::function<void()> fn) = 0;

    // One-shot timer. toleranceSeconds lets the backend coalesce wake-ups.
    [[nodiscard]] virtual TimerHandle schedule(double delaySeconds, std::function<void()> fn,
                                               double toleranceSeconds = 0) = 0;
    // One-shot timer due after delaySeconds that may run up to lateSeconds after that, in the
    // wake-up another of the loop's timers brings: work whose result only shows at the next
    // paint (a movie's next frame) can wait for the timer that paints. A backend that shares
    // no wake-ups runs it at its delay.
    [[nodiscard]] virtual TimerHandle scheduleSharingWakeUp(double delaySeconds, std::function<void()> fn,
                                                            double lateSeconds) {
        (void)lateSeconds;
        return schedule(delaySeconds, std::move(fn));
    }
    // Repeating work on a chain of those timers: each firing is due a period after the last
    // one was due, however long that one waited, so the rate holds, and each may wait up to
    // lateSeconds to share another timer's wake-up. The first is due a period from now; the
    // chain runs until its handle goes.
    [[nodiscard]] TimerHandle scheduleSharingRepeating(double periodSeconds, std::function<void()> fn,
                                                       double lateSeconds);
    // The same, each firing due at a whole multiple of the period in uptime (the first at the
    // first one half a period or more from now; after a wake-up that came too late, the next
    // one to come): chains of one period keep one phase and run together, and one whose
    // period divides a second meets the loop's other timers that keep to a grid (the resting
    // clock's tenths and sixths of a second, the whole seconds) within a short lateness.
    [[nodiscard]] TimerHandle scheduleSharingRepeatingOnGrid(double periodSeconds, std::function<void()> fn,
                                                             double lateSeconds);
    // Repeating timer: fires every intervalSeconds until its handle goes.
    [[nodiscard]] virtual TimerHandle scheduleRepeating(double intervalSeconds,
                                                        std::function<void()> fn,
                                                        double toleranceSeconds = 0) = 0;

    // Monotonic seconds since an arbitrary origin: deadlines and cooldowns.
    virtual double uptimeSeconds() const = 0;
    // Wall clock, milliseconds since 1970-01-01 UTC: stored and wire dates.
    virtual std::int64_t epochMillis() const = 0;
};

}  // namespace nappaw
