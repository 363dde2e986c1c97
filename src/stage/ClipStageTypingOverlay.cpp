// The typing overlay: the pet at its keyboard drawn from decoded still frames (a layered
// set with live tail and head, a tail-less transition over the live tail, or one whole
// frame), the fading tail, hiding and purging; the movie scrub fallback of the mouse clip;
// and the preloading that decodes a typing session's frames ahead of time.
#include "stage/ClipStageTypingOverlay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <variant>

#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "platform/Layer.hpp"
#include "platform/MoviePlayer.hpp"
#include "platform/MovieService.hpp"
#include "platform/MovieTime.hpp"
#include "stage/StageImageLoader.hpp"

namespace nappaw {

namespace {

// How long the layers stay lit after a release that is not immediate; hideTypingLayers schedules
// its timer with it. At 60 Hz two refreshes take 33.3 ms, so 34 ms covers both.
constexpr double kTypingHideDelaySeconds = 0.034;
constexpr std::string_view kPawsOnClipID = "k2";
constexpr std::string_view kToMouseClipID = "k4";
// Segments of the keys clip whose frames preloadTyping collects into one decode job. A name the
// manifest does not have for that clip is skipped.
constexpr std::array<std::string_view, 5> kKeysSegments = {"loop", "restKeys", "blinkKeys", "strikeLeft",
                                                            "strikeRight"};

// Turns a length in points into a decode size in pixels, never larger than the source's own side
// when that is known (own of at least 1). With 100 points, 2 pixels per point and an own side of
// 150, 200 is cut to 150. A result that is not finite starts from the limit instead, so the cast
// to int has a valid value, and the floor is 1.
int pixelSide(double points, double pixelsPerPoint, double own, int limit) {
    const double px = std::ceil(points * pixelsPerPoint);
    double capped = std::isfinite(px) ? px : static_cast<double>(limit);
    if (own >= 1) capped = std::min(capped, std::ceil(own));
    return static_cast<int>(std::clamp(capped, 1.0, static_cast<double>(limit)));
}

// Negative counts become 0 and huge ones are cut, before callers narrow the number to int or loop
// up to it.
std::int64_t clampedCount(std::int64_t frames) {
    return std::clamp<std::int64_t>(frames, 0, kMaxMovieFrameCount);
}

// The visibility pass runs again and again with mostly the same values, so the layer is written to
// only on a real change.
void setOpacityIfDifferent(Layer& layer, double opacity) {
    if (layer.opacity() != opacity) layer.setOpacity(opacity);
}

void clearContents(Layer& layer) {
    if (!layer.contents().empty()) layer.setContents({});
}

}  // namespace

// One preload, run as a queue: runPreloadStep starts the entry at next, and that entry's
// completion starts the following one. The completions share ownership of the run, so it outlives
// its place in typingPreloadTask_ while a result is still due.
struct ClipStageTypingOverlay::PreloadRun {
    struct DecodeJob {
        std::string clipID;
        std::filesystem::path url;
        std::set<int> indices;
        // The highest entry of indices, handed to the decoder along with them.
        int maxFrame = 0;
        MoviePixelSize outputSize;
    };
    // A movie wanted as an unbroken sequence rather than at chosen indices. The kind selects the
    // cache that receives the images and the key selects the entry in it.
    struct ContiguousJob {
        enum class Kind { tail, head, noTail };
        Kind kind = Kind::tail;
        std::string key;
        std::filesystem::path url;
        int frameCount = 0;
        MoviePixelSize outputSize;
    };
    struct BodyMask {
        std::string key;
        std::filesystem::path url;
    };
    using Op = std::variant<BodyMask, DecodeJob, ContiguousJob>;

    // The overlay's preload generation when the run was built; a result is cached only while the
    // two still match.
    std::uint64_t generation = 0;
    std::vector<Op> ops;
    std::size_t next = 0;
    bool cancelled = false;
    // Handle of the movie decode started last. Loading the body mask does not set it, so during
    // that step the cancelled flag is what stops the run.
    MovieDecodeHandle current;

