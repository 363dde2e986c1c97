#pragma once
// The idle shift: how long the pet rests at a spot, and what it does next once it has rested
// long enough: on a window top it dozes, strolls, sits up, leaves the window or reaches
// another; elsewhere it may start one of the desktop's plays, rub against a desktop icon,
// leap onto a window top, or else hop to another spot of the cat tree (a prop visit, a doze,
// the tree ball) or rest at the dog bed or cushion. The family owns when the next shift is due
// (uptime seconds, the first a fixed 26 s after the world is built); it reaches the world only
// through WorldHub. Its numbers and geometry are PlaygroundIdleShiftRules.
//
// Who calls it: the ambient tick runs the shift when it is due (nextIdleShiftAt, idleShift)
// and draws the next one first; the world's settle at a spot and its window perch's commit,
// and the icon stroll's end, draw the next shift afresh (scheduleNextIdleShift) through
// WorldHub's idleShiftFamily.
// Main actor only.
#include "world/PlaygroundIdleShift.hpp"

namespace nappaw {

class WorldHub;
struct WindowPerchAnchor;

class IdleShift {
public:
    explicit IdleShift(WorldHub& hub);
    IdleShift(const IdleShift&) = delete;
    IdleShift& operator=(const IdleShift&) = delete;

    // The next shift is drawn afresh from now.
    void scheduleNextIdleShift();
    // When the next shift is due (uptime).
    double nextIdleShiftAt() const { return nextIdleShiftAt_; }
    // What the pet resting here does next; the caller has drawn the next shift's time.
    void idleShift();

private:
    bool idleShiftDraw(double chance);
    bool isSettlingOver() const;
    void idleShiftOnWindow(const WindowPerchAnchor& perch);
    void leaveWindowPerch(const WindowPerchAnchor& perch);
    void chooseTreePerch();
    void restAtHome();
    void wakeTowardPointer();
    void lookTowardPointer();

    WorldHub& hub_;
    double nextIdleShiftAt_ = 0;
};

}  // namespace nappaw
