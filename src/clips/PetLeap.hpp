#pragma once
// One leap of the pet from a start spot to a target spot: its kind, the pause or look
// before it, and the procedural arc it flies when no whole jump clip fits. Screen points,
// y down (a smaller y is higher); bodies are multiples of the body length.
#include <cstdint>
#include <optional>
#include <utility>

#include "base/Geometry.hpp"

namespace nappaw {

class MacMotionParamsStore;
class RandomSource;

struct PetLeap {
    enum class Kind : std::uint8_t { smallUp, bigUp, stepDown, down };

    // The current phase and the seconds spent in it (none for done).
    struct Phase {
        enum class Kind : std::uint8_t { pause, look, settle, crouch, air, land, done };
        Kind kind = Kind::pause;
        double elapsed = 0;

        static constexpr Phase pause(double elapsed = 0) { return {Kind::pause, elapsed}; }
        static constexpr Phase look(double elapsed = 0) { return {Kind::look, elapsed}; }
        static constexpr Phase settle(double elapsed = 0) { return {Kind::settle, elapsed}; }
        static constexpr Phase crouch(double elapsed = 0) { return {Kind::crouch, elapsed}; }
        static constexpr Phase air(double elapsed = 0) { return {Kind::air, elapsed}; }
        static constexpr Phase land(double elapsed = 0) { return {Kind::land, elapsed}; }
        static constexpr Phase done() { return {Kind::done, 0}; }

        friend constexpr bool operator==(const Phase&, const Phase&) = default;
    };

    // Whether planning may pick any kind or only the small ones (smallUp, stepDown).
    enum class Sizing : std::uint8_t { any, smallOnly };

    // The pet's pose along the arc.
    struct ArcPose {
        Point position;
        double scaleX = 1;
        double scaleY = 1;
        double tiltDegrees = 0;
        bool facingLeft = false;
        friend bool operator==(const ArcPose&, const ArcPose&) = default;
    };

    Phase phase;
    Point start;
    bool goesUp = false;  // fixed once planned
    Kind kind = Kind::smallUp;  // fixed once planned
    double preJumpSeconds = 0;
    bool mayGiveUp = false;
    double settleSeconds = 0;
    bool facingLeft = false;
    double liftAtTakeoff = 0;
    double liftAtLanding = 0;
    double airFootOffsetX = 0;
    double airStartXOffset = 0;
    double landContactOffsetX = 0;
    double landingSink = 0;
    bool allowProceduralSquash = true;
    std::optional<double> vaultApexY;
    double arcHeight = 0;
    double airDuration = 0.4;
    double apexY = 0;

    // A new leap in pause (look for a big jump up). goesUp is derived from the points when
    // absent. Draws one random unit for the pause or look time.
    static PetLeap plan(Point start, Point target, double bodyLength, std::optional<bool> goesUp, Sizing sizing,
                        bool defaultFacingLeft, const MacMotionParamsStore& params, RandomSource& random);

    // For a big jump onto a window: maps the look time onto the window look range.
    void rescaleLookForWindow(const MacMotionParamsStore& params);
    // Computes the arc and the flight time and enters the air phase.
    void beginAir(double targetX, double targetY, double bodyLength, double ceilingY,
                  const MacMotionParamsStore& params);
    // The pose at progress t (0 … 1) of the flight.
    ArcPose arcPose(double t, double targetX, double targetY) const;
    // In the air: whether the arc already goes down.
    bool isDescending(double targetY) const;

    // (minimum, maximum) flight seconds of a kind.
    static std::pair<double, double> airSeconds(Kind kind, const MacMotionParamsStore& params);
    // Landing envelope over t in 0 … 1: up to 1 over the first 30 %, back to 0 after.
    static double easeLanding(double t);

    friend bool operator==(const PetLeap&, const PetLeap&) = default;
};

}  // namespace nappaw
