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

private:
    TimerHandle start(double seconds, bool repeating, std::function<void()> fn, double tolerance);
    std::unique_ptr<QObject> context_;
};

}  // namespace nappaw
