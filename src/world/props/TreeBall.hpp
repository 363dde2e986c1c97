#pragma once
// The cat tree's and the props' small physical answers: the ball on its string (its swing,
// kicks, presses and taps, the "tb1" play and its paw hits), the recoils of the tree and of
// the props the pet lands in, and the wiggle of an occupied prop; all stepped every motion
// frame by stepTreeAndProps. Under Reduce Motion nothing moves and the published values rest
// at 0. The family owns the physics value and the drawn values the views read; the furniture
// it reads (the standing tree style, its rect and spots, the placements, the visit in
// progress) stays the world's, reached through WorldHub. Positions are playground points,
// times uptime seconds.
//
// Who calls it: the motion loop (the per-frame step, and whether the physics still moves),
// the leaps' and falls' landings (impacts, a prop's sink and the landing nudge), the touch
// plays (presses, taps and brushes of the ball), the idle decision and the perch arrival (the
// "tb1" play), the tree tap command, the prop drag (a dragged prop's wiggle stops), the
// selection change (a new tree resets the ball), the clip direction (the paw hits rewind),
// the hit test and the views (the drawn sink, tilt, swing and wiggles). Main actor only.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "props/OccupiedPropWiggleEngine.hpp"
#include "world/WorldHub.hpp"
#include "world/props/PlaygroundTreePhysics.hpp"

namespace nappaw {

class PowerMode;
struct MacPropPlacement;

class TreeBall {
public:
    explicit TreeBall(WorldHub& hub);
    ~TreeBall();
    TreeBall(const TreeBall&) = delete;
    TreeBall& operator=(const TreeBall&) = delete;

    // ---- the physics and what the views draw ----
    PlaygroundTreePhysics& treePhysics() { return treePhysics_; }
    const PlaygroundTreePhysics& treePhysics() const { return treePhysics_; }
    const Published<double>& treeRecoilSinkY() const { return treeRecoilSinkY_; }
    const Published<double>& treeRecoilTiltDegrees() const { return treeRecoilTiltDegrees_; }
    const Published<double>& treeBallAngleDegrees() const { return treeBallAngleDegrees_; }
    // Drawn sink of each recoiling prop (points), by prop id.
    const Published<std::map<std::string, double>>& propRecoilOffsets() const { return propRecoilOffsets_; }
    // Drawn wiggle of each occupied prop, by prop id.
    const Published<std::map<std::string, OccupiedPropWiggleTransform>>& propWiggleTransforms() const {
        return propWiggleTransforms_;
    }
    // The per-frame step: the wiggles first, then the ball, the tree's recoil, the props' sinks.
    void stepTreeAndProps(double dt);

    // ---- the ball ----
    // The tree ball hangs from a tree style that names its picture, pivot and rest centre.
    std::optional<PlaygroundTreePhysics::Ball> treeBall() const;
    // The ball's centre now, and at rest; none when the tree style has no ball.
    std::optional<Point> treeBallPosition() const;
    std::optional<Point> treeBallRestPosition() const;
    bool treeHasBall() const;
    // Within 34 pt of the ball's rest point or of where it swings now (false without a ball).
    bool isNearTreeBall(double x, double y) const;
    // Kicks the ball's pendulum with an angular impulse (rad/s); a kick keeps at least 65 % of
    // itself in its own direction.
    void kickTreeBall(double impulse);
    // A press on the stage begins: true when it began on the ball (which it flicks).
    bool pressTreeBall(Point at);
    // The press ends: true when the ball took it (the gesture then does nothing else).
    bool tapTreeBall(bool pressBeganOnBall, Point at);
    // The "tb1" play; true when it started (or the ball was flicked in its stead).
    bool playTreeBall(bool userInitiated);
    // Ends the tree-ball play and puts the ball at rest.
    void resetTreeBall();
    // The "tb1" step is about to show: the paw hits start again from the first.
    void rewindTreeBallHits();

    // ---- impacts and recoils ----
    // Where a contact at a canvas point pushes the tree (-1 … 1); none off the tree's spots.
    std::optional<double> treeImpactDirection(Point at) const;
    // A hard contact with the tree (landings, drops) and a light one (a push-off).
    void applyTreeImpact(double x, double y, double strength);
    void applyBallImpactOnTree(double x, double y);
    // The prop sinks once, the same for every landing.
    void applyPropRecoil(std::string_view propID);

    // ---- the occupied-prop wiggle ----
    // The landing nudge for the prop the pet landed in (facingRight: the landing's direction).
    void wiggleOccupiedProp(std::string_view propID, bool facingRight);
    // The wiggle upkeep of every frame (the per-frame tree step calls it first).
    void updatePropWiggles(double dt);
    // A dragged prop's wiggle stops at once and its drawn wiggle goes.
    void stopPropWiggle(std::string_view propID);
    bool propWigglesWhenOccupied(std::string_view propID) const;
    // The system's power-saving mode, one of the wiggle's reasons to be quiet; none attached:
    // off. The mode must outlive the world.
    void attachPowerMode(const PowerMode& mode) { powerMode_ = &mode; }
    bool lowPowerMode() const;

private:
    // A press or release flicks the ball: felt, kicked, and the brush starts again from now.
    void flickTreeBall(double now);
    // The wiggle's inputs: the prop the pet rests in, the quiet flag, a placement's scoot range.
    std::optional<std::string> occupiedWiggleProp() const;
    bool isPropWiggleQuiet() const;
    void fitWiggleEngine(OccupiedPropWiggleEngine& engine, const MacPropPlacement& placement) const;
    void publishPropWiggle(const std::string& propID, const std::optional<OccupiedPropWiggleTransform>& transform);

    WorldHub& hub_;
    PlaygroundTreePhysics treePhysics_;
    Published<double> treeRecoilSinkY_{0.0};
    Published<double> treeRecoilTiltDegrees_{0.0};
    Published<double> treeBallAngleDegrees_{0.0};
    Published<std::map<std::string, double>> propRecoilOffsets_{std::map<std::string, double>{}};
    Published<std::map<std::string, OccupiedPropWiggleTransform>> propWiggleTransforms_{
        std::map<std::string, OccupiedPropWiggleTransform>{}};
    const PowerMode* powerMode_ = nullptr;  // attachPowerMode
};

}  // namespace nappaw