    ~PreloadRun() { current.cancel(); }
    // The flag goes up before the decode is cancelled, so a completion that arrives during or
    // after the call stores nothing and starts no further entry.
    void cancel() {
        cancelled = true;
        current.cancel();
    }
};

ClipStageTypingOverlay::ClipStageTypingOverlay(ClipStageTypingHost& host, Diz77ClipStageServices services)
    : host_(host),
      services_(services),
      typingTailLayer_(Layer::make()),
      typingFrameLayer_(Layer::make()),
      typingBodyMaskLayer_(Layer::make()),
      typingHeadLayer_(Layer::make()) {
    // The three drawn layers start dark. The mask layer is left alone, as it is never added to the
    // host and serves only as the frame layer's mask.
    typingTailLayer_->setOpacity(0);
    typingFrameLayer_->setOpacity(0);
    typingHeadLayer_->setOpacity(0);
}

// The completions hold a bare pointer to this overlay. Marking the run cancelled makes them return
// before they use it.
ClipStageTypingOverlay::~ClipStageTypingOverlay() { cancelTypingPreload(); }

// The member is emptied before the run is cancelled, so it no longer names a run that is being
// stopped. The generation is not touched here; preloadTyping and purgeTypingCaches raise it
// themselves just before calling.
void ClipStageTypingOverlay::cancelTypingPreload() {
    if (auto run = std::move(typingPreloadTask_)) run->cancel();
}

// ---- host ----

void ClipStageTypingOverlay::addLayersTo(Layer& host) {
    // The order sets the stacking: tail at the back, then the frame, then the head. A transition's
    // tail-less frame has to lie over the live tail.
    host.addSublayer(typingTailLayer_);
    host.addSublayer(typingFrameLayer_);
    host.addSublayer(typingHeadLayer_);
}

void ClipStageTypingOverlay::removeLayersFromHost() {
    typingTailLayer_->removeFromSuperlayer();
    typingFrameLayer_->removeFromSuperlayer();
    typingHeadLayer_->removeFromSuperlayer();
}

void ClipStageTypingOverlay::layoutForHost() {
    // Also moves the tail and head, since the frame layout ends by placing them for the active
    // keys set. With no clip held there is nothing to move, and the next show lays out from
    // scratch.
    if (typingFrameClip_) layoutTypingFrameLayer(*typingFrameClip_);
}

void ClipStageTypingOverlay::applyUnlessHiding() {
    // After a delayed release the state is already the released one while the layers are still
    // lit. Applying it now would cut the delay short, so that is left to the timer, unless typing
    // has become active again.
    if (!(typingFrameHideTask_.active() && !host_.isTypingFrameLayerActive().value())) applyTypingLayerVisibility();
}

// Drops the timer without doing its work: the layers stay as they are drawn until something else
// applies the state.
void ClipStageTypingOverlay::cancelDelayedHide() { typingFrameHideTask_.cancel(); }

// Unlike a delayed release, the reduced state reaches the layers at once.
void ClipStageTypingOverlay::switchToStageClip(const std::string& clipID) {
    typingLayerVisibility_ = TypingLayerVisibilityReducer::reduce(typingLayerVisibility_,
                                                                  TypingLayerVisibilityEvent::SwitchToStageClip{clipID});
    applyTypingLayerVisibility();
}

void ClipStageTypingOverlay::resetToHidden() {
    typingLayerVisibility_ = TypingLayerVisibilityState::hiddenState();
    applyTypingLayerVisibility();
}

// ---- overlay ----

LayerImage ClipStageTypingOverlay::pickFrame(const FrameMap& frames, int frame, std::int64_t frameCount) {
    // The cache holds just the decoded segments, so the nearest cached frame stands in for a
    // missing one. With frames 10 and 14 cached, 13 gives 14, while 12 is equally far from both
    // and gives the earlier, 10. Before the first or after the last entry, that entry is used. A
    // clip with a frame count of 0 clamps the target to 0.
    if (frames.empty()) return {};
    const int target = static_cast<int>(std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(frameCount - 1, 0)));
    auto it = frames.lower_bound(target);
    if (it != frames.end() && it->first == target) return it->second;
    if (it == frames.end()) return std::prev(it)->second;
    if (it == frames.begin()) return it->second;
    auto before = std::prev(it);
    return (target - before->first) <= (it->first - target) ? before->second : it->second;
}

// An index below zero gives the first image and one past the end gives the last, so callers need
// no range check of their own. An empty sequence gives an empty image.
LayerImage ClipStageTypingOverlay::pickSequence(const std::vector<LayerImage>& images, std::int64_t index) {
    if (images.empty()) return {};
    const auto i = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(images.size()) - 1);
    return images[static_cast<std::size_t>(i)];
}

// Common start of the layered and the transition show. Callers have checked their caches before
// this point, because from here on the stage has been given up to the overlay.
void ClipStageTypingOverlay::takeStageOver(const std::shared_ptr<const Diz77ClipInfo>& clip, std::string_view frameClipID,
                                            const std::string& keys, TypingLayerVisibilityMode mode) {
    host_.takeStageOverForTyping();
    // Compared against the old clip and keys, so this must come before both are overwritten. When
    // neither changed, a new frame costs no layout.
    const bool needsLayout = !typingFrameClip_ || typingFrameClip_->id != frameClipID ||
                             typingLayerVisibility_.activeKeysClipID != keys;
    typingFrameClip_ = clip;
    // Set before the layout, which reads activeKeysClipID to decide whether the tail and head are
    // placed as well.
    typingLayerVisibility_ = {mode, keys, 1.0};
    if (needsLayout) {
        layoutTypingFrameLayer(*clip);
        // Comes after the frame layout because the tail and head are placed relative to the frame
        // layer's rectangle.
        layoutTypingTailAndHead(keys);
    }
}

// All or nothing: the manifest set, body frames, mask, tail and head must all be there, otherwise
// it returns false with the stage and the layers untouched. The caller can then try another way of
// showing the frame.
bool ClipStageTypingOverlay::showTypingLayers(std::string_view keysClipID, int frame, int tailFrame, int headFrame) {
    if (!host_.hostLayer() || !host_.catalog()) return false;
    auto clip = host_.clipRecord(keysClipID);
    const auto& typing = host_.catalog()->manifest.typingManifest;
    if (!clip || !typing || !typing->layersManifest) return false;
    const auto& sets = typing->layersManifest->setsByClipID;
    if (sets.find(keysClipID) == sets.end()) return false;
    const auto frames = typingFrameCache_.find(keysClipID);
    const auto mask = typingBodyMaskCache_.find(keysClipID);
    const auto tail = typingTailCache_.find(keysClipID);
    const auto head = typingHeadCache_.find(keysClipID);
    if (frames == typingFrameCache_.end() || frames->second.empty() || mask == typingBodyMaskCache_.end() ||
        tail == typingTailCache_.end() || tail->second.empty() || head == typingHeadCache_.end() ||
        head->second.empty())
        return false;

    // The images are copied out before the host is called, so nothing after the hand-over reads
    // the cache iterators again.
    const LayerImage loopImage = pickFrame(frames->second, frame, clip->frames);
    const LayerImage tailImage = pickSequence(tail->second, tailFrame);
    const LayerImage headImage = pickSequence(head->second, headFrame);
    const LayerImage maskImage = mask->second;
    // An owned copy, which stays valid even if the caller's view points into the visibility state
    // that takeStageOver replaces.
    const std::string keys(keysClipID);

    takeStageOver(clip, keys, keys, TypingLayerVisibilityMode::layered);
    // The mask lies in the frame layer's own coordinates, hence its bounds and not its frame.
    typingBodyMaskLayer_->setFrame(typingFrameLayer_->bounds());
    typingBodyMaskLayer_->setContents(maskImage);
    // The other visibility modes take the mask off, so returning from one of them has to attach it
    // again.
    if (typingFrameLayer_->mask() != typingBodyMaskLayer_) typingFrameLayer_->setMask(typingBodyMaskLayer_);
    typingTailLayer_->setContents(tailImage);
    typingFrameLayer_->setContents(loopImage);
    typingHeadLayer_->setContents(headImage);
    // Called last, when the layers already hold their pictures, so the movie slots do not go dark
    // over an unfilled overlay.
    host_.finishTypingTakeOver(keys);
    return true;
}

