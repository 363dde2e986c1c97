#include "base/RunLoop.hpp"

#include <algorithm>
#include <memory>

namespace nappaw {

namespace {

// The chain's state: its handle owns it, each link's work only looks it up.
struct SharingChain {
    RunLoop& loop;
    double period;
    double late;
    std::function<void()> fn;
    TimerHandle next;
};

void armLink(const std::shared_ptr<SharingChain>& chain, double due) {
    const std::weak_ptr<SharingChain> weak = chain;
    RunLoop& loop = chain->loop;
    chain->next = loop.scheduleSharingWakeUp(
        std::max(0.0, due - loop.uptimeSeconds()),
        [weak, due] {
            const auto self = weak.lock();
            if (!self) return;
            const double now = self->loop.uptimeSeconds();
            armLink(self, due + self->period > now ? due + self->period : now + self->period);
            // Last: the work may end the chain.
            self->fn();
        },
        chain->late);
}

}  // namespace

TimerHandle RunLoop::scheduleSharingRepeating(double periodSeconds, std::function<void()> fn, double lateSeconds) {
    auto chain = std::make_shared<SharingChain>(SharingChain{*this, periodSeconds, lateSeconds, std::move(fn), {}});
    armLink(chain, uptimeSeconds() + periodSeconds);
    auto state = std::make_shared<TimerHandle::State>();
    state->onCancel = [chain] { chain->next.cancel(); };
    return TimerHandle(state);
}

}  // namespace nappaw
