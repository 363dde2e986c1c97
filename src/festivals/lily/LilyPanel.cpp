/*
 * Runs the panel as stepped sequences on the run loop. Two stages are kept: stage_, reported to
 * the owner as soon as it moves, and visualStage inside state_, which follows when the animation
 * reaches that point. A handler updates the stored record, writes stage_, then starts a sequence
 * whose steps edit state_ through change() and wait through pause(). An owner's callback may
 * destroy the panel, so code that goes on using the panel after one first checks a weak copy of
 * alive_. A new main sequence cancels the one before it, while short side effects run as tasks of
 * their own.
 */
#include "festivals/lily/LilyPanel.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Defaults.hpp"
#include "festivals/lily/LilyFigures.hpp"

namespace nappaw {

// One running sequence. A pause keeps its continuation here; cancelling the sequence wakes
// the pause at once (on the next turn of the run loop), and the continuation's next check
// ends it.
struct LilyPanel::Task {
    // Cancelling just sets this flag; the sequence ends itself at the next step that looks at it.
    bool cancelled = false;
    // Marks the task for removal from tasks_ the next time a task is started.
    bool finished = false;
    TimerHandle timer;
    // Usually captures a shared pointer to this same task, which keeps the task alive while it
    // waits.
    std::function<void()> pending;
};

namespace {

// Offsets taken one after the other; the closing 0 brings the shaken part back to its place. Both
// tables need the same length, because shake() binds either one to a single reference.
constexpr std::array<double, 5> kCardShake{-4, 4, -2.5, 2.5, 0};
constexpr std::array<double, 5> kButtonShake{-6, 6, -4, 4, 0};

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

LilyPanel::LilyPanel(RunLoop& runLoop, Defaults& suite, LilyEasterEggStage stage,
                     std::optional<std::int64_t> storedDodges, LilyPanelInputs inputs, LilyPanelCallbacks callbacks)
    : runLoop_(runLoop),
      suite_(suite),
      stage_(stage),
      inputs_(std::move(inputs)),
      callbacks_(std::move(callbacks)),
      beat2EnteredAt_(runLoop.uptimeSeconds()),
      alive_(std::make_shared<bool>(true)) {
    // The state is built aside and set once, so the panel opens in the look of its stage without
    // an animation. A missing dodge count starts at 0.
    LilyPanelState initial;
    initial.visualStage = stage;
    initial.dodgeCount = clampedDodgeCount(stage, storedDodges).value_or(0);
    initial.vaseOpacity = lilyOpacity(stage);
    initial.vaseCenter = inputs_.vaseDefaultCenter;
    state_.set(initial);
}

LilyPanel::~LilyPanel() {
    // Goes first, so that a wake-up already posted finds the panel gone and returns before it
    // touches the task.
    alive_.reset();
    grabHintTimer_.cancel();
    // A waiting continuation holds its own task: break that ring. Posted wake-ups see alive_
    // gone.
    for (const TaskPtr& task : tasks_) {
        // Scheduled wake-ups hold just a weak task and do not check alive_, so they have to be
        // stopped here.
        task->timer.cancel();
        task->pending = nullptr;
    }
    tasks_.clear();
    animationTask_.reset();
}

// A running sequence reads the inputs as its steps reach them, so new values count from the next
// read. The choice between full and reduced motion in beat 1 is made at its start and stays. A
// vase already placed is not moved by a new default centre.
void LilyPanel::setInputs(LilyPanelInputs inputs) { inputs_ = std::move(inputs); }

// ---- Derived ----

std::int64_t LilyPanel::shownBalance() const {
    const std::int64_t real = inputs_.realFishBalance;
    const std::int64_t offset = state_->displayBalanceOffset;
    // With a balance of 0 and a fish in flight (offset -1) the result is 0, not -1; a balance of 3
    // shows 2. Returning early also avoids adding two negative numbers, which could overflow.
    if (real <= 0 && offset <= 0) return 0;
    return std::max<std::int64_t>(0, real + offset);
}

bool LilyPanel::showsPricePill() const {
    // Beat 1 changes the drawn stage one step before it clears its flag, so the pill stays until
    // the vase is back.
    return state_->visualStage == LilyEasterEggStage::initial || state_->isPlayingBeat1;
}

bool LilyPanel::showsTag() const { return state_->visualStage != LilyEasterEggStage::initial; }

bool LilyPanel::showsGrabHint() const { return state_->showGrabHint && isConfiscated(state_->visualStage); }

bool LilyPanel::showsReminder() const { return isOfferOrClaimed(state_->visualStage); }

// Once the offer or the claimed stage is drawn, a vase at opacity 0.01 or less counts as gone.
bool LilyPanel::showsVase() const { return !isOfferOrClaimed(state_->visualStage) || state_->vaseOpacity > 0.01; }

bool LilyPanel::showsCatGrass() const { return isOfferOrClaimed(state_->visualStage); }

bool LilyPanel::mainButtonEnabled() const { return !state_->isPlayingBeat1 && !state_->isTransitioningToBeat3; }

LilyButtonRow LilyPanel::buttonRow() const {
    if (state_->visualStage != LilyEasterEggStage::claimed) return LilyButtonRow::mainButton;
    // Where the owner can't add an accessory, the finished status takes the place of a button that
    // could do nothing.
    if (inputs_.catGrassPlaced || !inputs_.canAddAccessory) return LilyButtonRow::swappedStatus;
    return LilyButtonRow::placeButton;
}

std::string LilyPanel::currentLine() const { return lilyPanelLine(state_->visualStage, inputs_.petName); }

std::optional<std::string> LilyPanel::mainButtonTitle() const { return lilyPanelMainButtonTitle(state_->visualStage); }

bool LilyPanel::canDodge() const {
    // Both stages have to agree. After the dodge that reaches the offer, stage_ has moved on while
    // the vase is still drawn as confiscated, and during beat 1 it is the other way round.
    return isConfiscated(state_->visualStage) && isConfiscated(stage_) && !state_->isPlayingBeat1 &&
           !state_->isTransitioningToBeat3;
}

// Covers the main sequence; button shakes and the settling after a dodge are not counted.
bool LilyPanel::hasStoredTask() const { return animationTask_ && !animationTask_->finished; }

// ---- Plumbing ----

void LilyPanel::change(const LilyAnimation& animation, const std::function<void(LilyPanelState&)>& edit) {
    // Edits a copy, so that the old and the new drawn stage can be compared before the state is
    // replaced. The animation is stored before the state is set, so a reader woken by the set
    // finds the matching one.
    LilyPanelState next = state_.value();
    edit(next);
    const bool stageMoved = next.visualStage != state_->visualStage;
    lastAnimation_ = animation;
    state_.set(std::move(next));
    // This may call change() again to clear the hint, but that edit leaves the stage alone, so the
    // recursion ends there.
    if (stageMoved && isShown_) restartGrabHintTimer();
}

void LilyPanel::writeStage(LilyEasterEggStage stage) {
    // An unchanged stage is not reported again. stage_ is updated before the callback, so a call
    // back into the panel sees the new value, and nothing here touches the panel after the
    // callback.
    if (stage == stage_) return;
    stage_ = stage;
    if (callbacks_.setStage) callbacks_.setStage(stage);
}

void LilyPanel::cue(MacHapticCue cue) {
    if (callbacks_.playCue) callbacks_.playCue(cue);
}

void LilyPanel::reportLine(const std::string& line) {
    if (callbacks_.onPreviewLine) callbacks_.onPreviewLine(line);
}

LilyPanel::TaskPtr LilyPanel::startTask(bool stored) {
    std::erase_if(tasks_, [](const TaskPtr& t) { return t->finished; });
    // The replaced sequence stays in tasks_ until its own check finishes it; only the
    // animationTask_ slot passes to the new one.
    if (stored && animationTask_) cancelTask(animationTask_);
    auto task = std::make_shared<Task>();
    tasks_.push_back(task);
    if (stored) animationTask_ = task;
    return task;
}

void LilyPanel::pause(const TaskPtr& task, double seconds, std::function<void()> next) {
    // A task has one waiting continuation at a time. The continuation and the task hold each other
    // until it is taken out to run, so the timer needs no more than a weak pointer.
    task->pending = std::move(next);
    std::weak_ptr<Task> weak = task;
    if (task->cancelled) {
        // A cancelled sequence does not sleep: it goes straight on to its next check.
        std::weak_ptr<bool> alive = alive_;
        runLoop_.post([alive, weak] {
            if (alive.expired()) return;
            if (auto t = weak.lock())
                if (auto fn = std::exchange(t->pending, nullptr)) fn();
        });
        return;
    }
    task->timer = runLoop_.schedule(seconds, [weak] {
        // The continuation is moved out before it is called, because it usually stores the next
        // one in the same field. Clearing the field afterwards would drop that next step.
        if (auto t = weak.lock())
            if (auto fn = std::exchange(t->pending, nullptr)) fn();
    });
}

void LilyPanel::cancelTask(const TaskPtr& task) {
    if (task->cancelled || task->finished) return;
    task->cancelled = true;
    // With nothing waiting, a step of the sequence is still running; its next pause sees the flag
    // and posts at once.
    if (!task->pending) return;
    task->timer.cancel();
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Task> weak = task;
    // Posted rather than called, so the sequence's last step does not run inside the caller's own
    // change.
    runLoop_.post([alive, weak] {
        if (alive.expired()) return;
        if (auto t = weak.lock())
            if (auto fn = std::exchange(t->pending, nullptr)) fn();
    });
}

void LilyPanel::finish(const TaskPtr& task) {
    task->finished = true;
    // Dropping the continuation also releases the reference it holds to the task.
    task->pending = nullptr;
}

// ---- Lifecycle ----

void LilyPanel::shown() {
    // A repeated call must not restart the hint delay.
    if (isShown_) return;
    isShown_ = true;
    restartGrabHintTimer();
}

void LilyPanel::hidden() {
    // Cleared first, so that no later stage change starts the hint timer while the panel is
    // hidden.
    isShown_ = false;
    grabHintTimer_.cancel();
    cancelAnimation();
}

void LilyPanel::cancelAnimation() {
    if (animationTask_) cancelTask(animationTask_);
    animationTask_.reset();
    // The step that would clear this flag may now never run, and the main button stays disabled
    // while it is set.
    change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.isTransitioningToBeat3 = false; });
}

