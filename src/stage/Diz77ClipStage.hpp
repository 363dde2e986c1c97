#pragma once
// The pet's clip player: plays plans of clip steps on two movie slots (the next step is
// always pre-rolled in the hidden slot, so a step change is one opacity switch), brings a
// running clip to an exit when another plan takes over, places the shown frame every
// display frame, owns the typing overlay that shows the layered typing animation from
// decoded frames (stage/ClipStageTypingOverlay, reached through typingOverlay()), and
// answers the motion conductor's bridge.
//
// Main actor only. The stage is owned through a shared_ptr (make()); every deferred piece
// of work holds it weakly and re-checks the stamp it was started under (`generation`, a
// slot's `token`, the interrupt token, the overlay's typing preload generation), so stale
// work does nothing. Times are uptime seconds of the run loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "motion/MacConductorStepSpec.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "platform/Layer.hpp"
#include "platform/LayerImage.hpp"
#include "platform/MovieItem.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "platform/MovieService.hpp"
#include "platform/MovieTime.hpp"
#include "stage/ClipStageTypingHost.hpp"
#include "stage/ClipStageTypingOverlay.hpp"
#include "stage/Diz77ClipStageServices.hpp"
#include "stage/Diz77ConductorStageBox.hpp"
#include "stage/MacCallerPlannedStart.hpp"
#include "stage/MacClipStageDriver.hpp"
#include "stage/StageImageLoader.hpp"

