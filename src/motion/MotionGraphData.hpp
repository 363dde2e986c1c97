#pragma once
// The built-in motion graph: transition edges between hubs for both clip libraries, the
// jump edges, and the hub each clip is played in. Constant data, built once on first use
// (thread-safe) and shared for the life of the process.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "motion/MotionHub.hpp"
#include "motion/StringHash.hpp"

namespace nappaw {

namespace MotionGraphData {

// Data form of an edge, hub names as text.
struct MotionGraphEdge {
    std::string clip;
    std::string from;
    std::string to;
    bool mirror = false;
    std::optional<int> settledExit;  // frame after which the clip has settled into `to`
    std::optional<double> rate;      // replaces the normal playback rate

    friend bool operator==(const MotionGraphEdge&, const MotionGraphEdge&) = default;
};

const std::vector<MotionGraphEdge>& v5Edges();    // 18 edges
const std::vector<MotionGraphEdge>& jumpEdges();  // 14 edges
const std::vector<MotionGraphEdge>& v4Edges();    // 14 edges
// v5, then jump, then v4 edges (46): maps any library's clip id to its hubs.
const std::vector<MotionGraphEdge>& allEdges();

using ClipHubTable =
    std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>>;

// Clip id → raw value of the hub the clip rests in (91 entries).
const ClipHubTable& clipHubs();
// The hub a clip rests in; none for a clip not in the table.
std::optional<MotionHub> hubForClip(std::string_view clipID);

// The eight hub raw values in MotionHub order.
const std::array<std::string_view, 8>& hubs();

// Clips only played while pending-review clips are enabled (V5MotionCatalog).
const std::array<std::string_view, 3>& pendingReviewIDs();

}  // namespace MotionGraphData

// Typed edge used for routing.
struct MotionGraphEdge {
    std::string clipID;
    MotionHub startHub = MotionHub::sit;
    MotionHub endHub = MotionHub::sit;
    bool mirrorHorizontal = false;
    double targetRate = 1.0;
    std::optional<int> mirrorSwapFrame;

    MotionGraphEdge() = default;
    // targetRate is clamped to the playable range 0.8 … 2.5 (not a number: 0.8).
    MotionGraphEdge(std::string clipID, MotionHub startHub, MotionHub endHub,
                    bool mirrorHorizontal, double targetRate,
                    std::optional<int> mirrorSwapFrame = std::nullopt);

    friend bool operator==(const MotionGraphEdge&, const MotionGraphEdge&) = default;
};

}  // namespace nappaw
