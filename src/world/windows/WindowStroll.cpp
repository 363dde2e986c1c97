// Window strolls: a few walking legs back and forth along the free part of the perched
// window's top, then a sit.
#include "world/windows/WindowStroll.hpp"

#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "windows/InPlaceWindowShrink.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/PlaygroundWindowMotion.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// The anchor clamp's margins: the stroll keeps the same distance from the window's ends.
constexpr double kStrollLeftMarginBodies = 0.6;
// Added to the body share above, so a pet of size 100 keeps 152 clear at the left end, against a
// fixed 48 at the right.
constexpr double kStrollLeftMarginPt = 92;
constexpr double kStrollRightMarginPt = 48;
// Half a body stays inside the canvas; the span's ends keep 0.3 bodies clear.
constexpr double kStrollCanvasMarginBodies = 0.5;
constexpr double kStrollSpanInsetBodies = 0.3;
// While walking the pet stays this far inside the window's ends.
constexpr double kStrollWindowInsetBodies = 0.4;
// The tracker's rounding, not a move of the window.
constexpr double kStrollMoveSlackPt = 1.5;
// Resizes that throw the pet off (no button pressed): growth within this is no growth ...
constexpr double kStrollGrowSlackPt = 2;
// ... and a shrink of this much in one dimension, or of the smaller amount in both, or a
// jump of the corner this far, is the window being replaced, not dragged.
constexpr double kStrollShrinkOnePt = 16;
// Both dimensions must lose this much: 7 by 7 counts as a replaced window, 10 by 0 does not, 16 by
// 0 does through the limit above.
constexpr double kStrollShrinkBothPt = 6;
constexpr double kStrollJumpPt = 48;
// The pet stands 0.44 bodies above the top it sits on.
constexpr double kStandAboveTopBodies = 0.44;

}  // namespace

WindowStroll::WindowStroll(WorldHub& hub) : hub_(hub) {}

// MARK: - Helpers

void WindowStroll::fallOff() { hub_.fallsFamily().fallOffWindow(false, false, Point{}); }

// Ends the walk and the legs left, nothing more: the perch is untouched, and each caller must
// follow with a fall, a hang or a committed perch.
void WindowStroll::stopStroll() {
    hub_.abortLocomotion(false);
    windowStrollLegsLeft_ = 0;
}

// A missing pointer service or a failed query reads as no button pressed, so the thrown-off test
// in stepWindowStroll then applies.
bool WindowStroll::anyMouseButtonDown() const {
    const auto& pointer = hub_.services().pointer;
    if (!pointer) return false;
    const auto snapshot = pointer->query();
    return snapshot && snapshot->buttons != 0;
}

// The offset is measured from the old left edge, so the pet keeps its place relative to the
// window: x 500 on a window at 200 gives 300, which is 510 once the window is at 210. The clamp
// runs last, when the new rectangle is in place.
WindowPerchAnchor WindowStroll::reanchoredAtPet(const WindowPerchAnchor& old, const Rect& rect) const {
    WindowPerchAnchor anchor = old;
    anchor.anchorOffsetX = hub_.petPos().value().x - old.windowRect.minX();
    anchor.restPosture = WindowRestPosture::sitting;
    anchor.windowRect = rect;
    anchor.clampAnchorOffset(hub_.petSize());
    return anchor;
}

// MARK: - Starting and finishing

bool WindowStroll::startWindowStroll(int legs) {
    // Also turns away a second start while a stroll is under way, since the activity is then
    // windowStrolling.
    if (hub_.activity().value().kind != K::windowPerched) return false;
    if (!hub_.canPlayCatalogClips() || !hub_.walksFamily().currentWalkGait()) return false;
    if (legs <= 0 || hub_.isPetPointerDown() || hub_.isWandActive() || hub_.tutorialFamily().isShowingWandTutorial().value()) {
        return false;
    }
    const auto& perch = hub_.activeWindowPerch();
    if (!perch || perch->restPosture != WindowRestPosture::sitting) return false;

    // Asked once, around the pet's x, and kept for every leg of this stroll. It has to be stored
    // before the check below, because windowStrollBounds narrows its result by it.
    const auto span = hub_.perchTracker().strollSpan(perch->windowID, hub_.petPos().value().x);
    windowStrollSpan_ = span ? std::optional(std::pair{span->lower, span->upper}) : std::nullopt;
    if (!span || !windowStrollBounds()) return false;

    windowStrollLegsLeft_ = legs;
    // With no last direction the first leg goes to the side with more room.
    windowStrollLastLeftward_.reset();
    hub_.clearPetGaze();
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.setActivity(K::windowStrolling);
    if (startNextWindowStrollLeg()) {
        hub_.kickMotionLoop();
        return true;
    }
    // The activity has already changed, so a first leg that cannot start must commit the perch
    // again rather than just return.
    finishWindowStroll();
    return false;
}

