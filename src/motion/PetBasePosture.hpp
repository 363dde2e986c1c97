#pragma once
// The coarse postures behaviours think in, the posture actions between them, and how
// they map onto the hubs of the motion graph.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "motion/MotionHub.hpp"

namespace nappaw {

enum class PetBasePosture : std::uint8_t { sit, stand, loaf, curl, airborne, held };

inline constexpr std::array<PetBasePosture, 6> kAllPetBasePostures = {
    PetBasePosture::sit,  PetBasePosture::stand,    PetBasePosture::loaf,
    PetBasePosture::curl, PetBasePosture::airborne, PetBasePosture::held,
};

std::string_view rawValue(PetBasePosture posture);
std::optional<PetBasePosture> petBasePostureFromRawValue(std::string_view text);

enum class PostureTransitionAction : std::uint8_t { standUp, sitDown, loafToSit, wake };

inline constexpr std::array<PostureTransitionAction, 4> kAllPostureTransitionActions = {
    PostureTransitionAction::standUp, PostureTransitionAction::sitDown,
    PostureTransitionAction::loafToSit, PostureTransitionAction::wake,
};

std::string_view rawValue(PostureTransitionAction action);
std::optional<PostureTransitionAction> postureTransitionActionFromRawValue(std::string_view text);

// The posture of a hub: crouch counts as standing.
PetBasePosture basePosture(MotionHub hub);
// The hub of a posture; standing picks its side by the facing.
MotionHub motionHubForPosture(PetBasePosture posture, bool facingLeft);

}  // namespace nappaw
