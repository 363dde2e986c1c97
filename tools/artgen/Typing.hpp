#pragma once
// The cat at its keyboard and mouse: the typing clips, the props picture they share a
// canvas with, and the layered set of the keys clip (body mask, tail and head layers).
#include <QRectF>

#include <functional>
#include <string>
#include <vector>

#include "Clips.hpp"

namespace artgen {

struct HeadSegment {
    std::string name;
    int from = 0;
    int to = 0;
    int activeStart = 0;
    int activeEnd = 0;
    int peak = 0;
};

struct TypingBundle {
    std::vector<ClipSpec> clips;  // k1, k2, k4, k5 on one shared canvas
    QRectF canvas;                // rig rectangle of every typing movie and the props picture
    PropPainter props;            // keyboard and mouse at rest

    // Layered set of the keys clip "k1".
    int loopFrom = 0;
    int loopTo = 0;
    std::function<Pose(int)> layerBase;  // k1 loop pose (the head and tail layers are cut from it)
    int tailFrames = 0;
    std::function<Pose(int)> tailPose;
    int headFrames = 0;
    std::function<Pose(int)> headPose;
    int headNeutralFrames = 0;
    std::vector<HeadSegment> headSegments;

    // No-tail transitions over the live tail: base clip, covered frames.
    struct Transition {
        std::string baseClip;
        int from = 0;
        int to = 0;
    };
    std::vector<Transition> transitions;
};

TypingBundle typingBundle(const Scale& scale);

}  // namespace artgen
