#pragma once
// Touch: the pointer on the pet. A press, the drag that lifts it by the scruff, the carry and
// the release that throws it into its fall, perches it on a window or counts as a tap; what
// lies under a canvas point (the pet's body, its head's pat and rub zones, the away note, the
// tree card and the cat tree) and the secondary click; hover over the stage (the cursor, the
// highlighted card control, strokes across the tree ball, rubbing the head) and the purr of a
// press held on the head; and the inline steps of the carried pet's swing and an arrival's
// paw-land countdown. The family owns the press's origin and immediate ticks, the pointer's
// last hover point, the head rub and purr, the press's wake and the hover cursor; the contact
// state other plays share (the drag slop, the carry's velocity and swing, the transit grabs)
// stays the world's PlaygroundTouchState, read and written through WorldHub. It reaches the
// world only through WorldHub. Times are uptime seconds, positions canvas points.
//
// Who calls it: the root view's drag gesture (petDragBegan, petDragChanged, petDragEnded),
// the panel's monitors and hit check through the shell bridge (handleMouseDown,
// fireImmediateScruffRelease, handleMouseMoved, resetHoverDetectors, cancelHeadPurr, the hit
// tests, handleSecondaryClick, hoveredCursor), the world's hit map (the card and tree hit
// tests), its power state (cancelHeadPurr, resetHoverDetectors), the prop drag (cancelHeadPurr
// and the end of a press), the motion loop (stepHeldSwing, stepPawLandCountdown), the fall off
// a window and the progress watch (showAwakeTransient), and the commands, the presence and
// reactions families and the world's observers (cancelActiveDrag), and the window plays
// (releasePressBeforeDrag, clearFallingIgnoredWindow). Main actor only.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "characters/CharacterState.hpp"
#include "world/HeadRubDetector.hpp"
#include "world/MacHapticCue.hpp"
#include "world/PlaygroundTouchState.hpp"

namespace nappaw {

class WorldHub;

class Touch {
public:
    explicit Touch(WorldHub& hub);
    ~Touch();
    Touch(const Touch&) = delete;
    Touch& operator=(const Touch&) = delete;

    // ---- hit tests, in canvas points ----
    // The pet's body: the silhouette as drawn, cut at the top of a window it perches on; a pet
    // walking in or out, or walking away from its spot, is hit anywhere in a 0.9-body square
    // around where it is drawn.
    bool petHitTest(Point p) const;
    bool isHeadPatPoint(Point p) const;
    bool isHeadRubPoint(Point p) const;
    bool awayNoteHitTest(Point p) const;
    bool hangTagHitTest(Point p) const;  // the tree card
    bool catTreeHitTest(Point p) const;
    // The wand tutorial slip, the away note or the tree card.
    bool isOverOverlayCard(Point p) const;
    // A right click or Control-click: true when the world took it (the panel swallows it).
    bool handleSecondaryClick(Point p);
    static bool roundedRectContainsPoint(Point p, Rect rect, double radius);
    // Installed by the view that draws the tree: its opaque cells. None or empty: only the
    // tree ball counts.
    std::function<PlaygroundTreeHitMask()> catTreeHitMask;

    // ---- hover (the panel's hit check, every tick over the world's shapes) and the head purr ----
    void handleMouseMoved(Point p);
    void resetHoverDetectors();
    void beginHeadPurrHold();
    void cancelHeadPurr();
    bool isHoldingHeadForPurr() const { return isHoldingHeadForPurr_; }
    // Counts the purrs begun and cancelled; a pending pulse of an older one does nothing.
    std::uint64_t headPurrGeneration() const { return headPurrGeneration_; }
    // The cursor the panel shows over the stage (the shell sets it too while the tree is dragged).
    PlaygroundHoverCursor hoveredCursor = PlaygroundHoverCursor::arrow;

    // ---- press, drag and release on the pet ----
    // The root view's drag gesture calls petDragBegan (once, at the gesture's start, when the
    // pet is hittable), petDragChanged (every change) and petDragEnded(at, true); the panel's
    // monitors call handleMouseDown on a left press and fireImmediateScruffRelease on a left
    // release, before the gesture sees either.
    void petDragBegan(Point p);
    void petDragChanged(Point p);
    void beginScruffCarry(Point p);
    // Where the carried pet is drawn for a hanging point.
    Point scruffGripPoint(Point pointer) const;
    // The end of a press on the pet (fromGesture false: the safety net or a furniture drag,
    // which play no tick and make no tap): a carried pet is thrown into its fall or perches on
    // the window under it; a short press is a tap.
    void petDragEnded(Point at, bool fromGesture);
    void handleMouseDown(Point p);
    void fireImmediateScruffRelease();
    // Awake, and the transient pose (stretched 0.6 s, happy 1.2 s) on the director.
    void showAwakeTransient(CharacterState state);
    // Every pointer drag ends at once (the pet's press or scruff hold, the tree's and the
    // props'); a moved piece's place is stored now.
    void cancelActiveDrag();
    // A press on the pet that has not become a drag is let go (it would pick the pet off the window).
    void releasePressBeforeDrag();
    // The window a falling pet passes through is caught again.
    void clearFallingIgnoredWindow();

    // ---- the inline steps of the per-frame step ----
    // An arrival's paw-land countdown, then its climb.
    void stepPawLandCountdown(double dt);
    // The carried pet swinging under the pointer.
    void stepHeldSwing(double dt, double now);

private:
    void releaseAsTap(Point p);

    WorldHub& hub_;
    // The press (canvas points) and the raw mouse events' immediate ticks (uptime).
    Point dragOrigin_;
    double lastImmediatePetHapticAt_ = PlaygroundTouchState::kNever;
    std::optional<MacHapticCue> lastImmediatePetHapticCue_;
    double lastImmediateScruffReleaseAt_ = PlaygroundTouchState::kNever;
    TimerHandle pressWakeTask_;
    // Hover and purr.
    std::optional<Point> lastPointerCanvasPoint_;
    double lastBrushAutoSwatAt_ = PlaygroundTouchState::kNever;
    HeadRubDetector headRubDetector_;
    std::uint64_t headPurrGeneration_ = 0;
    bool isHoldingHeadForPurr_ = false;
    TimerHandle headPurrTask_;
};

}  // namespace nappaw
