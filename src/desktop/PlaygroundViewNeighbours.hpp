#pragma once
// What the playground's menus and gestures ask of neighbours that come with their own
// issues: the den window, the stretch window, and the props' and the furniture's behaviours
// (the user's placed props, dragging them and the cat tree, the tree's ball toy). Until each
// arrives its calls do nothing and its questions answer none or no; the views keep working
// against this interface, and tests hand it made-up placements.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "props/MacPropPlacement.hpp"
#include "den/MacDenCategory.hpp"
#include "props/OccupiedPropWiggleEngine.hpp"

namespace nappaw {

class PlaygroundViewNeighbours {
public:
    virtual ~PlaygroundViewNeighbours() = default;

    // The den window at a category; the stretch window (calling the pet over first).
    virtual void showDen(MacDenCategory /*category*/) {}
    virtual void openStretch() {}

    // The placed props and how the occupied ones rock, by prop id.
    virtual std::vector<MacPropPlacement> propPlacements() const { return {}; }
    virtual std::map<std::string, OccupiedPropWiggleTransform> propWiggleTransforms() const { return {}; }
    // A prop dragged by its translation from the press; its release (fromGesture: the user's).
    virtual void propDragChanged(const std::string& /*id*/, Size /*translation*/) {}
    virtual void propDragEnded(bool /*fromGesture*/) {}
    // The mat slot emptied (none) or an item equipped; an accessory taken away or added.
    virtual void equipFurniture(std::optional<std::string> /*itemID*/) {}
    virtual void toggleAccessory(const std::string& /*id*/) {}

    // The cat tree dragged along the floor by its translation from the press; its release.
    virtual void furnitureDragChanged(Size /*translation*/) {}
    virtual void furnitureDragEnded(bool /*fromGesture*/) {}
    // Ends a tree or prop drag whose release never arrived (nothing while the button is down).
    virtual void endFurnitureDrag() {}
    // A press that starts on the tree's ball toy flicks it: true when it landed on the ball.
    virtual bool brushTreeBall(Point /*start*/) { return false; }
    // A tap that ends at a point: true when the ball took it (or the press already flicked it).
    virtual bool tapTreeBall(bool alreadyFlicked, Point /*at*/) { return alreadyFlicked; }
};

}  // namespace nappaw
