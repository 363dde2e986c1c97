#pragma once
// The state of the cat tree's and the props' small physical answers: the tree's
// recoil, the ball's pendulum and the paw hits of the tree-ball clip, each prop's recoil and
// the wiggle engines of occupied props. The tree-ball family (TreeBall) owns one value and
// steps it every frame.
#include <map>
#include <optional>
#include <string>

#include "base/Geometry.hpp"

#include "props/MacPropStyle.hpp"
#include "props/OccupiedPropWiggleEngine.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "world/props/PropRecoilState.hpp"
#include "world/props/TreeBallHitTracker.hpp"
#include "world/props/TreeBallPendulumState.hpp"

namespace nappaw {

struct PlaygroundTreePhysics {
    // Where a tree's ball hangs, as fractions of the tree's rect (x from its left, y from its
    // top): the string's pivot and the ball's centre at rest.
    struct Ball {
        Point pivot;
        Point restCenter;
        friend bool operator==(const Ball&, const Ball&) = default;
    };
    // A style has a ball when it names the ball's picture, pivot and rest centre.
    static std::optional<Ball> ballOf(const MacTreeStyle& style);

    PropRecoilState treeRecoil;
    TreeBallPendulumState treeBallPendulum;
    TreeBallHitTracker treeBallHitTracker;
    std::map<std::string, PropRecoilState, std::less<>> propRecoils;
    std::map<std::string, OccupiedPropWiggleEngine, std::less<>> propWiggleEngines;
    // The tree-ball clip runs; the user started it.
    bool treeBallPlayActive = false;
    bool treeBallPlayUserInitiated = false;

    // Something still moves and needs frames.
    bool isMoving() const;
};

}  // namespace nappaw
