#pragma once
// The welcome's window-hang act plays the hang loop and the climb over its small mock
// window, each framed w x h points, the frame's top `edge` points above the window's top
// edge and the cat's x on the frame's centre. These are the flow clips drawn into those
// frames ("raz77f_32-window-hang", "raz77f_33-window-climb-up"), two pixels a point.
#include <vector>

#include "Clips.hpp"
#include "FlowClips.hpp"

namespace artgen::welcome {

struct HangFrame {
    const char* id;    // the flow clip drawn
    const char* file;  // movie base name (".mov" appended)
    double w, h, edge;
};

const std::vector<HangFrame>& hangFrames();

// Flow pixels per rig unit that show the cat as large as the act's looking-round clip shows it
// (that clip is fitted into 159 x 117 points).
double catPixel(const std::vector<ClipSpec>& clips, double sitHeightPx);
// The frame of `clip` drawn into `frame`: the largest cat that fits, no larger than `pixel`.
flow::FlowGeometry geometryFor(const flow::FlowClip& clip, const HangFrame& frame, double pixel);

}  // namespace artgen::welcome
