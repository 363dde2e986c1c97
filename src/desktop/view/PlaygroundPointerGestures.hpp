#pragma once
// The playground's presses and drags turned into calls on the world: on the pet (head pat,
// scruff carry, taps), on the cat tree (drag it along the floor, flick its ball, tap it to
// open or close its card) and on the placed props (drag them). Holds the small drag state the
// three share and a watchdog that ends a drag whose release never arrived (released over
// another window, or the panel stopped taking clicks).
//
// The root view feeds it the gestures' starts, locations and ends in playground points.
// Main thread only.
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class PlaygroundViewNeighbours;
class PlaygroundWorld;
class PointerState;

class PlaygroundPointerGestures {
public:
    // A tree press moves the tree only once it went this far from where it started.
    static constexpr double kTreeDragThresholdPt = 5;
    // A prop drag starts only this far from the press (shorter moves are clicks).
    static constexpr double kPropDragMinimumPt = 4;
    // How often the watchdog looks at the left button while a drag flag is set.
    static constexpr double kWatchdogSeconds = 0.12;

    struct Services {
        PlaygroundWorld& world;
        PlaygroundViewNeighbours& neighbours;
        RunLoop& runLoop;
        // The system's buttons, for the watchdog; none: the watchdog never runs.
        PointerState* pointer = nullptr;
    };

    explicit PlaygroundPointerGestures(const Services& services) : services_(services) {}
    PlaygroundPointerGestures(const PlaygroundPointerGestures&) = delete;
    PlaygroundPointerGestures& operator=(const PlaygroundPointerGestures&) = delete;

    // The pet's drag (no minimum distance): every change with the press's start.
    void petChanged(Point start, Point location);
    void petEnded(Point location);
    // The tree's drag (no minimum distance).
    void treeChanged(Point start, Point location);
    void treeEnded(Point location);
    // A prop's drag: changes arrive only once the pointer went kPropDragMinimumPt.
    void propChanged(const std::string& id, Size translation);
    void propEnded();
    // The world reset its drags (its token) or the playground was hidden.
    void reset();

    bool isDragging() const { return isDragging_; }
    bool didDragFurniture() const { return didDragFurniture_; }
    bool didDragProp() const { return didDragProp_; }
    bool didFlickBallOnPress() const { return didFlickBallOnPress_; }
    const std::optional<Point>& activeFurnitureDragStart() const { return activeFurnitureDragStart_; }
    bool isWatchdogRunning() const { return watchdog_.active(); }

private:
    // Restarts or stops the watchdog when "some drag flag is set" changes.
    void updateWatchdog();
    void watchdogTick();
    bool isLeftButtonDown() const;

    Services services_;
    bool isDragging_ = false;
    bool didDragFurniture_ = false;
    bool didDragProp_ = false;
    bool didFlickBallOnPress_ = false;
    std::optional<Point> activeFurnitureDragStart_;
    bool watchdogKey_ = false;
    TimerHandle watchdog_;
};

}  // namespace nappaw
