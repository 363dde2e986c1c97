#pragma once
// Building blocks of the clip choreography: paw steps that lift instead of sliding,
// a walking gait driven by the distance travelled, and jump arcs.
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "Pose.hpp"
#include "Timeline.hpp"

namespace artgen {

// One paw step: from wherever the paw is at f0 to `to` at f1, lifted by `lift` midway.
struct Step {
    double f0;
    double f1;
    Vec to;
    double lift = 8;
};

inline Vec pawAt(Vec start, const std::vector<Step>& steps, double f) {
    Vec at = start;
    for (const Step& s : steps) {
        if (f <= s.f0) return at;
        if (f >= s.f1) {
            at = s.to;
            continue;
        }
        const double t = (f - s.f0) / (s.f1 - s.f0);
        const Vec p = lerp(at, s.to, ease(Ease::inOut, t));
        return {p.x, p.y - s.lift * std::sin(kPi * t)};
    }
    return at;
}

struct PawSteps {
    std::vector<Step> fn, ff, hn, hf;
};

// Body keys plus paw steps: the body comes from the timeline, the paws from the steps.
inline Pose withSteps(Pose p, const Pose& start, const PawSteps& s, double f) {
    p.fn.paw = pawAt(start.fn.paw, s.fn, f);
    p.ff.paw = pawAt(start.ff.paw, s.ff, f);
    p.hn.paw = pawAt(start.hn.paw, s.hn, f);
    p.hf.paw = pawAt(start.hf.paw, s.hf, f);
    return p;
}

// Gait of a walk or trot: paws planted while the body moves `cyclePx` per cycle.
struct Gait {
    int cycleFrames = 48;
    double cyclePx = 120;
    double duty = 0.62;             // share of a cycle a paw is on the floor
    double phase[4] = {0.25, 0.75, 0.0, 0.5};  // fn, ff, hn, hf
    double lift = 10;
    double bob = 2;
    double v() const { return cyclePx / cycleFrames; }
};

// Distance walked by frame f when the walk starts from a stand and reaches full speed
// after `rampFrames` (the sum of the per-frame speeds before f).
inline double walkDistance(const Gait& g, int f, int rampFrames) {
    double d = 0;
    for (int k = 0; k < f; ++k) {
        const double t = rampFrames > 0 ? std::min(1.0, (k + 0.5) / rampFrames) : 1.0;
        d += g.v() * (t * t * (3 - 2 * t));
    }
    return d;
}

inline Pose gaitPose(const Pose& base, const Gait& g, double dist, double amp) {
    Pose p = base;
    const double phi = dist / g.cyclePx;
    const double stride = g.cyclePx * g.duty;
    Leg* legs[4] = {&p.fn, &p.ff, &p.hn, &p.hf};
    const Leg* baseLegs[4] = {&base.fn, &base.ff, &base.hn, &base.hf};
    for (int i = 0; i < 4; ++i) {
        double q = phi + g.phase[i];
        q -= std::floor(q);
        Vec paw = baseLegs[i]->paw;
        double rot = 0;
        if (q < g.duty) {
            const double s = q / g.duty;
            paw.x += stride / 2 - stride * s;
            rot = 14 * std::max(0.0, s - 0.7) / 0.3;
        } else {
            const double s = (q - g.duty) / (1 - g.duty);
            paw.x += -stride / 2 + stride * ease(Ease::inOut, s);
            paw.y -= g.lift * std::sin(kPi * s);
            rot = 14 * (1 - s) - 10 * std::sin(kPi * s);
        }
        legs[i]->paw = lerp(baseLegs[i]->paw, paw, amp);
        legs[i]->pawRot = lerp(baseLegs[i]->pawRot, rot, amp);
    }
    const double b = std::sin(4 * kPi * phi) * g.bob * amp;
    p.hip.y += b;
    p.chest.y += std::sin(4 * kPi * phi + 1.2) * g.bob * amp;
    p.head.y += std::sin(4 * kPi * phi + 0.8) * g.bob * 0.8 * amp;
    p.headTilt += std::sin(2 * kPi * phi) * 1.5 * amp;
    p.tailWave = lerp(p.tailWave, 10, amp);
    p.tailPhase = 2 * kPi * phi;
    return p;
}

// Point on a parabola from (0, 0) at u = 0 to (ex, ey) at u = 1 whose highest point
// lies at `apexY` (screen y, so below min(0, ey) in value).
inline Vec arcPoint(double ex, double ey, double apexY, double u) {
    // y(u) = a u² + b u with y(1) = ey and min y = apexY.
    const double top = std::min(apexY, std::min(0.0, ey) - 1);
    // b² − 4 top b + 4 top ey = 0, the root with b < 0.
    const double disc = std::max(0.0, 16 * top * top - 16 * top * ey);
    const double b = (4 * top - std::sqrt(disc)) / 2;
    const double a = ey - b;
    return {ex * u, a * u * u + b * u};
}

}  // namespace artgen
