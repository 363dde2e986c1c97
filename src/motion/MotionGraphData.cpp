/*
 * Holds the built-in edge tables and the table of resting hubs, each built inside a function-local
 * static and handed out by reference. allEdges joins the three edge tables in a fixed order, and
 * hubForClip turns the text in the resting table into a MotionHub. List order is meaningful,
 * because lookups and route planning prefer the edge that comes first. Hub names are plain text
 * here, so a misspelled one shows up only when it is parsed.
 */
#include "motion/MotionGraphData.hpp"

#include <utility>

#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

namespace MotionGraphData {

namespace {

MotionGraphEdge edge(std::string clip, std::string from, std::string to, bool mirror,
                     std::optional<int> settledExit = std::nullopt,
                     std::optional<double> rate = std::nullopt) {
    return MotionGraphEdge{std::move(clip), std::move(from), std::move(to), mirror, settledExit, rate};
}

}  // namespace

// Both sides of the body are covered by listing a clip twice, plain and mirrored. For standL to
// sit and standL to crouch a left-side clip comes before the mirrored right-side one, so it wins
// wherever only the first edge per hub pair is kept.
const std::vector<MotionGraphEdge>& v5Edges() {
    static const std::vector<MotionGraphEdge> edges = {
        edge("tr.sitToStandR", "H-sit", "H-standR", false, 138),
        edge("tr.sitToStandR", "H-sit", "H-standL", true, 138),
        edge("tr.standRToSit", "H-standR", "H-sit", false),
        edge("tr.standLToSit", "H-standL", "H-sit", false),
        edge("tr.standRToSit", "H-standL", "H-sit", true),
        edge("tr.sitToLoaf", "H-sit", "H-loaf", false),
        edge("tr.loafToSit", "H-loaf", "H-sit", false),
        edge("tr.loafToCurl", "H-loaf", "H-curl", false),
        edge("tr.curlToSit", "H-curl", "H-sit", false),
        edge("tr.turnR2L", "H-standR", "H-standL", false, 56, 0.8),
        edge("tr.turnR2L", "H-standL", "H-standR", true, 56, 0.8),
        edge("tr.sitToCrouch", "H-sit", "H-crouch", false),
        edge("tr.standRToCrouch", "H-standR", "H-crouch", false),
        edge("tr.standLToCrouch", "H-standL", "H-crouch", false, 53),
        edge("tr.standRToCrouch", "H-standL", "H-crouch", true),
        edge("fall.land", "H-fallAir", "H-sit", false),
        edge("hang.climb", "H-hang", "H-sit", false),
        edge("hang.drop", "H-hang", "H-fallAir", false),
    };
    return edges;
}

// Upward jumps leave from crouch, which has no side, so both mirrorings join the same hubs.
// Downward jumps leave from a stand, so the mirrored edge starts in standL instead. That makes 4 x
// 2 + 3 x 2 = 14 edges.
const std::vector<MotionGraphEdge>& jumpEdges() {
    static const std::vector<MotionGraphEdge> edges = [] {
        std::vector<MotionGraphEdge> out;
        for (const char* clip : {"jump.up.s", "jump.up.m", "jump.up.l", "jump.big"}) {
            out.push_back(edge(clip, "H-crouch", "H-sit", false));
            out.push_back(edge(clip, "H-crouch", "H-sit", true));
        }
        for (const char* clip : {"jump.down.s", "jump.down.m", "jump.down.l"}) {
            out.push_back(edge(clip, "H-standR", "H-sit", false));
            out.push_back(edge(clip, "H-standL", "H-sit", true));
        }
        return out;
    }();
    return edges;
}

// Several clips can join the same hubs, such as fallland and j02l from fallAir to sit. The one
// listed first is preferred, so reordering the lines can change which clip plays.
const std::vector<MotionGraphEdge>& v4Edges() {
    // The v4 stand-up clip faces left natively, so its unmirrored edge ends standing left.
    static const std::vector<MotionGraphEdge> edges = {
        edge("sittostand", "H-sit", "H-standL", false),
        edge("sittostand", "H-sit", "H-standR", true),
        edge("standtosit", "H-standL", "H-sit", false),
        edge("standtosit", "H-standR", "H-sit", true),
        edge("t5", "H-standR", "H-sit", false),
        edge("t4", "H-standR", "H-standL", false),
        edge("t4", "H-standL", "H-standR", true),
        edge("sittoloaf", "H-sit", "H-loaf", false),
        edge("wpounce", "H-sit", "H-loaf", false),
        edge("loaftosit", "H-loaf", "H-sit", false),
        edge("wake", "H-curl", "H-sit", false),
        edge("fallland", "H-fallAir", "H-sit", false),
        edge("j02l", "H-fallAir", "H-sit", false),
        edge("wc", "H-hang", "H-sit", false),
        edge("33-window-climb-up", "H-hang", "H-sit", false),
    };
    return edges;
}

// The joined list is a copy that stays unchanged once built, so endpoints can hold a pointer to
// one of its elements while it scans.
const std::vector<MotionGraphEdge>& allEdges() {
    static const std::vector<MotionGraphEdge> edges = [] {
        std::vector<MotionGraphEdge> out = v5Edges();
        out.insert(out.end(), jumpEdges().begin(), jumpEdges().end());
        out.insert(out.end(), v4Edges().begin(), v4Edges().end());
        return out;
    }();
    return edges;
}

// Written grouped by hub for easy editing, then inverted to map clip to hub. emplace keeps the
// first entry, so a clip listed under two hubs would stay with the earlier group. No group exists
// for H-crouch, and the tr. and jump. clips are not listed, so hubForClip gives none for them.
const ClipHubTable& clipHubs() {
    static const ClipHubTable table = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
            {"H-sit",
             {"idle.sit.a", "idle.sit.b", "idle.sitTail", "act.groom", "act.knead", "act.yawn",
              "act.lookaround", "act.pat", "act.airplane",
              "slowblink", "sitidle", "sittail", "groom", "knead", "yawn", "stretch", "lookaround",
              "drink", "pat", "airplane", "backturn", "wake", "reach", "po", "wp", "t2", "t3", "t5",
              "standtosit", "loaftosit", "fallland", "j02l", "j04", "j05", "j0a", "j0b", "j0h",
              "j0m", "j1", "j2", "j3", "j3s", "wc", "33-window-climb-up", "k1", "k2", "k3", "k4",
              "k5", "ka1", "ka5", "kb1", "kb5", "kc1", "kc5", "tb1", "wpush",
              "wpush2", "wrub", "wstartle", "wswat", "wwatch"}},
            {"H-standR", {"idle.stand", "loco.walkR", "loco.trotR", "standidle"}},
            {"H-standL", {"sittostand", "t4", "walk", "run", "w1", "wl", "w2"}},
            // The pounce lands in a loaf; the peek over an edge starts and ends in one.
            {"H-loaf", {"idle.loaf", "sittoloaf", "loafidle", "loaftwitch", "wpeek", "wpounce"}},
            {"H-curl", {"idle.curl", "loaftocurl", "curl"}},
            {"H-hang", {"hang.loop", "wh", "32-window-hang", "31-ledge-hang-kick"}},
            {"H-fallAir", {"fall.air", "fallair", "j02", "j06", "j06f"}},
        };
        ClipHubTable out;
        for (const auto& [hub, clips] : groups) {
            for (const char* clip : clips) out.emplace(clip, hub);
        }
        return out;
    }();
    return table;
}

