// Leaving a running clip at an exit frame instead of cutting it: the three entry points,
// arming an exit, the exit watch and watchdog, the hand-over at the exit, the record of a
// finished transition clip, and abandoning an exit with the running clip restored.
#include <algorithm>
#include <cmath>
#include <limits>

#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

namespace {

// Rates this close to zero, on either side, are treated as paused.
constexpr float kPausedRate = 0.0001f;

// With the frame rate as timescale, a frame number can serve directly as a time value: frame 45 at
// 30 fps is 45/30, or 1.5 s. The clamp turns a rate of 0 into 1, so the scale is at least 1.
std::int32_t timescaleOf(double fps) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(clipmath::roundToInt(fps), 1, 100'000));
}

// Keeps the first pass of a loop at least one frame long and its start at or above zero. With a
// loop end of 60, a start of 80 becomes 59 and a start of -3 becomes 0.
std::int64_t leadInStart(std::int64_t startFrame, std::int64_t loopEnd) {
    return std::max<std::int64_t>(std::min(startFrame, loopEnd - 1), 0);
}

// Narrows the exits to int, with out-of-range values held at the limits instead of wrapping round.
// A clip without exits gives an empty list.
std::vector<int> exitList(const Diz77ClipInfo& clip) {
    std::vector<int> out;
    if (!clip.exits) return out;
    for (auto e : *clip.exits)
        out.push_back(static_cast<int>(std::clamp<std::int64_t>(e, std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max())));
    return out;
}

}  // namespace

// A rate that is not finite becomes the minimum. The cap is applied last, so it wins should it lie
// below the minimum. With minimum 1 and a cap of 2, 0.4 gives 1 and 3 gives 2.
float Diz77ClipStage::clampedInterruptRate(double rate, double minimum) const {
    const double cap = rateCap();
    const double r = std::isfinite(rate) ? rate : minimum;
    return static_cast<float>(std::min(std::max(r, minimum), cap));
}

// Collects what the director needs to know of the visible step, or nothing when there is no clip
// or playhead to judge by.
std::optional<Diz77ClipStage::DecisionInputs> Diz77ClipStage::decisionInputs(bool fastForward) const {
    if (!visibleIndex_) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    const auto head = livePlayhead();
    if (!s.clip || !head) return std::nullopt;
    // A fast-forward asks for the exit timing of a single pass, so the loop flag is hidden from
    // exitFramesForStep. Reversibility below still goes by the real flag.
    const bool loops = !fastForward && s.step && s.step->loops;
    const std::int64_t start = s.step ? s.step->startFrame : 0;
    const std::optional<std::int64_t> end = s.step ? effectiveEndFrame(*s.clip, *s.step) : std::nullopt;
    DecisionInputs in;
    in.timing = s.clip->exitFramesForStep(loops, start, end);
    in.currentFrame = head->frame;
    const bool reversible = s.item && (s.item->canPlayFastReverse() || s.item->canPlayReverse());
    // A looping item holds many passes: played backwards it would run back through them all.
    in.canReverse = reversible && !(s.step && s.step->loops);
    // Set without regard to looping, so it is meant to be read only after canReverse or a backward
    // decision has allowed going back.
    in.canFastReverse = s.item && s.item->canPlayFastReverse();
    return in;
}

// While airborne, a plan that is not physical is stored and false is returned, as nothing has
// started. There is room for one such plan: a later one replaces it.
bool Diz77ClipStage::deferOrStart(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority, bool isAirborne) {
    if (isAirborne && priority != SeamlessInterruptPriority::physical) {
        deferredPlan_ = DeferredPlan{plan, priority};
        return false;
    }
    return startPlan(plan, priority);
}

// Turns a decision into a run towards a frame. The three kinds that involve no run give nullopt,
// so callers must sort those out before they dereference the result.
std::optional<Diz77ClipStage::PendingInterrupt::Direction> Diz77ClipStage::directionFor(
    const SeamlessInterruptDecision& decision, const DecisionInputs& in) const {
    using Kind = PendingInterrupt::Direction::Kind;
    switch (decision.kind) {
        case SeamlessInterruptDecision::Kind::waitNaturalExit:
            return PendingInterrupt::Direction{Kind::forward, decision.exitFrame(), 1.0f};
        case SeamlessInterruptDecision::Kind::fastForwardToExit:
            return PendingInterrupt::Direction{Kind::forward, decision.exitFrame(),
                                               clampedInterruptRate(decision.rate, 1)};
        case SeamlessInterruptDecision::Kind::retractBackward: {
            const float r = clampedInterruptRate(decision.rate, 1);
            // Without fast reverse the way back is held to normal speed: a rate of 1.6 becomes
            // 1.0.
            return PendingInterrupt::Direction{Kind::backward, decision.targetFrame(),
                                               in.canFastReverse ? r : std::min(r, 1.0f)};
        }
        case SeamlessInterruptDecision::Kind::reject:
        case SeamlessInterruptDecision::Kind::deferUntilLanded:
        case SeamlessInterruptDecision::Kind::immediateCut:
            return std::nullopt;
    }
    return std::nullopt;
}

