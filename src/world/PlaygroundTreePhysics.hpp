#pragma once
// The world's state of the cat tree's and the props' small physical answers: the tree's
// recoil, the ball's pendulum and the paw hits of the tree-ball clip, and each prop's
// recoil. The world owns one value and steps it every motion frame.
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"

#include "world/PropRecoilState.hpp"
#include "world/TreeBallHitTracker.hpp"
#include "world/TreeBallPendulumState.hpp"

namespace nappaw {

struct PlaygroundTreePhysics {
    // Where the equipped tree's ball hangs, as fractions of the tree's rect (x from its left,
    // y from its top): the string's pivot and the ball's centre at rest.
    struct Ball {
        Point pivot;
        Point restCenter;
        friend bool operator==(const Ball&, const Ball&) = default;
    };

    // None: the tree has no ball (tree styles with one come with the furniture catalog).
    std::optional<Ball> ball;
    PropRecoilState treeRecoil;
    TreeBallPendulumState treeBallPendulum;
    TreeBallHitTracker treeBallHitTracker;
    std::map<std::string, PropRecoilState, std::less<>> propRecoils;
    // The tree-ball clip runs; the user started it.
    bool treeBallPlayActive = false;
    bool treeBallPlayUserInitiated = false;

    // Something still moves and needs frames.
    bool isMoving() const;
};

}  // namespace nappaw
