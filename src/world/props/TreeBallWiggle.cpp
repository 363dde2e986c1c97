// The owner side of the occupied-prop wiggle: an engine per prop the pet rests in, kept
// sized to its placement and stepped every frame, the landing nudge and the drag's stop;
// and its inputs from the system.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/Calendar.hpp"
#include "base/RandomSource.hpp"
#include "base/RunLoop.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PowerMode.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/props/Props.hpp"
#include "world/PlaygroundWorldServices.hpp"
#include "world/WorldHub.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

// Engines size the wiggle by at least this width.
constexpr double kMinWigglePropWidthPt = 32;
// The scooting prop keeps this far from the canvas sides and moves at most this far.
constexpr double kScootSideMarginPt = 8;
constexpr double kMaxScootPt = 48;
// A prop stands on a surface whose y is this close to its bottom.
constexpr double kSupportMatchPt = 10;
// On a narrow surface the prop's centre keeps off its ends by these shares.
constexpr double kSurfaceEndShare = 0.35;
constexpr double kHalfWidthShare = 0.65;
// Below these the engine's output is at rest and not drawn.
constexpr double kDrawnTiltDegrees = 0.015;
constexpr double kDrawnOffsetPt = 0.01;
// Night hours are quiet: before the first, from the second on (local time).
constexpr int kQuietUntilHour = 7;
constexpr int kQuietFromHour = 23;
// The exit stop lasts at least this long.
constexpr double kMinExitStopSeconds = 0.15;

constexpr std::array<std::string_view, 20> kWiggleTuningKeys{
    "boxWiggleQuietMinSeconds",         "boxWiggleQuietMaxSeconds",
    "boxWiggleWeightGentleRock",        "boxWiggleWeightKickLift",
    "boxWiggleWeightScoot",             "boxWiggleWeightScratchBurst",
    "boxWiggleWeightBigShift",          "boxWiggleWeightLongQuiet",
    "boxWiggleGentleTiltMinDeg",        "boxWiggleGentleTiltMaxDeg",
    "boxWiggleKickLiftMinPt",           "boxWiggleKickLiftMaxPt",
    "boxWiggleScootMinPt",              "boxWiggleScootMaxPt",
    "boxWiggleScratchDurationMinSeconds", "boxWiggleScratchDurationMaxSeconds",
    "boxWiggleBigTiltMinDeg",           "boxWiggleBigTiltMaxDeg",
    "boxWiggleExitStopSeconds",         "boxWiggleQuietModeIntervalScale",
};

// Collects the parameters by name and lets the engine build its tuning from them. It is read again
// on every use, so a changed parameter takes effect at the next update or nudge.
OccupiedPropWiggleTuning wiggleTuning(const MacMotionParamsStore& params) {
    std::map<std::string, double, std::less<>> values;
    for (const auto key : kWiggleTuningKeys) values.emplace(std::string(key), params.value(key));
    return OccupiedPropWiggleEngine::loadTuning(values);
}

// The pointer refers into the given list, so callers keep their own copy of the placements alive
// and unchanged while they use it.
const MacPropPlacement* placementOf(const std::vector<MacPropPlacement>& placements, std::string_view id) {
    const auto it = std::ranges::find_if(placements, [&](const MacPropPlacement& p) { return p.id == id; });
    return it == placements.end() ? nullptr : &*it;
}

// A running event counts as drawn even while its tilt passes through 0, so the prop's entry does
// not flicker in and out during a rock.
bool isDrawn(const OccupiedPropWiggleTransform& t) {
    return std::abs(t.tiltDegrees) > kDrawnTiltDegrees || t.activeEventKind.has_value() ||
           std::abs(t.offsetX) > kDrawnOffsetPt;
}

// The rest counters start again when the pet sits in.
void clearRestCounters(OccupiedPropWiggleEngine& engine) {
    engine.consecutiveShortQuietCount = 0;
    engine.consecutiveLongQuietCount = 0;
    engine.quietElapsedSinceLongSec = 0;
    engine.lastQuietIntervalSec.reset();
}

}  // namespace

