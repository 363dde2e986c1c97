#pragma once
// The moments of the pet felt on the trackpad: each cue is a short fixed sequence of taps.
// The table below is the cue at strength distinct; gentle plays one tap, off nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/MacHapticPattern.hpp"

namespace nappaw {

enum class MacHapticCue : std::uint8_t {
    headPat,
    headPurr,
    bodyTap,
    ballFlick,
    scruffGrab,
    scruffSway,
    perchHover,
    perchSnap,
    scruffRelease,
    wandPounce,
    furnitureDrop,
    drinkLogged,
    petCalled,
};

inline constexpr std::array<MacHapticCue, 13> kAllMacHapticCues{
    MacHapticCue::headPat,     MacHapticCue::headPurr,      MacHapticCue::bodyTap,    MacHapticCue::ballFlick,
    MacHapticCue::scruffGrab,  MacHapticCue::scruffSway,    MacHapticCue::perchHover, MacHapticCue::perchSnap,
    MacHapticCue::scruffRelease, MacHapticCue::wandPounce,  MacHapticCue::furnitureDrop,
    MacHapticCue::drinkLogged, MacHapticCue::petCalled};

struct MacHapticStep {
    double delaySeconds = 0;  // from the start of the cue
    MacHapticPattern pattern = MacHapticPattern::generic;
    friend bool operator==(const MacHapticStep&, const MacHapticStep&) = default;
};

std::string_view rawValue(MacHapticCue cue);
std::optional<MacHapticCue> macHapticCueFromRaw(std::string_view raw);

namespace MacHapticCues {

// The cue's taps at strength distinct.
std::span<const MacHapticStep> steps(MacHapticCue cue);
// The one tap a cue plays at strength gentle.
MacHapticPattern gentlePattern(MacHapticCue cue);
// What a cue plays at a strength: distinct its table (only its first tap, at once, under
// Reduce Motion), gentle its one tap, off nothing.
std::vector<MacHapticStep> stepsToPlay(MacHapticCue cue, MacHapticStrength strength, bool reduceMotion);

}  // namespace MacHapticCues

}  // namespace nappaw
