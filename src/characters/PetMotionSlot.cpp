/*
 * Converts motion slots to and from dotted text names; the reverse search walks kAllPetMotionSlots
 * and gives an empty optional for unknown text.
 */
#include "characters/PetMotionSlot.hpp"

namespace nappaw {

namespace {
// Indexed by the enum's numeric value, so the entries must stay in PetMotionSlot's order.
constexpr std::array<std::string_view, 16> kSlotRawValues = {
    "walk.in",         "walk.out",       "walk.loop",      "walk.legacy",
    "posture.standUp", "posture.sitDown", "posture.sitDownRight", "jump.bigUp",
    "jump.smallUp",    "jump.down",      "jump.stepDown",  "jump.land",
    "jump.ledgeGrab",  "fall.hold",      "fall.dive",      "fall.land",
};
}  // namespace

std::string_view rawValue(PetMotionSlot slot) {
    return kSlotRawValues[static_cast<std::size_t>(slot)];
}

std::optional<PetMotionSlot> petMotionSlotFromRawValue(std::string_view text) {
    for (PetMotionSlot slot : kAllPetMotionSlots) {
        if (rawValue(slot) == text) return slot;
    }
    return std::nullopt;
}

}  // namespace nappaw
