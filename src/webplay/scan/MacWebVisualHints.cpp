#include "webplay/scan/MacWebVisualHints.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/RunLoop.hpp"
#include "webplay/WebLuminanceEstimator.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"

namespace nappaw {

namespace hints = web_visual_hints;

namespace {
double extent(double from, double to) { return std::max(to - from, 0.0); }

// Two slices of one region, kWaitSeconds apart; the answer is whether they differ enough.
struct MotionTest : std::enable_shared_from_this<MotionTest> {
    RunLoop& loop;
    MacWebSliceCapture capture;
    std::vector<std::uint32_t> excluding;
    Rect region;
    std::function<bool()> isCancelled;
    std::function<void(bool)> completion;
    std::vector<std::uint8_t> first;
    TimerHandle wait;

    MotionTest(RunLoop& l, MacWebSliceCapture c, std::vector<std::uint32_t> e, Rect r, std::function<bool()> cancelled,
               std::function<void(bool)> done)
        : loop(l), capture(std::move(c)), excluding(std::move(e)), region(r), isCancelled(std::move(cancelled)),
          completion(std::move(done)) {}

    void start() {
        capture(region, excluding, [self = shared_from_this()](std::optional<LayerImage> picture) {
            if (!picture) return self->finish(false);
            self->first = downsampleSlice(*picture);
            self->wait = self->loop.schedule(hints::kMotionWaitSeconds, [self] { self->afterWait(); });
        });
    }
    void afterWait() {
        if (isCancelled && isCancelled()) return finish(false);
        capture(region, excluding, [self = shared_from_this()](std::optional<LayerImage> picture) {
            if (!picture) return self->finish(false);
            const std::vector<std::uint8_t> second = downsampleSlice(*picture);
            self->finish(WebLuminanceEstimator::meanAbsoluteDifference(self->first, second) >= hints::kMotionThreshold);
        });
    }
    void finish(bool moving) {
        auto done = std::move(completion);
        completion = nullptr;
        if (done) done(moving);
    }
};

// One pass over the scan's elements, then over its first video groups.
struct HintsJob : std::enable_shared_from_this<HintsJob> {
    RunLoop& loop;
    MacWebSliceCapture capture;
    MacWebScanResult scan;
    MacWebVisualHintsRequest request;
    std::function<void(MacWebScanResult)> completion;

    std::vector<WebElementRect> elements;
    std::unordered_map<WebElementRect, Rect> quartzByElement;
    std::unordered_map<WebElementRect, AccessibleElement> axElementByRect;
    std::size_t elementIndex = 0;
    std::size_t candidateIndex = 0;

    HintsJob(RunLoop& l, MacWebSliceCapture c, MacWebScanResult s, MacWebVisualHintsRequest r,
             std::function<void(MacWebScanResult)> done)
        : loop(l), capture(std::move(c)), scan(std::move(s)), request(std::move(r)), completion(std::move(done)) {}

    // Keeps the element (changed or not) with what the scan knew of its source.
    void keep(const WebElementRect& element, const std::optional<Rect>& quartz,
              const std::optional<AccessibleElement>& ax) {
        elements.push_back(element);
        if (quartz) quartzByElement.insert_or_assign(element, *quartz);
        if (ax) axElementByRect.insert_or_assign(element, *ax);
    }

    void run() {
        const std::vector<WebElementRect>& source = scan.snapshot.elements;
        while (elementIndex < source.size()) {
            const WebElementRect element = source[elementIndex++];
            std::optional<Rect> quartz;
            if (auto it = scan.quartzByElement.find(element); it != scan.quartzByElement.end()) quartz = it->second;
            std::optional<AccessibleElement> ax;
            if (auto it = scan.axElementByRect.find(element); it != scan.axElementByRect.end()) ax = it->second;
            const double width = extent(element.left, element.right);
            const double height = extent(element.top, element.bottom);
            const double pet = request.petSize;

            if (element.kind == WebElementKind::image && quartz && request.sampleImageBrightness &&
                width >= hints::kImageMinWidthBodies * pet && height >= hints::kImageMinHeightBodies * pet) {
                capture(imageSliceRegion(*quartz), request.excludingWindowIDs,
                        [self = shared_from_this(), element, quartz, ax](std::optional<LayerImage> picture) {
                            if (!picture) {
                                self->keep(element, quartz, ax);
                            } else {
                                const double brightness = sliceBrightness(*picture);
                                WebElementRect hinted(element.left, element.top, element.right, element.bottom,
                                                      WebElementKind::image,
                                                      std::isfinite(brightness) ? std::optional(std::min(brightness, 1.0))
                                                                                : std::nullopt,
                                                      false);
                                self->keep(hinted, quartz, ax);
                            }
                            self->run();
                        });
                return;
            }
            if (element.kind == WebElementKind::video && quartz && request.detectVideoMotion &&
                width >= hints::kVideoMinWidthBodies * pet && height >= hints::kVideoMinHeightBodies * pet) {
                detectSliceMotion(loop, capture, request.excludingWindowIDs, motionSliceRegion(*quartz),
                                  request.isCancelled, [self = shared_from_this(), element, quartz, ax](bool moving) {
                                      const WebElementRect hinted(element.left, element.top, element.right,
                                                                  element.bottom, WebElementKind::video, std::nullopt,
                                                                  moving);
                                      self->keep(hinted, quartz, ax);
                                      self->run();
                                  });
                return;
            }
            keep(element, quartz, ax);
        }

        const std::size_t tested = std::min(hints::kMaxCandidatesTested, scan.videoCandidates.size());
        if (request.detectVideoMotion && candidateIndex < tested) {
            const AxVideoCandidate candidate = scan.videoCandidates[candidateIndex++];
            detectSliceMotion(loop, capture, request.excludingWindowIDs, motionSliceRegion(candidate.quartz),
                              request.isCancelled, [self = shared_from_this(), candidate](bool moving) {
                                  if (moving) {
                                      const WebElementRect video(candidate.rect.left, candidate.rect.top,
                                                                 candidate.rect.right, candidate.rect.bottom,
                                                                 WebElementKind::video, std::nullopt, true);
                                      self->keep(video, candidate.quartz, candidate.element);
                                  }
                                  self->run();
                              });
            return;
        }
        finish();
    }

