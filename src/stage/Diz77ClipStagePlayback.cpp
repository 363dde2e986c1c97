// Playing a plan on the two movie slots: which plans are accepted, starting, preparing a
// slot (its movie item, the exact seek, readiness), showing it, step ends, the plan's end,
// stopping and resetting, the duration estimate, shortening, and the overdue check.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Log.hpp"
#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

namespace {

// A first step, or a pre-rolled slot, that is not ready this long after it was seen is given up.
constexpr double kReadyLimitSeconds = 1.5;
// Counted from startPlan, so it also covers a movie asset that does not arrive; the limit above
// starts once the item exists.
constexpr double kPrepareTimeoutSeconds = 1.5;
// Has to equal the constant of the same name in the placement code, or a step that showSlot pauses
// could be set running by setSuspended.
constexpr float kPausedRate = 0.0001f;

std::int32_t timescaleOf(double fps) {
    const std::int64_t r = clipmath::roundToInt(fps);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 1, 100'000));
}

int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Keeps the lead-in inside the movie and before the loop's end: with loopEnd 40, a start of 50
// becomes 39 and a start of -3 becomes 0.
std::int64_t leadInStart(std::int64_t startFrame, std::int64_t loopEnd) {
    return std::max<std::int64_t>(std::min(startFrame, loopEnd - 1), 0);
}

// Such a plan has no end that can be computed, so it gets no expected duration and the overdue
// check leaves it alone.
bool anyStepLoopsOrStands(const Diz77ClipPlan& plan) {
    return std::any_of(plan.steps.begin(), plan.steps.end(),
                       [](const Diz77ClipStep& s) { return s.loops || s.rate <= kPausedRate; });
}

}  // namespace

// Used by startPlan when the caller names no priority. The return after the switch covers a value
// outside the enumeration.
SeamlessInterruptPriority Diz77ClipStage::defaultPriority(Diz77ClipPlan::Kind kind) {
    switch (kind) {
        case Diz77ClipPlan::Kind::ambient: return SeamlessInterruptPriority::ambient;
        case Diz77ClipPlan::Kind::doze: return SeamlessInterruptPriority::system;
        case Diz77ClipPlan::Kind::wake: return SeamlessInterruptPriority::system;
        case Diz77ClipPlan::Kind::mood: return SeamlessInterruptPriority::user;
        case Diz77ClipPlan::Kind::x2Stretch: return SeamlessInterruptPriority::system;
        case Diz77ClipPlan::Kind::x2Walk: return SeamlessInterruptPriority::system;
        case Diz77ClipPlan::Kind::locomotion: return SeamlessInterruptPriority::system;
        case Diz77ClipPlan::Kind::typing: return SeamlessInterruptPriority::ambient;
    }
    return SeamlessInterruptPriority::ambient;
}

// The end is exclusive, and an empty result for a forward step means that it plays to the clip's
// own last frame.
std::optional<std::int64_t> Diz77ClipStage::effectiveEndFrame(const Diz77ClipInfo& clip, const Diz77ClipStep& step) {
    if (step.loops || step.reverse) return step.endFrame;
    if (step.endFrame) return step.endFrame;
    std::int64_t end = clip.frames;
    const auto& table = settledEndFrameTable();
    // The table's frame counts only if the clip lists it among its exits. That frame is still
    // shown, hence the one added: exit 57 of an 80-frame clip ends at 58, while exit 79 gives 80,
    // which is the clip's own end and returns empty.
    if (auto it = table.find(clip.id); it != table.end() && it->second >= 0 && clip.exits) {
        const std::int64_t e = it->second;
        if (std::find(clip.exits->begin(), clip.exits->end(), e) != clip.exits->end())
            end = std::min(clipmath::satAdd(e, 1), clip.frames);
    }
    if (end >= clip.frames) return std::nullopt;
    return end;
}

