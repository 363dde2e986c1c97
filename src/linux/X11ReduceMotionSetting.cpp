/*
 * Takes a first reading in the constructor, so the value is right before anyone asks, then
 * evaluates each state the selection reports and posts the result to the main loop, where the
 * published value is set.
 */
#include "linux/X11ReduceMotionSetting.hpp"

#include "linux/X11SettingsWire.hpp"

namespace nappaw {

namespace {
// A settings table is a few kilobytes; anything this long is not one.
constexpr std::uint32_t kMaxSettingsBytes = 64 * 1024;
constexpr const char* kEnableAnimations = "Net/EnableAnimations";
}  // namespace

bool X11ReduceMotionSetting::reduceMotionFrom(const std::optional<x11::Connection::Property>& settings) {
    if (!settings || settings->format != 8) return false;
    const auto integers = x11::parseXSettingsIntegers(settings->bytes);
    if (!integers) return false;
    const auto it = integers->find(kEnableAnimations);
    return it != integers->end() && it->second == 0;
}

X11ReduceMotionSetting::X11ReduceMotionSetting(RunLoop& mainLoop, const std::string& displayName)
    : mainLoop_(mainLoop), selection_(displayName, "_XSETTINGS_S", "_XSETTINGS_SETTINGS", kMaxSettingsBytes) {
    if (!selection_.available()) return;
    state_->value.set(reduceMotionFrom(selection_.read().property));
    // Weak, so a task still queued when this object is destroyed finds no state to set and does
    // nothing.
    std::weak_ptr<State> weak = state_;
    selection_.start([this, weak](const x11::ManagerSelection::State& state) {
        mainLoop_.post([weak, reduce = reduceMotionFrom(state.property)] {
            if (auto s = weak.lock()) s->value.set(reduce);
        });
    });
}

X11ReduceMotionSetting::~X11ReduceMotionSetting() = default;

}  // namespace nappaw