    void finish() {
        MacWebScanResult out = std::move(scan);
        WebPageSnapshotFields fields = out.snapshot;
        fields.elements = std::move(elements);
        out.snapshot = WebPageSnapshot(std::move(fields));
        out.quartzByElement = std::move(quartzByElement);
        out.axElementByRect = std::move(axElementByRect);
        auto done = std::move(completion);
        completion = nullptr;
        if (done) done(std::move(out));
    }
};
}  // namespace

MacWebSliceCapture sliceCaptureOf(MacScreenSliceCapturer& capturer) {
    return [&capturer](Rect quartzRect, std::vector<std::uint32_t> excluding,
                       std::function<void(std::optional<LayerImage>)> completion) {
        capturer.captureSlice(quartzRect, std::move(excluding), std::move(completion));
    };
}

Rect imageSliceRegion(const Rect& quartz) {
    const double w = quartz.width();
    const double h = quartz.height();
    return {quartz.midX() - std::min(0.25 * w, 60.0), quartz.midY() - std::min(0.25 * h, 40.0),
            std::min(std::max(0.5 * w, 16.0), 120.0), std::min(std::max(0.5 * h, 16.0), 80.0)};
}

Rect motionSliceRegion(const Rect& quartz) {
    const double w = quartz.width();
    const double h = quartz.height();
    return {quartz.midX() - std::min(0.3 * w, 80.0), quartz.midY() - std::min(0.3 * h, 45.0),
            std::min(std::max(0.6 * w, 24.0), 160.0), std::min(std::max(0.6 * h, 18.0), 90.0)};
}

std::vector<std::uint8_t> downsampleSlice(const LayerImage& picture) {
    if (picture.empty()) return {};
    const LayerImage small = MacScreenSliceCapturer::scaledToFit(picture, hints::kSliceWidth, hints::kSliceHeight);
    if (small.empty() || small.width() != hints::kSliceWidth || small.height() != hints::kSliceHeight) return {};
    std::vector<std::uint8_t> slice(hints::kSliceBytes, 0);
    std::size_t o = 0;
    for (int y = 0; y < hints::kSliceHeight; ++y) {
        for (int x = 0; x < hints::kSliceWidth; ++x) {
            const BgraPixel p = small.pixel(x, y);  // both premultiplied: only the byte order changes
            slice[o++] = p.r;
            slice[o++] = p.g;
            slice[o++] = p.b;
            slice[o++] = p.a;
        }
    }
    return slice;
}

double sliceBrightness(const LayerImage& picture) {
    const std::vector<std::uint8_t> slice = downsampleSlice(picture);
    if (slice.size() < 4) return 0.5;
    return WebLuminanceEstimator::meanLuminance(slice, 4, false);
}

void detectSliceMotion(RunLoop& mainLoop, const MacWebSliceCapture& capture,
                       std::vector<std::uint32_t> excludingWindowIDs, Rect quartzRect,
                       std::function<bool()> isCancelled, std::function<void(bool)> completion) {
    std::make_shared<MotionTest>(mainLoop, capture, std::move(excludingWindowIDs), quartzRect, std::move(isCancelled),
                                 std::move(completion))
        ->start();
}

void enrichVisualHints(RunLoop& mainLoop, MacWebSliceCapture capture, MacWebScanResult scan,
                       MacWebVisualHintsRequest request, std::function<void(MacWebScanResult)> completion) {
    const WebPageSnapshot& s = scan.snapshot;
    if (s.isSecureInputFocused || s.isBlockedByPrivacyOrFocus || !s.hasVisualSlicePermission ||
        (!request.sampleImageBrightness && !request.detectVideoMotion) || !capture) {
        mainLoop.post([scan = std::move(scan), completion = std::move(completion)]() mutable {
            completion(std::move(scan));
        });
        return;
    }
    std::make_shared<HintsJob>(mainLoop, std::move(capture), std::move(scan), std::move(request), std::move(completion))
        ->run();
}

}  // namespace nappaw