// Draws a base clip's tail-less frames while the tail keeps running from the keys set. The frame
// layer is laid out for the clip the transition names, and the tail for keysClipID, so both must
// be known to the manifest and have cached images.
bool ClipStageTypingOverlay::showTypingTransition(std::string_view baseClipID, int frame,
                                                  std::string_view keysClipID, int tailFrame) {
    if (!host_.hostLayer() || !host_.catalog()) return false;
    const auto& typing = host_.catalog()->manifest.typingManifest;
    if (!typing || !typing->layersManifest) return false;
    const auto& layers = *typing->layersManifest;
    const auto transition = layers.transitionsByBaseID.find(baseClipID);
    if (transition == layers.transitionsByBaseID.end() || layers.setsByClipID.find(keysClipID) == layers.setsByClipID.end())
        return false;
    auto clip = host_.clipRecord(transition->second.baseClipID);
    const auto noTail = typingNoTailCache_.find(baseClipID);
    const auto tail = typingTailCache_.find(keysClipID);
    if (!clip || noTail == typingNoTailCache_.end() || noTail->second.empty() || tail == typingTailCache_.end() ||
        tail->second.empty())
        return false;

    // The tail-less movie starts at the base clip's frame sourceFrom. With sourceFrom 40, frame 43
    // picks image 3, and frame 38 falls below zero and picks image 0.
    const LayerImage frameImage =
        pickSequence(noTail->second, clipmath::satSub(frame, transition->second.sourceFrom));
    const LayerImage tailImage = pickSequence(tail->second, tailFrame);
    const std::string keys(keysClipID);

    takeStageOver(clip, clip->id, keys, TypingLayerVisibilityMode::transitionWithLiveTail);
    typingTailLayer_->setContents(tailImage);
    typingFrameLayer_->setContents(frameImage);
    host_.finishTypingTakeOver(clip->id);
    return true;
}

// The simplest form: a full picture that needs neither a layers manifest nor tail, head or mask
// images. It works for whichever clip has entries in the frame cache.
bool ClipStageTypingOverlay::showTypingFrame(std::string_view clipID, int frame) {
    if (!host_.hostLayer()) return false;
    auto clip = host_.clipRecord(clipID);
    const auto frames = typingFrameCache_.find(clipID);
    if (!clip || frames == typingFrameCache_.end() || frames->second.empty()) return false;
    const LayerImage image = pickFrame(frames->second, frame, clip->frames);

    host_.takeStageOverForTyping();
    if (!typingFrameClip_ || typingFrameClip_->id != clip->id) {
        typingFrameClip_ = clip;
        layoutTypingFrameLayer(*clip);
    }
    // No keys clip is active in this mode. A later layered or transition show therefore sees
    // different keys and lays its layers out again.
    typingLayerVisibility_ = {TypingLayerVisibilityMode::singleFrame, std::nullopt, 0};
    typingFrameLayer_->setContents(image);
    host_.finishTypingTakeOver(clip->id);
    return true;
}

void ClipStageTypingOverlay::showTypingTailFrame(std::string_view keysClipID, int tailFrame, float opacity) {
    // A fade step that arrives after a new show or a full hide is ignored, so it cannot change the
    // tail of another mode.
    if (typingLayerVisibility_.mode != TypingLayerVisibilityMode::tailFadeOnly) return;
    const auto tail = typingTailCache_.find(keysClipID);
    if (tail == typingTailCache_.end() || tail->second.empty()) return;
    // The caller's single-precision 0.001 widens to a hair above the double threshold; it
    // still means "gone".
    double widened = static_cast<double>(opacity);
    // As a double, 0.001f is about 0.00100000005, just above 0.001, and would count as visible.
    // Comparing in single precision catches that case and pulls the value down to the threshold.
    // An opacity that is not finite goes to the reducer unchanged.
    if (std::isfinite(opacity) && opacity <= static_cast<float>(TypingLayerVisibilityState::kVisibleOpacity))
        widened = std::min(widened, TypingLayerVisibilityState::kVisibleOpacity);
    typingLayerVisibility_ = TypingLayerVisibilityReducer::reduce(typingLayerVisibility_,
                                                                  TypingLayerVisibilityEvent::UpdateTailFade{widened});
    // Checked again because the reducer may have ended the fade; a tail that is about to be
    // cleared gets no new picture.
    if (typingLayerVisibility_.mode == TypingLayerVisibilityMode::tailFadeOnly)
        typingTailLayer_->setContents(pickSequence(tail->second, tailFrame));
    applyTypingLayerVisibility();
}

