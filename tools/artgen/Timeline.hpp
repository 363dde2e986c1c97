#pragma once
// Keyframed poses and the small procedural life (breathing, tail sway, blinks) laid over
// them. A clip's "lock" frames (start, end, exits) show the hub pose exactly: the
// procedural layer fades to nothing there.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Pose.hpp"

namespace artgen {

struct Key {
    double f;
    Pose p;
    Ease e = Ease::inOut;
};

class Timeline {
public:
    Timeline& key(double f, const Pose& p, Ease e = Ease::inOut) {
        keys_.push_back({f, p, e});
        std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.f < b.f; });
        return *this;
    }
    // Holds the previous key's pose until f.
    Timeline& hold(double f) {
        if (!keys_.empty()) key(f, keys_.back().p, Ease::linear);
        return *this;
    }
    const Pose& last() const { return keys_.back().p; }
    Pose at(double f) const {
        if (keys_.empty()) return {};
        if (f <= keys_.front().f) return keys_.front().p;
        for (size_t i = 1; i < keys_.size(); ++i) {
            if (f <= keys_[i].f) {
                const Key& a = keys_[i - 1];
                const Key& b = keys_[i];
                if (b.f <= a.f) return b.p;
                return lerp(a.p, b.p, ease(b.e, (f - a.f) / (b.f - a.f)));
            }
        }
        return keys_.back().p;
    }

private:
    std::vector<Key> keys_;
};

// 0 at every lock frame, rising smoothly to 1 over `ramp` frames away from it.
inline double lockWindow(double f, const std::vector<int>& locks, double ramp = 12) {
    double d = 1e9;
    for (int l : locks) d = std::min(d, std::abs(f - l));
    const double t = std::clamp(d / ramp, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A blink centred on `at`: 1 open … 0 closed … 1 open over about 14 frames.
inline double blink(double f, double at, double closeFrames = 5, double holdFrames = 3, double openFrames = 7) {
    const double s = at - closeFrames - holdFrames / 2;
    if (f <= s) return 1;
    if (f < s + closeFrames) return 1 - ease(Ease::in, (f - s) / closeFrames);
    if (f <= s + closeFrames + holdFrames) return 0;
    const double o = s + closeFrames + holdFrames;
    if (f < o + openFrames) return ease(Ease::out, (f - o) / openFrames);
    return 1;
}

// Bell-shaped pulse around `at` with half width `w` (1 at the centre).
inline double pulse(double f, double at, double w) {
    const double t = std::clamp(1 - std::abs(f - at) / w, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Breathing and a lazy tail for a resting cat, scaled by weight w.
inline void addLife(Pose& p, double f, double w, double breathPeriod = 150, double tailAmp = 5, double tailPeriod = 180) {
    const double b = std::sin(2 * kPi * f / breathPeriod);
    p.breathe += b * w;
    p.head.y += b * 0.9 * w;
    p.tailWave += tailAmp * w;
    p.tailPhase += 2 * kPi * f / tailPeriod;
}

}  // namespace artgen
