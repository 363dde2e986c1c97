// The stage as an object: creation, the catalog switch, the live playhead, the hit-mask
// index, and the host layer and mirrors it is shown through (its typing overlay's layers
// above the slots').
#include "stage/Diz77ClipStage.hpp"

#include <algorithm>
#include <cmath>

#include "clips/ClipMath.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "typing/layers/MotionDisplaySyncMath.hpp"

namespace nappaw {

Diz77ClipStage::Slot::Slot(std::shared_ptr<MoviePlayer> p)
    : player(std::move(p)), layer(MoviePlayerLayer::make(player)) {
    layer->setOpacity(0);
}

// A two-step creation: the constructor cannot hand out weak references to itself, because no
// shared_ptr owns the stage until make_shared returns.
std::shared_ptr<Diz77ClipStage> Diz77ClipStage::make(Diz77ClipStageServices services,
                                                     std::shared_ptr<const Diz77ClipCatalog> catalog) {
    auto stage = std::make_shared<Diz77ClipStage>(Token{}, services, std::move(catalog));
    // The time observers hold the stage weakly, so they are added once it is owned.
    for (int i = 0; i < 2; ++i) {
        std::weak_ptr<Diz77ClipStage> weak = stage;
        stage->slots_[static_cast<std::size_t>(i)]->timeObserver =
            stage->slots_[static_cast<std::size_t>(i)]->player->addPeriodicTimeObserver(0.1, [weak, i](MovieTime) {
                auto self = weak.lock();
                if (!self) return;
                // Both players report every 0.1 s, but only the slot on screen may move the hit
                // mask, and only while playing; the hidden slot's time belongs to another step.
                if (self->visibleIndex_ == i && self->phase_.value() == Phase::playing) self->updateHitMaskIndex();
            });
    }
    return stage;
}

// The overlay receives a reference to a stage still under construction: slots_ is filled only in
// the body, after typingOverlay_ exists.
Diz77ClipStage::Diz77ClipStage(Token, Diz77ClipStageServices services, std::shared_ptr<const Diz77ClipCatalog> catalog)
    : services_(services),
      catalog_(std::move(catalog)),
      petSize_(services.params.value("petSizePt")),
      playStartedAt_(services.runLoop.uptimeSeconds()),
      typingOverlay_(*this, services) {
    for (int i = 0; i < 2; ++i) slots_.push_back(std::make_unique<Slot>(services_.movies.makePlayer()));
}

Diz77ClipStage::~Diz77ClipStage() {
    // The host keeps the layers it was lent; a stage that is gone must not leave a frame there.
    for (auto& s : slots_) s->layer->removeFromSuperlayer();
    typingOverlay_.removeLayersFromHost();
    for (auto& [key, layers] : mirrorLayers_)
        for (auto& l : layers) l->removeFromSuperlayer();
}

// The returned pointer aims at the clip inside the manifest but shares ownership of the whole
// catalog, so a slot still holding it stays valid after switchCatalog. Null without a catalog or
// for an unknown id.
std::shared_ptr<const Diz77ClipInfo> Diz77ClipStage::clipRecord(std::string_view id) const {
    if (!catalog_) return nullptr;
    const Diz77ClipInfo* c = catalog_->manifest.clip(id);
    if (!c) return nullptr;
    return std::shared_ptr<const Diz77ClipInfo>(catalog_, c);
}

// A null catalog or the current one changes nothing. Otherwise the waiting plan is dropped and
// playback stopped while the old catalog is still in place, and only then is it replaced.
void Diz77ClipStage::switchCatalog(std::shared_ptr<const Diz77ClipCatalog> catalog) {
    if (!catalog || catalog == catalog_) return;
    deferredPlan_.reset();
    stop();
    catalog_ = std::move(catalog);
    // Back to "no mask", so the same index in the new catalog counts as a change at the next
    // update.
    lastMaskIndex_ = -1;
    hitTick_.set(hitTick_.value() + 1);
    catalogRevision_.set(catalogRevision_.value() + 1);
}

bool Diz77ClipStage::isPlayingOrPreparing() const {
    return phase_.value() == Phase::playing || phase_.value() == Phase::preparing;
}

// Zero, negative and non-finite scales keep the previous value; anything above 8 becomes 8.
void Diz77ClipStage::setPixelsPerPoint(double scale) {
    if (std::isfinite(scale) && scale > 0) pixelsPerPoint_ = std::min(scale, 8.0);
}

// Where the lead-in of a looping step's item starts: the step's start frame, kept inside
// the movie before the loop's end, as the looping item is built.
static std::int64_t leadInStart(std::int64_t startFrame, std::int64_t loopEnd) {
    // With a loop end of 40, a start of 50 becomes 39; with a loop end of 0 the result is 0, not
    // -1.
    return std::max<std::int64_t>(std::min(startFrame, loopEnd - 1), 0);
}

// Converts the player's time into a clip frame. A looping item first runs from the step's start to
// the loop's end, then repeats the loop range. With start 0 and range 10 to 40, the lead-in is 40
// frames: item frame 55 is 15 past it, giving frame 25 in pass 1, and 75 is 35 past it, giving
// frame 15 in pass 2.
std::optional<Diz77ClipStage::LivePlayhead> Diz77ClipStage::livePlayhead() const {
    if (!isVideoVisible_.value() || !visibleIndex_) return std::nullopt;
    const Slot& s = *slots_[static_cast<std::size_t>(*visibleIndex_)];
    if (!s.clip || !s.step) return std::nullopt;
    const Diz77ClipInfo& clip = *s.clip;
    const Diz77ClipStep& step = *s.step;

    double t = s.player->currentTime().seconds();
    if (!std::isfinite(t)) return LivePlayhead{s.clip, static_cast<double>(step.startFrame), 0};
    // Looks ahead to the next display refresh, but only for a moving player; a paused one would
    // otherwise report a frame it is not showing.
    if (displayTargetLeadSeconds > 0 && s.player->timeControlStatus() == MoviePlayer::TimeControl::playing &&
        s.player->rate() != 0)
        t = MotionDisplaySyncMath::integrate(t, s.player->rate(), displayTargetLeadSeconds);
    const double f = std::max(t * clip.fps, 0.0);

    const auto range = step.loops ? clip.loopRange() : std::nullopt;
    if (!range) {
        return LivePlayhead{s.clip, std::min(f, static_cast<double>(clip.frames - 1)), 0};
    }
    const auto [lo, hi] = *range;
    const std::int64_t start = leadInStart(step.startFrame, hi);
    const double w = hi >= start ? static_cast<double>(hi - start) : 0.0;
    if (f < w) return LivePlayhead{s.clip, f + static_cast<double>(start), 0};
    const double m = f - w;
    // At least 1, so an empty loop range cannot divide by zero.
    const double length = static_cast<double>(std::max<std::int64_t>(hi - lo, 1));
    return LivePlayhead{s.clip, static_cast<double>(lo) + std::fmod(m, length),
                        clipmath::floorToInt(m / length) + 1};
}

// Maps the playhead to a mask index, -1 when nothing is shown. Frame 25.7 with a stride of 4 gives
// 25 / 4 = 6.
void Diz77ClipStage::updateHitMaskIndex() {
    std::int64_t index = -1;
    if (auto head = livePlayhead()) {
        const std::int64_t stride = std::max<std::int64_t>(catalog_ ? catalog_->manifest.maskStride : 1, 1);
        index = clipmath::truncToInt(head->frame) / stride;
    }
    // An unchanged index is skipped only while the video is visible; when hidden, every call
    // notifies.
    if (index == lastMaskIndex_ && isVideoVisible_.value()) return;
    lastMaskIndex_ = index;
    hitTick_.set(hitTick_.value() + 1);
    if (onHitFrameChanged) onHitFrameChanged();
}

void Diz77ClipStage::releaseHold() {
    if (phase_.value() == Phase::holding) resetPlayback(false);
}

// ---- host layer and mirrors ----

void Diz77ClipStage::attachHostLayer(const std::shared_ptr<Layer>& layer, Rect bounds, double petSize) {
    if (!layer) return;
    // Repeated calls with the same host only refresh size and placement. For a new host the slot
    // layers go in first, so the overlay's layers end up above them.
    if (hostLayer_.lock() != layer) {
        hostLayer_ = layer;
        for (auto& s : slots_) layer->addSublayer(s->layer);
        typingOverlay_.addLayersTo(*layer);
    }
    hostBounds_ = bounds;
    if (std::isfinite(petSize) && petSize > 0) petSize_ = petSize;

    typingOverlay_.layoutForHost();
    // The video is already flagged invisible but its delayed hide has yet to run: the opacities
    // are left alone, since writing 0 here would end that delay early.
    const bool hidePending = hideTask_.active() && !isVideoVisible_.value();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = *slots_[i];
        layoutSlotLayer(s);
        if (hidePending) continue;
        // Decoded typing frames replace the movie, so both slots stay transparent while they are
        // active.
        const bool shown = visibleIndex_ == static_cast<int>(i) && isVideoVisible_.value() &&
                           !isTypingFrameLayerActive_.value();
        const double opacity = shown ? 1.0 : 0.0;
        if (s.layer->opacity() != opacity) s.layer->setOpacity(opacity);
    }
    typingOverlay_.applyUnlessHiding();
}