// One unfit step refuses the whole plan. A step that does not loop needs just a known clip; a
// looping step must also have something it can repeat.
bool Diz77ClipStage::canPlay(const Diz77ClipPlan& plan) const {
    if (plan.steps.empty() || !catalog_ || catalog_->manifest.clipsByID.empty()) return false;
    for (const Diz77ClipStep& step : plan.steps) {
        const Diz77ClipInfo* clip = catalog_->manifest.clip(step.clip);
        if (!clip) return false;
        if (!step.loops) continue;
        const bool hasLoop = clip->loopStart && clip->loopEnd;
        // Typing accepts a clip with both loop bounds, without the walk data or loop-clip flag
        // asked for below.
        if (plan.kind == Diz77ClipPlan::Kind::typing) {
            if (!hasLoop) return false;
            continue;
        }
        const bool walkCycle = hasLoop && !clip->dx.empty();
        const bool loopClip = clip->isLoopClip && clip->frames >= 2;
        if (walkCycle || loopClip) continue;
        if (hasLoop && clip->id == "standidle") continue;
        return false;
    }
    return true;
}

// True means that preparation has begun, not that the plan will be seen: a first step that fails
// or comes too late ends in stop(). A clip already on screen stays there while the other slot is
// prepared.
bool Diz77ClipStage::startPlan(const Diz77ClipPlan& plan, std::optional<SeamlessInterruptPriority> priority) {
    // These checks come before any state is touched, so a refused plan leaves the current playback
    // as it was.
    if (!catalog_ || catalog_->manifest.clipsByID.empty() || !canPlay(plan) || hostLayer_.expired()) return false;

    dropPendingInterrupt();
    // Callbacks and timers of the earlier plan carry the old number and drop out when they compare
    // it.
    ++generation_;
    if (prepareTask_) *prepareTask_ = true;
    hideTask_.cancel();
    prepareTimeout_.cancel();
    pendingAdvance_ = false;
    reverseWatchTask_.cancel();

    // A typing plan of one standing step is a scrub, so the scrub overlay is kept for it and it is
    // not logged.
    const bool isScrubPlan =
        plan.kind == Diz77ClipPlan::Kind::typing && plan.steps.size() == 1 && plan.steps.front().rate <= kPausedRate;
    if (!isScrubPlan) {
        typingOverlay_.clearScrub();
        logPlanPlayed(plan);
    }

    activePlan_ = plan;
    currentPriority_ = priority.value_or(defaultPriority(plan.kind));
    if (currentPriority_ == SeamlessInterruptPriority::physical) pendingTransitionEnd_.reset();
    stepIndex_ = 0;
    // With no video on screen there is no old frame to cover the wait, so the plan's underlay is
    // shown as a still until the first step is ready.
    if (!isVideoVisible_.value()) {
        hideVideo();
        staticStateOverride_.set(plan.underlay);
    }
    phase_.set(Phase::preparing);
    playStartedAt_ = services_.runLoop.uptimeSeconds();
    expectedDuration_ = anyStepLoopsOrStands(plan) ? std::nullopt : std::optional(estimatedDuration(plan.steps));

    const std::uint64_t generation = generation_;
    // The first step goes into the slot that is not showing and appears as soon as it is ready;
    // its failure stops the stage.
    prepareSlot(plan.steps.front(), otherSlotIndex(), true, false);
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    prepareTimeout_ = services_.runLoop.schedule(kPrepareTimeoutSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation || self->phase_.value() != Phase::preparing) return;
        self->stop();
    });
    return true;
}

// Fills a slot in stages: the item is made, then sought, then checked for readiness. The token and
// generation taken here travel through those stages, so a late result for an earlier use of the
// slot is recognised and dropped.
void Diz77ClipStage::prepareSlot(const Diz77ClipStep& step, int slotIndex, bool showWhenReady, bool advanceOnFailure) {
    auto clip = clipRecord(step.clip);
    if (!clip) {
        failPreparation(slotIndex, advanceOnFailure);
        return;
    }
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    const std::uint64_t token = ++s.token;
    const std::uint64_t generation = generation_;

    clearSlot(s);
    s.clip = clip;
    s.step = step;
    // Scale and lift are taken at the start frame, so the first picture is placed correctly before
    // updateLayerTransform runs for it.
    s.frameFactor = clip->frameScaleAt(static_cast<double>(step.startFrame));
    s.verticalLiftPx = clip->landingFloorClamp ? clip->landingFloorClamp->lift(static_cast<double>(step.startFrame)) : 0;
    s.mirrorSwapped = false;
    s.isReady = false;
    s.endedToken.reset();
    if (s.layer->opacity() != 0) s.layer->setOpacity(0);
    layoutSlotLayer(s);

    // Cancels the preparation in progress, whichever slot it was for; the flag is shared with the
    // callbacks already on their way.
    if (prepareTask_) *prepareTask_ = true;
    auto cancelled = std::make_shared<bool>(false);
    prepareTask_ = cancelled;
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    makePlayerItem(clip, step, [weak, cancelled, generation, slotIndex, token, showWhenReady,
                                advanceOnFailure](std::shared_ptr<MovieItem> item) {
        auto self = weak.lock();
        if (!self || *cancelled || self->generation_ != generation ||
            self->slots_[static_cast<std::size_t>(slotIndex)]->token != token)
            return;
        self->onSlotItemMade(slotIndex, generation, token, showWhenReady, advanceOnFailure, std::move(item));
    });
}