void LilyPanel::restartGrabHintTimer() {
    grabHintTimer_.cancel();
    // Outside the confiscated stages there is no vase to grab, so the hint is taken down and no
    // timer is started.
    if (!isConfiscated(state_->visualStage)) {
        change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.showGrabHint = false; });
        return;
    }
    // The time the player has spent in beat 2 is counted from here, and notForSaleTapped() passes
    // it on with each tap.
    beat2EnteredAt_ = now();
    hasAttemptedGrab_ = false;
    grabHintTimer_ = runLoop_.schedule(kGrabHintDelaySeconds, [this] {
        // Checked again when the timer fires, since a dodge in the meantime has already shown that
        // the player found the vase.
        if (!isConfiscated(state_->visualStage) || hasAttemptedGrab_) return;
        change(LilyAnimation::easeOut(0.2), [](LilyPanelState& s) { s.showGrabHint = true; });
    });
}

// ---- Handlers ----

void LilyPanel::mainButtonTapped() {
    if (!mainButtonEnabled()) return;
    switch (state_->visualStage) {
        case LilyEasterEggStage::initial: buyTapped(); break;
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond: notForSaleTapped(); break;
        case LilyEasterEggStage::offerCatGrass: claimCatGrassTapped(); break;
        case LilyEasterEggStage::claimed: break;
    }
}

