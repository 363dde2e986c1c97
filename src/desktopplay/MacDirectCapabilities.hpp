#pragma once
// The switches of the desktop plays, kept in the standard defaults. The audio reaction's
// switch needs no permission; the other plays bring their switches and the permission
// state with them.
#include <string_view>

#include "base/Published.hpp"

namespace nappaw {

class Defaults;

class MacDirectCapabilities {
public:
    static constexpr std::string_view kAudioReactEnabledKey = "mac.direct.play.audioReact.enabled.v1";

    // defaults: where the switches are read from and stored; none: in memory only.
    explicit MacDirectCapabilities(Defaults* standardDefaults);
    MacDirectCapabilities(const MacDirectCapabilities&) = delete;
    MacDirectCapabilities& operator=(const MacDirectCapabilities&) = delete;

    // Reacting to the system audio level; off unless the user turned it on.
    const Published<bool>& audioReactEnabled() const { return audioReactEnabled_; }
    void setAudioReactEnabled(bool on);

private:
    Defaults* defaults_;
    Published<bool> audioReactEnabled_{false};
};

}  // namespace nappaw