// True means the plan has started or waits behind an exit. False covers both a refusal and a plan
// set aside until landing.
bool Diz77ClipStage::interruptWithPlan(const Diz77ClipPlan& plan, SeamlessInterruptPriority priority,
                                       bool isAirborne) {
    using P = SeamlessInterruptPriority;
    if (!catalog_ || catalog_->manifest.clipsByID.empty() || !canPlay(plan) || hostLayer_.expired()) return false;

    if (pendingInterrupt_) {
        switch (priority) {
            case P::ambient: return false;
            case P::physical:
                // No restoring is needed here, because startPlan replaces the running clip at
                // once.
                dropPendingInterrupt();
                return startPlan(plan, P::physical);
            case P::system:
            case P::user:
                // To replace a pending exit the newcomer must outrank both the running plan and
                // the one already waiting; at equal rank the first exit stands.
                if (!(priority > currentPriority_ && priority > pendingInterrupt_->nextPriority)) return false;
                abandonPendingInterrupt(true);
                break;
        }
    }

    switch (phase_.value()) {
        case Phase::idle: return deferOrStart(plan, priority, isAirborne);
        case Phase::preparing:
            // During preparation an equal rank does not push the plan out, so repeated requests do
            // not restart the loading; physical is the exception.
            if (priority == P::ambient || priority < currentPriority_ ||
                (priority == currentPriority_ && priority != P::physical))
                return false;
            return deferOrStart(plan, priority, isAirborne);
        case Phase::holding:
            if (priority == P::ambient) return false;
            return deferOrStart(plan, priority, isAirborne);
        case Phase::playing: break;
    }

    const auto in = decisionInputs(false);
    // With no readable playhead there is no exit to aim for: an ambient plan gives up, the others
    // start directly or are deferred.
    if (!in) {
        if (priority == P::ambient) return false;
        return deferOrStart(plan, priority, isAirborne);
    }
    // Here the real ranks are compared, unlike in play, where fixed ones are passed.
    const auto decision = SeamlessMotionDirector::decideInterrupt(currentPriority_, priority, isAirborne, in->timing,
                                                                  in->canReverse, in->currentFrame);
    switch (decision.kind) {
        case SeamlessInterruptDecision::Kind::reject: return false;
        case SeamlessInterruptDecision::Kind::deferUntilLanded:
            deferredPlan_ = DeferredPlan{plan, priority};
            return false;
        case SeamlessInterruptDecision::Kind::immediateCut: return startPlan(plan, priority);
        case SeamlessInterruptDecision::Kind::waitNaturalExit:
        case SeamlessInterruptDecision::Kind::fastForwardToExit:
        case SeamlessInterruptDecision::Kind::retractBackward: break;
    }
    ExitRequest request;
    // The dereference holds because the switch above lets through only the three kinds for which
    // directionFor gives a value.
    request.direction = *directionFor(decision, *in);
    request.nextPlan = plan;
    request.nextPriority = priority;
    // Loads the plan's first step into the other slot while the old clip runs out, so that it can
    // take over at the exit.
    request.preRoll = true;
    armExit(std::move(request));
    return true;
}