void LilyPanel::buyTapped() {
    if (state_->isPlayingBeat1) return;
    // The stage moves before any animation starts, so cancelling the sequence does not undo it.
    // The drawn stage stays initial until the sequence hands over the stage passed to it here.
    const LilyEasterEggStage next = confiscateLily(suite_);
    std::weak_ptr<bool> alive = alive_;
    writeStage(next);
    if (alive.expired()) return;
    change(LilyAnimation::immediate(), [](LilyPanelState& s) {
        s.dodgeCount = 0;
        s.isPlayingBeat1 = true;
    });
    const TaskPtr task = startTask(true);
    if (inputs_.reduceMotion)
        playBeat1ReducedMotion(task, next, 0);
    else
        playBeat1(task, next, 0);
}

void LilyPanel::notForSaleTapped() {
    if (state_->isTransitioningToBeat3) return;
    std::weak_ptr<bool> alive = alive_;
    cue(MacHapticCue::bodyTap);
    if (alive.expired()) return;
    // The tap count and the seconds since beat 2 began go in; the outcome says whether to show the
    // hint and whether to move on to the offer.
    const LilyNotForSaleOutcome outcome =
        recordLilyNotForSaleTap(notForSaleTapCount_, now() - beat2EnteredAt_, suite_);
    notForSaleTapCount_ = outcome.tapCount;
    if (outcome.showGrabHint) change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.showGrabHint = true; });
    if (outcome.advancedToOffer) {
        writeStage(outcome.stage);
        if (alive.expired()) return;
        transitionToBeat3();
        return;
    }
    if (inputs_.reduceMotion) return;
    // Not stored, so the shake leaves beat 1's closing wait alone. The button works again 2.2
    // seconds before the refund caption fades, and a stored task would cancel that fade.
    const TaskPtr task = startTask(false);
    shake(task, false, 0, [this, task] { finish(task); });
}