void Diz77ClipStage::detachHostLayer(const std::shared_ptr<Layer>& layer) {
    // A host that has already been destroyed locks to null and still gets the full teardown.
    const auto host = hostLayer_.lock();
    if (host && host != layer) return;  // another host view has taken the stage over
    for (auto& s : slots_) s->layer->removeFromSuperlayer();
    typingOverlay_.removeLayersFromHost();
    typingOverlay_.purgeTypingCaches();
    hostLayer_.reset();
    deferredPlan_.reset();
    stop();
}

// The first call for a mirror creates one layer per slot on the slot's own player, so both show
// the same playback. Every call then copies geometry and opacity, writing only what differs. The
// overlay's layers are not mirrored.
void Diz77ClipStage::syncMirror(const std::shared_ptr<Layer>& mirrorLayer) {
    if (!mirrorLayer) return;
    auto it = mirrorLayers_.find(mirrorLayer);
    if (it == mirrorLayers_.end()) {
        std::vector<std::shared_ptr<MoviePlayerLayer>> layers;
        for (auto& s : slots_) {
            auto copy = MoviePlayerLayer::make(s->player);
            copy->setOpacity(0);
            mirrorLayer->addSublayer(copy);
            layers.push_back(std::move(copy));
        }
        it = mirrorLayers_.emplace(mirrorLayer, std::move(layers)).first;
    }
    for (std::size_t i = 0; i < it->second.size() && i < slots_.size(); ++i) {
        const Layer& from = *slots_[i]->layer;
        Layer& to = *it->second[i];
        if (to.bounds() != from.bounds()) to.setBounds(from.bounds());
        if (to.position() != from.position()) to.setPosition(from.position());
        if (to.transform() != from.transform()) to.setTransform(from.transform());
        if (to.opacity() != from.opacity()) to.setOpacity(from.opacity());
    }
}

// Null or unknown mirrors are ignored, so detaching twice is harmless.
void Diz77ClipStage::detachMirror(const std::shared_ptr<Layer>& mirrorLayer) {
    if (!mirrorLayer) return;
    auto it = mirrorLayers_.find(mirrorLayer);
    if (it == mirrorLayers_.end()) return;
    for (auto& l : it->second) l->removeFromSuperlayer();
    mirrorLayers_.erase(it);
}

}  // namespace nappaw