// Ends what is playing with no plan to follow. On true the completion has run already or runs when
// the exit settles; on false this call does not run it.
bool Diz77ClipStage::interruptAtNextExit(SeamlessInterruptPriority priority, bool isAirborne,
                                         std::function<void()> completion) {
    using P = SeamlessInterruptPriority;
    // Holds the completion by reference and is therefore for use within this call only; the exit
    // path below moves the completion into the request instead.
    const auto complete = [&completion] {
        if (completion) completion();
    };
    if (priority == P::physical) {
        stop();
        complete();
        return true;
    }
    // There is no plan to store for later, so an airborne request is refused and not deferred.
    if (isAirborne) return false;
    if (pendingInterrupt_) {
        if (priority == P::ambient ||
            !(priority > currentPriority_ && priority > pendingInterrupt_->nextPriority))
            return false;
        abandonPendingInterrupt(true);
    }

    if (phase_.value() == Phase::playing && isVideoVisible_.value()) {
        const auto in = decisionInputs(false);
        if (!in) {
            resetPlayback(false);
            complete();
            return true;
        }
        const auto decision = SeamlessMotionDirector::decideInterrupt(currentPriority_, priority, false, in->timing,
                                                                      in->canReverse, in->currentFrame);
        switch (decision.kind) {
            case SeamlessInterruptDecision::Kind::reject:
            case SeamlessInterruptDecision::Kind::deferUntilLanded: return false;
            case SeamlessInterruptDecision::Kind::immediateCut:
                resetPlayback(false);
                complete();
                return true;
            case SeamlessInterruptDecision::Kind::waitNaturalExit:
            case SeamlessInterruptDecision::Kind::fastForwardToExit:
            case SeamlessInterruptDecision::Kind::retractBackward: break;
        }
        ExitRequest request;
        request.direction = *directionFor(decision, *in);
        request.nextPriority = priority;
        // At the exit the playback is reset first and the completion runs afterwards, in the same
        // order as in the immediate paths.
        request.finishToStaticOnExit = true;
        request.onSettled = std::move(completion);
        armExit(std::move(request));
        return true;
    }

    // Reached when no playing clip is visible, so there is no exit frame to wait for, and each
    // case ends at once or refuses.
    switch (phase_.value()) {
        case Phase::idle: complete(); return true;
        case Phase::holding:
            if (priority == P::ambient) return false;
            resetPlayback(false);
            complete();
            return true;
        case Phase::preparing:
        case Phase::playing:
            // A plan still on its way to the screen is stopped only by a strictly higher rank.
            if (priority == P::ambient || currentPriority_ >= priority) return false;
            stop();
            complete();
            return true;
    }
    return false;
}

// Runs the visible clip out to whichever end suits its position. The completion receives true for
// the start and false for the end. Each path returns true, even when there was nothing to run out.
bool Diz77ClipStage::fastForwardToExit(bool cutImmediately, bool finishAtStart, bool finishAtEnd,
                                       std::function<void(bool)> completion) {
    // Without finishAtStart the playback is left as it is, but the completion is still told.
    const auto endAtStart = [&] {
        if (finishAtStart) resetPlayback(false);
        if (completion) completion(true);
        return true;
    };
    const auto endAtEnd = [&] {
        if (finishAtEnd) resetPlayback(false);
        if (completion) completion(false);
        return true;
    };
    if (phase_.value() != Phase::playing || !isVideoVisible_.value()) return endAtStart();
    // Asks for single-pass timing, so a looping step also gets a start and an end to run to.
    const auto in = decisionInputs(true);
    if (!in) return endAtStart();

    const double s = in->timing.activeStart;
    // Keeps the end from lying before the start, which std::clamp below requires of its bounds.
    const double e = std::max<double>(in->timing.activeEnd, s);
    const double frame = in->currentFrame;
    const double f = std::clamp(frame, s, e);
    if (cutImmediately) return endAtStart();
    // Within 1.5 frames of the start there is nothing left to run. The unclamped frame settles
    // which end it is: with a range of 10 to 11, frame 10 ends at the start, while frame 20 clamps
    // to 11 but lies past 11.5 and ends at the end.
    if (f <= s + 1.5) return frame <= s + 1.5 ? endAtStart() : endAtEnd();

    const double tuning = services_.params.value("interruptFastForwardMaxRate");
    // The tuned value is held between 1 and 2.3: 3 becomes 2.3 and 0.5 becomes 1. A NaN fails the
    // comparison and gives 1 as well.
    const float r = tuning >= 1 ? static_cast<float>(std::min(tuning, 2.3)) : 1.0f;
    const double progress = e - s < 1 ? f - s : (f - s) / (e - s);

    ExitRequest request;
    request.nextPriority = SeamlessInterruptPriority::user;
    // Goes back if the clip can and is not past 62 percent. For a range of 10 to 110, frame 60 is
    // at 0.5 and runs back to 10, and frame 80 is at 0.7 and runs on to 110. A clip that cannot
    // reverse runs on from either.
    if (in->canReverse && progress <= 0.62) {
        request.direction = {PendingInterrupt::Direction::Kind::backward, static_cast<int>(s),
                             in->canFastReverse ? r : std::min(r, 1.0f)};
        request.finishToStaticOnExit = finishAtStart;
        // Wrapped only if there is a completion: the wrapper would count as a set callback, and
        // calling the empty function inside it would throw.
        if (completion) request.onSettled = [completion] { completion(true); };
        armExit(std::move(request));
        return true;
    }
    if (e - f <= 1.5) return frame <= s + 1.5 ? endAtStart() : endAtEnd();
    request.direction = {PendingInterrupt::Direction::Kind::forward, static_cast<int>(e), r};
    request.finishToStaticOnExit = finishAtEnd;
    if (completion) request.onSettled = [completion] { completion(false); };
    armExit(std::move(request));
    return true;
}

