#pragma once
// The decisions of the pet's perch on a text row of another application's window that do
// not depend on the clip player or the screen: what it does next (rest dozing or awake,
// stroll along the row, hop further up, leave downward), where it strolls to, the walkable
// part of a row, the scan throttle of host windows, the windows resting after a nearby hop,
// and how a rescanned row relates to the perched one. Reads no clock: times are uptime
// seconds from the caller; lengths are playground points with the body length passed in.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"

namespace nappaw {

class RandomSource;

struct MacUiRowNextAction {
    enum class Kind { restAndDoze, restAwake, walkAlongRow, continueUp, descendOrReturn };
    Kind kind = Kind::descendOrReturn;
    // Rest seconds (restAndDoze, restAwake) or the target foot x (walkAlongRow); 0 otherwise.
    double value = 0;

    static MacUiRowNextAction restAndDoze(double seconds) { return {Kind::restAndDoze, seconds}; }
    static MacUiRowNextAction restAwake(double seconds) { return {Kind::restAwake, seconds}; }
    static MacUiRowNextAction walkAlongRow(double targetX) { return {Kind::walkAlongRow, targetX}; }
    static MacUiRowNextAction continueUp() { return {Kind::continueUp, 0}; }
    static MacUiRowNextAction descendOrReturn() { return {Kind::descendOrReturn, 0}; }

    friend bool operator==(const MacUiRowNextAction&, const MacUiRowNextAction&) = default;
};

struct MacUiRowReconcileResult {
    enum class Kind { unchanged, follow, lost };
    Kind kind = Kind::lost;
    MacUiSurfaceRect row;  // the matched row (unchanged, follow)
    double dy = 0;         // follow: matched top minus old top
    double footX = 0;      // follow: the new foot x

    static MacUiRowReconcileResult unchanged(const MacUiSurfaceRect& r) { return {Kind::unchanged, r, 0, 0}; }
    static MacUiRowReconcileResult follow(const MacUiSurfaceRect& r, double dy, double x) {
        return {Kind::follow, r, dy, x};
    }
    static MacUiRowReconcileResult lost() { return {}; }

    friend bool operator==(const MacUiRowReconcileResult&, const MacUiRowReconcileResult&) = default;
};

// The tuning values the row perch reads (uiHopRestDozeChance, uiHopRestMinSeconds,
// uiHopRestMaxSeconds, uiHopRowWalkChance).
struct MacUiRowRestTuning {
    double dozeChance = 0.4;
    double restMinSeconds = 20;
    double restMaxSeconds = 180;
    double rowWalkChance = 0.25;
};

struct MacUiRowNextActionInput {
    MacUiSurfaceRect row;
    double footX = 0;
    double body = 0;
    bool canContinueUp = false;
    bool favorDescend = true;
    bool hasCompletedInitialRest = false;
    MacUiRowRestTuning tuning;
};

class MacUiRowPerchPlanner {
public:
    static constexpr double kMinScanInterval = 5.0;
    static constexpr double kMinWalkRowWidthFactor = 1.4;
    static constexpr double kWalkInsetFactor = 0.35;
    static constexpr double kMinWalkTravelFactor = 0.45;
    static constexpr double kUnchangedTolerancePt = 1.5;
    static constexpr double kReconcileVerticalFactor = 0.65;
    static constexpr double kDefaultNearbyCooldownSeconds = 90;  // uiHopNearbyCooldownSeconds

    double lastScanAt = -std::numeric_limits<double>::infinity();
    std::unordered_map<std::uint32_t, double> windowCooldownUntil;

    // Whether a scan may run at now: at least max(0, minInterval) after the last one.
    bool shouldScan(double now, double minInterval = kMinScanInterval) const;
    void markScanned(double now);
    bool isWindowCoolingDown(std::uint32_t windowID, double now) const;
    // Rests the window until now + seconds; sweeps the entries due by now once 25 are held.
    void coolDownWindow(std::uint32_t windowID, double now, double seconds);
    void reset();

    // The walkable part of a row: at most 0.35 bodies in from each end.
    static std::optional<MacUiBand> walkSpan(double left, double right, double body);
    static std::optional<MacUiBand> walkSpan(const MacUiSurfaceRect& row, double body) {
        return walkSpan(row.left, row.right, body);
    }
    // A stroll target along the row, or nothing when the row gives no room.
    static std::optional<double> pickWalkTarget(const MacUiSurfaceRect& row, double footX, double body,
                                                RandomSource& random);
    static MacUiRowNextAction nextAction(const MacUiRowNextActionInput& input, RandomSource& random);
    // Matches the perched row against a fresh list of the host window's surfaces.
    static MacUiRowReconcileResult reconcile(const MacUiSurfaceRect& row,
                                             std::span<const MacUiSurfaceRect> surfaces, double footX,
                                             double windowTop, double windowBottom, double body,
                                             double verticalFactor = kReconcileVerticalFactor);
};

}  // namespace nappaw