void LilyPanel::claimCatGrassTapped() {
    change(LilyAnimation::immediate(), [](LilyPanelState& s) {
        s.isTransitioningToBeat3 = false;
        s.vaseOpacity = 0;
    });
    // The claim is recorded before the owner hears of it, so a callback that destroys the panel
    // cannot lose it.
    claimLilyCatGrass(suite_);
    std::weak_ptr<bool> alive = alive_;
    writeStage(LilyEasterEggStage::claimed);
    if (alive.expired()) return;
    change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.visualStage = LilyEasterEggStage::claimed; });
    cue(MacHapticCue::drinkLogged);
    if (alive.expired()) return;
    if (callbacks_.onClaimCatGrass) callbacks_.onClaimCatGrass();
    if (alive.expired()) return;
    // As a stored task this cancels a cat-grass entrance that is still settling. The celebration
    // brings both scales back to 1 itself.
    playClaimCelebration(startTask(true), 0);
}

// Changes no state of its own: the button gives way to the status once setInputs() brings
// catGrassPlaced.
void LilyPanel::placeCatGrassTapped() {
    std::weak_ptr<bool> alive = alive_;
    cue(MacHapticCue::ballFlick);
    if (alive.expired()) return;
    if (callbacks_.onPlaceCatGrass) callbacks_.onPlaceCatGrass();
}

void LilyPanel::vaseTapped() {
    // A tap counts as coming from the vase's own centre, so the vase goes to the spot farthest
    // from where it stands.
    if (canDodge()) dodgeVase(state_->vaseCenter);
}

void LilyPanel::hoverChanged(std::optional<Point> location) {
    // No location means that there is no pointer to flee from.
    if (!location || !canDodge()) return;
    if (distance(*location, state_->vaseCenter) <= kDodgeRadius) dodgeVase(*location);
}

void LilyPanel::dodgeVase(Point from) {
    if (!canDodge()) return;
    // Hover can report many positions in a row; within the rearm time they all belong to the dodge
    // already made.
    if (now() - lastDodgeAt_ < kDodgeRearmSeconds) return;
    lastDodgeAt_ = now();
    hasAttemptedGrab_ = true;
    const LilyDodgeOutcome outcome = recordLilyDodge(suite_);
    std::weak_ptr<bool> alive = alive_;
    writeStage(outcome.stage);
    if (alive.expired()) return;
    change(LilyAnimation::immediate(), [&outcome](LilyPanelState& s) {
        s.showGrabHint = false;
        s.dodgeCount = outcome.dodges;
    });
    // A dodge that was not counted updates the state above but neither moves the vase nor plays a
    // cue.
    if (!outcome.counted) return;
    cue(MacHapticCue::ballFlick);
    if (alive.expired()) return;
    if (outcome.reachedOffer) {
        transitionToBeat3();
        return;
    }
    if (inputs_.reduceMotion) {
        change(LilyAnimation::easeOut(0.16), [](LilyPanelState& s) { s.vaseOpacity = 0.45; });
        restoreVaseOpacityAfterDodge();
        return;
    }
    const Point current = state_->vaseCenter;
    std::optional<Point> target;
    // Starts below any distance, so that the first spot that qualifies is taken.
    double best = -1;
    for (const Point& spot : kLilyDodgeSpots) {
        // Spots within 36 points of the vase are skipped, since such a move would hardly show. Of
        // the rest the farthest from the pointer wins, and a tie keeps the earlier one. A vase
        // tapped at (88, 74) has (42, 68) and (134, 68) equally far at about 46.4, so it goes to
        // (42, 68) and leans -10 degrees.
        if (!(distance(spot, current) > 36)) continue;
        const double d = distance(spot, from);
        if (d > best) {
            best = d;
            target = spot;
        }
    }
    if (!target) return;
    const double tilt = target->x >= current.x ? 10 : -10;
    change(LilyAnimation::spring(0.28, 0.62), [&target, tilt](LilyPanelState& s) {
        s.vaseCenter = *target;
        s.vaseRotation = tilt;
    });
    settleVaseRotationAfterDodge();
}

