#pragma once
// How the wand key and the haptic strength are named on screen. The stored values stay
// the raw values ("option", "command", ...); the labels name this
// desktop's keys: option is Alt, control is Ctrl, command is Super, shift is Shift.
//
// While the pass-through mode is off the user can still click through the pet by holding
// a second key: Ctrl when the wand key is Super (command), Super for every other wand key.
#include <string_view>

#include "platform/MacHapticPattern.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

// The spoken and written name of a wand key ("Alt", "Ctrl", "Super", "Shift").
constexpr std::string_view wandKeyLabel(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "Alt";
        case WandModifierKey::control: return "Ctrl";
        case WandModifierKey::command: return "Super";
        case WandModifierKey::shift: return "Shift";
    }
    return "Alt";
}

// What a wand-key chip shows inside its 32-point circle.
constexpr std::string_view wandKeyChipGlyph(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "Alt";
        case WandModifierKey::control: return "Ctrl";
        case WandModifierKey::command: return "Super";
        case WandModifierKey::shift: return "\u21E7";
    }
    return "Alt";
}

// The key held to click through the pet for a moment, named as in wandKeyLabel.
constexpr WandModifierKey passThroughKey(WandModifierKey wandKey) {
    return wandKey == WandModifierKey::command ? WandModifierKey::control : WandModifierKey::command;
}
constexpr std::string_view passThroughKeyLabel(WandModifierKey wandKey) {
    return wandKeyLabel(passThroughKey(wandKey));
}

// Haptic strengths in chip order, and their labels ("关闭", "轻柔", "明显").
inline constexpr MacHapticStrength kAllHapticStrengths[] = {MacHapticStrength::off, MacHapticStrength::gentle,
                                                            MacHapticStrength::distinct};
constexpr std::string_view hapticStrengthLabel(MacHapticStrength strength) {
    switch (strength) {
        case MacHapticStrength::off: return "关闭";
        case MacHapticStrength::gentle: return "轻柔";
        case MacHapticStrength::distinct: return "明显";
    }
    return "轻柔";
}

// The haptics row's subtitle where the desktop gives no trackpad feedback: the strengths
// are shown greyed, not offered.
inline constexpr std::string_view kHapticsUnavailableSubtitle = "这台电脑的桌面不提供触控板震动，暂不支持。";

}  // namespace nappaw
