/*
 * Turns a chosen haptic strength into stored defaults, a published value and a preview.
 * setStrength runs the whole path: it publishes the value, stores it through strengthDidChange or
 * saveStrength, then asks the player for a cue. The store must come before the cue, because the
 * player reads the strength back from defaults each time it plays.
 */
#include "world/MacHapticPreferences.hpp"

#include "base/Defaults.hpp"
#include "world/MacHapticCue.hpp"
#include "world/MacHapticPlayer.hpp"

namespace nappaw {

MacHapticPreferences::MacHapticPreferences(Defaults* defaults, MacHapticPlayer& player)
    : defaults_(defaults), player_(player), strength_(loadStrength(defaults)) {}

MacHapticStrength MacHapticPreferences::loadStrength(const Defaults* defaults) {
    if (!defaults) return MacHapticStrength::gentle;
    if (const auto raw = defaults->string(kStrengthKey)) {
        if (const auto known = macHapticStrengthFromRaw(*raw)) return *known;
    }
    // The older switch decides only without a known strength; anything but a stored false
    // (absent, or not a Bool) is the fresh-install strength.
    const std::optional<bool> legacy = defaults->boolValue(kEnabledKey);
    // An absent Bool is an empty optional, which does not equal false, so it falls to gentle.
    return legacy == false ? MacHapticStrength::off : MacHapticStrength::gentle;
}

void MacHapticPreferences::saveStrength(MacHapticStrength strength) {
    if (defaults_) {
        defaults_->setString(kStrengthKey, rawValue(strength));
        defaults_->setBool(kEnabledKey, strength != MacHapticStrength::off);
    }
    if (strength == MacHapticStrength::off) player_.cancelCurrent();
}

void MacHapticPreferences::setStrength(MacHapticStrength strength) {
    const MacHapticStrength old = strength_.value();
    strength_.set(strength);
    strengthDidChange(old);
    // strengthDidChange skips an unchanged value, so that case is stored here; either way
    // setStrength saves once.
    if (strength == old) saveStrength(strength);
    if (strength != MacHapticStrength::off) player_.play(MacHapticCue::ballFlick, true);
}

void MacHapticPreferences::strengthDidChange(MacHapticStrength old) {
    if (strength_.value() != old) saveStrength(strength_.value());
}

bool MacHapticPreferences::isAvailable() const { return player_.isOutputAvailable(); }

}  // namespace nappaw
