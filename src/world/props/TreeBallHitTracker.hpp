#pragma once
// The paw strikes on the tree ball along the tree-ball clip "tb1": each hit, once its frame
// is reached, kicks the ball. Hits are consumed once; the owner rewinds the schedule when
// the clip starts or ends.
#include <cstddef>
#include <optional>
#include <vector>

namespace nappaw {

struct TreeBallHitTracker {
    struct Hit {
        double frame = 0;    // frame position of the clip
        double impulse = 0;  // angular-velocity kick, rad/s
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    // The built-in schedule of "tb1".
    static std::vector<Hit> defaultHits();

    TreeBallHitTracker();
    // Sorted by frame.
    explicit TreeBallHitTracker(std::vector<Hit> hits);

    std::vector<Hit> hits;  // ascending by frame
    std::size_t nextIndex = 0;

    // The summed impulse of the hits reached by this frame; none when it is not above 0.
    std::optional<double> consume(double frame);
    void rewind() { nextIndex = 0; }

    friend bool operator==(const TreeBallHitTracker&, const TreeBallHitTracker&) = default;
};

}  // namespace nappaw
