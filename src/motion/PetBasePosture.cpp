/*
 * Converts postures and posture actions to and from their text names, and maps postures onto
 * motion hubs and back. Parsing walks the kAll arrays through rawValue, so both directions share
 * one name table. The hub mapping loses detail: crouch becomes stand, which comes back as standL
 * or standR.
 */
#include "motion/PetBasePosture.hpp"

namespace nappaw {

namespace {
// Indexed by the enumerator's numeric value, so the order must match the enum declaration; an
// enumerator without an entry would read past the names.
constexpr std::array<std::string_view, 6> kPostureRawValues = {"sit",  "stand",    "loaf",
                                                               "curl", "airborne", "held"};
constexpr std::array<std::string_view, 4> kActionRawValues = {"standUp", "sitDown", "loafToSit",
                                                              "wake"};
}  // namespace

std::string_view rawValue(PetBasePosture posture) {
    return kPostureRawValues[static_cast<std::size_t>(posture)];
}

// The match is exact and case-sensitive, so "Sit" gives none.
std::optional<PetBasePosture> petBasePostureFromRawValue(std::string_view text) {
    for (PetBasePosture posture : kAllPetBasePostures) {
        if (rawValue(posture) == text) return posture;
    }
    return std::nullopt;
}

std::string_view rawValue(PostureTransitionAction action) {
    return kActionRawValues[static_cast<std::size_t>(action)];
}

std::optional<PostureTransitionAction> postureTransitionActionFromRawValue(std::string_view text) {
    for (PostureTransitionAction action : kAllPostureTransitionActions) {
        if (rawValue(action) == text) return action;
    }
    return std::nullopt;
}

PetBasePosture basePosture(MotionHub hub) {
    switch (hub) {
        case MotionHub::sit: return PetBasePosture::sit;
        case MotionHub::standR:
        case MotionHub::standL:
        case MotionHub::crouch: return PetBasePosture::stand;
        case MotionHub::loaf: return PetBasePosture::loaf;
        case MotionHub::curl: return PetBasePosture::curl;
        case MotionHub::hang: return PetBasePosture::held;
        case MotionHub::fallAir: return PetBasePosture::airborne;
    }
    return PetBasePosture::sit;
}

MotionHub motionHubForPosture(PetBasePosture posture, bool facingLeft) {
    switch (posture) {
        case PetBasePosture::sit: return MotionHub::sit;
        case PetBasePosture::stand: return facingLeft ? MotionHub::standL : MotionHub::standR;
        case PetBasePosture::loaf: return MotionHub::loaf;
        case PetBasePosture::curl: return MotionHub::curl;
        case PetBasePosture::airborne: return MotionHub::fallAir;
        case PetBasePosture::held: return MotionHub::hang;
    }
    // The six postures all return above, so only a value outside the enum gets here.
    return MotionHub::sit;
}

}  // namespace nappaw
