#pragma once
// Where a clip of any library leads or rests, looked up in the built-in graph tables: used to
// follow clips that play outside the motion conductor.
#include <optional>
#include <string_view>
#include <utility>

#include "motion/MotionHub.hpp"

namespace nappaw::MotionGraphData {

// The hubs a clip moves between when played with this mirroring: its own edge when the graph
// has one, else its first edge with the two standing sides swapped; none for clips without an edge.
std::optional<std::pair<MotionHub, MotionHub>> endpoints(std::string_view clipID, bool mirrored);
// The hub a clip rests in (standing sides swapped when mirrored); none outside the table.
std::optional<MotionHub> restingHub(std::string_view clipID, bool mirrored);

}  // namespace nappaw::MotionGraphData
