#pragma once
// Clip plans built from the conductor's step specs: one spec as a one-step plan, a list as
// one chained plan. The spec's mirror flag is not part of a plan (the adapter applies the
// facing itself).
#include <optional>
#include <span>

#include "clips/Diz77ClipPlan.hpp"
#include "motion/MacConductorStepSpec.hpp"

namespace nappaw {

Diz77ClipPlan clipPlan(const MacConductorStepSpec& spec);
// Kind and underlay from the first spec, hold state and end flags from the last; none for
// an empty list.
std::optional<Diz77ClipPlan> chainPlan(std::span<const MacConductorStepSpec> specs);

}  // namespace nappaw