bool TreeBall::lowPowerMode() const { return powerMode_ && powerMode_->lowPowerMode().value(); }

// A catalog definition has the final word, even when it says no. The plain "box" id and
// accessories with a rest are considered only when there is no definition.
bool TreeBall::propWigglesWhenOccupied(std::string_view propID) const {
    const auto& catalog = hub_.propCatalog();
    if (const auto definition = catalog.definition(propID)) return definition->supportsBoxWiggle();
    if (propID == "box") return true;
    const auto style = catalog.accessoryStyle(propID);
    return style && style->rest.has_value();
}

// Names a prop only while the visit is in its resting phase, so arriving and leaving do not count.
// When the name goes away, updatePropWiggles takes that as the pet getting out and begins the exit
// stop.
std::optional<std::string> TreeBall::occupiedWiggleProp() const {
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden()) return std::nullopt;
    if (hub_.activity().value().kind != PlaygroundActivity::Kind::propVisit) return std::nullopt;
    const auto& session = hub_.propsFamily().propVisitSession();
    if (!session || session->phase != PlaygroundPropVisitSession::Phase::resting) return std::nullopt;
    if (!propWigglesWhenOccupied(session->propID)) return std::nullopt;
    return session->propID;
}

bool TreeBall::isPropWiggleQuiet() const {
    if (lowPowerMode() || !hub_.idleMonitor().isScreenAvailable() || hub_.director().presence().value() == PelkoPresence::dozing) return true;
    const int hour = Calendar::system().hour(hub_.services().runLoop.epochMillis());
    // The quiet span crosses midnight, hence the "or": hours 23 and 0 to 6 are quiet, and at 7:00
    // the prop is lively again.
    return hour < kQuietUntilHour || hour >= kQuietFromHour;
}

// Works out how far the prop's centre may travel, first from the canvas and then from the surface
// it stands on, and stores that as offsets from its present centre. On a canvas 800 wide, a prop
// 100 wide centred at 80 may be centred from 58 to 742, which becomes offsets of -22 to 48.
void TreeBall::fitWiggleEngine(OccupiedPropWiggleEngine& engine, const MacPropPlacement& placement) const {
    const Rect& r = placement.rect;
    engine.propWidthPt = std::max(r.width(), kMinWigglePropWidthPt);
    const double half = r.width() / 2;
    const double mid = r.midX();
    double lower = half + kScootSideMarginPt;
    // For a prop too wide for the canvas the upper end falls to the lower one, leaving a single
    // point and not a reversed range.
    double upper = std::max(lower, hub_.canvasSize().value().width - half - kScootSideMarginPt);
    if (placement.supportKind == MacPropSupportKind::windowTop ||
        placement.supportKind == MacPropSupportKind::propSurface) {
        // The first surface of the right kind that lies at the prop's bottom and overlaps it
        // sideways decides; later ones are not looked at.
        for (const auto& surface : hub_.propsFamily().supportSurfaces(placement.id)) {
            if (surface.kind != placement.supportKind) continue;
            if (!(std::abs(surface.surfaceY - r.maxY()) <= kSupportMatchPt)) continue;
            if (!(surface.minX < r.maxX() && surface.maxX > r.minX())) continue;
            // The smaller share wins. A surface 60 wide under a prop 100 wide gives min(21, 32.5)
            // = 21, so the centre stays 21 points inside each end and the prop may overhang.
            const double g = std::min(kSurfaceEndShare * (surface.maxX - surface.minX), kHalfWidthShare * half);
            const double lo = std::max(half + kScootSideMarginPt, surface.minX + g);
            const double hi = std::min(upper, surface.maxX - g);
            // If the surface leaves no room once the canvas margins are applied, the canvas range
            // stays in force.
            if (lo <= hi) {
                lower = lo;
                upper = hi;
            }
            break;
        }
    }
    // The lower offset never exceeds 0 and the upper never falls below it, so staying put is
    // allowed even for a prop already outside its range, and the clamp below gets its bounds in
    // order.
    engine.minScootOffsetX = std::min(std::max(lower - mid, -kMaxScootPt), 0.0);
    engine.maxScootOffsetX = std::max(std::min(upper - mid, kMaxScootPt), 0.0);
    // A prop that had scooted further than a newly narrowed range allows is brought back to the
    // range's edge.
    engine.scootOffsetX = std::clamp(engine.scootOffsetX, engine.minScootOffsetX, engine.maxScootOffsetX);
}