// Each limit can only narrow the range. With size 100, a window from 200 to 1000, an end margin of
// 50, a canvas 1920 wide and a free span of 300 to 800, the window gives 352 to 950, the canvas
// changes nothing, and the span brings it to 352 to 770.
std::optional<std::pair<double, double>> WindowStroll::windowStrollBounds() const {
    const auto& perch = hub_.activeWindowPerch();
    if (!perch) return std::nullopt;
    const Rect r = perch->windowRect;
    const double s = hub_.petSize();
    const auto& params = hub_.services().params;
    const double e = params.value("settleStrollEndMarginBodies") * s;
    double lo = r.minX() + std::max(kStrollLeftMarginBodies * s + kStrollLeftMarginPt, e);
    double hi = r.maxX() - std::max(kStrollRightMarginPt, e);
    lo = std::max(lo, kStrollCanvasMarginBodies * s);
    hi = std::min(hi, hub_.canvasSize().value().width - kStrollCanvasMarginBodies * s);
    if (windowStrollSpan_) {
        lo = std::max(lo, windowStrollSpan_->first + kStrollSpanInsetBodies * s);
        hi = std::min(hi, windowStrollSpan_->second - kStrollSpanInsetBodies * s);
    }
    // The negated comparison refuses a NaN width as well as ends that have crossed.
    if (!(hi - lo >= params.value("settleStrollMinSpanBodies") * s)) return std::nullopt;
    return std::pair{lo, hi};
}

bool WindowStroll::startNextWindowStrollLeg() {
    if (windowStrollLegsLeft_ <= 0) return false;
    const auto bounds = windowStrollBounds();
    if (!bounds) return false;
    // Counted before the walk starts, so sitsAtEnd below is true exactly for the last leg. A leg
    // that finds no room is used up too.
    --windowStrollLegsLeft_;

    const auto [lo, hi] = *bounds;
    const double s = hub_.petSize();
    // A pet standing outside the bounds is measured from the nearest end, which keeps both rooms
    // from going negative.
    const double x0 = std::clamp(hub_.petPos().value().x, lo, hi);
    const double roomRight = hi - x0;
    const double roomLeft = x0 - lo;
    const auto& services = hub_.services();
    const double minLeg = services.params.value("settleStrollSegmentMinBodies") * s;
    // Never below minLeg, so together with the room check below the random length is drawn from an
    // ordered range.
    const double maxLeg = std::max(minLeg, services.params.value("settleStrollSegmentMaxBodies") * s);

    // Legs alternate in direction; on the first one equal room means right.
    const bool preferLeft = windowStrollLastLeftward_ ? !*windowStrollLastLeftward_ : roomRight < roomLeft;
    const bool canLeft = roomLeft >= minLeg;
    const bool canRight = roomRight >= minLeg;
    bool left = false;
    // The preferred side gives way when it is too short: with 70 to the right, 348 to the left, a
    // shortest leg of 100 and a right turn due, the pet goes left again.
    if (preferLeft ? canLeft : canRight) {
        left = preferLeft;
    } else if (preferLeft ? canRight : canLeft) {
        left = !preferLeft;
    } else {
        return false;
    }
    const double longest = std::min(left ? roomLeft : roomRight, maxLeg);
    const double length = services.random.uniform(minLeg, longest);
    windowStrollLastLeftward_ = left;
    return hub_.walksFamily().startGroundWalk({.targetX = left ? x0 - length : x0 + length,
                                               .sitsAtEnd = windowStrollLegsLeft_ == 0,
                                               .keepsY = true,
                                               .rateMultiplier = 1});
}

// The offset is taken from where the pet really stands, so this also serves a walk that ended
// early. Without a perch there is nothing to sit on and the pet falls.
void WindowStroll::finishWindowStroll() {
    windowStrollLegsLeft_ = 0;
    const auto& perch = hub_.activeWindowPerch();
    if (!perch) {
        fallOff();
        return;
    }
    WindowPerchAnchor anchor = *perch;
    anchor.anchorOffsetX = hub_.petPos().value().x - anchor.windowRect.minX();
    anchor.restPosture = WindowRestPosture::sitting;
    hub_.commitWindowPerch(anchor, false);
}

// MARK: - The frame step