void Diz77ClipStage::onSlotItemMade(int slotIndex, std::uint64_t generation, std::uint64_t token, bool showWhenReady,
                                    bool advanceOnFailure, std::shared_ptr<MovieItem> item) {
    if (!item) {
        failPreparation(slotIndex, advanceOnFailure);
        return;
    }
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    s.item = item;
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    // The observer keeps this token, so an end reported after the slot was refilled is ignored by
    // stepDidEnd.
    s.endObserver = item->observePlayedToEnd([weak, slotIndex, token] {
        if (auto self = weak.lock()) self->stepDidEnd(slotIndex, token);
    });
    s.player->replaceCurrentItem(item);

    const Diz77ClipInfo& clip = *s.clip;
    const Diz77ClipStep& step = *s.step;
    std::int64_t seekFrame = 0;
    // The start frame of a looping step goes into the item as the lead-in of its MovieLoop, so the
    // seek does not apply it again.
    if (step.loops) {
        seekFrame = 0;
    } else if (step.reverse) {
        // Reverse playback starts from the end: with 80 frames, no end frame gives 79, and an end
        // frame of 120 is held at 79.
        seekFrame = clipmath::clampInt(step.endFrame.value_or(clip.frames - 1), 0, std::max<std::int64_t>(clip.frames - 1, 0));
    } else {
        seekFrame = std::max<std::int64_t>(step.startFrame, 0);
    }
    // Takes hold of this preparation's own flag, since prepareTask_ may point to another by the
    // time the seek reports.
    auto cancelled = prepareTask_;
    s.player->seek(MovieTime::make(seekFrame, timescaleOf(clip.fps)),
                   [weak, cancelled, generation, slotIndex, token, showWhenReady, advanceOnFailure, item](bool) {
                       auto self = weak.lock();
                       if (!self) return;
                       Slot& slot = *self->slots_[static_cast<std::size_t>(slotIndex)];
                       // A slot found ready before its seek reported is done preparing (it may be on
                       // screen already, with the next step pre-rolling): a later preparation
                       // elsewhere does not take it back.
                       const bool current = self->generation_ == generation && slot.token == token;
                       if (current && slot.isReady) return;
                       if ((cancelled && *cancelled) || !current) {
                           // The slot may already hold a newer item, which must not be cleared on
                           // behalf of this one.
                           if (slot.item == item) self->clearSlot(slot);
                           return;
                       }
                       self->onSlotSeekDone(slotIndex, generation, token, showWhenReady, advanceOnFailure);
                   });
    // The check's own time limit starts now, so a slot whose seek or first frame never
    // arrives is given up instead of leaving the plan waiting for ever.
    checkSlotReady(slotIndex, token, showWhenReady, advanceOnFailure, services_.runLoop.uptimeSeconds());
}

void Diz77ClipStage::onSlotSeekDone(int slotIndex, std::uint64_t, std::uint64_t token, bool showWhenReady,
                                    bool advanceOnFailure) {
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    RunLoop& loop = services_.runLoop;
    const auto check = [weak, &loop, slotIndex, token, showWhenReady, advanceOnFailure] {
        // Posted rather than called directly, because the check can reach clearSlot, which resets
        // the very observation that is reporting. The ready limit is counted afresh from the
        // moment the check runs.
        loop.post([weak, &loop, slotIndex, token, showWhenReady, advanceOnFailure] {
            if (auto self = weak.lock())
                self->checkSlotReady(slotIndex, token, showWhenReady, advanceOnFailure, loop.uptimeSeconds());
        });
    };
    s.readyObservation = s.layer->readyForDisplay().observe([check](bool ready) {
        if (ready) check();
    });
}