// Changes one prop's entry in a copy and publishes the whole map, leaving the other props' drawn
// wiggles as they are.
void TreeBall::publishPropWiggle(const std::string& propID,
                                        const std::optional<OccupiedPropWiggleTransform>& transform) {
    auto map = propWiggleTransforms_.value();
    if (transform) {
        map[propID] = *transform;
    } else {
        map.erase(propID);
    }
    propWiggleTransforms_.set(std::move(map));
}

// Makes or wakes the engine of the occupied prop, then steps all engines, including those whose
// pet has left and which are still settling. The drawn map is rebuilt from nothing each time, so
// whatever is not added this frame disappears from the views.
void TreeBall::updatePropWiggles(double dt) {
    auto& engines = treePhysics_.propWiggleEngines;
    const auto occupied = occupiedWiggleProp();
    // With no engine and no occupied prop there is nothing to step; a leftover drawn wiggle is
    // cleared once and not published again each frame.
    if (engines.empty() && !occupied) {
        if (!propWiggleTransforms_.value().empty()) propWiggleTransforms_.set({});
        return;
    }
    const auto tuning = wiggleTuning(hub_.services().params);
    const bool reduceMotion = hub_.isReduceMotion();
    const bool quiet = isPropWiggleQuiet();
    // One copy serves the whole update, because the placement pointers taken below refer into it.
    const auto placements = hub_.propsFamily().propPlacements();

    if (occupied) {
        if (const MacPropPlacement* placement = placementOf(placements, *occupied)) {
            auto it = engines.find(*occupied);
            if (it == engines.end()) {
                // Adding 1 to a draw below the largest value keeps the seed above 0 without
                // overflowing.
                const std::uint64_t seed = hub_.services().random.nextBelow(std::numeric_limits<std::uint64_t>::max()) + 1;
                it = engines.emplace(*occupied, OccupiedPropWiggleEngine::make(*occupied, placement->rect.width(), 0, 0,
                                                                               seed)).first;
                fitWiggleEngine(it->second, *placement);
            }
            auto& engine = it->second;
            // Runs only on the change from empty to occupied. Doing it every frame would restart
            // the first quiet gap forever, and the prop would never get to its first wiggle.
            if (!engine.isOccupied) {
                engine.isOccupied = true;
                engine.stopRemainingSec = 0;
                engine.activeEvent.reset();
                clearRestCounters(engine);
                const double gap = engine.firstQuietGap(tuning, quiet);
                engine.quietRemainingSec = gap;
                engine.accumulatedQuietSec = gap;
            }
        }
    }

    std::map<std::string, OccupiedPropWiggleTransform> drawn;
    for (auto it = engines.begin(); it != engines.end();) {
        const MacPropPlacement* placement = placementOf(placements, it->first);
        // A prop removed from the playground takes its engine with it, whatever the engine was
        // doing.
        if (!placement) {
            it = engines.erase(it);
            continue;
        }
        auto& engine = it->second;
        // Fitted again every frame, since the prop, its surface or the canvas may have changed
        // since the last one.
        fitWiggleEngine(engine, *placement);
        // Covers both a pet that left and one that moved to another prop, since an empty optional
        // compares unequal to every id. The running event is dropped and the stop's remaining and
        // total time start out equal, never shorter than 0.15 s.
        if (engine.isOccupied && occupied != it->first) {
            engine.isOccupied = false;
            engine.activeEvent.reset();
            engine.isStopping = true;
            engine.stopRemainingSec = engine.stopTotalSec = std::max(tuning.exitStop, kMinExitStopSeconds);
            engine.scootVelocityX = 0;
        }
        const auto transform = engine.step(tuning, reduceMotion, quiet, dt);
        // Emptied after each step so that the list does not grow for as long as the pet stays.
        engine.completedEvents.clear();
        if (isDrawn(transform)) drawn.emplace(it->first, transform);
        // An engine also lives on while its prop sits scooted off its placement. Erasing it then
        // would lose the offset and make the prop jump back.
        const bool keep = engine.isOccupied || engine.isStopping || engine.isAnimating() ||
                          std::abs(transform.offsetX) > kDrawnOffsetPt;
        it = keep ? std::next(it) : engines.erase(it);
    }
    propWiggleTransforms_.set(std::move(drawn));
    if (engines.empty()) hub_.stopMotionLoopIfIdle();
}