// Sets the running clip on its way to the exit frame and records what is needed to finish or undo
// this. It needs a visible slot with a clip; without one nothing is armed.
void Diz77ClipStage::armExit(ExitRequest request) {
    // Comes first so that the end time and rate saved below are the clip's own and not those of an
    // earlier exit.
    abandonPendingInterrupt(true);
    if (!visibleIndex_) return;
    const int visible = *visibleIndex_;
    Slot& s = *slots_[static_cast<std::size_t>(visible)];
    if (!s.clip) return;
    const Diz77ClipInfo& clip = *s.clip;
    const auto head = livePlayhead();
    const double frame = head ? head->frame : 0;
    const std::int64_t loops = head ? head->loops : 0;

    PendingInterrupt record;
    record.savedForwardEndTime = s.item ? s.item->forwardPlaybackEndTime() : MovieTime::invalid();
    record.savedLiveRate = liveRate_;
    // Each exit gets its own number, by which late ticks of the watch and watchdog recognise that
    // their exit is gone.
    record.token = ++interruptToken_;

    if (request.preRoll && request.nextPlan && !request.nextPlan->steps.empty()) {
        // The other slot may already hold the active plan's next step. The pre-roll overwrites it,
        // and abandonPendingInterrupt loads it again if the exit is called off.
        const int next = otherSlotIndex();
        record.nextSlotIndex = next;
        prepareSlot(request.nextPlan->steps.front(), next, false, true);
    }

    const std::int32_t ts = timescaleOf(clip.fps);
    const double fps = clip.fps > 0 ? clip.fps : 1;
    const int t = request.direction.targetFrame;
    const float r = request.direction.rate;
    // The item's timeline follows the running step, whatever the caller asked: a looping item
    // must be ended within its current pass, a fast-forward included.
    const bool looping = s.step && s.step->loops;
    double eta = 0;
    if (request.direction.kind == PendingInterrupt::Direction::Kind::forward) {
        if (s.item) {
            const auto range = clip.loopRange();
            if (looping && range) {
                const auto [lo, hi] = *range;
                // A target beyond the loop's end is pulled back to it, as the looping timeline
                // does not show frames past that point.
                const std::int64_t t2 = std::min<std::int64_t>(t, hi);
                const std::int64_t start = leadInStart(s.step ? s.step->startFrame : 0, hi);
                const std::int64_t length = std::max<std::int64_t>(1, hi - lo);
                // Converts a clip frame into a position on the item's unrolled timeline. Take a
                // loop of 20 to 80, a start of 0 and a target of 50. In the first pass that is 50.
                // After two loops it is 80 for the first pass, 60 for one full loop and 30 into
                // the current one, 170 in all.
                const std::int64_t at = loops == 0 ? std::max<std::int64_t>(0, t2 - start)
                                                   : std::max<std::int64_t>(0, hi - start) + (loops - 1) * length +
                                                         std::max<std::int64_t>(0, t2 - lo);
                // Our end times are exclusive: ending one frame later leaves the target on show,
                // as for a step that does not loop.
                s.item->setForwardPlaybackEndTime(MovieTime::make(at + 1, ts));
            } else if (static_cast<std::int64_t>(t) + 1 < clip.frames) {
                // The end is exclusive: target 44 sets an end of 45 and leaves 44 on show. For the
                // clip's last frame the end time is not touched, as the clip stops there anyway.
                s.item->setForwardPlaybackEndTime(MovieTime::make(static_cast<std::int64_t>(t) + 1, ts));
            }
        }
        // Recorded even while suspended, when the player itself is left alone.
        liveRate_ = r;
        if (!isSuspended_ && r > kPausedRate) s.player->setRate(r);
        // Time left to the target: from frame 30 to 90 at 30 fps and rate 2 that is 1 s. The floor
        // of 0.5 on the rate keeps the estimate bounded, and a target already passed gives 0.
        eta = std::max(0.0, (t - frame) / fps / std::max(static_cast<double>(r), 0.5));
    } else {
        // The forward end time is lifted because the clip now runs away from it.
        if (s.item) s.item->setForwardPlaybackEndTime(MovieTime::invalid());
        liveRate_ = -r;
        if (!isSuspended_ && r > kPausedRate) s.player->setRate(-r);
        eta = std::max(0.0, (frame - t) / fps / std::max(static_cast<double>(r), 0.5));
    }
    // The watchdog waits the estimate plus 0.55 s, held between 1.2 and 2.2 s and rounded to
    // milliseconds: an estimate of 1.0 gives 1.55, 0.1 gives 1.2 and 3 gives 2.2.
    const double delay = std::round(std::clamp(eta + 0.55, 1.2, 2.2) * 1000.0) / 1000.0;

    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    const std::uint64_t token = record.token;
    // Both tasks hold the stage weakly and carry the token, so they do nothing once the stage or
    // this exit is gone.
    record.watchTask = services_.runLoop.scheduleRepeating(kPollSeconds, [weak, token] {
        if (auto self = weak.lock()) self->exitWatchTick(token);
    });
    record.watchdogTask = services_.runLoop.schedule(delay, [weak, token] {
        if (auto self = weak.lock()) self->exitWatchdogFired(token);
    });
    // Moved only now, since the pre-roll above still reads the plan from the request.
    record.nextPlan = std::move(request.nextPlan);
    record.nextPriority = request.nextPriority;
    record.direction = request.direction;
    record.isLooping = looping;
    record.startLoops = loops;
    record.finishToStaticOnExit = request.finishToStaticOnExit;
    record.onSettled = std::move(request.onSettled);
    record.isConductorExit = request.isConductorExit;
    pendingInterrupt_ = std::move(record);
}