// ---- Beats ----

void LilyPanel::playBeat1(const TaskPtr& task, LilyEasterEggStage stage, int step) {
    // Each call plays one step and leaves the next to pause(). The copied task keeps the sequence
    // alive between steps.
    const auto next = [this, task, stage, step] { playBeat1(task, stage, step + 1); };
    const auto checked = [this, &task] {
        if (!task->cancelled) return true;
        finish(task);
        return false;
    };
    switch (step) {
        case 0:
            // The fish is first put at its start without animation, so the next change has a place
            // to move it from. The offset of -1 lowers the shown balance while the real one stays
            // as it is.
            change(LilyAnimation::immediate(), [](LilyPanelState& s) {
                s.flyingFishOffset = {-58, -36};
                s.showFlyingFish = true;
                s.displayBalanceOffset = -1;
            });
            change(LilyAnimation::easeInOut(0.3), [](LilyPanelState& s) { s.flyingFishOffset = {58, -36}; });
            pause(task, 0.32, next);
            return;
        case 1:
            if (!checked()) return;
            change(LilyAnimation::immediate(), [](LilyPanelState& s) {
                s.showPetals = true;
                s.petalProgress = 0;
            });
            change(LilyAnimation::easeOut(0.12), [](LilyPanelState& s) {
                s.vaseOffset = {14, -4};
                s.vaseRotation = 24;
            });
            // Slightly shorter than the 0.12 second tilt, so the fall takes over before the vase
            // comes to rest.
            pause(task, 0.11, next);
            return;
        case 2:
            if (!checked()) return;
            change(LilyAnimation::easeIn(0.42), [](LilyPanelState& s) {
                s.vaseOffset = {34, 128};
                s.vaseRotation = 82;
                s.vaseOpacity = 0;
            });
            // The petals need 0.85 seconds, longer than this step's pause. They go on through the
            // shake, the fish's return and the caption, about 1.18 seconds in all, and so have
            // landed before step 6 hides them.
            change(LilyAnimation::easeOut(0.85), [](LilyPanelState& s) { s.petalProgress = 1; });
            pause(task, 0.36, next);
            return;
        case 3: {
            if (!checked()) return;
            std::weak_ptr<bool> alive = alive_;
            cue(MacHapticCue::furnitureDrop);
            if (alive.expired()) return;
            // The shake returns early when cancelled; the step after it still runs up to its check.
            shake(task, true, 0, next);
            return;
        }
        case 4:
            change(LilyAnimation::easeInOut(0.34), [](LilyPanelState& s) { s.flyingFishOffset = {-58, -36}; });
            pause(task, 0.35, next);
            return;
        case 5: {
            if (!checked()) return;
            // Here the drawn stage catches up with stage_, which also starts the grab hint's delay
            // if the panel is shown. The offset returns to 0 as the fish lands.
            change(LilyAnimation::immediate(), [stage](LilyPanelState& s) {
                s.showFlyingFish = false;
                s.displayBalanceOffset = 0;
                s.visualStage = stage;
                s.showRefundCaption = true;
            });
            std::weak_ptr<bool> alive = alive_;
            reportLine(lilyConfiscatedLine(inputs_.petName));
            if (alive.expired()) return;
            pause(task, 0.26, next);
            return;
        }
        case 6: {
            if (!checked()) return;
            const Point home = inputs_.vaseDefaultCenter;
            // The vase is moved home while its opacity is still 0, so the jump is not seen; the
            // spring then raises it from 22 points below.
            change(LilyAnimation::immediate(), [home](LilyPanelState& s) {
                s.showPetals = false;
                s.vaseCenter = home;
                s.vaseOffset = {0, 22};
                s.vaseRotation = 0;
            });
            change(LilyAnimation::spring(0.36, 0.72), [](LilyPanelState& s) {
                s.vaseOffset = {0, 0};
                s.vaseOpacity = 1;
            });
            // Unlocks the button and the dodges about 1.6 seconds after the purchase, before the
            // caption's wait rather than after it.
            change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.isPlayingBeat1 = false; });
            pause(task, 2.2, next);
            return;
        }
        default:
            if (!checked()) return;
            change(LilyAnimation::easeOut(0.25), [](LilyPanelState& s) { s.showRefundCaption = false; });
            finish(task);
            return;
    }
}