// Gives the stage back. An immediate hide applies the new state and frees the decoded frames;
// otherwise the state changes now but the layers follow after the delay, and the caches stay for
// the next show. With keepTailForFade the reducer is told that the tail is to fade on its own.
void ClipStageTypingOverlay::hideTypingLayers(bool immediately, bool keepTailForFade) {
    typingFrameHideTask_.cancel();
    const auto& v = typingLayerVisibility_;
    // The layers' real opacities count as well as the state. After a delayed release the state can
    // already say hidden while the layers are still lit, and the timer that would have cleared
    // them has just been cancelled.
    const bool nothingShown =
        !host_.isTypingFrameLayerActive().value() &&
        (v.mode == TypingLayerVisibilityMode::hidden ||
         (v.mode == TypingLayerVisibilityMode::tailFadeOnly && v.tailOpacity <= TypingLayerVisibilityState::kVisibleOpacity)) &&
        typingFrameLayer_->opacity() <= 0 && typingTailLayer_->opacity() <= 0 && typingHeadLayer_->opacity() <= 0;
    if (nothingShown) {
        // Preloaded frames can be in memory without ever having been shown, so an immediate hide
        // frees them even when nothing is on screen.
        if (immediately) purgeTypingCaches();
        return;
    }

    host_.endTypingTakeOver();

    if (immediately) {
        typingLayerVisibility_ = TypingLayerVisibilityReducer::reduce(
            typingLayerVisibility_, TypingLayerVisibilityEvent::ReleaseTyping{true, false});
        applyTypingLayerVisibility();
        purgeTypingCaches();
    } else {
        typingLayerVisibility_ = TypingLayerVisibilityReducer::reduce(
            typingLayerVisibility_, TypingLayerVisibilityEvent::ReleaseTyping{false, keepTailForFade});
        // The movie or still pose that replaces the overlay needs a display frame to appear;
        // the overlay stays that long so no empty frame shows in between.
        std::weak_ptr<const void> lifetime = host_.lifetime();
        // Read after endTypingTakeOver, so a change of generation made by that call does not void
        // the timer. If the stage moves on during the delay, the stamps differ and the timer
        // leaves the layers to whatever took over.
        const std::uint64_t generation = host_.generation();
        typingFrameHideTask_ = services_.runLoop.schedule(kTypingHideDelaySeconds, [this, lifetime, generation] {
            const auto alive = lifetime.lock();
            if (!alive || host_.generation() != generation) return;
            // The handle is cleared first, so applyUnlessHiding no longer takes the hide for
            // pending.
            typingFrameHideTask_ = TimerHandle{};
            applyTypingLayerVisibility();
        });
    }
    host_.updateHitMaskIndex();
}

// Raising the generation and cancelling the run both keep a late result from refilling the caches
// cleared below. It ends with the hidden state applied, so the layers let go of their images too.
void ClipStageTypingOverlay::purgeTypingCaches() {
    ++typingPreloadGeneration_;
    cancelTypingPreload();
    typingFrameHideTask_.cancel();
    typingFrameCache_.clear();
    typingTailCache_.clear();
    typingHeadCache_.clear();
    typingBodyMaskCache_.clear();
    typingNoTailCache_.clear();
    resetToHidden();
}

// Brings the layers in line with the visibility state. It sets opacities, clears pictures and
// removes the mask, but fills in no pictures; the show methods do that. Running it twice with the
// same state changes nothing the second time.
void ClipStageTypingOverlay::applyTypingLayerVisibility() {
    const auto& v = typingLayerVisibility_;
    Layer& tail = *typingTailLayer_;
    Layer& frame = *typingFrameLayer_;
    Layer& head = *typingHeadLayer_;
    const auto removeMask = [&frame] {
        if (frame.mask()) frame.setMask(nullptr);
    };
    const auto hideLayer = [](Layer& layer) {
        setOpacityIfDifferent(layer, 0);
        clearContents(layer);
    };
    switch (v.mode) {
        // The mask is left as it is: showTypingLayers has attached the one that belongs to these
        // body frames.
        case TypingLayerVisibilityMode::layered:
            setOpacityIfDifferent(tail, v.tailOpacity);
            setOpacityIfDifferent(head, 1);
            setOpacityIfDifferent(frame, 1);
            return;
        case TypingLayerVisibilityMode::transitionWithLiveTail:
            // The mask was made for the keys set's body and would cut into the transition's
            // frames.
            removeMask();
            setOpacityIfDifferent(tail, v.tailOpacity);
            hideLayer(head);
            setOpacityIfDifferent(frame, 1);
            return;
        case TypingLayerVisibilityMode::singleFrame:
            removeMask();
            hideLayer(tail);
            hideLayer(head);
            setOpacityIfDifferent(frame, 1);
            return;
        case TypingLayerVisibilityMode::tailFadeOnly:
            removeMask();
            if (v.tailOpacity > TypingLayerVisibilityState::kVisibleOpacity) {
                setOpacityIfDifferent(tail, v.tailOpacity);
            } else {
                hideLayer(tail);
            }
            hideLayer(head);
            hideLayer(frame);
            // With the clip forgotten, isShowingClip stops reporting it and the next show does a
            // fresh layout.
            typingFrameClip_.reset();
            return;
        case TypingLayerVisibilityMode::hidden:
            removeMask();
            hideLayer(tail);
            hideLayer(head);
            hideLayer(frame);
            typingFrameClip_.reset();
            return;
    }
}