// Polls the playhead until the target is reached, passed or can no longer be reached. Once
// reachedExit is set, further ticks do nothing.
void Diz77ClipStage::exitWatchTick(std::uint64_t token) {
    if (!pendingInterrupt_ || pendingInterrupt_->token != token || pendingInterrupt_->reachedExit) return;
    const auto head = livePlayhead();
    // With no playhead or visible slot the target could not be observed, so the exit counts as
    // reached and the hand-over goes on.
    if (!head || !visibleIndex_) {
        markExitReached(token);
        return;
    }
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    // A player that has stopped by itself, for instance at the forward end time, will not get any
    // closer. A suspended stage is left out, since its player may be paused on purpose.
    const bool stalled = !isSuspended_ && s.player->timeControlStatus() == MoviePlayer::TimeControl::paused &&
                         std::fabs(s.player->rate()) < 0.001f;
    const auto& d = pendingInterrupt_->direction;
    // Half a frame of tolerance on either side: for target 50, forward counts from 49.5 and
    // backward from 50.5. In a loop, a higher pass count means the target went by between two
    // polls.
    const bool reached = d.kind == PendingInterrupt::Direction::Kind::backward
                             ? head->frame <= d.targetFrame + 0.5
                             : (pendingInterrupt_->isLooping && head->loops > pendingInterrupt_->startLoops) ||
                                   head->frame >= d.targetFrame - 0.5;
    if (reached || stalled) markExitReached(token);
}

// Last resort for an exit whose watch did not finish in time. It forces the exit, then deals with
// what still stands in the way of the hand-over.
void Diz77ClipStage::exitWatchdogFired(std::uint64_t token) {
    if (pendingInterrupt_ && pendingInterrupt_->token == token && !pendingInterrupt_->reachedExit)
        markExitReached(token);
    // markExitReached may have completed the exit, and its completion may have armed another, so
    // the token is checked again before going on.
    if (!pendingInterrupt_ || pendingInterrupt_->token != token) return;
    if (pendingInterrupt_->nextPlan) {
        const auto next = pendingInterrupt_->nextSlotIndex;
        if (next && !slots_[static_cast<std::size_t>(*next)]->isReady) {
            // The pre-roll did not make it in time: the plan starts afresh.
            const Diz77ClipPlan plan = *pendingInterrupt_->nextPlan;
            const auto priority = pendingInterrupt_->nextPriority;
            dropPendingInterrupt();
            if (!startPlan(plan, priority)) reportAbandonedPlan(plan);
        }
        return;
    }
    completePendingInterrupt();
}

