#pragma once
// The path of the desktop-icon climb: from the floor of the playground the pet leaps onto a
// nearby icon, then on to a slightly higher icon or sideways to a neighbour, up to four
// icons. Pure: no clock, no tuning, no screen; the random source is the caller's and its
// draws come in a fixed order (one for the first leap, one per upward step), so a scripted
// source replays a path.
//
// Coordinates are playground points with y downward (`top` is smaller than `bottom`);
// lengths are multiples of the pet's body length, which the caller passes.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace nappaw {

class RandomSource;

// An axis-aligned rectangle of one desktop icon (or of the play area).
struct MacDesktopIconRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static MacDesktopIconRect fromMinMax(double minX, double minY, double maxX, double maxY) {
        return {.left = minX, .top = minY, .right = maxX, .bottom = maxY};
    }
    // 0 when negative or not a number.
    double width() const;
    double height() const;
    double centerX() const { return left + width() / 2; }
    double centerY() const { return top + height() / 2; }
    bool isFinite() const;

    friend bool operator==(const MacDesktopIconRect&, const MacDesktopIconRect&) = default;
};

// One step of the path: the icon landed on and where the pet's feet touch down.
struct MacIconStepNode {
    MacDesktopIconRect icon;
    double landingX = 0;
    double landingFootY = 0;  // the icon's top + 4 pt

    friend bool operator==(const MacIconStepNode&, const MacIconStepNode&) = default;
};

struct MacIconSteppingPlanner {
    static constexpr int maxIconSteps = 4;
    static constexpr double minStepRiseFactor = 0.25;       // an upward step rises at least this
    static constexpr double maxStepRiseFactor = 1.65;       // ... and at most this (bodies)
    static constexpr double maxFirstLeapRiseFactor = 2.45;  // the leap from the floor
    static constexpr double minSideStepFactor = 0.45;       // a sideways step moves at least this

    // The icons to land on, in landing order (1 to 4); none when no icon can be reached
    // from the floor or the input is unusable. `area.bottom` is the floor; `startX` the
    // pet's foot x.
    static std::optional<std::vector<MacIconStepNode>> planSteps(std::span<const MacDesktopIconRect> icons,
                                                                 const MacDesktopIconRect& area, double body,
                                                                 double startX, RandomSource& random);
};

}  // namespace nappaw

template <>
struct std::hash<nappaw::MacDesktopIconRect> {
    std::size_t operator()(const nappaw::MacDesktopIconRect& r) const noexcept {
        std::size_t h = 0;
        for (const double v : {r.left, r.top, r.right, r.bottom})
            h = h * 1000003u ^ std::hash<double>{}(v);
        return h;
    }
};