void ClipStageTypingOverlay::layoutTypingFrameLayer(const Diz77ClipInfo& clip) {
    // Written as a negated comparison so that a width that is not a number is refused too. The
    // clip stays remembered, so layoutForHost can place it once the host has a real size.
    if (!(host_.hostBounds().width() > 1) || !host_.catalog()) return;
    const double p = host_.petSize();
    const Rect r = host_.catalog()->manifest.displayRect(clip, p, 1);
    const Diz77ClipCanvas& c = host_.canvas();
    // Comes to 0.47 of the pet size: for 100 it is 49 minus 2, so the rectangle moves by 47 before
    // the canvas anchor is added.
    const double base = 0.98 * p * 0.5 - 0.02 * p;
    // An earlier mirroring is cleared before the frame is assigned and put back afterwards for
    // clips that natively face left, so the rectangle is always given to an unflipped layer.
    typingFrameLayer_->setTransform(LayerTransform::identity());
    typingFrameLayer_->setFrame(Rect(r.minX() + c.anchorX, r.minY() - base + c.anchorY, r.width(), r.height()));
    typingBodyMaskLayer_->setFrame(typingFrameLayer_->bounds());
    if (clip.nativeFacingLeft) typingFrameLayer_->setTransform(LayerTransform::scale(-1, 1));
    // The tail and head hang on the frame layer's rectangle, so they have to follow each time it
    // moves.
    const auto& keys = typingLayerVisibility_.activeKeysClipID;
    const auto& typing = host_.catalog()->manifest.typingManifest;
    if (keys && typing && typing->layersManifest && typing->layersManifest->setsByClipID.contains(*keys))
        layoutTypingTailAndHead(*keys);
}

void ClipStageTypingOverlay::layoutTypingTailAndHead(const std::string& keysClipID) {
    if (!host_.catalog()) return;
    const auto& typing = host_.catalog()->manifest.typingManifest;
    if (!typing || !typing->layersManifest) return;
    const auto it = typing->layersManifest->setsByClipID.find(keysClipID);
    if (it == typing->layersManifest->setsByClipID.end()) return;
    const auto& set = it->second;
    const Rect f = typingFrameLayer_->frame();
    // The set's rectangles are in the pixels of its canvas and are scaled to the frame layer. With
    // a canvas 400 wide and a frame 200 wide, a tail at x 100 and 80 wide lands 50 from the
    // frame's left edge, 40 wide. The lower bound of 1 keeps an empty canvas from dividing by
    // zero.
    const double sx = f.width() / std::max(set.canvasWidth, 1.0);
    const double sy = f.height() / std::max(set.canvasHeight, 1.0);
    const auto place = [&](Layer& layer, const Rect& rect) {
        layer.setTransform(LayerTransform::identity());
        layer.setFrame(Rect(f.minX() + rect.minX() * sx, f.minY() + rect.minY() * sy, rect.width() * sx,
                            rect.height() * sy));
    };
    place(*typingTailLayer_, set.tail.rect);
    place(*typingHeadLayer_, set.head.rect);
}

bool ClipStageTypingOverlay::isShowingClip(std::string_view clipID) const {
    // The overlay is asked first; the visible movie slot is consulted when the overlay is not
    // showing this clip.
    if (host_.isTypingFrameLayerActive().value() && typingFrameClip_ && typingFrameClip_->id == clipID) return true;
    if (host_.isVideoVisible().value())
        if (const auto s = host_.visibleSlotMovie()) return s->clip && s->clip->id == clipID;
    return false;
}

// ---- scrub ----

void ClipStageTypingOverlay::clearScrub() {
    // A seek already under way is not stopped. When it finishes it finds no scrub clip and merely
    // resets its flags.
    scrubClipID_.reset();
    pendingScrubFrame_.reset();
    lastScrubbedFrame_.reset();
    isScrubSeeking_ = false;
}

// Shows one frame of a clip by moving its movie. The first call starts a plan that opens at that
// frame and holds; later calls, while the same clip is on screen and playing or holding, just seek
// within it.
bool ClipStageTypingOverlay::scrub(std::string_view clipID, int frame) {
    auto clip = host_.clipRecord(clipID);
    if (!clip) return false;
    // The inner clamp turns a clip with 0 frames into a last index of 0 instead of -1, which keeps
    // the outer bounds in order, and the upper limit makes the cast to int fit.
    const int target =
        static_cast<int>(std::clamp<std::int64_t>(frame, 0, std::clamp<std::int64_t>(clip->frames - 1, 0, INT32_MAX)));
    if (scrubClipID_ == clipID && isShowingClip(clipID) &&
        (host_.phase().value() == Diz77ClipStagePhase::playing ||
         host_.phase().value() == Diz77ClipStagePhase::holding)) {
        seekScrubFrame(target);
        return true;
    }
    scrubClipID_ = std::string(clipID);
    // A seek left over from an earlier clip must not hold back the first seek of this one.
    isScrubSeeking_ = false;
    pendingScrubFrame_.reset();
    // The plan's step carries the same target, so asking for that frame again causes no seek.
    lastScrubbedFrame_ = target;
    Diz77ClipPlan plan;
    plan.kind = Diz77ClipPlan::Kind::typing;
    plan.steps.push_back(Diz77ClipStep{std::string(clipID), target, std::nullopt, false, 0.0f, false});
    plan.underlay = CharacterState::idle;
    plan.holdsLastFrame = true;
    return host_.startPlan(plan, SeamlessInterruptPriority::ambient);
}

// Runs one seek at a time. While one is under way the newest target replaces the waiting one: if
// 11, 12 and 13 arrive during a seek to 10, the next seek goes straight to 13.
void ClipStageTypingOverlay::seekScrubFrame(int frame) {
    if (!scrubClipID_ || !host_.isVideoVisible().value()) return;
    const auto s = host_.visibleSlotMovie();
    if (!s) return;
    // The slot may still show, or already show, another clip, whose movie must not be moved.
    if (!s->clip || s->clip->id != *scrubClipID_) return;
    const int target =
        static_cast<int>(std::clamp<std::int64_t>(frame, 0, std::clamp<std::int64_t>(s->clip->frames - 1, 0, INT32_MAX)));
    if (isScrubSeeking_) {
        pendingScrubFrame_ = target;
        return;
    }
    if (lastScrubbedFrame_ != target) performScrubSeek(target, *s, *s->clip);
}

