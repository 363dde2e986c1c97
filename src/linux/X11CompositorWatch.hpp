#pragma once
// Whether a compositing manager runs on this screen (some client owns _NET_WM_CM_S<n>),
// followed live. Without one, translucent pixels are not blended with the desktop, so
// the panel cuts its window to what it painted instead.
#include <memory>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "linux/X11ManagerSelection.hpp"

namespace nappaw {

class X11CompositorWatch {
public:
    // Main actor. displayName empty: $DISPLAY.
    explicit X11CompositorWatch(RunLoop& mainLoop, const std::string& displayName = {});

    // False without a display or the XFixes extension; running() then stays false.
    bool available() const { return selection_.available(); }
    // Changes arrive on the main actor.
    const Published<bool>& running() const { return state_->running; }

private:
    struct State {
        Published<bool> running{false};
    };
    RunLoop& mainLoop_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    x11::ManagerSelection selection_;
};

}  // namespace nappaw