void WindowStroll::stepWindowStroll(double dt) {
    if (!hub_.activeWindowPerch()) {
        fallOff();
        return;
    }
    const WindowPerchAnchor old = *hub_.activeWindowPerch();
    // The stored rectangle is the one from the previous frame, so its difference from this sample
    // is what the window did since then.
    const PerchWindowSnapshot sample = hub_.perchTracker().sampleNow(old.windowID);
    switch (sample.kind) {
        case PerchWindowSnapshot::Kind::visible: break;
        case PerchWindowSnapshot::Kind::minimized:
            stopStroll();
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::closedOrHidden:
            fallOff();
            return;
    }

    const double s = hub_.petSize();
    const Rect from = old.windowRect;
    const Rect to = sample.rect;
    const bool buttonDown = anyMouseButtonDown();
    // With a button down, resizes and jumps are taken as dragging and left to the two checks
    // further down.
    if (!buttonDown) {
        const bool grew = to.width() - from.width() > kStrollGrowSlackPt || to.height() - from.height() > kStrollGrowSlackPt;
        const double shrinkW = from.width() - to.width();
        const double shrinkH = from.height() - to.height();
        const double jump = std::hypot(to.minX() - from.minX(), to.minY() - from.minY());
        const bool thrown = shrinkW >= kStrollShrinkOnePt || (shrinkW >= kStrollShrinkBothPt && shrinkH >= kStrollShrinkBothPt) ||
                            shrinkH >= kStrollShrinkOnePt || jump >= kStrollJumpPt;
        // Growth in either dimension rules this out, whatever the corner did. Without growth, a
        // corner shift of 30 by 40 is a jump of 50 and throws the pet off.
        if (!grew && !isInPlaceWindowShrink(false, from, to) && thrown) {
            stopStroll();
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        }
    }
    // Tested before the move check, so a shrink accepted here sits the pet down even if the corner
    // shifted as well.
    if (isInPlaceWindowShrink(buttonDown, from, to)) {
        stopStroll();
        const WindowPerchAnchor anchor = reanchoredAtPet(old, to);
        if (isHoldableWindowTop(anchor, hub_.petSize(), hub_.canvasSize().value())) {
            hub_.commitWindowPerch(anchor, false);
        } else {
            fallOff();
        }
        return;
    }
    const Point delta{to.minX() - from.minX(), to.minY() - from.minY()};
    // Compared with the previous frame, not with the stroll's start, so a slow drift within the
    // slack is simply followed.
    if (std::abs(delta.x) > kStrollMoveSlackPt || std::abs(delta.y) > kStrollMoveSlackPt) {
        stopStroll();
        if (buttonDown) {
            hub_.windowPlaysFamily().setPreHangOrigin(std::nullopt, 0);
        } else {
            hub_.windowPlaysFamily().setPreHangOrigin(hub_.petPos().value(), hub_.now());
        }
        const WindowPerchAnchor anchor = reanchoredAtPet(old, to);
        // Stored before the hang or the fall begins, so both find the perch at the window's new
        // place.
        hub_.setActiveWindowPerch(anchor);
        const Size canvas = hub_.canvasSize().value();
        if (anchor.isUsable(s, canvas.width, canvas.height) && !hub_.isReduceMotion()) {
            hub_.windowPlaysFamily().startWindowHang(anchor, false, delta, dt);
        } else {
            fallOff();
        }
        return;
    }

    // Just the rectangle follows here. The offset stays as it was until the stroll ends or the
    // perch is anchored again at the pet.
    WindowPerchAnchor followed = *hub_.activeWindowPerch();
    followed.windowRect = to;
    hub_.setActiveWindowPerch(followed);
    // The legs keep their y, so the height has to be set here: size 100 on a top at 300 stands at
    // 256.
    const double perchY = to.minY() - kStandAboveTopBodies * s;
    if (hub_.petPos().value().y != perchY) hub_.setPetPos({hub_.petPos().value().x, perchY});

    switch (hub_.walksFamily().stepGroundWalk(hub_.now())) {
        case PlaygroundGroundWalkStep::running: break;
        case PlaygroundGroundWalkStep::finished:
            // When no further leg can start, for lack of legs or of room, the stroll ends in a
            // sit.
            if (windowStrollLegsLeft_ > 0 && startNextWindowStrollLeg()) return;
            finishWindowStroll();
            return;
        case PlaygroundGroundWalkStep::gone: finishWindowStroll(); return;
    }
    const double lo = to.minX() + kStrollWindowInsetBodies * s;
    const double hi = to.maxX() - kStrollWindowInsetBodies * s;
    const Point p = hub_.petPos().value();
    // Runs after the walk step, which may have carried the pet past an end. On a window too narrow
    // for both insets the left limit wins, where std::clamp would be undefined.
    const double x = std::max(lo, std::min(hi, p.x));
    if (x != p.x) hub_.setPetPos({x, p.y});
}

}  // namespace nappaw