void ClipStageTypingOverlay::performScrubSeek(int frame, const ClipStageTypingHost::SlotMovie& s,
                                              const Diz77ClipInfo& clip) {
    isScrubSeeking_ = true;
    lastScrubbedFrame_ = frame;
    pendingScrubFrame_.reset();
    const std::int64_t rounded = clipmath::roundToInt(clip.fps);
    // Time is counted in units of one frame, so at 30 frames per second frame 45 becomes 45/30, or
    // 1.5 seconds. A rounded rate below 2 uses 1, and the upper cut keeps the value within 32
    // bits.
    const std::int32_t timescale = rounded < 2 ? 1 : static_cast<std::int32_t>(std::min<std::int64_t>(rounded, 100'000));
    std::weak_ptr<const void> lifetime = host_.lifetime();
    // The clip id and the slot's token are copied into the completion, so it can tell whether the
    // same movie is still in place. The stage owns this overlay, so its lifetime is checked before
    // the pointer is used.
    s.player->seek(MovieTime::make(frame, timescale), [this, lifetime, clipID = clip.id, token = s.token](bool) {
        if (const auto alive = lifetime.lock()) scrubSeekDidFinish(clipID, token);
    });
}

// Runs whether or not the seek succeeded. A waiting target is followed up only if the scrub clip,
// the slot's token and its clip are all still the same; otherwise it is dropped.
void ClipStageTypingOverlay::scrubSeekDidFinish(const std::string& clipID, std::uint64_t token) {
    isScrubSeeking_ = false;
    if (scrubClipID_ == clipID)
        if (const auto s = host_.visibleSlotMovie()) {
            if (s->token == token && pendingScrubFrame_ && lastScrubbedFrame_ != pendingScrubFrame_ && s->clip &&
                s->clip->id == clipID) {
                // The frame is passed by value, so the callee can clear pendingScrubFrame_ at
                // once.
                performScrubSeek(*pendingScrubFrame_, *s, *s->clip);
                return;
            }
        }
    pendingScrubFrame_.reset();
}

// ---- preloading ----

bool ClipStageTypingOverlay::hasTypingFrames(std::string_view clipID) const {
    const auto it = typingFrameCache_.find(clipID);
    return it != typingFrameCache_.end() && !it->second.empty();
}

// Asks for the same cached images that showTypingLayers needs. That method can still refuse if the
// host layer or the manifest set is missing.
bool ClipStageTypingOverlay::hasTypingLayerFrames(std::string_view keysClipID) const {
    const auto tail = typingTailCache_.find(keysClipID);
    const auto head = typingHeadCache_.find(keysClipID);
    return typingBodyMaskCache_.find(keysClipID) != typingBodyMaskCache_.end() && tail != typingTailCache_.end() &&
           !tail->second.empty() && head != typingHeadCache_.end() && !head->second.empty() &&
           hasTypingFrames(keysClipID);
}

bool ClipStageTypingOverlay::hasNoTailFrames(std::string_view baseClipID) const {
    const auto it = typingNoTailCache_.find(baseClipID);
    return it != typingNoTailCache_.end() && !it->second.empty();
}

// Adds up all five caches on each call, so there is no running total to keep in step when entries
// are evicted or replaced.
std::size_t ClipStageTypingOverlay::typingCacheBytes() const {
    std::size_t total = 0;
    for (const auto& [id, frames] : typingFrameCache_)
        for (const auto& [i, image] : frames) total += image.byteCount();
    for (const auto* cache : {&typingTailCache_, &typingHeadCache_, &typingNoTailCache_})
        for (const auto& [id, images] : *cache)
            for (const auto& image : images) total += image.byteCount();
    for (const auto& [id, image] : typingBodyMaskCache_) total += image.byteCount();
    return total;
}

bool ClipStageTypingOverlay::fitsTypingCap(std::size_t addedBytes) const {
    // The first test keeps the subtraction from wrapping around: the sizes are unsigned, and an
    // addition larger than the cap would otherwise turn into a huge allowance.
    return addedBytes <= kMaxTypingCacheBytes && typingCacheBytes() <= kMaxTypingCacheBytes - addedBytes;
}

// Prepares the caches for one pair of keys and mouse clips: evicts entries of other sessions,
// stops the previous run, collects jobs for what is still missing and starts them as a new run.
// Calling it again for the same pair keeps what is cached and queues the rest anew.
void ClipStageTypingOverlay::preloadTyping(std::string_view keysClipID, std::string_view mouseClipID) {
    if (!host_.catalog() || !host_.catalog()->manifest.typingManifest) return;
    const Diz77ClipManifest& manifest = host_.catalog()->manifest;
    const Diz77TypingManifest& typing = *manifest.typingManifest;
    const std::string keys(keysClipID);
    const std::string mouse(mouseClipID);
    const double petSize = host_.petSize();
    const double pixelsPerPoint = host_.pixelsPerPoint();

    std::erase_if(typingFrameCache_, [&](const auto& entry) {
        return entry.first != keys && entry.first != mouse && entry.first != kPawsOnClipID &&
               entry.first != kToMouseClipID;
    });
    std::erase_if(typingTailCache_, [&](const auto& entry) { return entry.first != keys; });
    std::erase_if(typingHeadCache_, [&](const auto& entry) { return entry.first != keys; });
    // The tail-less cache is not trimmed: its entries belong to the two fixed base clips, which
    // serve every keys clip.
    std::erase_if(typingBodyMaskCache_, [&](const auto& entry) { return entry.first != keys; });

    ++typingPreloadGeneration_;
    cancelTypingPreload();

    using DecodeJob = PreloadRun::DecodeJob;
    using ContiguousJob = PreloadRun::ContiguousJob;
    using Range = std::pair<std::int64_t, std::int64_t>;
    const auto makeDecodeJob = [&](std::string_view clipID, const std::vector<Range>& ranges) -> std::optional<DecodeJob> {
        // A clip counts as done as soon as it has an entry, so all the ranges it needs must be in
        // a single job.
        if (typingFrameCache_.find(clipID) != typingFrameCache_.end()) return std::nullopt;
        const Diz77ClipInfo* clip = manifest.clip(clipID);
        if (!clip) return std::nullopt;
        // No movie holds more frames than this, so a manifest claiming more is cut here.
        const std::int64_t m = clampedCount(clip->frames) - 1;
        DecodeJob job;
        std::int64_t maxFrame = 0;
        for (const auto& [lo, hi] : ranges) {
            // For a clip of 60 frames, 50 to 80 is cut to 50 to 59, and 70 to 80 shrinks to the
            // last frame, 59. A reversed range or a clip without frames adds nothing. Overlapping
            // ranges cost no extra decoding, as the indices form a set.
            if (hi < lo || m < 0) continue;
            const std::int64_t a = std::max<std::int64_t>(std::min(lo, m), 0);
            const std::int64_t b = std::max(std::min(hi, m), a);
            for (std::int64_t i = a; i <= b; ++i) job.indices.insert(static_cast<int>(i));
            maxFrame = std::max(maxFrame, b);
        }
        if (job.indices.empty()) return std::nullopt;
        job.clipID = std::string(clipID);
        job.url = clip->url;
        job.maxFrame = static_cast<int>(maxFrame);
        const Rect r = manifest.displayRect(*clip, petSize, 1);
        // Frames are decoded at the size they are shown at, not the movie's full size, which keeps
        // the caches small.
        job.outputSize = {pixelSide(r.width(), pixelsPerPoint, clip->size.width, kMaxMovieFrameWidthPx),
                          pixelSide(r.height(), pixelsPerPoint, clip->size.height, kMaxMovieFrameHeightPx)};
        return job;
    };
    const auto segmentRange = [&](std::string_view clipID, std::string_view name) -> std::optional<Range> {
        auto seg = typing.segment(clipID, name);
        if (!seg) return std::nullopt;
        return Range{seg->from, seg->to};
    };

    std::vector<DecodeJob> firstList;
    if (auto range = segmentRange(kPawsOnClipID, "pawsOn"))
        if (auto job = makeDecodeJob(kPawsOnClipID, {*range})) firstList.push_back(std::move(*job));
    {
        std::vector<Range> ranges;
        for (auto name : kKeysSegments)
            if (auto range = segmentRange(keys, name)) ranges.push_back(*range);
        if (auto job = makeDecodeJob(keys, ranges)) firstList.push_back(std::move(*job));
    }

    std::optional<PreloadRun::BodyMask> bodyMask;
    std::optional<ContiguousJob> tailJob;
    std::optional<ContiguousJob> headJob;
    std::vector<ContiguousJob> noTailJobs;
    const auto* layers = typing.layersManifest ? &*typing.layersManifest : nullptr;
    const Diz77TypingLayersManifest::SetSpec* set = nullptr;
    if (layers)
        if (auto it = layers->setsByClipID.find(keys); it != layers->setsByClipID.end()) set = &it->second;
    // A parameter used as a switch. Below 0.5 no mask, tail, head or tail-less movie is queued,
    // and the run decodes whole frames only.
    if (services_.params.value("typingLayersEnabled") >= 0.5 && layers && set) {
        const auto& spec = *set;
        const Diz77ClipInfo* keysClip = manifest.clip(keys);
        const Rect frameRect = keysClip ? manifest.displayRect(*keysClip, petSize, 1) : Rect{};
        const double sx = frameRect.width() / std::max(spec.canvasWidth, 1.0);
        const double sy = frameRect.height() / std::max(spec.canvasHeight, 1.0);
        // Uses the same canvas-to-frame scale as layoutTypingTailAndHead, so the images are
        // decoded at the size at which they are placed.
        const auto layerSize = [&](const Rect& rect) {
            return MoviePixelSize{pixelSide(rect.width() * sx, pixelsPerPoint, rect.width(), kMaxMovieFrameWidthPx),
                                  pixelSide(rect.height() * sy, pixelsPerPoint, rect.height(), kMaxMovieFrameHeightPx)};
        };
        // The loader is checked here because runPreloadStep calls it without asking; no mask entry
        // may be queued without one.
        if (services_.imageLoader && typingBodyMaskCache_.find(keys) == typingBodyMaskCache_.end())
            bodyMask = PreloadRun::BodyMask{keys, spec.bodyMaskURL};
        if (typingTailCache_.find(keys) == typingTailCache_.end())
            tailJob = ContiguousJob{ContiguousJob::Kind::tail, keys, spec.tail.url,
                                    static_cast<int>(clampedCount(spec.tail.frames)), layerSize(spec.tail.rect)};
        if (typingHeadCache_.find(keys) == typingHeadCache_.end())
            headJob = ContiguousJob{ContiguousJob::Kind::head, keys, spec.head.url,
                                    static_cast<int>(clampedCount(spec.head.frames)), layerSize(spec.head.rect)};
        for (auto id : {kPawsOnClipID, kToMouseClipID}) {
            const auto transition = layers->transitionsByBaseID.find(id);
            if (transition == layers->transitionsByBaseID.end() ||
                typingNoTailCache_.find(id) != typingNoTailCache_.end())
                continue;
            const Diz77ClipInfo* base = manifest.clip(transition->second.baseClipID);
            MoviePixelSize size;  // the movie's own without a clip to measure
            if (base) {
                const Rect r = manifest.displayRect(*base, petSize, 1);
                size = {pixelSide(r.width(), pixelsPerPoint, base->size.width, kMaxMovieFrameWidthPx),
                        pixelSide(r.height(), pixelsPerPoint, base->size.height, kMaxMovieFrameHeightPx)};
            }
            noTailJobs.push_back(ContiguousJob{ContiguousJob::Kind::noTail, std::string(id), transition->second.url,
                                               static_cast<int>(clampedCount(transition->second.frames)), size});
        }
    }

    std::vector<DecodeJob> secondList;
    // The whole mouse clip is requested, not just a segment of it. These jobs form the second list
    // and run after the keys clip's frames.
    if (const Diz77ClipInfo* clip = manifest.clip(mouse); clip && clip->frames >= 1)
        if (auto job = makeDecodeJob(mouse, {Range{0, clip->frames - 1}})) secondList.push_back(std::move(*job));
    if (auto range = segmentRange(kToMouseClipID, "toMouse"))
        if (auto job = makeDecodeJob(kToMouseClipID, {*range})) secondList.push_back(std::move(*job));

    if (firstList.empty() && secondList.empty() && !tailJob && !headJob && noTailJobs.empty() && !bodyMask) return;

    auto run = std::make_shared<PreloadRun>();
    run->generation = typingPreloadGeneration_;
    // The order matters twice: entries run one after another, and those that finish first claim
    // room under the byte cap. The mask comes first, then the paws-on frames, tail, head and keys
    // frames, then the mouse clips, and the tail-less movies last.
    if (bodyMask) run->ops.emplace_back(std::move(*bodyMask));
    const auto isPawsOn = [](const DecodeJob& job) { return job.clipID == kPawsOnClipID; };
    if (auto it = std::find_if(firstList.begin(), firstList.end(), isPawsOn); it != firstList.end()) {
        run->ops.emplace_back(std::move(*it));
        // Taken out of the list once moved, so the loop below does not queue an emptied job.
        firstList.erase(it);
    }
    if (tailJob) run->ops.emplace_back(std::move(*tailJob));
    if (headJob) run->ops.emplace_back(std::move(*headJob));
    for (auto& job : firstList) run->ops.emplace_back(std::move(job));
    for (auto& job : secondList) run->ops.emplace_back(std::move(job));
    for (auto& job : noTailJobs) run->ops.emplace_back(std::move(job));
    // Stored before the first step, so cancelTypingPreload can reach the run from its start and
    // its last step can clear the member.
    typingPreloadTask_ = run;
    runPreloadStep(run);
}

// Starts one entry and returns; the entry's completion calls this again. An entry that fails,
// comes back empty or does not fit is skipped and the run goes on.
void ClipStageTypingOverlay::runPreloadStep(const std::shared_ptr<PreloadRun>& run) {
    if (run->cancelled) return;
    if (run->next >= run->ops.size()) {
        // A newer preload may have taken the member over, and a finished run must not clear that
        // one.
        if (typingPreloadGeneration_ == run->generation && typingPreloadTask_ == run) typingPreloadTask_.reset();
        return;
    }
    // The position moves on before the work starts, so a completion that fires right away
    // continues with the next entry instead of repeating this one.
    PreloadRun::Op op = run->ops[run->next++];
    std::weak_ptr<const void> lifetime = host_.lifetime();
    // Each result is kept only while this preload is still the overlay's current one.
    const auto current = [lifetime, run]() -> std::shared_ptr<const void> {
        // Returns the locked pointer rather than a yes or no, so the completion keeps the stage
        // alive until it is done.
        auto alive = lifetime.lock();
        if (!alive || run->cancelled) return nullptr;
        return alive;
    };

    if (auto* mask = std::get_if<PreloadRun::BodyMask>(&op)) {
        services_.imageLoader->load(mask->url, [this, current, run, key = mask->key](LayerImage image) {
            const auto alive = current();
            if (!alive) return;
            if (!image.empty() && typingPreloadGeneration_ == run->generation && fitsTypingCap(image.byteCount()))
                typingBodyMaskCache_[key] = std::move(image);
            runPreloadStep(run);
        });
        return;
    }
    if (auto* job = std::get_if<PreloadRun::DecodeJob>(&op)) {
        run->current = services_.movies.decodeFrames(
            job->url, job->indices, job->maxFrame, job->outputSize,
            [this, current, run, clipID = job->clipID](MovieService::FramesResult result) {
                const auto alive = current();
                if (!alive) return;
                if (result && !result->empty() && typingPreloadGeneration_ == run->generation) {
                    std::size_t bytes = 0;
                    for (const auto& [i, image] : *result) bytes += image.byteCount();
                    // A clip's frames are kept together or not at all, because a partial entry
                    // would make later preloads take the clip as done.
                    if (fitsTypingCap(bytes)) typingFrameCache_[clipID] = std::move(*result);
                }
                runPreloadStep(run);
            });
        return;
    }
    const auto& job = std::get<PreloadRun::ContiguousJob>(op);
    run->current = services_.movies.decodeContiguous(
        job.url, job.frameCount, job.outputSize,
        [this, current, run, kind = job.kind, key = job.key](MovieService::SequenceResult result) {
            const auto alive = current();
            if (!alive) return;
            if (result && !result->empty() && typingPreloadGeneration_ == run->generation) {
                std::size_t bytes = 0;
                for (const auto& image : *result) bytes += image.byteCount();
                if (fitsTypingCap(bytes)) {
                    // The kind chosen when the job was built decides the destination; tail and
                    // head are keyed by the keys clip, tail-less images by the base clip.
                    switch (kind) {
                        case PreloadRun::ContiguousJob::Kind::tail: typingTailCache_[key] = std::move(*result); break;
                        case PreloadRun::ContiguousJob::Kind::head: typingHeadCache_[key] = std::move(*result); break;
                        case PreloadRun::ContiguousJob::Kind::noTail: typingNoTailCache_[key] = std::move(*result); break;
                    }
                }
            }
            runPreloadStep(run);
        });
}

}  // namespace nappaw