// Reached both by polling and by the layer's observer. The first caller to find the slot ready
// sets isReady, and later calls then return at once.
void Diz77ClipStage::checkSlotReady(int slotIndex, std::uint64_t token, bool showWhenReady, bool advanceOnFailure,
                                    double since) {
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    if (s.token != token || !s.item || s.isReady) return;

    // The layer's readiness alone could belong to an earlier item, so the player must also hold
    // this slot's item, and that item must be playable.
    const bool ready = s.layer->readyForDisplay().value() && s.player->currentItem() == s.item &&
                       s.item->status() == MovieItem::Status::readyToPlay;
    if (ready) {
        s.isReady = true;
        s.readyRetry.cancel();
        if (pendingInterrupt_ && pendingInterrupt_->nextSlotIndex == slotIndex && pendingInterrupt_->reachedExit)
            completePendingInterrupt();
        // A set pendingAdvance_ means the step before has ended and is waiting on its last frame,
        // so even a slot prepared only in advance is shown now.
        if (showWhenReady || pendingAdvance_) {
            pendingAdvance_ = false;
            showSlot(slotIndex);
        }
        return;
    }
    // A failed item is given up at once; otherwise the check repeats with the same starting time,
    // so the retries share one limit.
    if (s.item->status() != MovieItem::Status::failed &&
        services_.runLoop.uptimeSeconds() - since < kReadyLimitSeconds) {
        std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
        const std::uint64_t generation = generation_;
        s.readyRetry = services_.runLoop.schedule(kPollSeconds, [weak, generation, slotIndex, token, showWhenReady,
                                                                  advanceOnFailure, since] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            self->checkSlotReady(slotIndex, token, showWhenReady, advanceOnFailure, since);
        });
        return;
    }
    failPreparation(slotIndex, advanceOnFailure);
}

void Diz77ClipStage::failPreparation(int slotIndex, bool advanceOnFailure) {
    // Without advanceOnFailure the slot belonged to the active plan, which cannot go on, so
    // playback stops.
    if (!advanceOnFailure) {
        stop();
        return;
    }
    // Only the interrupt whose next plan this slot was preparing is given up.
    if (!pendingInterrupt_ || pendingInterrupt_->nextSlotIndex != slotIndex) return;
    // Copied first, because abandoning the interrupt clears what these are read from.
    const bool reached = pendingInterrupt_->reachedExit;
    std::optional<Diz77ClipPlan> dropped = pendingInterrupt_->nextPlan;
    abandonPendingInterrupt(!reached);
    // Before the exit the shown plan can simply carry on; after it the clip has already stopped
    // there, so playback is reset.
    if (reached) resetPlayback(false);
    // The caller was told the plan would play; it learns that it is over instead.
    reportAbandonedPlan(dropped);
}

void Diz77ClipStage::logPlanPlayed(const Diz77ClipPlan& plan) {
    if (plan.kind == Diz77ClipPlan::Kind::typing && plan.steps.size() == 1 && plan.steps.front().rate <= kPausedRate)
        return;
    // One line per plan played, so what the pet shows can be followed from outside.
    std::string ids;
    for (const Diz77ClipStep& step : plan.steps) ids += (ids.empty() ? "" : " ") + step.clip;
    logLine("clip: " + ids);
}

void Diz77ClipStage::reportAbandonedPlan(const std::optional<Diz77ClipPlan>& plan) {
    if (!plan) return;
    // The conductor's plan did not play: it hears that it was given up, not that it ended.
    if (box_.ownedPlan && *box_.ownedPlan == *plan) {
        tellConductorGaveUp(takeConductorGiveUp());
        return;
    }
    if (onPlanEnded) onPlanEnded(*plan);
}