// Gives the prop an immediate push at the landing, creating its engine if needed. The engine is
// not marked occupied here: updatePropWiggles does that once the visit is resting, and picks the
// first quiet gap then.
void TreeBall::wiggleOccupiedProp(std::string_view propID, bool facingRight) {
    if (hub_.isReduceMotion() || !propWigglesWhenOccupied(propID)) return;
    const auto placements = hub_.propsFamily().propPlacements();
    const MacPropPlacement* placement = placementOf(placements, propID);
    if (!placement) return;
    auto& engines = treePhysics_.propWiggleEngines;
    auto it = engines.find(propID);
    if (it == engines.end()) {
        const std::uint64_t seed = hub_.services().random.nextBelow(std::numeric_limits<std::uint64_t>::max()) + 1;
        it = engines.emplace(std::string(propID), OccupiedPropWiggleEngine::make(std::string(propID),
                                                                                 placement->rect.width(), 0, 0, seed))
                 .first;
    }
    auto& engine = it->second;
    fitWiggleEngine(engine, *placement);
    engine.nudge(facingRight, wiggleTuning(hub_.services().params), false);
    // Published at once so the views show the engine's current transform without waiting for the
    // next frame's update.
    publishPropWiggle(it->first, engine.transform);
    hub_.kickMotionLoop();
}

// Sets every moving value to rest by hand instead of using the timed exit stop, so no leftover
// tilt or scoot is added to a prop that is being dragged. The engine stays in the map for
// updatePropWiggles to keep or erase.
void TreeBall::stopPropWiggle(std::string_view propID) {
    auto& engines = treePhysics_.propWiggleEngines;
    if (const auto it = engines.find(propID); it != engines.end()) {
        auto& engine = it->second;
        engine.isOccupied = false;
        engine.isStopping = false;
        engine.stopRemainingSec = 0;
        engine.activeEvent.reset();
        clearRestCounters(engine);
        engine.tiltDegrees = 0;
        engine.tiltVelocity = 0;
        engine.scootOffsetX = 0;
        engine.scootVelocityX = 0;
        // The lift is worked out for a tilt of 0 at the engine's width, so the resting transform
        // agrees with the engine's own geometry.
        const auto lift = OccupiedPropWiggleEngine::edgeLift(0, engine.propWidthPt);
        engine.transform = OccupiedPropWiggleTransform{.tiltDegrees = 0,
                                                       .pivotAnchorX = 1,
                                                       .pivotAnchorY = 1,
                                                       .offsetX = 0,
                                                       .liftedEdgePt = lift.liftedEdgePt,
                                                       .groundGapPt = lift.groundGapPt,
                                                       .activeEventKind = std::nullopt};
    }
    // Checked apart from the engine, so a drawn wiggle without an engine is removed too, and
    // nothing is published when there was none.
    if (propWiggleTransforms_.value().contains(std::string(propID))) publishPropWiggle(std::string(propID), std::nullopt);
}

}  // namespace nappaw
