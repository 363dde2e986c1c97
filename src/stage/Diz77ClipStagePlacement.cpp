// Where the shown frame sits, every display frame: the clip's foot anchor on the pet's
// position at the pet size, its per-frame scale, landing lift and mirror swap; suspension,
// the live rate, reverse playback, and the playhead queries of the world.
#include <algorithm>
#include <cmath>

#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw {

namespace {
// Rates at or below this value, zero and negative ones included, count as standing still, so the
// player is paused instead of being given them.
constexpr float kPausedRate = 0.0001f;
}

// The cache key is the catalog's address together with the pet size, and without a catalog the
// canvas is an empty one. The result refers into the cache, so a call after either has changed
// rewrites what an earlier caller still holds.
const Diz77ClipCanvas& Diz77ClipStage::canvas() const {
    // The canvas walks every clip of the library, so it is worked out once per catalog and size.
    if (canvasCache_.catalog != catalog_.get() || canvasCache_.petSize != petSize_) {
        canvasCache_.catalog = catalog_.get();
        canvasCache_.petSize = petSize_;
        canvasCache_.canvas = catalog_ ? catalog_->manifest.canvasSize(petSize_) : Diz77ClipCanvas{};
    }
    return canvasCache_.canvas;
}

// A parameter below 1 gives 1.0 and one above 2.5 gives 2.5, so 0.5 becomes 1.0, 1.8 stays and 4
// becomes 2.5. startReversePlayback needs a cap of at least 1 for its clamp.
double Diz77ClipStage::rateCap() const {
    const double v = services_.params.value("interruptFastForwardMaxRate");
    return v >= 1 ? std::min(v, 2.5) : 1.0;
}

// Works from the slot's frameFactor, verticalLiftPx and mirrorSwapped, so callers set those first.
// While the host is not wider than one point the layer keeps its old frame.
void Diz77ClipStage::layoutSlotLayer(Slot& s) {
    if (!s.clip || !catalog_ || !(hostBounds_.width() > 1)) return;
    const Diz77ClipInfo& clip = *s.clip;
    const Diz77ClipManifest& m = catalog_->manifest;
    const double p = petSize_;
    const double f = s.frameFactor;
    const Diz77ClipCanvas& c = canvas();

    const Rect r = m.displayRect(clip, p, f);
    const double base = 0.98 * p * 0.5 - 0.02 * p;
    // The lift is given in clip pixels and takes the same scale as the picture. With p 100, ratio
    // 0.9, sitHeight 450, both scales 1 and a lift of 10, it is 2 points, subtracted below to move
    // the frame up.
    const double liftPt = p * m.sitDisplayRatio / m.sitHeight * s.verticalLiftPx * clip.scale * f;
    double x = r.minX() + c.anchorX;
    const double top = r.minY() - base + c.anchorY - liftPt;  // y grows downward
    // Mirrors the frame about the anchor, so the foot stays in place. With the anchor at 100, a
    // frame from 70 to 120 moves to 200 - 120 = 80 and spans 80 to 130.
    if (s.mirrorSwapped) x = 2 * c.anchorX - (x + r.width());

    s.layer->setFrame(Rect(x, top, r.width(), r.height()));
    // The picture is flipped when exactly one of the two is true; a swap on a clip that natively
    // faces left cancels out.
    const bool flip = s.mirrorSwapped != clip.nativeFacingLeft;
    s.layer->setTransform(flip ? LayerTransform::scale(-1, 1) : LayerTransform::identity());
}

