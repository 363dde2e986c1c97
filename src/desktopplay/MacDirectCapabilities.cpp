#include "desktopplay/MacDirectCapabilities.hpp"

#include "base/Defaults.hpp"

namespace nappaw {

MacDirectCapabilities::MacDirectCapabilities(Defaults* standardDefaults) : defaults_(standardDefaults) {
    if (defaults_) audioReactEnabled_.set(defaults_->boolOr(kAudioReactEnabledKey, false));
}

void MacDirectCapabilities::setAudioReactEnabled(bool on) {
    if (defaults_) defaults_->setBool(kAudioReactEnabledKey, on);
    audioReactEnabled_.set(on);
}

}  // namespace nappaw