void LilyPanel::playBeat1ReducedMotion(const TaskPtr& task, LilyEasterEggStage stage, int step) {
    const auto next = [this, task, stage, step] { playBeat1ReducedMotion(task, stage, step + 1); };
    // Step 0 runs straight from the start of the task, so a cancellation can matter from step 1
    // on.
    if (step > 0 && task->cancelled) {
        finish(task);
        return;
    }
    switch (step) {
        case 0:
            change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.displayBalanceOffset = -1; });
            // A fade stands in for the flying fish, the fall and the petals.
            change(LilyAnimation::easeOut(0.18), [](LilyPanelState& s) { s.vaseOpacity = 0.25; });
            pause(task, 0.22, next);
            return;
        case 1: {
            std::weak_ptr<bool> alive = alive_;
            cue(MacHapticCue::furnitureDrop);
            if (alive.expired()) return;
            change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.displayBalanceOffset = 0; });
            change(LilyAnimation::easeOut(0.2), [stage](LilyPanelState& s) {
                s.visualStage = stage;
                s.vaseOpacity = 1;
                s.showRefundCaption = true;
            });
            reportLine(lilyConfiscatedLine(inputs_.petName));
            if (alive.expired()) return;
            change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.isPlayingBeat1 = false; });
            pause(task, 2.2, next);
            return;
        }
        default:
            change(LilyAnimation::easeOut(0.2), [](LilyPanelState& s) { s.showRefundCaption = false; });
            finish(task);
            return;
    }
}

void LilyPanel::shake(const TaskPtr& task, bool card, std::size_t index, std::function<void()> done) {
    const auto& values = card ? kCardShake : kButtonShake;
    if (index >= values.size()) {
        done();
        return;
    }
    const double value = values[index];
    change(LilyAnimation::linear(card ? 0.04 : 0.045), [card, value](LilyPanelState& s) {
        (card ? s.cardShakeX : s.buttonShakeX) = value;
    });
    // The pause is a little longer than the move, so each offset is reached before the next
    // begins. The five steps take 0.21 seconds for the card and 0.24 for the button. A cancelled
    // shake still calls done, because the caller relies on it to go on or to finish the task.
    pause(task, card ? 0.042 : 0.048, [this, task, card, index, done = std::move(done)] {
        if (task->cancelled) {
            done();
            return;
        }
        shake(task, card, index + 1, done);
    });
}

void LilyPanel::transitionToBeat3() {
    // Blocks the button and further dodges until the cat grass is drawn. The callers have already
    // moved stage_ to the offer.
    change(LilyAnimation::immediate(), [](LilyPanelState& s) {
        s.isTransitioningToBeat3 = true;
        s.showGrabHint = false;
    });
    std::weak_ptr<bool> alive = alive_;
    reportLine(lilyOfferLine(inputs_.petName));
    if (alive.expired()) return;
    if (inputs_.reduceMotion) {
        // The end state of the whole entrance in a single change, so no task is needed and the
        // block can be lifted right away.
        change(LilyAnimation::easeOut(0.2), [](LilyPanelState& s) {
            s.vaseOpacity = 0;
            s.visualStage = LilyEasterEggStage::offerCatGrass;
            s.catGrassSlideX = 0;
            s.catGrassScaleX = 1;
            s.catGrassScaleY = 1;
            s.catGrassOpacity = 1;
        });
        change(LilyAnimation::immediate(), [](LilyPanelState& s) { s.isTransitioningToBeat3 = false; });
        return;
    }
    playBeat3Entrance(startTask(true), 0);
}