void Diz77ClipStage::updateLayerTransform() {
    if (!visibleIndex_) return;
    Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    if (!s.clip) return;
    const Diz77ClipInfo& clip = *s.clip;
    const bool hasTrack = clip.landingFloorClamp && !clip.landingFloorClamp->liftPx.empty();
    // Without a per-frame track the layout made in prepareSlot holds for the whole step, so
    // nothing is recomputed.
    if (clip.frameScale.empty() && !hasTrack && !clip.mirrorSwapFrame) return;
    const auto head = livePlayhead();
    if (!head) return;
    const double f = head->frame;

    const double scale = clip.frameScaleAt(f);
    const double lift = clip.landingFloorClamp ? clip.landingFloorClamp->lift(f) : 0;
    // The swap takes hold once the whole frame number is reached: with a swap frame of 12,
    // playhead 11.9 floors to 11 and does not swap, 12.0 does.
    const bool swap = outerFacingLeft && clip.mirrorSwapFrame && clipmath::floorToInt(f) >= *clip.mirrorSwapFrame;
    // Compared with the values last laid out, not with those of the previous tick, so a slow drift
    // adds up until it crosses the threshold and is applied.
    if (std::fabs(scale - s.frameFactor) > 0.002 || std::fabs(lift - s.verticalLiftPx) > 0.1 || swap != s.mirrorSwapped) {
        s.frameFactor = scale;
        s.verticalLiftPx = lift;
        s.mirrorSwapped = swap;
        layoutSlotLayer(s);
    }
}

void Diz77ClipStage::setSuspended(bool suspended) {
    if (isSuspended_ == suspended) return;
    isSuspended_ = suspended;
    // Restarts the clock that stopIfOverdue reads, otherwise the time spent suspended would count
    // against the plan.
    if (!suspended) playStartedAt_ = services_.runLoop.uptimeSeconds();
    // A slot still being prepared needs nothing here: showSlot reads isSuspended_ itself and
    // leaves the player unstarted, and the next resume starts it.
    if (phase_.value() != Phase::playing || !visibleIndex_) return;
    const int index = *visibleIndex_;
    Slot& s = *slots_[static_cast<std::size_t>(index)];
    if (!s.step) return;
    if (suspended) {
        s.player->pause();
        return;
    }
    if (!pendingInterrupt_) {
        // A live rate set during the step, or while suspended, wins over the rate the step was
        // planned with.
        const float rate = liveRate_.value_or(s.step->rate);
        if (s.step->reverse) {
            startReversePlayback(index, *s.step, rate);
        } else if (rate <= kPausedRate) {
            s.player->pause();
        } else {
            s.player->setRate(rate);
        }
        return;
    }
    // The shown clip has already come to its exit frame and must not run on past it.
    if (pendingInterrupt_->reachedExit) return;
    const auto& d = pendingInterrupt_->direction;
    s.player->setRate(d.kind == PendingInterrupt::Direction::Kind::backward ? -d.rate : d.rate);
}

void Diz77ClipStage::setLiveRate(float rate) {
    if (phase_.value() != Phase::playing || !visibleIndex_ || !std::isfinite(rate)) return;
    Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    // The reference is the last accepted rate, so small changes add up: from 1.0, a call with
    // 1.006 is dropped and one with 1.012 goes through.
    std::optional<float> reference = liveRate_;
    if (!reference && s.step) reference = s.step->rate;
    if (reference && std::fabs(*reference - rate) < 0.01f) return;
    // Stored even while suspended; setSuspended applies it on resume, and showSlot clears it for
    // the next step.
    liveRate_ = rate;
    if (!isSuspended_) s.player->setRate(rate);
}

