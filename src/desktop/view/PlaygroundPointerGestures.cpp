#include "desktop/view/PlaygroundPointerGestures.hpp"

#include <cmath>

#include "desktop/PlaygroundViewNeighbours.hpp"
#include "platform/PointerState.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/touch/Touch.hpp"
#include "world/hit/HitTesting.hpp"

namespace nappaw {

// MARK: - The pet

void PlaygroundPointerGestures::petChanged(Point start, Point location) {
    PlaygroundWorld& world = services_.world;
    if (!isDragging_) {
        // A pet that takes no presses lets the whole gesture pass.
        if (!world.hitTestingFamily().isPetHittable()) return;
        isDragging_ = true;
        updateWatchdog();
        world.touchFamily().petDragBegan(start);
    }
    world.touchFamily().petDragChanged(location);
}

void PlaygroundPointerGestures::petEnded(Point location) {
    if (!isDragging_) return;
    isDragging_ = false;
    updateWatchdog();
    // Only the user's own release plays the release cues.
    services_.world.touchFamily().petDragEnded(location, true);
}

// MARK: - The cat tree

void PlaygroundPointerGestures::treeChanged(Point start, Point location) {
    if (!activeFurnitureDragStart_ || *activeFurnitureDragStart_ != start) {
        // A new press.
        activeFurnitureDragStart_ = start;
        didDragFurniture_ = false;
        didFlickBallOnPress_ = services_.neighbours.brushTreeBall(start);
    }
    const Size translation{location.x - start.x, location.y - start.y};
    if (std::hypot(translation.width, translation.height) >= kTreeDragThresholdPt) {
        if (!didDragFurniture_) {
            didDragFurniture_ = true;
            updateWatchdog();
        }
        services_.neighbours.furnitureDragChanged(translation);
    }
}

void PlaygroundPointerGestures::treeEnded(Point location) {
    const bool dragged = didDragFurniture_;
    const bool flicked = didFlickBallOnPress_;
    didDragFurniture_ = false;
    didFlickBallOnPress_ = false;
    activeFurnitureDragStart_.reset();
    updateWatchdog();
    if (dragged) {
        services_.neighbours.furnitureDragEnded(true);
        return;
    }
    // A tap: the ball first, then the card (closed when open, else a wobble and the card).
    if (services_.neighbours.tapTreeBall(flicked, location)) return;
    services_.world.commandsFamily().handleTreeTap();
}

// MARK: - Props

void PlaygroundPointerGestures::propChanged(const std::string& id, Size translation) {
    if (!didDragProp_) {
        didDragProp_ = true;
        updateWatchdog();
    }
    services_.neighbours.propDragChanged(id, translation);
}

void PlaygroundPointerGestures::propEnded() {
    didDragProp_ = false;
    updateWatchdog();
    services_.neighbours.propDragEnded(true);
}

// MARK: - Reset and watchdog

void PlaygroundPointerGestures::reset() {
    isDragging_ = false;
    didDragFurniture_ = false;
    didDragProp_ = false;
    activeFurnitureDragStart_.reset();
    updateWatchdog();
}

void PlaygroundPointerGestures::updateWatchdog() {
    const bool key = isDragging_ || didDragFurniture_ || didDragProp_;
    if (key == watchdogKey_) return;
    watchdogKey_ = key;
    watchdog_.cancel();
    if (!key || !services_.pointer) return;
    watchdog_ = services_.runLoop.scheduleRepeating(kWatchdogSeconds, [this] { watchdogTick(); });
}

bool PlaygroundPointerGestures::isLeftButtonDown() const {
    // An unreadable pointer has nothing pressed.
    const auto snapshot = services_.pointer->query();
    return snapshot && (snapshot->buttons & pointer::kLeftButton) != 0;
}

void PlaygroundPointerGestures::watchdogTick() {
    if (!(isDragging_ || didDragFurniture_ || didDragProp_)) {
        watchdog_.cancel();
        return;
    }
    if (isLeftButtonDown()) return;
    services_.neighbours.endFurnitureDrag();
    // A pet still held by the scruff, or a drag the world still reports, keeps the flags.
    if (services_.world.isActivelyDragging()) return;
    reset();
}

}  // namespace nappaw
