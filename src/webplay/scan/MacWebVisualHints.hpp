#pragma once
// What the accessibility tree cannot say about a page: how bright its pictures are and
// whether its videos move. Small screen slices of a finished scan's images and videos
// become brightness and animation hints, and up to two of the scan's possible video groups
// become videos when their picture moves. The slices are only measured, in memory, and
// dropped at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/LayerImage.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"

namespace nappaw {

class MacScreenSliceCapturer;
class RunLoop;

namespace web_visual_hints {
// The measured slice: 24 × 16 pixels, bytes red, green, blue, alpha (premultiplied).
inline constexpr int kSliceWidth = 24;
inline constexpr int kSliceHeight = 16;
inline constexpr std::size_t kSliceBytes = static_cast<std::size_t>(kSliceWidth) * kSliceHeight * 4;
// Two slices of a playing video differ at least this much.
inline constexpr double kMotionThreshold = 0.012;
// The wait between the two slices of a motion test.
inline constexpr double kMotionWaitSeconds = 0.22;
// Possible video groups tested per scan; each costs a wait.
inline constexpr std::size_t kMaxCandidatesTested = 2;
// Pictures and videos smaller than this many pet sizes are not looked at.
inline constexpr double kImageMinWidthBodies = 1.5;
inline constexpr double kImageMinHeightBodies = 1.0;
inline constexpr double kVideoMinWidthBodies = 1.35;
inline constexpr double kVideoMinHeightBodies = 0.85;
}  // namespace web_visual_hints

// One capture: the screen inside a desktop rectangle without the listed windows; the
// completion gets the picture or nothing, on the main actor.
using MacWebSliceCapture = std::function<void(Rect quartzRect, std::vector<std::uint32_t> excludingWindowIDs,
                                              std::function<void(std::optional<LayerImage>)> completion)>;
// The capture of the real capturer, which must outlive every call made with it.
MacWebSliceCapture sliceCaptureOf(MacScreenSliceCapturer& capturer);

// The regions looked at, from an element's desktop rectangle: the middle of a picture (at
// most 120 × 80) and the middle of a video (at most 160 × 90).
Rect imageSliceRegion(const Rect& quartz);
Rect motionSliceRegion(const Rect& quartz);

// The picture reduced to the 24 × 16 slice; empty for an empty picture.
std::vector<std::uint8_t> downsampleSlice(const LayerImage& picture);
// The mean brightness (0 … 1) of the picture's slice; 0.5 when there is no slice.
double sliceBrightness(const LayerImage& picture);

struct MacWebVisualHintsRequest {
    bool sampleImageBrightness = false;
    bool detectVideoMotion = false;
    std::vector<std::uint32_t> excludingWindowIDs;  // passed to every capture
    double petSize = 104;
    // The caller's task was cancelled; asked after every wait between two slices.
    std::function<bool()> isCancelled;
};

// Whether the picture inside `quartzRect` (already the motion region) moves: two slices
// 0.22 s apart. False when a capture gives nothing or the task was cancelled meanwhile.
// Main actor; the completion comes on the main actor.
void detectSliceMotion(RunLoop& mainLoop, const MacWebSliceCapture& capture,
                       std::vector<std::uint32_t> excludingWindowIDs, Rect quartzRect,
                       std::function<bool()> isCancelled, std::function<void(bool)> completion);

// The scan with its hints added (a new value; the input is not changed). Returns the scan
// unchanged when a password field has the focus, the page is blocked, screen capture is
// not allowed or neither hint is asked for. Captures run one after the other. Main actor;
// the completion comes once, on the main actor (for a refusal, later as well).
void enrichVisualHints(RunLoop& mainLoop, MacWebSliceCapture capture, MacWebScanResult scan,
                       MacWebVisualHintsRequest request, std::function<void(MacWebScanResult)> completion);

}  // namespace nappaw
