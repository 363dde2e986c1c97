#pragma once
// The web play's tunable numbers in one value: stare range, cooldowns, weights, restore
// and nap ranges, the pounce and gap-nap waits, the startle radius, and a weight and a
// cooldown per play kind. The scheduler and the plan builders read only this value; the
// runtime builds it afresh from the tuning store for every tick, so an edited params.json
// takes effect without a restart.
#include <map>

#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

class MacMotionParamsStore;

struct WebPlayConfig {
    double stareMinSeconds = 0.4;
    double stareMaxSeconds = 1.2;
    double globalCooldownSeconds = 45;  // quiet time after any play before an ambient one
    double repeatCooldownSeconds = 120;  // 0.45 of it: least gap between two ambient plays of a kind
    double autonomousWeight = 1.0;       // factor on every ambient weight (at least 0.01 is used)
    double devWeightBoost = 2.5;         // factor of the developer boost (at least 1 is used)
    double wordRestoreMinSeconds = 2.0;
    double wordRestoreMaxSeconds = 4.0;
    double imageNapMinSeconds = 20;
    double imageNapMaxSeconds = 180;
    double pounceHoldSeconds = 0.4;    // a selection unchanged this long may be pounced on
    double gapNapReadSeconds = 60;     // scroll-only reading this long allows a gap nap
    double startleRadiusBodies = 2.0;  // a click this near the pet's feet startles it
    std::map<WebPlayKind, double> weightOverrides;
    std::map<WebPlayKind, double> cooldownOverrides;

    // The override when present, finite and above 0 (0 restores the built-in weight, it
    // does not switch the kind off); else the kind's built-in weight.
    double weight(WebPlayKind kind) const;
    // The override when present, finite and not negative (0 is accepted); else the
    // kind's built-in cooldown in seconds.
    double cooldown(WebPlayKind kind) const;

    friend bool operator==(const WebPlayConfig&, const WebPlayConfig&) = default;
};

// The configuration as the tuning store holds it now: the thirteen "webPlay..." scalars
// and one weight and one cooldown entry for each of the fifteen kinds. The store has
// already replaced non-finite values by their defaults and raised negatives to 0; nothing
// is clamped or reordered here (consumers order a minimum above its maximum).
WebPlayConfig makeWebPlayConfig(const MacMotionParamsStore& params);

}  // namespace nappaw
