// The stage's side of its typing overlay: what the overlay reads of the stage, and the
// stage handed over to the overlay and back.
#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

std::optional<ClipStageTypingHost::SlotMovie> Diz77ClipStage::visibleSlotMovie() const {
    if (!visibleIndex_) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    return SlotMovie{s.player, s.token, s.clip};
}

void Diz77ClipStage::takeStageOverForTyping() {
    dropPendingInterrupt();
    if (prepareTask_) *prepareTask_ = true;
    prepareTimeout_.cancel();
    hideTask_.cancel();
    typingOverlay_.cancelDelayedHide();
    reverseWatchTask_.cancel();
    // The movie's own pending work (a pre-roll's readiness, a step's end) must not bring a
    // slot back over the overlay.
    pendingAdvance_ = false;
    for (auto& s : slots_) {
        ++s->token;
        s->readyRetry.cancel();
        s->readyObservation.reset();
    }
}

void Diz77ClipStage::finishTypingTakeOver(const std::string& shownClipID) {
    const auto giveUp = takeConductorGiveUp();  // the overlay replaces whatever the conductor played
    typingOverlay_.applyTypingLayerVisibility();
    for (auto& s : slots_) {
        if (s->layer->opacity() != 0) s->layer->setOpacity(0);
        s->player->pause();
    }
    deliverPendingTransitionEnd(shownClipID);
    visibleIndex_.reset();
    activePlan_.reset();
    expectedDuration_.reset();
    isTypingFrameLayerActive_.set(true);
    isVideoVisible_.set(true);
    phase_.set(Phase::playing);
    tellConductorGaveUp(giveUp);
}

void Diz77ClipStage::endTypingTakeOver() {
    ++generation_;
    activePlan_.reset();
    currentPriority_ = SeamlessInterruptPriority::ambient;
    phase_.set(Phase::idle);
    staticStateOverride_.set(std::nullopt);
    isTypingFrameLayerActive_.set(false);
    isVideoVisible_.set(false);
}

}  // namespace nappaw
