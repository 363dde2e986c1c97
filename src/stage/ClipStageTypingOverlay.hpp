#pragma once
// The clip stage's typing overlay: the pet at its keyboard drawn over the stage from decoded
// still frames (a layered set with live tail and head, a tail-less transition over the
// live tail, or one whole frame), the fading tail, hiding and purging; the movie scrub of
// the mouse clip where no frames are decoded; and the preloading that decodes a typing
// session's frames ahead of time.
//
// Owned by the stage and reaching it only through ClipStageTypingHost. Main actor only;
// its timers and decodes hold the stage's lifetime weakly and re-check the stamp they were
// started under (the stage's `generation`, a slot's token, the preload generation).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/LayerImage.hpp"
#include "stage/ClipStageTypingHost.hpp"
#include "stage/Diz77ClipStageServices.hpp"
#include "typing/layers/TypingLayerVisibility.hpp"

namespace nappaw {

class ClipStageTypingOverlay {
public:
    // Decoded typing frames held at once, over every typing cache. One session at the
    // on-screen size needs a few tens of megabytes; a result that would pass this is not
    // kept (the typing stage then draws that part another way).
    static constexpr std::size_t kMaxTypingCacheBytes = 96u * 1024u * 1024u;

    ClipStageTypingOverlay(ClipStageTypingHost& host, Diz77ClipStageServices services);
    ~ClipStageTypingOverlay();
    ClipStageTypingOverlay(const ClipStageTypingOverlay&) = delete;
    ClipStageTypingOverlay& operator=(const ClipStageTypingOverlay&) = delete;

    // ---- typing overlay ----
    bool showTypingLayers(std::string_view keysClipID, int frame, int tailFrame, int headFrame);
    bool showTypingTransition(std::string_view baseClipID, int frame, std::string_view keysClipID, int tailFrame);
    bool showTypingFrame(std::string_view clipID, int frame);
    void showTypingTailFrame(std::string_view keysClipID, int tailFrame, float opacity);
    void hideTypingLayers(bool immediately, bool keepTailForFade);
    void purgeTypingCaches();
    bool isShowingClip(std::string_view clipID) const;
    const TypingLayerVisibilityState& typingLayerVisibility() const { return typingLayerVisibility_; }
    const std::shared_ptr<Layer>& typingTailLayer() const { return typingTailLayer_; }
    const std::shared_ptr<Layer>& typingFrameLayer() const { return typingFrameLayer_; }
    const std::shared_ptr<Layer>& typingBodyMaskLayer() const { return typingBodyMaskLayer_; }
    const std::shared_ptr<Layer>& typingHeadLayer() const { return typingHeadLayer_; }
    const std::shared_ptr<const Diz77ClipInfo>& typingFrameClip() const { return typingFrameClip_; }

    // ---- typing frame scrub ----
    bool scrub(std::string_view clipID, int frame);
    void seekScrubFrame(int frame);
    const std::optional<std::string>& scrubClipID() const { return scrubClipID_; }
    bool isScrubSeeking() const { return isScrubSeeking_; }
    std::optional<int> pendingScrubFrame() const { return pendingScrubFrame_; }
    std::optional<int> lastScrubbedFrame() const { return lastScrubbedFrame_; }

    // ---- typing frame preloading ----
    void preloadTyping(std::string_view keysClipID, std::string_view mouseClipID);
    bool hasTypingFrames(std::string_view clipID) const;
    bool hasTypingLayerFrames(std::string_view keysClipID) const;
    bool hasNoTailFrames(std::string_view baseClipID) const;
    std::uint64_t typingPreloadGeneration() const { return typingPreloadGeneration_; }
    bool isTypingPreloadRunning() const { return typingPreloadTask_ != nullptr; }
    // Bytes of decoded pictures in the typing caches.
    std::size_t typingCacheBytes() const;

    // ---- what the stage calls as it hosts, plays and takes the stage over ----
    // The overlay's layers above the movie slots of a new host; the body mask only masks.
    void addLayersTo(Layer& host);
    void removeLayersFromHost();
    // The frame shown laid out again for the host's bounds and pet size.
    void layoutForHost();
    // The layers as their state says, unless a delayed hide is still to take the overlay away.
    void applyUnlessHiding();
    void applyTypingLayerVisibility();
    void cancelDelayedHide();
    // A movie step comes on screen in the overlay's place.
    void switchToStageClip(const std::string& clipID);
    // Every layer hidden and emptied, the caches kept.
    void resetToHidden();
    void clearScrub();

private:
    struct PreloadRun;
    using FrameMap = std::map<int, LayerImage>;
    template <typename V>
    using ByID = std::map<std::string, V, std::less<>>;

    static LayerImage pickFrame(const FrameMap& frames, int frame, std::int64_t frameCount);
    static LayerImage pickSequence(const std::vector<LayerImage>& images, std::int64_t index);
    // The overlay takes the stage over to show clip's frames with the keys' tail and head: the
    // frame layer is laid out again unless it already shows frameClipID with those keys.
    void takeStageOver(const std::shared_ptr<const Diz77ClipInfo>& clip, std::string_view frameClipID,
                       const std::string& keys, TypingLayerVisibilityMode mode);
    void layoutTypingFrameLayer(const Diz77ClipInfo& clip);
    void layoutTypingTailAndHead(const std::string& keysClipID);
    void performScrubSeek(int frame, const ClipStageTypingHost::SlotMovie& slot, const Diz77ClipInfo& clip);
    void scrubSeekDidFinish(const std::string& clipID, std::uint64_t token);
    void runPreloadStep(const std::shared_ptr<PreloadRun>& run);
    void cancelTypingPreload();
    bool fitsTypingCap(std::size_t addedBytes) const;

    ClipStageTypingHost& host_;
    Diz77ClipStageServices services_;

    std::optional<std::string> scrubClipID_;
    bool isScrubSeeking_ = false;
    std::optional<int> pendingScrubFrame_;
    std::optional<int> lastScrubbedFrame_;
    std::shared_ptr<Layer> typingTailLayer_;
    std::shared_ptr<Layer> typingFrameLayer_;
    std::shared_ptr<Layer> typingBodyMaskLayer_;
    std::shared_ptr<Layer> typingHeadLayer_;
    std::shared_ptr<const Diz77ClipInfo> typingFrameClip_;
    ByID<FrameMap> typingFrameCache_;
    ByID<std::vector<LayerImage>> typingTailCache_;
    ByID<std::vector<LayerImage>> typingHeadCache_;
    ByID<LayerImage> typingBodyMaskCache_;
    ByID<std::vector<LayerImage>> typingNoTailCache_;
    TypingLayerVisibilityState typingLayerVisibility_;
    std::uint64_t typingPreloadGeneration_ = 0;
    std::shared_ptr<PreloadRun> typingPreloadTask_;
    TimerHandle typingFrameHideTask_;
};

}  // namespace nappaw
