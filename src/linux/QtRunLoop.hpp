#pragma once
// The main actor's run loop on the Qt event loop of the GUI thread.
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RunLoop.hpp"

namespace nappaw {

class QtRunLoop final : public RunLoop {
public:
    // Must be created on the thread that runs the Qt event loop, after QCoreApplication.
    QtRunLoop();
    ~QtRunLoop() override;

    void post(std::function<void()> fn) override;
    TimerHandle schedule(double delaySeconds, std::function<void()> fn, double toleranceSeconds = 0) override;
    TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> fn,
                                  double toleranceSeconds = 0) override;
    // From its due time on, the timer runs in the first wake-up of another of the loop's timers,
    // before that timer's own work (the earliest due first). Its own Qt timer is set two
    // milliseconds after the first firing of another timer within its lateness (a repeating
    // timer's later firings count), in case that one goes or fires late; with none in reach,
    // for its due time. One started by a timer's work is placed again once that work has run,
    // when the timer that woke the loop has set its next firing.
    TimerHandle scheduleSharingWakeUp(double delaySeconds, std::function<void()> fn, double lateSeconds) override;
    double uptimeSeconds() const override;
    std::int64_t epochMillis() const override;

    // Whether a timer of this period and tolerance runs as a coarse timer: one allowed to move
    // by a twentieth of its period, so that timers of related periods fire together on a
    // shared grid and wake the thread once. Tighter timers fire precisely.
    static bool coalesces(double seconds, double toleranceSeconds);

    // Coarse repeating timers of a second or more keep to a whole-second grid of uptime:
    // each firing moves by at most its tolerance toward the nearest whole second, so the
    // slow timers (the ambient tick, the idle monitor, polls) soon fire in one wake-up
    // instead of each at its own phase. Qt's own coarse timers only snap when a boundary is
    // already within reach, so two slow timers that started apart stay apart. A coarse
    // repeating timer whose period divides a second (a tenth, a sixth, a quarter, a half)
    // keeps to the grid of its period the same way: the quarter-second checks come to
    // fire together, and on the whole seconds and the half seconds with the tenths.
    static constexpr double kGridSeconds = 1.0;
    // The shortest period that keeps a grid; faster coarse timers keep Qt's own rounding.
    static constexpr double kShortestGridSeconds = 0.1;
    // When a coarse timer ideally due at `idealUptime` (seconds) fires: the nearest point of
    // the grid (every `gridSeconds` of uptime) when it lies within the tolerance, else the
    // ideal moved toward it by the tolerance.
    static double gridDue(double idealUptime, double toleranceSeconds, double gridSeconds = kGridSeconds);
    // Whether a timer keeps to a grid (repeating, coarse, a period of a second or more, or
    // one that divides a second and is no shorter than kShortestGridSeconds).
    static bool keepsGrid(double seconds, double toleranceSeconds);
    // The grid a timer of this period keeps: whole seconds, or its own period below a second.
    static double gridFor(double seconds);

    // Timers running now, for tests.
    std::size_t runningTimers() const { return slots_.size(); }
    // Timer events that ran work: the wake-ups the loop's timers cost, for tests.
    std::size_t timerWakeUps() const { return timerWakeUps_; }

private:
    class Context;
    // One timer of ours: the Qt timer running for it on the context object (its id; 0 while
    // none runs) and what its timer event does.
    struct Slot {
        int id = 0;
        std::function<void()> onTimer;
        double dueAt = 0;        // uptime the Qt timer is set for
        double period = 0;       // a repeating timer's: its later firings follow by whole periods
        bool qtRepeats = false;  // Qt restarts it by itself, so dueAt moves on at each firing
        // A timer sharing a wake-up: due from then, and set for no later than sharedUntil.
        double sharedFrom = std::numeric_limits<double>::infinity();
        double sharedUntil = std::numeric_limits<double>::infinity();
    };
    friend class Context;
    TimerHandle start(double seconds, bool repeating, std::function<void()> fn, double tolerance);
    TimerHandle startRearmed(double seconds, std::function<void()> fn, double tolerance, bool onGrid);
    // Runs the slot's Qt timer `ms` from now (again, if it ran), and then every `ms` until
    // stopped.
    void arm(const std::shared_ptr<Slot>& slot, int ms, bool coarse);
    void stop(Slot& slot);
    void timerFired(int id);
    // Runs the timers sharing a wake-up that are due now, the earliest first, but `woke`.
    void runDueSharing(const Slot* woke);
    // Sets a sharing timer's Qt timer after the first other timer's firing in its reach, else
    // for its own time; a sharing timer set for before that, with it in reach, then follows it.
    void placeSharing(const std::shared_ptr<Slot>& slot);
    std::unique_ptr<Context> context_;
    std::unordered_map<int, std::shared_ptr<Slot>> slots_;
    std::vector<std::weak_ptr<Slot>> sharing_;  // sharing timers not yet run
    std::vector<std::weak_ptr<Slot>> startedWhileFiring_;  // placed again when the firing ends
    int firingDepth_ = 0;
    std::size_t timerWakeUps_ = 0;
};

}  // namespace nappaw
