#pragma once
// Clip direction: what the pet shows on its own between behaviours. State clips on the
// director's changes, the return to sitting after standing too long, micro-idles and idle
// clips from the roster of the stage's catalog, what follows when a plan ends (the stage's or
// the conductor's), the clips' side of an activity change, the catalog following the skin, and
// the wait for the stage to fall idle. The idle-clip and micro-idle times, the last head pat,
// the director state last seen and the stand hold are the family's own; the quiet time after an
// activity change is the world's (other families read it). It reaches the world only through
// WorldHub. Times are uptime seconds.
//
// Who calls it: the world's observers (the director's state), the activity change, the stage's
// and the conductor's plan-end hooks, the ambient tick (the catalog, the idle clip director,
// micro-idles and idle clips) and the motion loop (the idle clip director); other families
// through WorldHub's clipDirectionFamily: touch (the head pat, the happy clip's variant), the
// settling and cursor play (the roster, the next idle clip), the reactions (the roster, the
// stage-idle wait). Main actor only.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/RunLoop.hpp"
#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "clips/Diz77ClipRoster.hpp"
#include "world/PlaygroundActivity.hpp"

namespace nappaw {

class WorldHub;

class ClipDirection {
public:
    using Activity = PlaygroundActivity;

    // Draws the first idle clip (20 … 40 s) and the first micro-idle (from the tuning keys).
    explicit ClipDirection(WorldHub& hub);
    ~ClipDirection();
    ClipDirection(const ClipDirection&) = delete;
    ClipDirection& operator=(const ClipDirection&) = delete;

    // ---- the roster and the timing other families share ----
    // The roster of the stage's catalog, for families that pick a plan from its pools.
    Diz77ClipRoster currentRoster() const;
    void scheduleNextIdleClip();
    void scheduleNextMicroIdle();
    // The variant a state's plan is drawn with; a happy pet patted within the last second gets
    // the pat's own clip.
    std::int64_t rosterVariant(CharacterState state);
    bool canPlayIdleMicroAct() const;
    // A pat on the head now, or a tap elsewhere that forgets the last one.
    void noteHeadPat();
    void forgetHeadPat();
    // Calls done once the stage neither plays nor prepares, or after maxSeconds of uptime.
    void waitForStageIdle(double maxSeconds, std::function<void()> done);
    // The world stops: no wait calls back.
    void cancelStageIdleWaits() { stageIdleWaits_.clear(); }

    // ---- the world's hooks ----
    void directorStateDidChange();
    void updateIdleClipDirector(double uptime);
    void updateMicroIdle();
    void updateIdleClip();
    void activityDidChangeForClips(const Activity& old);
    void syncClipCatalogWithSkin();
    void stagePlanEnded(const Diz77ClipPlan& plan);
    void conductorOwnedPlanEnded(const Diz77ClipPlan& plan);
    // The conductor showed a pose: its state is the one already seen.
    void setLastClipDirectorState(CharacterState state) { lastClipDirectorState_ = state; }

    // ---- read-outs ----
    double nextIdleClipAt() const { return nextIdleClipAt_; }
    double nextMicroIdleAt() const { return nextMicroIdleAt_; }
    std::optional<double> sideFacingHoldSince() const { return sideFacingHoldSince_; }
    CharacterState lastClipDirectorState() const { return lastClipDirectorState_; }

private:
    bool isBusyMoving() const;
    bool isHoldingStandPose() const;
    std::vector<Diz77ClipPlan> filteredPool(const std::vector<Diz77ClipPlan>& pool) const;
    void clipPlanDidEnd(Diz77ClipPlan::Kind kind, std::optional<CharacterState> holdState, bool endsInSit);
    void leaveHeldPlan(Diz77ClipPlan::Kind kind, bool endsInSit, CharacterState state);

    WorldHub& hub_;
    std::optional<double> lastHeadPatAt_;
    double nextIdleClipAt_ = 0;
    double nextMicroIdleAt_ = 0;
    std::optional<double> sideFacingHoldSince_;
    CharacterState lastClipDirectorState_ = CharacterState::idle;
    std::vector<TimerHandle> stageIdleWaits_;
};

}  // namespace nappaw
