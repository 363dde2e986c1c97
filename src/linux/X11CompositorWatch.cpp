/*
 * Seeds running() with one direct read of the selection's owner, then follows it by posting each
 * reported change to the main loop.
 */
#include "linux/X11CompositorWatch.hpp"

namespace nappaw {

X11CompositorWatch::X11CompositorWatch(RunLoop& mainLoop, const std::string& displayName)
    : mainLoop_(mainLoop), selection_(displayName, "_NET_WM_CM_S") {
    if (!selection_.available()) return;
    state_->running.set(selection_.read().owned);
    // Held weakly, so an update still queued when the watch is destroyed does nothing.
    std::weak_ptr<State> weak = state_;
    selection_.start([this, weak](const x11::ManagerSelection::State& state) {
        mainLoop_.post([weak, owned = state.owned] {
            if (auto s = weak.lock()) s->running.set(owned);
        });
    });
}

}  // namespace nappaw