void Diz77ClipStage::deliverPendingTransitionEnd(const std::optional<std::string>& shownClipID) {
    if (!pendingTransitionEnd_) return;
    // Taken out and cleared before the callback, so a handler that comes back into the stage
    // cannot have the same shift delivered twice.
    const TransitionEnd pending = std::move(*pendingTransitionEnd_);
    pendingTransitionEnd_.reset();
    // The offset changes sign when the stage faced left: 12 becomes -12. A shift of zero is not
    // reported.
    double shift = pending.stageFacingLeft ? -pending.offsetRefPx : pending.offsetRefPx;
    if (shift == 0) shift = 0;  // no negative zero
    if (shift != 0 && onTransitionEndShift) onTransitionEndShift(pending.clipID, shift, shownClipID);
}

void Diz77ClipStage::showSlot(int slotIndex) {
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    if (!s.step) return;
    // A copy, since the handlers called below may refill the slot.
    const Diz77ClipStep step = *s.step;

    prepareTimeout_.cancel();
    hideTask_.cancel();
    // A physical plan drops the shift left by the previous step; otherwise it is delivered before
    // the new clip appears, so that any move it causes comes first.
    if (currentPriority_ == SeamlessInterruptPriority::physical) {
        pendingTransitionEnd_.reset();
    } else {
        deliverPendingTransitionEnd(step.clip);
    }
    const std::uint64_t generation = generation_;
    if (onStepWillShow) onStepWillShow(step);
    // A handler that started or stopped something else has taken the stage over.
    if (generation_ != generation || s.step != step) return;
    isVideoVisible_.set(true);

    typingOverlay_.cancelDelayedHide();
    isTypingFrameLayerActive_.set(false);
    typingOverlay_.switchToStageClip(step.clip);
    // Both opacities change in one pass, so the old frame gives way to the new one without a gap.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const double opacity = static_cast<int>(i) == slotIndex ? 1.0 : 0.0;
        if (slots_[i]->layer->opacity() != opacity) slots_[i]->layer->setOpacity(opacity);
    }

    // The old player is paused once its layer is hidden, so it does not run on or report an end
    // while out of sight.
    if (visibleIndex_ && *visibleIndex_ != slotIndex) slots_[static_cast<std::size_t>(*visibleIndex_)]->player->pause();
    visibleIndex_ = slotIndex;
    lastMaskIndex_ = -1;
    // A live rate belongs to the step it was set for; the new one starts at its planned rate.
    liveRate_.reset();
    phase_.set(Phase::playing);

    // While suspended the first frame is shown standing, and setSuspended(false) starts it.
    if (!isSuspended_) {
        if (step.reverse) {
            startReversePlayback(slotIndex, step, step.rate);
        } else if (step.rate <= kPausedRate) {
            s.player->pause();
        } else {
            s.player->playImmediately(step.rate);
        }
    }
    if (generation_ != generation) return;  // the reversed step ended at once and the plan moved on
    updateHitMaskIndex();

    // The slot just left is free, so the following step is prepared there in advance and waits
    // hidden until this one ends.
    if (activePlan_ && static_cast<std::size_t>(stepIndex_) + 1 < activePlan_->steps.size() && visibleIndex_ == slotIndex)
        prepareSlot(activePlan_->steps[static_cast<std::size_t>(stepIndex_) + 1], otherSlotIndex(), false, false);
}

// Reached from the item's end observer, the reverse watch and posted calls, so it first checks
// that the token still belongs to the step on screen.
void Diz77ClipStage::stepDidEnd(int slotIndex, std::uint64_t token) {
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    if (s.token != token || visibleIndex_ != slotIndex || phase_.value() != Phase::playing || !activePlan_) return;
    // The end can be reported by more than one of these paths, and a second report would skip a
    // step.
    if (s.endedToken == token) return;
    // With an interrupt waiting, the clip's end counts as its exit, and the interrupt decides what
    // follows instead of the plan's next step.
    if (pendingInterrupt_) {
        markExitReached(pendingInterrupt_->token);
        return;
    }
    s.endedToken = token;
    reverseWatchTask_.cancel();
    // Recorded before moving on, because both showSlot and resetPlayback deliver it.
    recordTransitionEnd(s);

    if (static_cast<std::size_t>(stepIndex_) + 1 >= activePlan_->steps.size()) {
        finishPlan(*activePlan_);
        return;
    }
    // Raised even if the next slot is not ready. While pendingAdvance_ is set, stepIndex_ is
    // therefore one ahead of the step on screen, which truncateActivePlan allows for.
    ++stepIndex_;
    const int next = otherSlotIndex();
    if (slots_[static_cast<std::size_t>(next)]->isReady) {
        showSlot(next);
    } else {
        pendingAdvance_ = true;
    }
}