// Takes the rate as a positive number and negates it for the player. The end of the step is found
// by polling the playhead, so an earlier watch is cancelled first.
void Diz77ClipStage::startReversePlayback(int slotIndex, const Diz77ClipStep& step, float rate) {
    reverseWatchTask_.cancel();
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    // Written as a negation so that a NaN rate pauses as well.
    if (!(rate > kPausedRate)) {
        s.player->pause();
        return;
    }
    // A slow rate is raised to 0.5 and a fast one cut to rateCap(), so 0.2 plays at 0.5.
    float reverseRate = std::min(std::max(rate, 0.5f), static_cast<float>(rateCap()));
    std::weak_ptr<Diz77ClipStage> weak = weak_from_this();
    const std::uint64_t token = s.token;
    if (!s.item || !(s.item->canPlayFastReverse() || s.item->canPlayReverse())) {
        // Nothing can play it backwards: the step is over. Reported after this call returns, so
        // the caller finishes showing the slot first.
        services_.runLoop.post([weak, slotIndex, token] {
            if (auto self = weak.lock()) self->stepDidEnd(slotIndex, token);
        });
        return;
    }
    if (!s.item->canPlayFastReverse()) reverseRate = std::min(reverseRate, 1.0f);
    s.player->setRate(-reverseRate);

    const std::uint64_t generation = generation_;
    const double target = static_cast<double>(std::max<std::int64_t>(step.startFrame, 0));
    reverseWatchTask_ = services_.runLoop.scheduleRepeating(kPollSeconds, [weak, generation, slotIndex, token, target] {
        if (auto self = weak.lock()) self->reverseWatchTick(generation, slotIndex, token, target);
    });
}

void Diz77ClipStage::reverseWatchTick(std::uint64_t generation, int slotIndex, std::uint64_t token, double target) {
    Slot& s = *slots_[static_cast<std::size_t>(slotIndex)];
    // The slot may have been refilled or the plan replaced since the watch began; ending the step
    // then would advance the wrong plan.
    if (generation_ != generation || !visibleIndex_ || *visibleIndex_ != slotIndex || s.token != token ||
        phase_.value() != Phase::playing) {
        reverseWatchTask_.cancel();
        return;
    }
    const auto head = livePlayhead();
    if (!head) {
        reverseWatchTask_.cancel();
        return;
    }
    // A player that stopped by itself short of the target would leave the step open for ever.
    // Suspension also pauses the player, so it is excluded, or suspending would end the step.
    const bool stalled = !isSuspended_ && s.player->timeControlStatus() == MoviePlayer::TimeControl::paused &&
                         std::fabs(s.player->rate()) < 0.001f;
    // Polling seldom meets the exact frame, so the last 0.6 of a frame counts as arrived: with
    // target 10, a playhead of 10.6 ends the step.
    if (head->frame <= target + 0.6 || stalled) {
        reverseWatchTask_.cancel();
        stepDidEnd(slotIndex, token);
    }
}

std::optional<Diz77ClipStage::VisiblePlayhead> Diz77ClipStage::visiblePlayhead() const {
    auto head = livePlayhead();
    if (!head) return std::nullopt;
    return VisiblePlayhead{head->clip->id, head->frame, head->loops};
}

// Returns the walk advance from the step's start frame to the playhead, with completed loops
// counted in.
std::optional<double> Diz77ClipStage::visibleStepInfo() const {
    auto head = livePlayhead();
    if (!head || !visibleIndex_) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    if (!s.step) return std::nullopt;
    return head->clip->walkFrameAdvance(head->loops, s.step->startFrame, head->frame);
}

// Uses the size passed in, not petSize_, and a frame factor of 1, so the per-frame scale, the lift
// and the mirror swap are not in the rectangle.
std::optional<Diz77ClipHitSample> Diz77ClipStage::currentDisplayRect(double petSize) const {
    auto head = livePlayhead();
    if (!head || head->clip->maskCount < 1 || !catalog_) return std::nullopt;
    const std::int64_t stride = std::max<std::int64_t>(catalog_->manifest.maskStride, 1);
    // One mask covers a stride of frames. With stride 4, frame 10.7 gives 10 / 4 = 2; with 3
    // masks, frame 30 gives 7 and is held at the last index, 2.
    const std::int64_t index = std::min(clipmath::truncToInt(head->frame) / stride, head->clip->maskCount - 1);
    return Diz77ClipHitSample{head->clip->id, index, catalog_->manifest.displayRect(*head->clip, petSize, 1),
                              catalog_->skinID};
}

}  // namespace nappaw
