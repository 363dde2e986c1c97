#pragma once
// The vocabulary of a haptic tap: its pattern and the strength the user chose. Raw values
// are the stored and logged names.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nappaw {

enum class MacHapticPattern : std::uint8_t { generic, alignment, levelChange };

enum class MacHapticStrength : std::uint8_t { off, gentle, distinct };

constexpr std::string_view rawValue(MacHapticPattern pattern) {
    switch (pattern) {
        case MacHapticPattern::generic: return "generic";
        case MacHapticPattern::alignment: return "alignment";
        case MacHapticPattern::levelChange: return "levelChange";
    }
    return "generic";
}

constexpr std::string_view rawValue(MacHapticStrength strength) {
    switch (strength) {
        case MacHapticStrength::off: return "off";
        case MacHapticStrength::gentle: return "gentle";
        case MacHapticStrength::distinct: return "distinct";
    }
    return "off";
}

// None for any other text.
constexpr std::optional<MacHapticStrength> macHapticStrengthFromRaw(std::string_view raw) {
    if (raw == "off") return MacHapticStrength::off;
    if (raw == "gentle") return MacHapticStrength::gentle;
    if (raw == "distinct") return MacHapticStrength::distinct;
    return std::nullopt;
}

}  // namespace nappaw
