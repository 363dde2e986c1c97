#pragma once
// One playable clip of a character: its movie, frames, geometry and the optional blocks
// of the clip manifest (walk cycle, jump and landing frames, tracks, exits, hubs).
// Lengths are clip pixels of the clip's own movie, y down; frames are 0-based.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"
#include "motion/MotionHub.hpp"
#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

class Diz77ClipManifest;
class ResourceFolder;
struct Diz77ClipManifestFile;
enum class MovieCheck;

struct Diz77ClipInfo {
    struct FootTrack {
        std::int64_t startFrame = 0;
        std::int64_t stride = 1;
        std::vector<double> dx;
        std::vector<double> dy;

        // Linear interpolation over `values` (dx or dy) at a frame; frames before the
        // first sample give the first value. 0 for an empty table.
        static double sample(std::int64_t startFrame, std::int64_t stride, std::span<const double> values,
                             double frame);

        friend bool operator==(const FootTrack&, const FootTrack&) = default;
    };

    struct FloorClampTrack {
        std::int64_t startFrame = 0;
        std::int64_t stride = 1;
        std::vector<double> liftPx;

        // Lift of the body above the floor at a frame, clip px, never negative.
        double lift(double frame) const;

        friend bool operator==(const FloorClampTrack&, const FloorClampTrack&) = default;
    };

    std::string id;
    std::filesystem::path url;
    std::int64_t frames = 2;
    double fps = 1;
    Size size;
    double anchorX = 0;
    double footY = 0;
    bool nativeFacingLeft = false;
    std::optional<std::int64_t> loopStart;
    std::optional<std::int64_t> loopEnd;
    std::vector<double> dx;
    std::int64_t maskCount = 0;
    std::vector<double> screenX;
    std::optional<double> cyclePx;
    std::optional<std::int64_t> cycleFrames;
    std::optional<std::int64_t> walkStartEnd;
    std::optional<std::int64_t> walkStopStart;
    std::optional<std::int64_t> takeoffFrame;
    std::optional<std::int64_t> takeoffStartFrame;
    std::optional<std::int64_t> landFrame;
    double scale = 1;
    std::optional<double> holdBottomBelowFoot;
    std::optional<double> takeoffFootOffsetX;
    std::optional<double> landContactOffsetX;
    std::optional<std::int64_t> holdFrame;
    std::optional<std::int64_t> landEndFrame;
    std::optional<std::int64_t> fullEndFrame;
    std::optional<double> fullEndOffsetX;
    std::optional<double> fullEndOffsetY;
    std::vector<double> frameScale;
    std::optional<std::int64_t> activeStart;
    std::optional<std::int64_t> activeEnd;
    std::optional<std::vector<std::int64_t>> exits;  // as written: unsorted, unfiltered
    std::optional<std::vector<double>> footSpan;
    std::optional<std::string> endTailSide;
    std::optional<std::int64_t> mirrorSwapFrame;
    std::optional<std::int64_t> liftoffFrame;
    std::optional<std::int64_t> touchdownFrame;
    std::optional<std::int64_t> apexFrame;
    std::optional<std::int64_t> crouchStartFrame;
    std::optional<std::int64_t> pushoffStartFrame;
    std::optional<FootTrack> footTrack;
    std::optional<FloorClampTrack> landingFloorClamp;
    std::optional<std::int64_t> settleStartFrame;
    std::optional<double> settleStartOffsetX;
    bool endsInSit = false;
    std::optional<MotionHub> startHub;
    std::optional<MotionHub> endHub;
    bool isLoopClip = false;
    std::optional<double> targetRate;
    bool pendingReview = false;
    bool isV5 = false;

    // Builds the records of one decoded manifest file into a manifest under construction
    // (its clips, masks and v5 ids). Entries whose movie is missing (when checked), with
    // fewer than 2 frames or without a positive rate are left out.
    static void make(const Diz77ClipManifestFile& file, bool isV5Library, const ResourceFolder* folder,
                     MovieCheck movieCheck, std::int64_t maskGrid, double libraryScale,
                     Diz77ClipManifest& manifest);

    // Timing and exits of the whole clip.
    SeamlessClipTiming exitFrames() const;
    // Timing of a running step: its loop range when looping, else frames startFrame up
    // to the exclusive endFrame (the clip's end when absent).
    SeamlessClipTiming exitFramesForStep(bool looping, std::int64_t startFrame,
                                         std::optional<std::int64_t> endFrame) const;
    // The walk loop when given, else (0, frames − 1) for a loop clip ((0, 2) for 2 frames).
    std::optional<std::pair<std::int64_t, std::int64_t>> loopRange() const;
    // Per-frame display scale, 0.5 … 1.4; 1 without a table.
    double frameScaleAt(double frame) const;
    // Clip pixels the feet of a playing walk clip have travelled since startFrame, with
    // `loops` wraps from loopEnd back to loopStart; none without a walk loop.
    std::optional<double> walkFrameAdvance(std::int64_t loops, std::int64_t startFrame, double frame) const;

    friend bool operator==(const Diz77ClipInfo&, const Diz77ClipInfo&) = default;
};

}  // namespace nappaw
