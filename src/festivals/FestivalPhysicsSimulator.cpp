/*
 * Scatters flakes once at construction, then moves flakes, clumps and the ornament forward in
 * place, one capped time slice per step. Flurry level and wind are worked out before the particles
 * move, so a step's flakes already feel its new wind. The flurry trigger, the throw and the
 * ornament push only alter state that later steps play out. All randomness comes from one
 * generator state in the object, so the order of draws is part of the behaviour: equal objects
 * given equal calls stay equal.
 */
#include "festivals/FestivalPhysicsSimulator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nappaw {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr int kMaxThrow = 36;
}  // namespace

// The unsigned state wraps modulo 2^64 by definition. Shifting by 33 keeps the top 31 bits, 0 to
// 2147483647, so the quotient covers 0 to 1 with both ends.
double FestivalPhysicsSimulator::nextRandom() {
    rngState = rngState * kMultiplier + kIncrement;
    return static_cast<double>(rngState >> 33) / 2147483647.0;
}

FestivalPhysicsSimulator::FestivalPhysicsSimulator(int flakeCount, double width, double height) {
    const int n = std::max(flakeCount, 0);
    // Integer division: 54 flakes give 162 / 4 = 40, so indexes 40 to 53 are foreground.
    const int foregroundFrom = 3 * n / 4;
    flakes.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double layer = i % 3;
        const bool front = i >= foregroundFrom;
        // Six draws per flake in a fixed order; adding, dropping or swapping one changes every
        // later value from the same seed.
        const double r1 = nextRandom();
        const double r2 = nextRandom();
        const double r3 = nextRandom();
        const double r4 = nextRandom();
        const double r5 = nextRandom();
        const double r6 = nextRandom();
        FestivalSnowFlake flake;
        flake.x = r1 * std::max(width, 1.0);
        flake.y = height >= 1 ? r2 * height : r2;
        flake.depth = 0.35 + 0.32 * layer;
        flake.radius = front ? 2.0 + 0.8 * r3 : 1.1 + 0.95 * layer + 0.8 * r3;
        flake.phase = 2 * std::numbers::pi * r4;
        flake.sway = 0.35 + 0.65 * r5;
        flake.speed = front ? 42 + 26 * r6 : 18 + 26 * r6;
        flake.isForeground = front;
        flakes.push_back(flake);
    }
}