namespace nappaw {

class MacMotionParamsStore;

class Diz77ClipStage final : public MacClipStageDriver,
                             private ClipStageTypingHost,
                             public std::enable_shared_from_this<Diz77ClipStage> {
public:
    using Phase = Diz77ClipStagePhase;

    // Polls of slot readiness, the reverse end and the exit watch.
    static constexpr double kPollSeconds = 0.016;

    // One of the two movie players with its layer and the step loaded in it.
    class Slot {
    public:
        explicit Slot(std::shared_ptr<MoviePlayer> player);
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        const std::shared_ptr<MoviePlayer> player;
        const std::shared_ptr<MoviePlayerLayer> layer;
        std::shared_ptr<const Diz77ClipInfo> clip;  // keeps its catalog alive
        std::optional<Diz77ClipStep> step;
        std::shared_ptr<MovieItem> item;
        bool isReady = false;
        Subscription readyObservation;
        Subscription endObserver;
        Subscription timeObserver;
        std::uint64_t token = 0;
        double frameFactor = 1.0;
        double verticalLiftPx = 0;
        bool mirrorSwapped = false;

    private:
        friend class Diz77ClipStage;
        TimerHandle readyRetry;
        // The token whose end was already handled: an item reports its end, and a reversed
        // step's watch may report the same end again.
        std::optional<std::uint64_t> endedToken;
    };

    // The clip on screen: its frame (fractional) and, for a looping step, 0 in the lead-in,
    // else 1 plus the completed passes of the loop range.
    struct LivePlayhead {
        std::shared_ptr<const Diz77ClipInfo> clip;
        double frame = 0;
        std::int64_t loops = 0;
    };
    struct VisiblePlayhead {
        std::string clipID;
        double frame = 0;
        std::int64_t loops = 0;
        friend bool operator==(const VisiblePlayhead&, const VisiblePlayhead&) = default;
    };

    // The exit in progress.
    struct PendingInterrupt {
        struct Direction {
            enum class Kind { forward, backward };
            Kind kind = Kind::forward;
            int targetFrame = 0;
            float rate = 1;
            friend bool operator==(const Direction&, const Direction&) = default;
        };
        std::uint64_t token = 0;
        std::optional<Diz77ClipPlan> nextPlan;
        SeamlessInterruptPriority nextPriority = SeamlessInterruptPriority::ambient;
        std::optional<int> nextSlotIndex;
        Direction direction;
        bool isLooping = false;
        std::int64_t startLoops = 0;
        MovieTime savedForwardEndTime;
        std::optional<float> savedLiveRate;
        bool finishToStaticOnExit = false;
        std::function<void()> onSettled;
        bool reachedExit = false;
        // Armed by the conductor's exit command: the conductor itself drops it (a later exit,
        // play or cancel of its own), and then its completion must not report a settled exit.
        bool isConductorExit = false;
        TimerHandle watchTask;
        TimerHandle watchdogTask;
    };

    struct TransitionEnd {
        std::string clipID;
        double offsetRefPx = 0;
        bool stageFacingLeft = false;
        friend bool operator==(const TransitionEnd&, const TransitionEnd&) = default;
    };
    struct DeferredPlan {
        Diz77ClipPlan plan;
        SeamlessInterruptPriority priority = SeamlessInterruptPriority::ambient;
    };

    static std::shared_ptr<Diz77ClipStage> make(Diz77ClipStageServices services,
                                                std::shared_ptr<const Diz77ClipCatalog> catalog);
    ~Diz77ClipStage() override;
    Diz77ClipStage(const Diz77ClipStage&) = delete;
    Diz77ClipStage& operator=(const Diz77ClipStage&) = delete;

    // ---- published state ----
    const Published<Phase>& phase() const override { return phase_; }
    const Published<bool>& isVideoVisible() const override { return isVideoVisible_; }
    const Published<std::optional<CharacterState>>& staticStateOverride() const { return staticStateOverride_; }
    const Published<std::int64_t>& hitTick() const { return hitTick_; }
    const Published<bool>& isTypingFrameLayerActive() const override { return isTypingFrameLayerActive_; }
    // Counts catalog switches, so observers of the stage learn of a new skin's clips.
    const Published<std::uint64_t>& catalogRevision() const { return catalogRevision_; }

    // ---- callbacks (installed by the playground world; the conductor hooks wrap two) ----
    std::function<void()> onHitFrameChanged;
    std::function<void(const Diz77ClipPlan&)> onPlanEnded;
    std::function<void(const Diz77ClipStep&)> onStepWillShow;
    std::function<bool()> currentStageFacingLeft;
    std::function<void(const std::string& clipID, double shiftPt, const std::optional<std::string>& shownClipID)>
        onTransitionEndShift;

    // Written by the world's motion loop every display frame.
    double displayTargetLeadSeconds = 0;  // time to the next display refresh, 0 … 0.05 s
    bool outerFacingLeft = false;

    // ---- model and lifecycle ----
    const std::shared_ptr<const Diz77ClipCatalog>& catalog() const override { return catalog_; }
    void switchCatalog(std::shared_ptr<const Diz77ClipCatalog> catalog);
    bool isPlayingOrPreparing() const;
    std::optional<LivePlayhead> livePlayhead() const;
    void updateHitMaskIndex() override;
    void releaseHold() override;

    const std::optional<Diz77ClipPlan>& activePlan() const { return activePlan_; }
    const Slot& slot(int index) const { return *slots_[static_cast<std::size_t>(index)]; }
    std::optional<int> visibleIndex() const { return visibleIndex_; }
    int stepIndex() const { return stepIndex_; }
    std::uint64_t generation() const override { return generation_; }
    bool isSuspended() const { return isSuspended_; }
    bool pendingAdvance() const { return pendingAdvance_; }
    std::shared_ptr<Layer> hostLayer() const override { return hostLayer_.lock(); }
    Rect hostBounds() const override { return hostBounds_; }
    double petSize() const override { return petSize_; }
    std::int64_t lastMaskIndex() const { return lastMaskIndex_; }
    double playStartedAt() const { return playStartedAt_; }  // uptime seconds
    std::optional<double> expectedDuration() const { return expectedDuration_; }
    SeamlessInterruptPriority currentPriority() const { return currentPriority_; }
    const std::optional<DeferredPlan>& deferredPlan() const { return deferredPlan_; }
    const PendingInterrupt* pendingInterrupt() const { return pendingInterrupt_ ? &*pendingInterrupt_ : nullptr; }
    const std::optional<TransitionEnd>& pendingTransitionEnd() const { return pendingTransitionEnd_; }
    std::uint64_t interruptToken() const { return interruptToken_; }
    std::optional<float> liveRate() const { return liveRate_; }

    // Pixels per point of the screen the host shows on: movies are decoded at the size they
    // take on screen, never above their own.
    void setPixelsPerPoint(double scale);
    double pixelsPerPoint() const override { return pixelsPerPoint_; }

    // ---- plan playback ----
    bool canPlay(const Diz77ClipPlan& plan) const;
    bool startPlan(const Diz77ClipPlan& plan, std::optional<SeamlessInterruptPriority> priority = std::nullopt) override;
    void stop();
    void resetPlayback(bool discardTransitionEnd);
    double estimatedDuration(std::span<const Diz77ClipStep> steps) const;
    bool truncateActivePlan(const Diz77ClipPlan& plan);
    void stopIfOverdue(double graceSeconds);
    // Exclusive end frame of a step, absent when it plays to the clip's end.
    static std::optional<std::int64_t> effectiveEndFrame(const Diz77ClipInfo& clip, const Diz77ClipStep& step);
    // The default priority of a plan started without one.
    static SeamlessInterruptPriority defaultPriority(Diz77ClipPlan::Kind kind);

    // ---- interrupts and exits ----
    bool interruptWithPlan(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority, bool isAirborne);
    bool interruptAtNextExit(SeamlessInterruptPriority priority, bool isAirborne, std::function<void()> completion);
    bool fastForwardToExit(bool cutImmediately, bool finishAtStart, bool finishAtEnd,
                           std::function<void(bool endedAtStart)> completion);
    void abandonPendingInterrupt(bool restore);
    float clampedInterruptRate(double rate, double minimum) const;

    // ---- per-frame placement, playheads, suspension ----
    void updateLayerTransform();
    void setSuspended(bool suspended);
    void setLiveRate(float rate);
    std::optional<VisiblePlayhead> visiblePlayhead() const;
    std::optional<double> visibleStepInfo() const;
    std::optional<Diz77ClipHitSample> currentDisplayRect(double petSize) const;

    // ---- conductor bridge ----
    bool play(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority, std::uint64_t ownerToken);
    bool beginExit(int targetFrame, bool backward, std::function<void()> completion, double rate);
    bool cancelPendingInterrupt();
    std::optional<MacConductorLivePlaybackSnapshot> conductorPlaybackSnapshot() const;
    bool isOwnedByConductor(std::uint64_t token) const;
    bool isConductorHandoffPending(std::uint64_t token) const;
    bool cancelConductorHandoff(std::uint64_t token);
    void clearConductorOwnership();
    bool truncateConductorPlan(std::span<const MacConductorStepSpec> specs, std::uint64_t token);
    std::string registerCallerPlannedPlan(const Diz77ClipPlan& plan, MacCallerPlannedStart start);
    bool startCallerPlanned(std::string_view key, std::uint64_t ownerToken);
    // The world removes an entry the conductor refused.
    void removeCallerPlannedPlan(std::string_view key);
    void installConductorHooks(
        std::function<void(const std::string& clipID)> conductorStepWillShow,
        std::function<void(const std::string& clipID, bool nativeFacingLeft, bool isPhysical,
                           bool isSameExternalPlan, std::optional<double> outgoingProgress)>
            externalStepWillShow,
        std::function<void(const Diz77ClipPlan& plan, bool isConductorPlan, bool isCallerPlanned)> planEnded,
        std::function<void(std::uint64_t ownerToken, std::optional<double> outgoingProgress)> planGivenUp = {});
    const Diz77ConductorStageBox& conductorBox() const { return box_; }

    // ---- host layer and mirrors ----
    void attachHostLayer(const std::shared_ptr<Layer>& layer, Rect bounds, double petSize);
    void detachHostLayer(const std::shared_ptr<Layer>& layer);
    void syncMirror(const std::shared_ptr<Layer>& mirrorLayer);
    void detachMirror(const std::shared_ptr<Layer>& mirrorLayer);

    // ---- typing overlay, scrub and preloading ----
    ClipStageTypingOverlay& typingOverlay() { return typingOverlay_; }
    const ClipStageTypingOverlay& typingOverlay() const { return typingOverlay_; }

private:
    struct Token {};

public:
    Diz77ClipStage(Token, Diz77ClipStageServices services, std::shared_ptr<const Diz77ClipCatalog> catalog);

private:
    // Who is acting on the stage: the conductor's own exits are dropped silently only when the
    // conductor itself gives them up.
    enum class Party { stage, conductor };
    class ConductorScope;

    // playback
    int otherSlotIndex() const { return visibleIndex_ == 0 ? 1 : 0; }
    void prepareSlot(const Diz77ClipStep& step, int slotIndex, bool showWhenReady, bool advanceOnFailure);
    void onSlotItemMade(int slotIndex, std::uint64_t generation, std::uint64_t token, bool showWhenReady,
                        bool advanceOnFailure, std::shared_ptr<MovieItem> item);
    void onSlotSeekDone(int slotIndex, std::uint64_t generation, std::uint64_t token, bool showWhenReady,
                        bool advanceOnFailure);
    void checkSlotReady(int slotIndex, std::uint64_t token, bool showWhenReady, bool advanceOnFailure,
                        double since);
    void failPreparation(int slotIndex, bool advanceOnFailure);
    void showSlot(int slotIndex);
    void stepDidEnd(int slotIndex, std::uint64_t token);
    void finishPlan(const Diz77ClipPlan& plan);
    void clearSlot(Slot& slot);
    void hideVideo();
    // Drops the waiting interrupt without restoring anything (a new plan or a reset).
    void dropPendingInterrupt();
    // Calls the completion of an exit that was given up, unless the conductor gives up its own.
    void settleDropped(PendingInterrupt& dropped);
    void makePlayerItem(const std::shared_ptr<const Diz77ClipInfo>& clip, const Diz77ClipStep& step,
                        std::function<void(std::shared_ptr<MovieItem>)> done);
    MoviePixelSize onScreenPixels(const Diz77ClipInfo& clip, double pointsWide, double pointsHigh) const;
    void reportAbandonedPlan(const std::optional<Diz77ClipPlan>& plan);
    // The "clip: " line of a plan that starts playing (a scrub of the typing clip logs none).
    static void logPlanPlayed(const Diz77ClipPlan& plan);

    // placement
    void layoutSlotLayer(Slot& slot);
    void startReversePlayback(int slotIndex, const Diz77ClipStep& step, float rate);
    void reverseWatchTick(std::uint64_t generation, int slotIndex, std::uint64_t token, double target);
    double rateCap() const;

    // interrupts
    struct ExitRequest {
        PendingInterrupt::Direction direction;
        std::optional<Diz77ClipPlan> nextPlan;
        SeamlessInterruptPriority nextPriority = SeamlessInterruptPriority::ambient;
        bool preRoll = false;
        bool finishToStaticOnExit = false;
        std::function<void()> onSettled;
        bool isConductorExit = false;
    };
    struct DecisionInputs {
        SeamlessClipTiming timing;
        double currentFrame = 0;
        bool canReverse = false;
        bool canFastReverse = false;
    };
    std::optional<DecisionInputs> decisionInputs(bool ignoreLoop) const;
    std::optional<PendingInterrupt::Direction> directionFor(const SeamlessInterruptDecision& decision,
                                                           const DecisionInputs& inputs) const;
    bool deferOrStart(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority, bool isAirborne);
    void armExit(ExitRequest request);
    void exitWatchTick(std::uint64_t token);
    void exitWatchdogFired(std::uint64_t token);
    void markExitReached(std::uint64_t token);
    void completePendingInterrupt();
    void recordTransitionEnd(const Slot& slot);

    // conductor
    void restoreOwner(const Diz77ConductorStageBox& saved);
    void setOwner(std::uint64_t token, const Diz77ClipPlan& plan, bool callerPlanned);
    // The conductor's plan is being dropped without its end being played (a failure, the
    // overdue check, a reset or take-over from outside): taken before the stage lets go of it,
    // once per owner token, none when the conductor itself is acting or was already told.
    struct ConductorGiveUp {
        std::uint64_t ownerToken = 0;
        std::optional<double> outgoingProgress;
    };
    std::optional<ConductorGiveUp> takeConductorGiveUp();
    // Tells the conductor's hook after the current call returns, so the stage has settled first.
    void tellConductorGaveUp(const std::optional<ConductorGiveUp>& giveUp);
    // Progress of the visible step through its active frames; none without a live time.
    std::optional<double> visibleStepProgress() const;

    // Hands onTransitionEndShift the shift a recorded transition end left, with the clip shown next.
    void deliverPendingTransitionEnd(const std::optional<std::string>& shownClipID);

    // the typing overlay's host (the rest of ClipStageTypingHost is public above)
    std::shared_ptr<const Diz77ClipInfo> clipRecord(std::string_view id) const override;
    const Diz77ClipCanvas& canvas() const override;
    std::optional<SlotMovie> visibleSlotMovie() const override;
    void takeStageOverForTyping() override;
    void finishTypingTakeOver(const std::string& shownClipID) override;
    void endTypingTakeOver() override;
    std::weak_ptr<const void> lifetime() const override { return weak_from_this(); }

    Diz77ClipStageServices services_;

    Published<Phase> phase_{Phase::idle};
    Published<bool> isVideoVisible_{false};
    Published<std::optional<CharacterState>> staticStateOverride_{std::nullopt};
    Published<std::int64_t> hitTick_{0};
    Published<bool> isTypingFrameLayerActive_{false};
    Published<std::uint64_t> catalogRevision_{0};

    std::optional<Diz77ClipPlan> activePlan_;
    std::shared_ptr<const Diz77ClipCatalog> catalog_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::optional<int> visibleIndex_;
    int stepIndex_ = 0;
    std::uint64_t generation_ = 0;
    bool isSuspended_ = false;
    bool pendingAdvance_ = false;
    std::shared_ptr<bool> prepareTask_;  // set to true to cancel the running preparation
    TimerHandle hideTask_;
    TimerHandle prepareTimeout_;
    std::weak_ptr<Layer> hostLayer_;
    Rect hostBounds_;
    double petSize_ = 104;
    double pixelsPerPoint_ = 1;
    std::int64_t lastMaskIndex_ = -1;
    double playStartedAt_ = 0;
    std::optional<double> expectedDuration_;
    SeamlessInterruptPriority currentPriority_ = SeamlessInterruptPriority::ambient;
    std::optional<DeferredPlan> deferredPlan_;
    std::optional<PendingInterrupt> pendingInterrupt_;
    std::optional<TransitionEnd> pendingTransitionEnd_;
    std::uint64_t interruptToken_ = 0;
    TimerHandle reverseWatchTask_;
    ClipStageTypingOverlay typingOverlay_;
    std::map<std::weak_ptr<Layer>, std::vector<std::shared_ptr<MoviePlayerLayer>>, std::owner_less<>> mirrorLayers_;
    std::optional<float> liveRate_;
    Diz77ConductorStageBox box_;
    Party acting_ = Party::stage;
    std::function<void(std::uint64_t, std::optional<double>)> conductorPlanGivenUp_;
    // The owner whose plan's end the conductor has already heard of (played or given up).
    std::optional<std::uint64_t> toldOwnerToken_;
    struct CanvasCache {
        const Diz77ClipCatalog* catalog = nullptr;
        double petSize = -1;
        Diz77ClipCanvas canvas;
    };
    mutable CanvasCache canvasCache_;
};

}  // namespace nappaw
