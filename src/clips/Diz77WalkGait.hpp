#pragma once
// A walk clip's cycle as numbers: the loop, the distance one loop covers, its playback
// rate, a travel gain and the foot tables, so the pet's position follows its feet.
// Frames of the clip; foot positions in clip pixels; cycle times assume 60 frames/s.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nappaw {

class MacMotionParamsStore;
struct Diz77ClipInfo;

struct Diz77WalkGait {
    struct Segment {
        std::int64_t start = 0;
        std::int64_t end = 0;  // not included
        float rate = 1;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::string clipID;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::int64_t introStart = 0;
    double introPx = 0;
    bool nativeFacingLeft = false;
    bool isV5 = false;
    double scale = 1;
    double cyclePx = 0;
    std::vector<Segment> segments;
    double travelGain = 1;
    std::vector<double> screenX;  // empty unless it reaches loopEnd
    std::vector<double> dx;

    // None unless the clip has a walk loop inside its foot table that moves the feet by
    // more than one clip pixel.
    static std::optional<Diz77WalkGait> make(const Diz77ClipInfo& clip, const MacMotionParamsStore& params);

    // The loop rate at a (finite) frame; the first segment's outside every segment.
    float rateAtFrame(double frame) const;
    // (speed in points per second, seconds per loop).
    std::pair<double, double> cycleSeconds(double pointsPerClipPixel) const;
    // Screen x of a frame relative to its foot position and the first frame; 0 outside
    // the tables.
    double screenOffset(std::int64_t index) const;

    friend bool operator==(const Diz77WalkGait&, const Diz77WalkGait&) = default;
};

}  // namespace nappaw
