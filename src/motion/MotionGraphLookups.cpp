/*
 * Answers where a clip leads or rests by scanning the joined edge list or reading the resting
 * table. Both lookups handle mirroring by exchanging the standing sides, while other hubs stay
 * unchanged.
 */
#include "motion/MotionGraphLookups.hpp"

#include "motion/MotionGraphData.hpp"

namespace nappaw::MotionGraphData {

namespace {

MotionHub swapSides(MotionHub hub) {
    if (hub == MotionHub::standR) return MotionHub::standL;
    if (hub == MotionHub::standL) return MotionHub::standR;
    return hub;
}

}  // namespace

std::optional<std::pair<MotionHub, MotionHub>> endpoints(std::string_view clipID, bool mirrored) {
    const MotionGraphEdge* firstWithClip = nullptr;
    for (const auto& edge : allEdges()) {
        if (edge.clip != clipID) continue;
        if (firstWithClip == nullptr) firstWithClip = &edge;
        if (edge.mirror != mirrored) continue;
        const auto from = motionHubFromRawValue(edge.from);
        const auto to = motionHubFromRawValue(edge.to);
        if (!from || !to) return std::nullopt;
        return std::pair{*from, *to};
    }
    if (firstWithClip == nullptr) return std::nullopt;
    const auto from = motionHubFromRawValue(firstWithClip->from);
    const auto to = motionHubFromRawValue(firstWithClip->to);
    if (!from || !to) return std::nullopt;
    // Reached only when the clip has edges but none with the requested mirroring. For
    // tr.standLToSit played mirrored, the listed standL to sit becomes standR to sit.
    return std::pair{swapSides(*from), swapSides(*to)};
}

std::optional<MotionHub> restingHub(std::string_view clipID, bool mirrored) {
    const auto hub = hubForClip(clipID);
    if (!hub) return std::nullopt;
    return mirrored ? swapSides(*hub) : *hub;
}

}  // namespace nappaw::MotionGraphData