void Diz77ClipStage::finishPlan(const Diz77ClipPlan& ended) {
    const Diz77ClipPlan plan = ended;  // the reset below clears the active plan
    // Noted before resetPlayback, which collects the conductor's give-up report.
    if (box_.ownedPlan && *box_.ownedPlan == plan) toldOwnerToken_ = box_.ownerToken;
    // A plan that holds keeps its last frame, visible slot and active plan until something else
    // replaces it; other plans are cleared away.
    if (!plan.holdState && !plan.holdsLastFrame) {
        resetPlayback(false);
    } else {
        phase_.set(Phase::holding);
        updateHitMaskIndex();
    }
    // Called last, so a plan started by the handler is not wiped by the reset above.
    if (onPlanEnded) onPlanEnded(plan);
}

// Does nothing when the stage is already empty, so the generation is not raised for nothing.
// Otherwise it hides the video at once and drops an undelivered shift.
void Diz77ClipStage::stop() {
    if (phase_.value() == Phase::idle && !isVideoVisible_.value() && !activePlan_ && !pendingInterrupt_ &&
        !deferredPlan_)
        return;
    resetPlayback(true);
}

// With discardTransitionEnd the shift is thrown away and the video hidden at once, as stop()
// needs; without it the shift is delivered and the last frame may stay a moment longer.
void Diz77ClipStage::resetPlayback(bool discardTransitionEnd) {
    // Collected first, while the owned plan's state is intact, and told at the very end, when the
    // stage is idle and can take a new plan.
    const auto giveUp = takeConductorGiveUp();
    bool shift = false;
    if (discardTransitionEnd) {
        pendingTransitionEnd_.reset();
    } else {
        // Read before the delivery on the next line clears the pending end.
        shift = pendingTransitionEnd_ && std::fabs(pendingTransitionEnd_->offsetRefPx) > 1e-6;
        deliverPendingTransitionEnd(std::nullopt);
    }
    dropPendingInterrupt();
    deferredPlan_.reset();

    ++generation_;
    if (prepareTask_) *prepareTask_ = true;
    prepareTimeout_.cancel();
    hideTask_.cancel();
    reverseWatchTask_.cancel();
    typingOverlay_.cancelDelayedHide();

    isTypingFrameLayerActive_.set(false);
    typingOverlay_.clearScrub();

    // Worked out before the active plan is cleared. The last frame may linger only after a plan
    // that ends sitting and left no shift; after a shift it would stand in the old place.
    const bool hideNow = !activePlan_ || !activePlan_->endsInSit || shift;
    pendingAdvance_ = false;
    activePlan_.reset();
    currentPriority_ = SeamlessInterruptPriority::ambient;
    liveRate_.reset();
    stepIndex_ = 0;
    phase_.set(Phase::idle);
    staticStateOverride_.set(std::nullopt);

    const bool wasVisible = isVideoVisible_.value();
    isVideoVisible_.set(false);
    visibleIndex_.reset();
    lastMaskIndex_ = -1;

    for (auto& s : slots_) {
        // The items may outlive this loop until the delayed hide, so raising the tokens silences
        // their late end and ready reports.
        ++s->token;
        s->readyRetry.cancel();
        s->player->pause();
    }

    if (discardTransitionEnd) {
        hideVideo();
        if (wasVisible) updateHitMaskIndex();
    } else if (!wasVisible) {
        hideVideo();
    } else if (hideNow) {
        hideVideo();
        updateHitMaskIndex();
    } else {
        // After a plan that ends sitting, the sit still takes one display frame to appear
        // beneath; hiding the last frame a moment later avoids a blank frame.
        std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
        const std::uint64_t generation = generation_;
        hideTask_ = services_.runLoop.schedule(kPollSeconds, [weak, generation] {
            auto self = weak.lock();
            // A plan started in the meantime uses these slots, and hiding them now would clear its
            // work.
            if (!self || self->generation_ != generation) return;
            self->hideTask_ = TimerHandle{};
            self->hideVideo();
        });
        updateHitMaskIndex();
    }
    tellConductorGaveUp(giveUp);
}