// Stops the clip on its exit frame and hands over if nothing has to be waited for. Only the watch
// is cancelled: the watchdog keeps running in case the pre-rolled slot does not become ready.
void Diz77ClipStage::markExitReached(std::uint64_t token) {
    if (!pendingInterrupt_ || pendingInterrupt_->token != token || pendingInterrupt_->reachedExit) return;
    pendingInterrupt_->reachedExit = true;
    pendingInterrupt_->watchTask.cancel();
    if (visibleIndex_) slots_[static_cast<std::size_t>(*visibleIndex_)]->player->pause();
    const auto next = pendingInterrupt_->nextSlotIndex;
    if (next && !slots_[static_cast<std::size_t>(*next)]->isReady) return;  // the readiness check hands over
    completePendingInterrupt();
}

// The record is moved out and cleared first, so that code called from here, the completion above
// all, finds no exit pending and may arm a new one.
void Diz77ClipStage::completePendingInterrupt() {
    if (!pendingInterrupt_) return;
    PendingInterrupt record = std::move(*pendingInterrupt_);
    pendingInterrupt_.reset();
    record.watchTask.cancel();
    record.watchdogTask.cancel();
    pendingAdvance_ = false;

    // A transition clip left near its settled end counts as finished. This applies to forward
    // exits that no physical plan follows, and must be read while the old slot is still visible.
    if (record.nextPriority != SeamlessInterruptPriority::physical && visibleIndex_ &&
        record.direction.kind == PendingInterrupt::Direction::Kind::forward) {
        const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
        if (s.clip && s.step && !s.step->reverse) {
            const Diz77ClipInfo& clip = *s.clip;
            const auto effective = effectiveEndFrame(clip, *s.step);
            // An exclusive end: the step's own if it has one, otherwise one past the active end or
            // the last frame. For 60 frames and no active end that is 59 + 1 = 60. The saturating
            // add avoids overflow.
            const std::int64_t len =
                effective ? *effective
                          : clipmath::satAdd(clip.activeEnd ? *clip.activeEnd : std::max<std::int64_t>(0, clip.frames - 1), 1);
            const int limit = static_cast<int>(std::clamp<std::int64_t>(len, std::numeric_limits<int>::min(),
                                                                        std::numeric_limits<int>::max()));
            const std::int64_t m =
                std::min<std::int64_t>(V5MotionCatalog::settledExitEndFrame(clip.id, limit, exitList(clip)), len);
            // The last settled frame, but not before the step's start. With m = 60 this is 59, and
            // the test below accepts exits aimed at frame 58 or later.
            const std::int64_t d = std::max<std::int64_t>(s.step->startFrame, m - 1);
            if (record.direction.targetFrame >= d - 1) recordTransitionEnd(s);
        }
    }

    if (record.nextPlan && record.nextSlotIndex) {
        // The plan waiting behind the exit plays from here: it is logged as any plan started.
        logPlanPlayed(*record.nextPlan);
        // Moved after the log call has read it. Plan, rank and step index are set before showSlot,
        // so that code running while the slot is shown sees the new plan as the active one.
        activePlan_ = std::move(record.nextPlan);
        currentPriority_ = record.nextPriority;
        stepIndex_ = 0;
        playStartedAt_ = services_.runLoop.uptimeSeconds();
        const bool loops = std::any_of(activePlan_->steps.begin(), activePlan_->steps.end(),
                                       [](const Diz77ClipStep& st) { return st.loops; });
        // A plan with a looping step has no length of its own, so no duration is expected of it.
        expectedDuration_ = loops ? std::nullopt : std::optional(estimatedDuration(activePlan_->steps));
        showSlot(*record.nextSlotIndex);
        return;
    }
    // With no plan to follow, the stage either resets to its static state or holds the exit frame,
    // with the exit's rate forgotten.
    if (record.finishToStaticOnExit) {
        resetPlayback(false);
    } else {
        liveRate_.reset();
        phase_.set(Phase::holding);
    }
    // Runs last, when the phase is already settled, so the callback can start something new
    // without having it overwritten here.
    if (record.onSettled) record.onSettled();
}

