#pragma once
// A run loop driven by the test: virtual time advances only when the test says, and due
// timers run in deadline order (ties in scheduling order). Nothing ever sleeps.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/RunLoop.hpp"

namespace nappaw {

class ManualRunLoop final : public RunLoop {
public:
    explicit ManualRunLoop(double startUptimeSeconds = 1000.0,
                           std::int64_t startEpochMillis = 1'765'000'000'000);
    ~ManualRunLoop() override;

    void post(std::function<void()> fn) override;
    TimerHandle schedule(double delaySeconds, std::function<void()> fn, double toleranceSeconds = 0) override;
    // Runs at its delay: virtual time keeps every timer exact. Counts the asks. With wake-ups
    // shared (setSharesWakeUps), it runs as the real loop runs it instead: right after the first
    // firing of another pending timer within its lateness, else at its delay.
    TimerHandle scheduleSharingWakeUp(double delaySeconds, std::function<void()> fn, double lateSeconds) override;
    TimerHandle scheduleRepeating(double intervalSeconds, std::function<void()> fn,
                                  double toleranceSeconds = 0) override;
    double uptimeSeconds() const override { return now_; }
    std::int64_t epochMillis() const override;

    // Runs posted work (including work posted by that work) without moving time.
    void runPending();
    // Moves time forward, running each due timer at its own deadline, then pending work.
    void advance(double seconds);
    // Advances to the next timer's deadline and runs it; false when no timer is pending.
    bool runNextTimer();
    // Sets the wall clock (uptime is unaffected, as on a real machine).
    void setEpochMillis(std::int64_t epochMillis);

    // Blocks (really) until another thread posts work or the real time-out passes; for
    // tests that wait on a backend's worker thread. True when work is pending.
    bool waitForPost(double timeoutSeconds);

    // One-shot timers given a tolerance fire that much early from now on, as a coalescing
    // timer of the real loop may.
    void setOneShotsFireEarly(bool early) { oneShotsFireEarly_ = early; }

    // Sharing timers join another timer's firing within their lateness from now on.
    void setSharesWakeUps(bool shares) { sharesWakeUps_ = shares; }
    // The distinct moments at which timers ran: the wake-ups a real loop would have had.
    std::size_t wakeUps() const { return wakeUps_; }

    std::size_t pendingTimers() const;
    // Timers asked for as sharing a wake-up so far, and the lateness the last one allowed.
    std::size_t sharingTimersAsked() const { return sharingTimersAsked_; }
    double lastSharingLateSeconds() const { return lastSharingLateSeconds_; }
    std::size_t pendingPosts() const;
    // Work posted so far, from any thread: the wake-ups posting costs a real loop at most.
    std::size_t postsReceived() const;

private:
    struct Timer {
        double deadline;
        double interval;  // 0: one-shot
        std::uint64_t order;
        std::function<void()> fn;
        std::shared_ptr<TimerHandle::State> state;
    };
    TimerHandle add(double delay, double interval, std::function<void()> fn);
    bool popDue(double limit, Timer& out);

    double now_;
    std::int64_t epochBase_;
    double epochBaseUptime_;
    std::uint64_t nextOrder_ = 0;
    bool oneShotsFireEarly_ = false;
    bool sharesWakeUps_ = false;
    std::size_t wakeUps_ = 0;
    double lastWakeUpAt_ = -1;
    std::size_t sharingTimersAsked_ = 0;
    double lastSharingLateSeconds_ = 0;
    std::vector<Timer> timers_;
    mutable std::mutex postMutex_;
    std::condition_variable postArrived_;
    std::deque<std::function<void()>> posted_;
    std::size_t postsReceived_ = 0;
};

}  // namespace nappaw
