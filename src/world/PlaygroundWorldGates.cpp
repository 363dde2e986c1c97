// The questions the playground view asks before it draws the pet: may it blink, how much does
// it breathe, does it rest quietly.
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;
using Phase = Diz77ClipStage::Phase;

namespace {

// The still art of these states is a sit, loaf or stand pose, which has eyes to blink.
bool supportsBlink(CharacterState state) {
    // The states are listed without a default so that a compiler can warn when one is added; the
    // return after the switch covers a value outside the enumerators.
    switch (state) {
        case CharacterState::idle:
        case CharacterState::waking:
        case CharacterState::squished:
        case CharacterState::stretched:
        case CharacterState::sulk:
        case CharacterState::angry:
        case CharacterState::deflated:
        case CharacterState::hit:
        case CharacterState::poke: return true;
        case CharacterState::happy:
        case CharacterState::glassPress:
        case CharacterState::glassBump:
        case CharacterState::stretchYawn:
        case CharacterState::visitOut:
        case CharacterState::visitIn:
        case CharacterState::dozing: return false;
    }
    return false;
}

}  // namespace

// Dozing counts as quiet here, whereas canIdleBlink refuses it, so neither test can stand in for
// the other.
bool PlaygroundWorld::isQuietState() const {
    const CharacterState state = director_->state().value();
    return (state == CharacterState::idle || state == CharacterState::dozing) && !settleSquash_.value() &&
           !crouchPrep_.value() && !isFeedingSnack_.value() && !tutorialFamily().isShowingWandTutorial().value() && !isWandActive();
}

bool PlaygroundWorld::isQuietOnPerch() const { return activity_.value().isRestingPerch() && isQuietState(); }

// An idle stage phase is not enough: a video that is still visible also blocks the blink.
bool PlaygroundWorld::canIdleBlink() const {
    const bool resting = isPerchedAtRest() || isRestingInPropVisit();
    const bool allowed = isPetHere() && !isPlaygroundHidden() && isPresenceSettledHere() && idleMonitor_->isScreenAvailable() &&
                         !isReduceMotion() && !flowClipsFamily().liveFlowClipID() && !settleSquash_.value() &&
                         !crouchPrep_.value() && !isFeedingSnack_.value() && !tutorialFamily().isShowingWandTutorial().value() &&
                         !isWandActive() && resting && !isPetPointerDown_ &&
                         director_->state().value() != CharacterState::dozing &&
                         clipStage_->phase().value() == Phase::idle && !clipStage_->isVideoVisible().value();
    // Judged by the displayed state, not the director's state tested above, because the drawn art
    // decides whether there are eyes to blink.
    return allowed && supportsBlink(displayedCharacterState());
}

// The first matching rule wins, so the order matters: the full stops outrank typing, typing
// outranks the resting test, and the reduced weights apply only to a pet that got past it.
double PlaygroundWorld::idleBreathWeight() const {
    if (isPlaygroundHidden() || !isPresenceSettledHere() || !isPetHere() || !idleMonitor_->isScreenAvailable() ||
        isReduceMotion() || flowClipsFamily().liveFlowClipID() || isWandActive() ||
        tutorialFamily().isShowingWandTutorial().value() || locomotion_.leap || locomotion_.groundWalk) {
        return 0;
    }
    // At the keys: a deep breath while the paws hover waiting, a light one while typing.
    if (activity_.value().kind == K::typingCompanion && typingCompanionFamily().typingStepPhase() == TypingCompanion::Phase::active) {
        // Returned before the resting test and the 0.25 cases, so a held pointer or a playing clip
        // does not change the typing breath.
        return typingCompanionFamily().typingCompanion().loopPhase() == MacTypingLoopPhase::hoverWait ? 0.95 : 0.4;
    }
    // Cursor play is let through although the pet is not at rest, so it can still reach the full
    // weight.
    if (!isPerchedAtRest() && !isRestingInPropVisit() && activity_.value().kind != K::cursorPlay) return 0;
    if (settleSquash_.value() || crouchPrep_.value() || isFeedingSnack_.value() || isPetPointerDown_) return 0.25;
    // Weights do not multiply: a crouch during a playing clip gives 0.25, the same as either
    // alone. A stage phase other than playing leaves the full 1.0.
    if (clipStage_->phase().value() == Phase::playing) return 0.25;
    return 1.0;
}

}  // namespace nappaw