// Keeps the scaled offset of a finished transition clip along with the facing at that moment: an
// offset of 120 at scale 0.5 is stored as 60. Ids without the tr. prefix and clips with no or zero
// offset leave nothing behind, and without a facing callback the stage counts as not facing left.
void Diz77ClipStage::recordTransitionEnd(const Slot& s) {
    if (!s.clip || !s.step || s.step->reverse) return;
    const Diz77ClipInfo& clip = *s.clip;
    if (!clip.id.starts_with("tr.") || !clip.fullEndOffsetX || *clip.fullEndOffsetX == 0) return;
    pendingTransitionEnd_ = TransitionEnd{clip.id, *clip.fullEndOffsetX * clip.scale,
                                          currentStageFacingLeft ? currentStageFacingLeft() : false};
}

void Diz77ClipStage::settleDropped(PendingInterrupt& dropped) {
    if (!dropped.onSettled) return;
    // The conductor knows that it dropped its own exit, so it gets no call. When another party
    // drops a conductor exit, the completion is still posted.
    if (dropped.isConductorExit && acting_ == Party::conductor) return;
    // Whoever asked for this exit is told it is over, once, after the current call returns:
    // the stage has already moved on to what replaced it.
    services_.runLoop.post([fn = std::move(dropped.onSettled)] { fn(); });
}

// Forgets the exit without putting the running clip back, so it suits callers that start a new
// plan straight afterwards.
void Diz77ClipStage::dropPendingInterrupt() {
    if (!pendingInterrupt_) return;
    PendingInterrupt record = std::move(*pendingInterrupt_);
    pendingInterrupt_.reset();
    record.watchTask.cancel();
    record.watchdogTask.cancel();
    settleDropped(record);
}

// Calls off the exit. With restore the clip goes on as if the exit had not been armed; without it
// this does the same as dropPendingInterrupt.
void Diz77ClipStage::abandonPendingInterrupt(bool restore) {
    if (!pendingInterrupt_) return;
    PendingInterrupt record = std::move(*pendingInterrupt_);
    pendingInterrupt_.reset();
    record.watchTask.cancel();
    record.watchdogTask.cancel();
    settleDropped(record);
    if (!restore) return;

    // The pre-rolled slot is emptied unless it has become the visible one, which must not be
    // cleared from the screen.
    if (record.nextSlotIndex && (!visibleIndex_ || *record.nextSlotIndex != *visibleIndex_)) {
        Slot& pre = *slots_[static_cast<std::size_t>(*record.nextSlotIndex)];
        ++pre.token;  // the dropped pre-roll's late work must not act any more
        clearSlot(pre);
    }
    if (visibleIndex_) {
        const int visible = *visibleIndex_;
        Slot& s = *slots_[static_cast<std::size_t>(visible)];
        // Takes off the end time set for the exit, which would otherwise stop the resumed clip at
        // the old exit frame.
        if (s.item) s.item->setForwardPlaybackEndTime(record.savedForwardEndTime);
        liveRate_ = record.savedLiveRate;
        if (phase_.value() == Phase::playing && !isSuspended_ && s.step) {
            // A live rate in force before the exit wins over the step's own rate. While suspended
            // the player is not touched, but liveRate_ has been put back above.
            const float rate = record.savedLiveRate.value_or(s.step->rate);
            if (s.step->reverse && !record.savedLiveRate) {
                // A reversed step runs backwards on its own rate; a positive rate would turn it round.
                startReversePlayback(visible, *s.step, rate);
            } else if (rate <= kPausedRate && rate >= -kPausedRate) {
                s.player->pause();
            } else {
                s.player->setRate(rate);
            }
        }
    }
    // The active plan's next step goes back into the slot the pre-roll had taken (an exit
    // without a pre-roll left it where it was).
    if (activePlan_ && static_cast<std::size_t>(stepIndex_) + 1 < activePlan_->steps.size()) {
        const Diz77ClipStep& next = activePlan_->steps[static_cast<std::size_t>(stepIndex_) + 1];
        const Slot& other = *slots_[static_cast<std::size_t>(otherSlotIndex())];
        // Loading is skipped if the other slot still holds exactly this step with an item, so
        // calling off an exit without a pre-roll does not load it twice.
        if (record.nextSlotIndex || other.step != next || !other.item)
            prepareSlot(next, otherSlotIndex(), false, false);
    }
}

}  // namespace nappaw