void FestivalPhysicsSimulator::step(FestivalDrift drift, double dt, double width, double height, double floorY) {
    // NaN and negative times become 0 and leave at the next line with nothing changed; a gap of
    // 0.2 s counts as 0.05 s.
    const double stepSeconds = std::isnan(dt) ? 0 : std::clamp(dt, 0.0, kMaxStepSeconds);
    if (!(stepSeconds > 0) || !(width > 1) || !(height > 1)) return;
    dt = stepSeconds;
    elapsed += dt;

    // The target is near 1 or near 0, so 0.5 tells the two apart. A flurry picked here lasts 6 to
    // 11 s, a calm spell 9 to 17 s.
    if (elapsed >= nextFlurrySwitch) {
        flurryTarget = flurryTarget > 0.5 ? kCalmTarget : kFlurryTarget;
        const double r = nextRandom();
        nextFlurrySwitch = flurryTarget > 0.5 ? elapsed + 6 + 5 * r : elapsed + 9 + 8 * r;
    }
    // Closes a share of the remaining gap: at dt 0.05 that is 7%, so 0.25 heading for 1.0 becomes
    // 0.3025. The cap at 1 rules out overshoot.
    flurryIntensity += (flurryTarget - flurryIntensity) * std::min(1.4 * dt, 1.0);
    windVelocity = 26 * std::sin(0.45 * elapsed) + 11 * std::sin(1.15 * elapsed);

    const double fall = drift == FestivalDrift::rising ? -0.45 : 1.0;
    for (FestivalSnowFlake& flake : flakes) {
        const double y = flake.y + (0.55 + 0.72 * flake.depth) * fall * flake.speed * dt;
        double x = 0;
        // Flakes re-enter 2 points inside the opposite limit, so the next step does not wrap them
        // straight back, and at a random column, so they do not repeat their track.
        if (y > height + 8) {
            flake.y = -6;
            x = nextRandom() * width;
        } else if (y < -8) {
            flake.y = height + 6;
            x = nextRandom() * width;
        } else {
            x = flake.x +
                (windVelocity * flake.depth + 22 * flake.sway * std::sin(1.65 * elapsed + flake.phase)) * dt;
            flake.y = y;
        }
        if (x < -10)
            x = width + 8;
        else if (x > width + 10)
            x = -8;
        flake.x = x;
    }

    // Walking backwards keeps erase from shifting clumps not yet visited, and testing before
    // decrementing lets the unsigned index stop at 0.
    for (std::size_t index = clumps.size(); index-- > 0;) {
        FestivalSnowClump& clump = clumps[index];
        double y = clump.y + clump.vy * dt;
        double vy = clump.vy + 520 * dt;
        // The exponent makes drag independent of the frame rate: 45% of the speed is left after a
        // second, however it is sliced.
        double vx = clump.vx * std::pow(0.45, dt);
        if (y >= floorY) {
            // Only the first landing faster than 65 rebounds: 200 down becomes 56 up. Any other
            // contact rests the clump, which then slides to a stop and fades faster than in the
            // air.
            if (vy > 65 && !clump.hasBounced) {
                vy = -0.28 * vy;
                vx = 0.55 * vx;
                clump.hasBounced = true;
            } else {
                vy = 0;
                vx = 0.65 * vx;
                clump.life -= 1.8 * dt;
            }
            y = floorY;
        } else {
            clump.life -= 0.65 * dt;
        }
        if (clump.life <= 0) {
            clumps.erase(clumps.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        clump.x += clump.vx * dt;
        clump.y = y;
        clump.vx = vx;
        clump.vy = vy;
        clump.rotation += clump.angularVelocity * dt;
    }

    ornamentAngularVel += (-24 * ornamentAngleDeg - 3.2 * ornamentAngularVel) * dt;
    ornamentAngleDeg += ornamentAngularVel * dt;
    // Both limits must hold, since in mid-swing the angle passes 0 at full speed and clearing it
    // there would stop the ornament dead.
    if (std::abs(ornamentAngleDeg) < 0.04 && std::abs(ornamentAngularVel) < 0.08) {
        ornamentAngleDeg = 0;
        ornamentAngularVel = 0;
    }
}

void FestivalPhysicsSimulator::triggerFlurry(double seconds) {
    flurryTarget = kFlurryTarget;
    // Replaces the pending switch, counted in simulated time; when it comes due, the step finds a
    // high target and turns to calm.
    nextFlurrySwitch = elapsed + (std::isnan(seconds) ? 3.0 : std::max(seconds, 3.0));
}

void FestivalPhysicsSimulator::spawnClumps(int count, double x, double y, double spread) {
    const int n = std::clamp(count, 1, kMaxThrow);
    for (int i = 0; i < n; ++i) {
        const double r1 = nextRandom();
        const double r2 = nextRandom();
        const double r3 = nextRandom();
        const double r4 = nextRandom();
        const double r5 = nextRandom();
        const double r6 = nextRandom();
        const double r7 = nextRandom();
        FestivalSnowClump clump;
        clump.x = x + (r1 - 0.5) * spread;
        clump.y = y + (r2 - 0.5) * 6;
        clump.vx = (r3 - 0.5) * 140 + 28 * windVelocity;
        clump.vy = 110 * r4 - 75;
        clump.radius = 2.2 + 3.2 * r5;
        clump.rotation = 2 * std::numbers::pi * r6;
        clump.angularVelocity = (r7 - 0.5) * 8;
        clumps.push_back(clump);
    }
    // Drops from the front, where the oldest are: 110 clumps plus 36 make 146, so the first 26 go.
    if (clumps.size() > kMaxClumps)
        clumps.erase(clumps.begin(), clumps.begin() + static_cast<std::ptrdiff_t>(clumps.size() - kMaxClumps));
}

void FestivalPhysicsSimulator::nudgeOrnament(double impulse) {
    // A non-number push would poison the spring for good.
    if (std::isnan(impulse)) return;
    ornamentAngularVel = std::clamp(ornamentAngularVel + impulse, -kMaxOrnamentVelocity, kMaxOrnamentVelocity);
}

}  // namespace nappaw