// The layers are made transparent before their items are taken away, so an emptied layer is not
// seen.
void Diz77ClipStage::hideVideo() {
    for (auto& s : slots_)
        if (s->layer->opacity() != 0) s->layer->setOpacity(0);
    typingOverlay_.resetToHidden();
    for (auto& s : slots_) clearSlot(*s);
}

// Releases the observers before the item they watch. Clip, step and token stay, so a caller that
// must also shut out late callbacks raises the token itself.
void Diz77ClipStage::clearSlot(Slot& s) {
    s.readyObservation.reset();
    s.endObserver.reset();
    s.readyRetry.cancel();
    s.isReady = false;
    if (s.item) {
        s.item.reset();
        s.player->replaceCurrentItem(nullptr);
    }
}

// Adds up frames over rate for the steps, skipping unknown clips: 58 frames at 24 fps and rate 2
// take 58 / 24 / 2, about 1.21 seconds. The floor of 0.1 on the rate keeps a standing step from
// dividing by zero.
double Diz77ClipStage::estimatedDuration(std::span<const Diz77ClipStep> steps) const {
    double total = 0;
    for (const Diz77ClipStep& step : steps) {
        const Diz77ClipInfo* clip = catalog_ ? catalog_->manifest.clip(step.clip) : nullptr;
        if (!clip) continue;
        std::int64_t end = clip->frames;
        if (step.loops || step.reverse) {
            end = step.endFrame.value_or(clip->frames);
        } else {
            end = effectiveEndFrame(*clip, step).value_or(clip->frames);
        }
        const double frames = static_cast<double>(std::max<std::int64_t>(clipmath::satSub(end, step.startFrame), 0));
        const double fps = clip->fps > 0 ? clip->fps : 1;
        total += frames / fps / std::max(static_cast<double>(step.rate), 0.1);
    }
    return total;
}

// Shortens the active plan to its first steps without restarting it. The new plan must be strictly
// shorter and match the beginning of the active one step for step.
bool Diz77ClipStage::truncateActivePlan(const Diz77ClipPlan& plan) {
    if (!activePlan_ || plan.steps.empty() || plan.steps.size() >= activePlan_->steps.size()) return false;
    if (!std::equal(plan.steps.begin(), plan.steps.end(), activePlan_->steps.begin())) return false;
    // While an advance is pending the index is already one ahead: stepIndex_ 2 means that step 1
    // is still on screen.
    const int shown = stepIndex_ - (pendingAdvance_ ? 1 : 0);
    // The step on screen cannot be cut away, so the new plan has to include it.
    if (shown < 0 || static_cast<std::size_t>(shown) >= plan.steps.size()) return false;

    activePlan_ = plan;
    expectedDuration_ = anyStepLoopsOrStands(plan) ? std::nullopt : std::optional(estimatedDuration(plan.steps));
    const bool shownIsLast = static_cast<std::size_t>(shown) + 1 == plan.steps.size();
    // Unless the shown step has become the last one, the slot prepared in advance is still wanted
    // and stays.
    if (!(phase_.value() == Phase::playing && !pendingInterrupt_ && shownIsLast)) return true;

    Slot& other = *slots_[static_cast<std::size_t>(otherSlotIndex())];
    // The other slot holds a step that was cut off; raising its token keeps its late callbacks
    // from showing it.
    ++other.token;
    clearSlot(other);
    if (!pendingAdvance_) return true;

    // The shown step has already ended: the plan ends now.
    pendingAdvance_ = false;
    stepIndex_ = shown;
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    const std::uint64_t generation = generation_;
    // Posted so that the caller gets its answer before onPlanEnded runs. The checks drop it if
    // another plan has taken over by then.
    services_.runLoop.post([weak, generation, plan] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation || self->activePlan_ != plan ||
            self->phase_.value() != Phase::playing)
            return;
        self->finishPlan(plan);
    });
    return true;
}

