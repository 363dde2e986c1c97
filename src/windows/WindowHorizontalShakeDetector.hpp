#pragma once
// Tells a user shaking a window side to side from a window that merely moves: strong swings
// (long and fast) that reverse several times in a short while.
#include <vector>

namespace nappaw {

struct WindowHorizontalShakeDetector {
    int currentDir = 0;           // -1, +1; 0 before the first swing
    double swingDistance = 0;     // points covered by the current swing
    double swingPeakSpeed = 0;    // points per second
    std::vector<double> reversalTimes;  // strong reversals of the recent past
    bool isSustainedShake = false;

    // A horizontal move dx over dt seconds at time t (any monotonic clock). Answers whether a
    // shake is under way now.
    bool ingest(double time, double dx, double dt);

    friend bool operator==(const WindowHorizontalShakeDetector&,
                           const WindowHorizontalShakeDetector&) = default;
};

}  // namespace nappaw
