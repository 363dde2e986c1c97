#pragma once
// Small helpers every clip file builds its clips with: a clip record from a pose function,
// frames locked to a hub pose, the hub fields, and the tail swept back behind the hip.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "Clips.hpp"
#include "Pose.hpp"

namespace artgen {

using PoseFn = std::function<Pose(int)>;

// Frames listed in `locks` show exactly the given pose; everything else comes from fn.
inline PoseFn locked(PoseFn fn, std::map<int, Pose> locks) {
    return [fn = std::move(fn), locks = std::move(locks)](int f) {
        if (auto it = locks.find(f); it != locks.end()) return it->second;
        return fn(f);
    };
}

inline ClipSpec make(std::string id, std::string file, Library lib, int frames, PoseFn fn) {
    ClipSpec c;
    c.id = std::move(id);
    c.file = std::move(file);
    c.library = lib;
    c.frames = frames;
    c.pose = std::move(fn);
    return c;
}

inline void hubs(ClipSpec& c, const char* from, const char* to) {
    c.fields["startHub"] = from;
    c.fields["endHub"] = to;
}

inline double r2(double v) { return std::round(v * 100) / 100; }

// The seated tail is wrapped round the paws in front; standing, it rises behind. It
// changes layer while it sweeps back behind the hip, clear of the body, where the swap
// cannot be seen: up from the hip, down towards the floor, the tip curled up again, so
// it never lies along the floor as a straight bar.
inline Pose tailSweptBack(Pose p, bool front) {
    p.tailBase = 152;
    p.tailA = 215;
    p.tailCurl = -70;
    p.tailSpan = 0.6;
    p.tailTip = 95;
    p.tailFlat = 0;
    p.tailLen = 160;
    p.tailFront = front ? 1 : 0;
    return p;
}

}  // namespace artgen
