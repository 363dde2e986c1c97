#pragma once
// How far one leap reaches and how the pet climbs beyond that: the stepping stone between the
// pet and a target that is too high or too far, the middle perch as a stone for a deep drop,
// whether a target can be reached within five leaps, and whether the cat tree can be leapt
// onto from where the pet stands. Canvas points, y downward; points are the pet's body centre.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "base/Geometry.hpp"

namespace nappaw {

class PetLeapReach {
public:
    struct Limits {
        double body = 104;  // points
        double maxRiseBodies = 1.8;
        double maxUpDXBodies = 1.8;    // rising leaps
        double maxDownDXBodies = 2.2;  // level and falling leaps
    };

    // A place the pet could stand on the way; bonus in bodies (tree spots are preferred).
    struct Candidate {
        Point point;
        double bonusBodies = 0;
    };

    // Where the cat tree's spots are, and how the pet stands.
    struct TreeSpots {
        Point home;
        std::optional<Point> distinctMid;  // the middle perch when it differs from the top
    };
    struct TreeLeapAsk {
        Point pet;
        std::optional<double> reach;  // none: maxUpDXBodies × body
        bool onFloorBand = false;     // the pet stands within the floor band of the newer clips
        // Whether a leap from the pet toward that x needs no better take-off point.
        std::function<bool(double toX)> clearTakeoff;
    };

    // The stone search canReachByLeaps climbs with: the stone's point from `from`, or none.
    using StoneSearch = std::function<std::optional<Point>(Point from, Point to)>;

    // A target more than this higher than the pet lies up (rising reach applies).
    static constexpr double kUpThresholdPt = 4;
    // A path takes at most this many leaps (so at most four stones).
    static constexpr int kMaxLeaps = 5;

    explicit PetLeapReach(Limits limits) : limits_(limits) {}

    double maxRise() const { return limits_.maxRiseBodies * limits_.body; }
    double maxLeapDX(double fromY, double toY) const;
    double maxLeapUpDX() const;

    // The best qualifying candidate (its index), the earlier one on equal scores.
    std::optional<std::size_t> steppingStone(Point from, Point to, std::span<const Candidate> candidates) const;
    // The middle perch when it lies between a pet and a target too far below.
    std::optional<Point> middleStoneForDrop(Point from, double toY, std::optional<Point> distinctMid) const;
    bool canReachByLeaps(Point from, Point to, const StoneSearch& stone) const;
    bool canLeapOntoTree(const TreeLeapAsk& ask, const TreeSpots& tree) const;

private:
    Limits limits_;
};

}  // namespace nappaw
