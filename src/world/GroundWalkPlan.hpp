#pragma once
// The arithmetic of a ground walk, kept apart from the world so it reads as a table: which
// gait a distance asks for, and how many gait cycles, stretched by how much, cover the
// travel to a target. Canvas points, seconds; pure.
#include <cstdint>
#include <optional>

namespace nappaw {

struct Diz77WalkGait;

struct GroundWalkPlan {
    double walkEndX = 0;
    std::int64_t cycles = 0;  // 0: the walk ends when the pet passes walkEndX
    double stride = 1;

    struct Input {
        double travel = 0;   // points from the origin to where the walking part should end
        double originX = 0;  // where the gait starts
        bool leftward = false;
        bool sitsAtEnd = false;
        double body = 104;
        double pointsPerClipPixel = 1;
        float rateMultiplier = 1;
    };

    // Trot from 3.5 bodies, from 2.5 when a run is asked; never without a body.
    static bool wantsTrot(bool runAsked, double distance, double body);
    // Points one gait cycle covers: scale × points per clip pixel × cycle pixels × travel gain.
    static double cycleLength(const Diz77WalkGait& gait, double pointsPerClipPixel);
    // The walking part to a target; none when the travel is too short for the gait, or when
    // the cycle length is zero, negative or not a number (nothing can be divided by it).
    static std::optional<GroundWalkPlan> make(const Diz77WalkGait& gait, const Input& input);

    friend bool operator==(const GroundWalkPlan&, const GroundWalkPlan&) = default;
};

}  // namespace nappaw
