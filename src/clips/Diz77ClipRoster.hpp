#pragma once
// The idle repertoire of a skin: ambient acts and micro-idles to pick from, the doze,
// wake and stretch plans, and the reaction plan for a newly shown pose.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipPlan.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class V5FallbackNoteSet;
class V5PendingReviewSwitch;

struct Diz77ClipRoster {
    // The reaction plan for a pose; odd variants choose the first of two alternatives,
    // even ones the second. Callable from any thread.
    using ForState = std::function<std::optional<Diz77ClipPlan>(CharacterState, std::int64_t variant)>;

    std::vector<Diz77ClipPlan> ambientPool;
    std::vector<Diz77ClipPlan> microIdlePool;
    std::optional<Diz77ClipPlan> doze;
    std::optional<Diz77ClipPlan> wake;
    std::optional<Diz77ClipPlan> x2Stretch;
    ForState forState;

    // The older (v4) repertoire of the cat "77"; built once.
    static const Diz77ClipRoster& makeRoster();
    // The dog Zodu; built once.
    static const Diz77ClipRoster& zoduRoster();
    // Empty pools, no plans, no reactions; built once.
    static const Diz77ClipRoster& emptyRoster();
    // The v5 repertoire of the cat, each clip resolved against what the catalog has, with
    // its v4 stand-in. Fallback notes go to `notes`; `notes` and `pendingReview` must outlive
    // the roster; the roster keeps the catalog alive.
    static Diz77ClipRoster makeV5Roster(std::shared_ptr<const Diz77ClipCatalog> catalog, V5FallbackNoteSet& notes,
                                        const V5PendingReviewSwitch& pendingReview);
};

}  // namespace nappaw
