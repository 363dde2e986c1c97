/*
 * Answers the calls the root view makes to its neighbours without acting on them: a request is
 * appended to a list or counted, so a test can read back what was asked and in what order. The
 * placements and wiggles go the other way, filled in by the test and returned as copies on each
 * query. Nothing here clears the records, so they add up over the object's life.
 */
#pragma once
// Neighbours of the playground's views that record what the menus and gestures asked of
// them, with made-up placements for the props and a switchable tree ball.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/PlaygroundViewNeighbours.hpp"

namespace nappaw::test {

class RecordingNeighbours final : public PlaygroundViewNeighbours {
public:
    void showDen(MacDenCategory category) override { dens.push_back(category); }
    void openStretch() override { ++stretches; }
    std::vector<MacPropPlacement> propPlacements() const override { return placements; }
    std::map<std::string, OccupiedPropWiggleTransform> propWiggleTransforms() const override { return wiggles; }
    void propDragChanged(const std::string& id, Size translation) override {
        propDrags.push_back({id, translation});
    }
    void propDragEnded(bool fromGesture) override { propDragEnds.push_back(fromGesture); }
    void equipFurniture(std::optional<std::string> itemID) override { equipped.push_back(itemID); }
    void toggleAccessory(const std::string& id) override { toggled.push_back(id); }
    void furnitureDragChanged(Size translation) override { treeDrags.push_back(translation); }
    void furnitureDragEnded(bool fromGesture) override { treeDragEnds.push_back(fromGesture); }
    // Counted apart from furnitureDragEnded, so a test can tell the two calls from each other.
    void endFurnitureDrag() override { ++endDragCalls; }
    bool brushTreeBall(Point start) override {
        brushes.push_back(start);
        return pressLandsOnBall;
    }

    std::vector<MacPropPlacement> placements;
    std::map<std::string, OccupiedPropWiggleTransform> wiggles;
    // The answer brushTreeBall gives. The press is recorded whichever way this is set.
    bool pressLandsOnBall = false;

    std::vector<MacDenCategory> dens;
    int stretches = 0;
    std::vector<std::pair<std::string, Size>> propDrags;
    std::vector<bool> propDragEnds;
    std::vector<std::optional<std::string>> equipped;
    std::vector<std::string> toggled;
    std::vector<Size> treeDrags;
    std::vector<bool> treeDragEnds;
    int endDragCalls = 0;
    std::vector<Point> brushes;
};

}  // namespace nappaw::test
