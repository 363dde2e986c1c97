/*
 * Works out the scale at which the window-hang clips are drawn into their frames. catPixel derives
 * one from the looking-round clip; geometryFor takes such a scale as a ceiling and lowers it until
 * the poses fit.
 */
#include "WelcomeHang.hpp"

#include <algorithm>
#include <cmath>

#include "CatRig.hpp"
#include "Render.hpp"

namespace artgen::welcome {

const std::vector<HangFrame>& hangFrames() {
    // The mock window is 268 x 112 points, its centre 84 points below the stage's; the hang
    // frame is centred 54.8 and the climb frame 33.1 points below the window's centre offset.
    static const std::vector<HangFrame> frames{{"32-window-hang", "raz77f_32-window-hang", 115, 197, 71.7},
                                               {"33-window-climb-up", "raz77f_33-window-climb-up", 142, 229, 109.4}};
    return frames;
}

double catPixel(const std::vector<ClipSpec>& clips, double sitHeightPx) {
    const double flowPixel = flow::flowPixelScale(sitHeightPx);
    for (const auto& c : clips)
        if (c.file == "raz77_lookaround") {
            const Geometry g = artgen::geometryFor(clipBounds(c));
            const double sitPt = sitHeightPx * std::min(159.0 / g.width, 117.0 / g.height);
            return flowPixel * 2 * sitPt / flow::kReferenceHeightPx;
        }
    // Reached when the list lacks that clip.
    return flowPixel;
}

flow::FlowGeometry geometryFor(const flow::FlowClip& clip, const HangFrame& frame, double pixel) {
    QRectF rig;
    // One union over all poses gives one scale, so the cat keeps its size throughout the clip.
    for (int f = 0; f < clip.frames; ++f) rig |= CatRig::bounds(clip.pose(f));
    constexpr int kMargin = 2;
    flow::FlowGeometry g;
    g.width = 2 * int(std::lround(frame.w));
    g.height = 2 * int(std::lround(frame.h));
    g.ax = g.width / 2;
    // For the hang frame, 394 * 71.7 / 197 = 143.4, so row 143.
    g.edgeY = int(std::lround(g.height * frame.edge / frame.h));
    double p = pixel;
    // Extents run from the rig's origin, placed at (ax, edgeY); the 1.0 floor keeps the divisor
    // positive when a side is empty.
    p = std::min(p, (g.ax - kMargin) / std::max({-rig.left(), rig.right(), 1.0}));
    p = std::min(p, (g.edgeY - kMargin) / std::max(-rig.top(), 1.0));
    p = std::min(p, (g.height - g.edgeY - kMargin) / std::max(rig.bottom(), 1.0));
    g.pixel = p;
    return g;
}

}  // namespace artgen::welcome