// The transparent hash and comparison let the table be searched by string_view without building a
// string.
std::optional<MotionHub> hubForClip(std::string_view clipID) {
    const auto& table = clipHubs();
    const auto it = table.find(clipID);
    if (it == table.end()) return std::nullopt;
    return motionHubFromRawValue(it->second);
}

// The views point at string literals behind rawValue, so they stay valid. The literal 8 must grow
// together with kAllMotionHubs, or the loop would write past the array.
const std::array<std::string_view, 8>& hubs() {
    static const std::array<std::string_view, 8> names = [] {
        std::array<std::string_view, 8> out{};
        for (std::size_t i = 0; i < kAllMotionHubs.size(); ++i) out[i] = rawValue(kAllMotionHubs[i]);
        return out;
    }();
    return names;
}

// Both v5 edges out of H-hang use clips from this list, so with v5 edges alone a hanging pet has
// no route while they are held back.
const std::array<std::string_view, 3>& pendingReviewIDs() {
    static constexpr std::array<std::string_view, 3> ids = {"hang.loop", "hang.climb", "hang.drop"};
    return ids;
}

}  // namespace MotionGraphData

// This is the typed nappaw::MotionGraphEdge, not the text form in the nested namespace. Only this
// constructor clamps the rate; a default-built edge or a later write to targetRate bypasses it.
MotionGraphEdge::MotionGraphEdge(std::string clipID, MotionHub startHub, MotionHub endHub,
                                 bool mirrorHorizontal, double targetRate,
                                 std::optional<int> mirrorSwapFrame)
    : clipID(std::move(clipID)),
      startHub(startHub),
      endHub(endHub),
      mirrorHorizontal(mirrorHorizontal),
      targetRate(clampedClipRate(targetRate)),
      mirrorSwapFrame(mirrorSwapFrame) {}

}  // namespace nappaw
