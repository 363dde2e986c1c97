// The word the push and swat plays knock about. When the perform clip starts, a capture
// waits a moment (the paw is about to hit), takes a picture of the word from the screen,
// finds the page's colour behind it to paint over the real word, and hands both, with the
// word's rectangle and the play's numbers, to the runtime as its active word drop or swat;
// the per-frame word-effect step animates it from there.
//
// No permission to read the screen, a refused or failed capture, or a picture without a
// usable colour never stop the play: the record is stored without them and the overlay
// draws the shadow form of the effect. A play that ends meanwhile bumps the generation,
// which drops the late result. The picture stays in memory only.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "platform/LayerImage.hpp"
#include "webplay/CoverColor.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "world/WorldHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

namespace {

// The paw meets the word this long after the perform clip starts.
constexpr double kDropCaptureDelaySeconds = 0.88;
constexpr double kSwatCaptureDelaySeconds = 0.55;
// A pushed word falls at least this far (points) before it bounces.
constexpr double kLeastBounceDropPt = 36;

}  // namespace

void WebPlay::captureWebWordDrop(std::uint64_t generation, Rect playgroundRect, Rect quartzRect,
                                 const WebPlayPlan& plan, double dropDistance) {
    startWebWordCapture({.isSwat = false,
                         .generation = generation,
                         .playgroundRect = playgroundRect,
                         .quartzRect = quartzRect,
                         .facingLeft = plan.facingLeft,
                         .restoreDelay = plan.wordRestoreDelaySeconds,
                         .dropDistance = dropDistance,
                         .swatCount = plan.swatCount},
                        kDropCaptureDelaySeconds);
}

void WebPlay::captureWebWordSwat(std::uint64_t generation, Rect playgroundRect, Rect quartzRect,
                                 const WebPlayPlan& plan) {
    startWebWordCapture({.isSwat = true,
                         .generation = generation,
                         .playgroundRect = playgroundRect,
                         .quartzRect = quartzRect,
                         .facingLeft = plan.facingLeft,
                         .restoreDelay = plan.wordRestoreDelaySeconds,
                         .dropDistance = 0,
                         .swatCount = plan.swatCount},
                        kSwatCaptureDelaySeconds);
}

void WebPlay::startWebWordCapture(const WebWordCaptureRequest& request, double delaySeconds) {
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    webWordCaptureTask_ = hub_.services().runLoop.schedule(delaySeconds, [this, world, request] {
        auto alive = world.lock();
        if (!alive || runtime_.generation != request.generation) return;
        readWebWordPicture(request);
    });
}

void WebPlay::readWebWordPicture(const WebWordCaptureRequest& request) {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    const bool granted = capabilities && capabilities->screenRecordingGranted().value();
    MacScreenSliceCapturer* capturer = hub_.webSliceCapturer();
    if (!granted || !capturer) {
        storeWebWordCapture(request, nullptr, nullptr);
        return;
    }
    // The playground panel's window when the world knows its number; an empty list leaves
    // out every window of this application.
    std::vector<std::uint32_t> excluding;
    if (const std::optional<std::uint32_t> panel = hub_.directPlayWindowNumber()) excluding.push_back(*panel);
    std::weak_ptr<const void> world = hub_.lifetime();
    const auto delivered = [this, world, request](std::optional<LayerImage> picture) {
        auto alive = world.lock();
        if (!alive) return;
        if (!picture) {
            storeWebWordCapture(request, nullptr, nullptr);
            return;
        }
        // A word picture is at most 1024 × 512 pixels and the colour reads at most 152 of
        // them: cheap enough for the main actor.
        const std::optional<WebRgbaColor> color = coverColor(*picture);
        storeWebWordCapture(request, &*picture, color ? &*color : nullptr);
    };
    capturer->captureSlice(request.quartzRect, std::move(excluding), delivered);
}

void WebPlay::storeWebWordCapture(const WebWordCaptureRequest& request, const LayerImage* picture,
                                  const WebRgbaColor* color) {
    MacWebPlayRuntime& rt = runtime_;
    if (rt.generation != request.generation) return;
    // The colour hides the real word only where the picture moves instead of it.
    std::optional<LayerImage> image;
    std::optional<WebRgbaColor> cover;
    if (picture) {
        image = *picture;
        if (color) cover = *color;
    }
    const double direction = request.facingLeft ? -1.0 : 1.0;
    const double now = hub_.services().runLoop.uptimeSeconds();
    if (request.isSwat) {
        rt.activeWordSwat = MacWebPlayRuntime::ActiveWordSwat{.image = image,
                                                              .playgroundRect = request.playgroundRect,
                                                              .coverColor = cover,
                                                              .directionX = direction,
                                                              .swatCount = request.swatCount,
                                                              .startAt = now};
    } else {
        rt.activeWordDrop = MacWebPlayRuntime::ActiveWordDrop{.image = image,
                                                              .playgroundRect = request.playgroundRect,
                                                              .coverColor = cover,
                                                              .directionX = direction,
                                                              .bounceDropY = std::max(request.dropDistance,
                                                                                      kLeastBounceDropPt),
                                                              .restoreDelay = request.restoreDelay,
                                                              .startAt = now};
    }
    hub_.kickMotionLoop();
}

}  // namespace nappaw
