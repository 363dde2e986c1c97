#pragma once
// The desktop's animation preference from XSETTINGS ("Net/EnableAnimations" = 0 asks to
// reduce motion), followed live as the settings manager comes, goes and republishes.
#include <memory>
#include <string>

#include "base/RunLoop.hpp"
#include "linux/X11ManagerSelection.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

class X11ReduceMotionSetting final : public ReduceMotionSetting {
public:
    // Main actor. displayName empty: $DISPLAY. Without a display or settings manager the
    // setting reads as off.
    explicit X11ReduceMotionSetting(RunLoop& mainLoop, const std::string& displayName = {});
    ~X11ReduceMotionSetting() override;

    const Published<bool>& reduceMotion() const override { return state_->value; }

    // What a settings property asks for; absent or malformed reads as off.
    static bool reduceMotionFrom(const std::optional<x11::Connection::Property>& settings);

private:
    struct State {
        Published<bool> value{false};
    };
    RunLoop& mainLoop_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    x11::ManagerSelection selection_;
};

}  // namespace nappaw