void LilyPanel::playBeat3Entrance(const TaskPtr& task, int step) {
    const auto next = [this, task, step] { playBeat3Entrance(task, step + 1); };
    if (step > 0 && task->cancelled) {
        finish(task);
        return;
    }
    switch (step) {
        case 0:
            change(LilyAnimation::easeIn(0.24), [](LilyPanelState& s) {
                s.vaseOffset = {-120, 0};
                s.vaseOpacity = 0;
            });
            pause(task, 0.22, next);
            return;
        case 1:
            // The grass is set 110 points to the side and squashed to 0.42 of its height before it
            // slides in. The button unlocks here, so a claim may arrive while the later steps are
            // still running.
            change(LilyAnimation::immediate(), [](LilyPanelState& s) {
                s.catGrassSlideX = 110;
                s.catGrassScaleX = 1;
                s.catGrassScaleY = 0.42;
                s.catGrassOpacity = 1;
                s.visualStage = LilyEasterEggStage::offerCatGrass;
                s.isTransitioningToBeat3 = false;
            });
            change(LilyAnimation::spring(0.36, 0.78), [](LilyPanelState& s) { s.catGrassSlideX = 0; });
            pause(task, 0.16, next);
            return;
        case 2:
            // The height goes from 0.42 through 0.78 and 1.04 to 0.93 and settles at 1, with the
            // width swelling to 1.06 as the height dips.
            change(LilyAnimation::easeOut(0.14), [](LilyPanelState& s) { s.catGrassScaleY = 0.78; });
            pause(task, 0.13, next);
            return;
        case 3:
            change(LilyAnimation::spring(0.22, 0.58), [](LilyPanelState& s) { s.catGrassScaleY = 1.04; });
            pause(task, 0.15, next);
            return;
        case 4:
            change(LilyAnimation::easeOut(0.1), [](LilyPanelState& s) {
                s.catGrassScaleX = 1.06;
                s.catGrassScaleY = 0.93;
            });
            pause(task, 0.11, next);
            return;
        default:
            change(LilyAnimation::spring(0.26, 0.7), [](LilyPanelState& s) {
                s.catGrassScaleX = 1;
                s.catGrassScaleY = 1;
            });
            finish(task);
            return;
    }
}

void LilyPanel::playClaimCelebration(const TaskPtr& task, int step) {
    const auto next = [this, task, step] { playClaimCelebration(task, step + 1); };
    if (step > 0 && task->cancelled) {
        finish(task);
        return;
    }
    switch (step) {
        case 0:
            change(LilyAnimation::easeOut(0.15), [](LilyPanelState& s) { s.flashDone = true; });
            if (inputs_.reduceMotion) {
                // Straight to the flash's end.
                pause(task, 0.6, [this, task] { playClaimCelebration(task, 3); });
                return;
            }
            change(LilyAnimation::easeOut(0.16), [](LilyPanelState& s) { s.catGrassHopY = -18; });
            pause(task, 0.16, next);
            return;
        case 1:
            change(LilyAnimation::easeIn(0.14), [](LilyPanelState& s) {
                s.catGrassHopY = 0;
                s.catGrassScaleX = 1.06;
                s.catGrassScaleY = 0.93;
            });
            pause(task, 0.14, next);
            return;
        case 2:
            change(LilyAnimation::spring(0.25, 0.68), [](LilyPanelState& s) {
                s.catGrassScaleX = 1;
                s.catGrassScaleY = 1;
            });
            pause(task, 0.3, next);
            return;
        default:
            change(LilyAnimation::easeOut(0.22), [](LilyPanelState& s) { s.flashDone = false; });
            finish(task);
            return;
    }
}

void LilyPanel::restoreVaseOpacityAfterDodge() {
    const TaskPtr task = startTask(false);
    pause(task, 0.16, [this, task] {
        finish(task);
        // Beat 3 may have started during the pause and faded the vase out; restoring the opacity
        // then would bring it back beside the cat grass.
        if (state_->isTransitioningToBeat3 || !isConfiscated(state_->visualStage)) return;
        change(LilyAnimation::easeOut(0.16), [](LilyPanelState& s) { s.vaseOpacity = 1; });
    });
}

void LilyPanel::settleVaseRotationAfterDodge() {
    // A task of its own, so that a dodge does not cancel the main sequence. The lean is held for
    // 0.22 seconds and then springs back to upright, unless the vase is already leaving.
    const TaskPtr task = startTask(false);
    pause(task, 0.22, [this, task] {
        finish(task);
        if (state_->isTransitioningToBeat3 || !isConfiscated(state_->visualStage)) return;
        change(LilyAnimation::spring(0.3, 0.7), [](LilyPanelState& s) { s.vaseRotation = 0; });
    });
}

}  // namespace nappaw
