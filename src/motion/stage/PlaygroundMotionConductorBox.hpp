#pragma once
// The playground world's side of the motion conductor: one conductor and its stage adapter
// over the world's clip stage, created once per world and living as long as it. It wires the
// adapter's callbacks and the stage's conductor hooks back into the world, follows the
// world's facing, brings the conductor in line with outside plays before each request, and
// turns falls and scruff carries into physical cuts. Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/Published.hpp"
#include "motion/MotionConductor.hpp"
#include "motion/stage/MacConductorStageBridge.hpp"
#include "motion/stage/MacMotionStageAdapter.hpp"

namespace nappaw {

// What the box needs of the world. The world outlives its box.
class PlaygroundConductorWorld {
public:
    virtual ~PlaygroundConductorWorld() = default;

    virtual MotionHub currentMotionHub() const = 0;
    virtual const Published<bool>& facingLeft() const = 0;
    virtual void setFacingLeft(bool facingLeft) = 0;
    virtual bool isScruffHeld() const = 0;
    // The current character's clips; none: every clip counts as available.
    virtual std::optional<ClipIDSet> availableClipIDs() const = 0;
    // Whether a plan of the spec's kind may play now (the world judges its one-step plan).
    virtual bool mayPlayStep(const MacConductorStepSpec& spec) const = 0;
    // The conductor shows a hub's still pose: the dozing look in curl, the director's state
    // as the last clip state, hit geometry to be measured again.
    virtual void showConductorPose(MotionHub hub) = 0;
    virtual void appendMarkLog(std::string_view line) = 0;
    // A plan the conductor planned itself ended on the stage; the stage does not call the
    // world's own plan-end handling for it.
    virtual void conductorPlanEnded(const Diz77ClipPlan& /*plan*/) {}
};

class PlaygroundMotionConductorBox : public std::enable_shared_from_this<PlaygroundMotionConductorBox> {
public:
    // Creates the adapter and the conductor in the world's hub and facing, installs the stage
    // hooks (once per stage) and subscribes to the world's facing. The application's
    // pending-review switch must outlive the box.
    static std::shared_ptr<PlaygroundMotionConductorBox> make(PlaygroundConductorWorld& world,
                                                              std::shared_ptr<MacConductorStageBridge> stage,
                                                              const V5PendingReviewSwitch& pendingReview);
    PlaygroundMotionConductorBox(const PlaygroundMotionConductorBox&) = delete;
    PlaygroundMotionConductorBox& operator=(const PlaygroundMotionConductorBox&) = delete;

    MotionConductor& conductor() { return *conductor_; }
    MacMotionStageAdapter& adapter() { return *adapter_; }

    // Before every request: the current clips, then the world's posture into the conductor.
    void prepareForRequest(std::optional<MacLegacyStageState::Pose> explicitPose = std::nullopt);

    // Requests, each prepared as above.
    MotionDispatchResult goTo(MotionHub hub, SeamlessInterruptPriority priority, MotionGoToOptions options = {},
                              MotionCompletionHandler completion = {});
    MotionDispatchResult goToPosture(PetBasePosture posture, SeamlessInterruptPriority priority,
                                     MotionGoToOptions options = {}, MotionCompletionHandler completion = {});
    MotionDispatchResult perform(const MotionAction& action, SeamlessInterruptPriority priority,
                                 MotionPerformOptions options = {}, MotionCompletionHandler completion = {});

    // Physical cuts. While the pet falls, requests the conductor would plan itself follow
    // the airborne rules here (after a clip-less fall cut the conductor idles at fallAir and
    // would plan through the landing clip in mid-air): ambient ones are refused, one system
    // or user request is held for the landing and a second one refused; physical ones and
    // the fall's own caller-planned clips pass. A scruff grab drops the held request.
    void beginFall();
    void beginScruffHold();
    void endPhysicalHold();
    // The fall is over (after its landing clip, or at once without one): brings an idle
    // conductor to the world's ground hub, then hands over the held request.
    void landed();
    bool isFalling() const { return isFalling_; }
    bool hasHeldRequest() const { return heldRequest_.has_value(); }

    // The stage hooks (public so the link can be driven without a stage in tests of the world).
    void stepWillShowForConductor(const std::string& clipID);
    void stepWillShow(const std::string& clipID, bool nativeFacingLeft, bool isPhysical, bool isSameExternalPlan,
                      std::optional<double> outgoingProgress);
    void planEnded(const Diz77ClipPlan& plan, bool isConductorPlan);

private:
    PlaygroundMotionConductorBox(PlaygroundConductorWorld& world, std::shared_ptr<MacConductorStageBridge> stage,
                                 const V5PendingReviewSwitch& pendingReview);
    void install();
    void refreshAvailableClips();
    void worldFacingChanged(bool facingLeft);
    using Dispatch = std::function<MotionDispatchResult(MotionCompletionHandler)>;
    // Holds or refuses a request the conductor would plan while the pet falls; none: pass.
    std::optional<MotionDispatchResult> holdWhileFalling(SeamlessInterruptPriority priority, MotionHub target,
                                                         Dispatch dispatch, MotionCompletionHandler& completion);
    void dropHeldRequest(const MotionCompletion& reason);

    struct HeldRequest {
        Dispatch dispatch;
        MotionCompletionHandler completion;
    };

    PlaygroundConductorWorld& world_;
    std::shared_ptr<MacConductorStageBridge> stage_;
    std::shared_ptr<MacMotionStageAdapter> adapter_;
    std::shared_ptr<MotionConductor> conductor_;
    Subscription facingSubscription_;
    bool isFalling_ = false;
    std::optional<HeldRequest> heldRequest_;
};

}  // namespace nappaw
