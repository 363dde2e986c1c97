#include "base/RunLoop.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace nappaw {

namespace {

// The chain's state: its handle owns it, each link's work only looks it up.
struct SharingChain {
    RunLoop& loop;
    double period;
    double late;
    bool onGrid;
    std::function<void()> fn;
    TimerHandle next;
};

// The first multiple of the period after `after`.
double nextGridPoint(double after, double period) { return (std::floor(after / period + 1e-9) + 1) * period; }

// The due time of the link after one due at `due`, the chain's work running at `now`.
double followingDue(const SharingChain& chain, double due, double now) {
    const double next = due + chain.period;
    if (next > now) return next;
    // Late: a period from now, or on a grid the next point of it.
    return chain.onGrid ? nextGridPoint(now, chain.period) : now + chain.period;
}

void armLink(const std::shared_ptr<SharingChain>& chain, double due) {
    const std::weak_ptr<SharingChain> weak = chain;
    RunLoop& loop = chain->loop;
    chain->next = loop.scheduleSharingWakeUp(
        std::max(0.0, due - loop.uptimeSeconds()),
        [weak, due] {
            const auto self = weak.lock();
            if (!self) return;
            armLink(self, followingDue(*self, due, self->loop.uptimeSeconds()));
            // Last: the work may end the chain.
            self->fn();
        },
        chain->late);
}

TimerHandle startChain(RunLoop& loop, double period, std::function<void()> fn, double late, bool onGrid) {
    auto chain = std::make_shared<SharingChain>(SharingChain{loop, period, late, onGrid, std::move(fn), {}});
    const double now = loop.uptimeSeconds();
    armLink(chain, onGrid ? nextGridPoint(now + period / 2, period) : now + period);
    auto state = std::make_shared<TimerHandle::State>();
    state->onCancel = [chain] { chain->next.cancel(); };
    return TimerHandle(state);
}
}  // namespace

TimerHandle RunLoop::scheduleSharingRepeating(double periodSeconds, std::function<void()> fn, double lateSeconds) {
    return startChain(*this, periodSeconds, std::move(fn), lateSeconds, false);
}

TimerHandle RunLoop::scheduleSharingRepeatingOnGrid(double periodSeconds, std::function<void()> fn,
                                                    double lateSeconds) {
    // No grid for a period that is none.
    const bool onGrid = std::isfinite(periodSeconds) && periodSeconds > 0;
    return startChain(*this, periodSeconds, std::move(fn), lateSeconds, onGrid);
}

}  // namespace nappaw
