#pragma once
// The main actor's run loop on the Qt event loop of the GUI thread.
#include <memory>

#include "base/RunLoop.hpp"

class QObject;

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
    // already within reach, so two slow timers that started apart stay apart.
    static constexpr double kGridSeconds = 1.0;
    // When a coarse timer ideally due at `idealUptime` (seconds) fires: the nearest grid
    // second when it lies within the tolerance, else the ideal moved toward it by the
    // tolerance.
    static double gridDue(double idealUptime, double toleranceSeconds);
    // Whether a timer keeps to the grid (repeating, coarse, a period of a second or more).
    static bool keepsGrid(double seconds, double toleranceSeconds);

private:
    TimerHandle start(double seconds, bool repeating, std::function<void()> fn, double tolerance);
    TimerHandle startOnGrid(double seconds, std::function<void()> fn, double tolerance);
    std::unique_ptr<QObject> context_;
};

}  // namespace nappaw
