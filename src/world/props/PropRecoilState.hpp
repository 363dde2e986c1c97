#pragma once
// The recoil of a prop under a touch: it sinks a little and tilts, then settles, along a
// fixed envelope. A plain value; its owner steps it with each frame's elapsed time.
#include <optional>

namespace nappaw {

struct PropRecoilState {
    struct Impulse {
        double amplitudeY = 0;            // peak sink, points
        double amplitudeTiltDegrees = 0;  // peak tilt, signed by direction
        double duration = 0;              // seconds
        double elapsed = 0;               // seconds already played

        // A tap on the cat tree: strength 0.35 … 1.35, direction -1 … 1.
        static Impulse treeTap(double strength, double direction);
        // The ball striking the tree: strength 0.25 … 0.9, direction -1 … 1.
        static Impulse ballHit(double strength, double direction);

        friend bool operator==(const Impulse&, const Impulse&) = default;
    };

    std::optional<Impulse> impulse;
    double sinkY = 0;        // points, drawn
    double tiltDegrees = 0;  // drawn

    // True while an impulse runs. A negative or not-a-number dt does not advance.
    bool step(double dt);

    // The envelope at r = elapsed ÷ duration: a quick rise to about 1, back to 0 at r = 1/1.35.
    static double envelope(double r);

    friend bool operator==(const PropRecoilState&, const PropRecoilState&) = default;
};

}  // namespace nappaw
