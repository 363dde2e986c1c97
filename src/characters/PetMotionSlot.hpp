#pragma once
// The sixteen motion clip slots a clip manifest may fill for a skin.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nappaw {

enum class PetMotionSlot : std::uint8_t {
    walkIn,
    walkOut,
    walkLoop,
    walkLegacy,
    standUp,
    sitDown,
    sitDownRight,
    jumpBigUp,
    jumpSmallUp,
    jumpDown,
    jumpStepDown,
    jumpLand,
    ledgeGrab,
    fallHold,
    fallDive,
    fallLand,
};

inline constexpr std::array<PetMotionSlot, 16> kAllPetMotionSlots = {
    PetMotionSlot::walkIn,      PetMotionSlot::walkOut,      PetMotionSlot::walkLoop,
    PetMotionSlot::walkLegacy,  PetMotionSlot::standUp,      PetMotionSlot::sitDown,
    PetMotionSlot::sitDownRight, PetMotionSlot::jumpBigUp,   PetMotionSlot::jumpSmallUp,
    PetMotionSlot::jumpDown,    PetMotionSlot::jumpStepDown, PetMotionSlot::jumpLand,
    PetMotionSlot::ledgeGrab,   PetMotionSlot::fallHold,     PetMotionSlot::fallDive,
    PetMotionSlot::fallLand,
};

// Dotted raw values: "walk.in", "posture.standUp", "jump.ledgeGrab", ...
std::string_view rawValue(PetMotionSlot slot);
// Exactly the raw values, case included; anything else gives none.
std::optional<PetMotionSlot> petMotionSlotFromRawValue(std::string_view text);

}  // namespace nappaw
