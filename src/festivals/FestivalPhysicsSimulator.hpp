#pragma once
// The festival weather: flakes that fall (or drift up at Chinese New Year) with wind and
// sway and wrap around the canvas, a flurry level that alternates with calm spells,
// thrown clumps of snow that bounce once and fade, and a hanging ornament on a damped
// spring. A plain value with its own generator and no clock: the caller passes each
// step's elapsed time and the canvas size (points, y down, seconds).
#include <cstdint>
#include <vector>

namespace nappaw {

struct FestivalSnowFlake {
    double x = 0;
    double y = 0;
    double depth = 0;   // 0.35, 0.67 or 0.99
    double radius = 0;
    double phase = 0;   // sway phase, radians
    double sway = 0;    // sway amplitude factor, 0.35...1
    double speed = 0;   // points a second before the depth factor
    bool isForeground = false;  // drawn in front of the pet
    friend bool operator==(const FestivalSnowFlake&, const FestivalSnowFlake&) = default;
};

struct FestivalSnowClump {
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;  // positive moves down
    double radius = 0;
    double rotation = 0;
    double angularVelocity = 0;
    double life = 1.0;  // gone at 0
    bool hasBounced = false;
    friend bool operator==(const FestivalSnowClump&, const FestivalSnowClump&) = default;
};

// Whether the flakes fall or drift upward.
enum class FestivalDrift { falling, rising };

struct FestivalPhysicsSimulator {
    static constexpr std::uint64_t kSeed = 0x5EED77C52026ULL;
    static constexpr std::size_t kMaxClumps = 120;
    static constexpr double kMaxStepSeconds = 0.05;  // a long frame gap must not teleport the snow
    static constexpr double kFlurryTarget = 1.0;
    static constexpr double kCalmTarget = 0.16;
    static constexpr double kMaxOrnamentVelocity = 240;  // degrees a second

    std::vector<FestivalSnowFlake> flakes;  // fixed in number after construction
    std::vector<FestivalSnowClump> clumps;  // oldest first
    double flurryIntensity = 0.25;
    double flurryTarget = kFlurryTarget;
    double windVelocity = 0;
    double ornamentAngleDeg = 0;
    double ornamentAngularVel = 0;
    double elapsed = 0;
    double nextFlurrySwitch = 8.0;
    std::uint64_t rngState = kSeed;

    FestivalPhysicsSimulator() = default;
    FestivalPhysicsSimulator(int flakeCount, double width, double height);

    void step(FestivalDrift drift, double dt, double width, double height, double floorY);
    // A flurry for at least `seconds` (3 at the least); the level eases up on later steps.
    void triggerFlurry(double seconds);
    // Throws 1...36 clumps from (x, y), spread sideways over `spread` points.
    void spawnClumps(int count, double x, double y, double spread);
    // Pushes the ornament by `impulse` degrees a second.
    void nudgeOrnament(double impulse);

    // One draw of the generator, 0...1 with both ends possible.
    double nextRandom();

    friend bool operator==(const FestivalPhysicsSimulator&, const FestivalPhysicsSimulator&) = default;
};

}  // namespace nappaw
