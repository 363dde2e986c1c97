#include "characters/JellyFrame.hpp"

#include <cmath>

namespace nappaw {

const JellyFrame& JellyFrame::rest() {
    static const JellyFrame frame{};
    return frame;
}

JellyFrame JellyFrame::cursorGaze(double gazeX, double gazeY) {
    if (gazeX == 0 && gazeY == 0) return rest();
    JellyFrame frame;
    // Sideways lag uses the magnitude only: the face trails, it never leads.
    frame.faceLagX = 0.035 * std::abs(gazeX);
    frame.faceLagY = 0.045 * gazeY;
    return frame;
}

}  // namespace nappaw
