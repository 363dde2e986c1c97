#pragma once
// The user's haptic strength: stored under "mac.haptics.strength.v1" with the older Bool
// "mac.haptics.enabled.v1" beside it, published for the strength chips. Choosing a strength
// stores it and lets the user feel it at once.
#include <string_view>

#include "base/Published.hpp"
#include "platform/MacHapticPattern.hpp"

namespace nappaw {

class Defaults;
class MacHapticPlayer;

class MacHapticPreferences {
public:
    static constexpr std::string_view kStrengthKey = "mac.haptics.strength.v1";
    static constexpr std::string_view kEnabledKey = "mac.haptics.enabled.v1";

    // defaults: none stores nothing and reads the fresh-install strength.
    MacHapticPreferences(Defaults* defaults, MacHapticPlayer& player);

    // The stored strength: the raw value when known, else off when the older Bool is false,
    // else gentle (a fresh installation).
    static MacHapticStrength loadStrength(const Defaults* defaults);
    MacHapticStrength loadStrength() const { return loadStrength(defaults_); }
    // Stores both keys; off also cuts a running cue short.
    void saveStrength(MacHapticStrength strength);

    const Published<MacHapticStrength>& strength() const { return strength_; }
    // Whether a strength can be felt here at all (a desktop without trackpad feedback: no).
    bool isAvailable() const;
    // What the strength chips call on a selection: assign, store (even an unchanged value)
    // and, unless off, preview the strength with a forced ballFlick.
    void setStrength(MacHapticStrength strength);
    // The change observer of strength: stores a value that differs from the old one.
    void strengthDidChange(MacHapticStrength old);

private:
    Defaults* defaults_;
    MacHapticPlayer& player_;
    Published<MacHapticStrength> strength_;
};

}  // namespace nappaw