void Diz77ClipStage::stopIfOverdue(double graceSeconds) {
    // With the host layer gone there is nothing left to show on, so playback is stopped whatever
    // its progress.
    if ((phase_.value() != Phase::idle || isVideoVisible_.value()) && hostLayer_.expired()) {
        stop();
        return;
    }
    // A movie that failed while on screen (a frame it cannot decode) never plays on; its
    // frozen frame must not stay for ever, looping steps included.
    if (visibleIndex_ && !isTypingFrameLayerActive_.value()) {
        const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
        if (s.item && s.item->status() == MovieItem::Status::failed) {
            stop();
            return;
        }
    }
    // Looping and standing plans have no expected duration and suspended ones make no progress, so
    // neither can be overdue.
    if (isTypingFrameLayerActive_.value() || !isPlayingOrPreparing() || isSuspended_ || !expectedDuration_) return;
    // With an expected 3.2 seconds and a grace of 2, the plan is stopped once more than 5.2
    // seconds have passed since it started or was last resumed.
    if (services_.runLoop.uptimeSeconds() - playStartedAt_ > *expectedDuration_ + graceSeconds) stop();
}

// Decoding above the clip's own size would add no detail, so that size is a cap. At 2 pixels per
// point, 120.3 points give 241 pixels, but 200 if the clip is 200 wide. A size that is not finite
// falls back to the limit, and the result is at least 1.
MoviePixelSize Diz77ClipStage::onScreenPixels(const Diz77ClipInfo& clip, double pointsWide, double pointsHigh) const {
    const auto side = [this](double points, double own, int limit) {
        const double px = std::ceil(points * pixelsPerPoint_);
        double capped = std::isfinite(px) ? px : static_cast<double>(limit);
        if (own >= 1) capped = std::min(capped, std::ceil(own));
        return static_cast<int>(std::clamp(capped, 1.0, static_cast<double>(limit)));
    };
    return {side(pointsWide, clip.size.width, kMaxMovieFrameWidthPx),
            side(pointsHigh, clip.size.height, kMaxMovieFrameHeightPx)};
}

// Hands the finished item to done, or null if the asset or the item cannot be made. The callback
// does not hold the stage, so the stage may be gone when the asset arrives; prepareSlot's callback
// checks for that.
void Diz77ClipStage::makePlayerItem(const std::shared_ptr<const Diz77ClipInfo>& clip, const Diz77ClipStep& step,
                                    std::function<void(std::shared_ptr<MovieItem>)> done) {
    // Decoded at the largest size the clip takes on screen.
    double largestFactor = 1;
    for (double f : clip->frameScale)
        if (std::isfinite(f)) largestFactor = std::max(largestFactor, std::min(f, 1.4));
    const Rect shown = catalog_->manifest.displayRect(*clip, petSize_, largestFactor);

    MovieItemOptions options;
    options.outputSize = onScreenPixels(*clip, shown.width(), shown.height());
    options.minimumFrameCount = toInt(clip->frames);
    const auto range = step.loops ? clip->loopRange() : std::nullopt;
    // The movie plays from the lead-in start up to the loop's end and then repeats from the loop's
    // start.
    if (range) options.loop = MovieLoop{toInt(leadInStart(step.startFrame, range->second)), toInt(range->first),
                                        toInt(range->second)};
    std::optional<MovieTime> forwardEnd;
    std::optional<MovieTime> reverseEnd;
    const std::int32_t ts = timescaleOf(clip->fps);
    if (!range) {
        // Reverse playback down to frame 0 ends at the movie's beginning by itself, so an end time
        // is set just for a later start frame.
        if (step.reverse && step.startFrame > 0) reverseEnd = MovieTime::make(step.startFrame, ts);
        if (!step.reverse) {
            // Stops the player at the settled or planned end, which makes the item report its end
            // there and not at the clip's last frame.
            if (auto end = effectiveEndFrame(*clip, step); end && *end < clip->frames)
                forwardEnd = MovieTime::make(*end, ts);
        }
    }

    services_.movies.openAsset(clip->url, [options, forwardEnd, reverseEnd,
                                           done = std::move(done)](MovieService::AssetResult asset) {
        if (!asset || !*asset) {
            done(nullptr);
            return;
        }
        auto item = MovieItem::make(std::move(*asset), options);
        if (!item) {
            done(nullptr);
            return;
        }
        if (forwardEnd) (*item)->setForwardPlaybackEndTime(*forwardEnd);
        if (reverseEnd) (*item)->setReversePlaybackEndTime(*reverseEnd);
        done(std::move(*item));
    });
}

}  // namespace nappaw
