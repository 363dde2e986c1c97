// Window strolls: a few walking legs back and forth along the free part of the perched
// window's top, then a sit; and the perch's upkeep when the canvas changes size.
#include <algorithm>
#include <cmath>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/PointerState.hpp"
#include "windows/InPlaceWindowShrink.hpp"
#include "world/PlaygroundWorldStrollSteps.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// The anchor clamp's margins: the stroll keeps the same distance from the window's ends.
constexpr double kStrollLeftMarginBodies = 0.6;
constexpr double kStrollLeftMarginPt = 92;
constexpr double kStrollRightMarginPt = 48;
// Half a body stays inside the canvas; the span's ends keep 0.3 bodies clear.
constexpr double kStrollCanvasMarginBodies = 0.5;
constexpr double kStrollSpanInsetBodies = 0.3;
// While walking the pet stays this far inside the window's ends.
constexpr double kStrollWindowInsetBodies = 0.4;
// A window holds the pet only while its top lies this far below the canvas top.
constexpr double kHoldableTopBodies = 0.86;
// The tracker's rounding, not a move of the window.
constexpr double kStrollMoveSlackPt = 1.5;
// Resizes that throw the pet off (no button pressed): growth within this is no growth ...
constexpr double kStrollGrowSlackPt = 2;
// ... and a shrink of this much in one dimension, or of the smaller amount in both, or a
// jump of the corner this far, is the window being replaced, not dragged.
constexpr double kStrollShrinkOnePt = 16;
constexpr double kStrollShrinkBothPt = 6;
constexpr double kStrollJumpPt = 48;
// The pet stands 0.44 bodies above the top it sits on.
constexpr double kStandAboveTopBodies = 0.44;
// A window that only left the current desktop keeps the typing perch within this of the switch.
constexpr double kSpaceSwitchLeadSeconds = 0.05;
// Canvas margin of a perched pet placed after a canvas change.
constexpr double kPerchCanvasMarginBodies = 0.46;

}  // namespace

// MARK: - Helpers

void PlaygroundWorldStrollSteps::fallOff(PlaygroundWorld& w) { w.fallOffWindow(false, false, Point{}); }

// Zeroing the count matters as much as the abort: a leftover leg would let a later finished walk
// start another one.
void PlaygroundWorldStrollSteps::stopStroll(PlaygroundWorld& w) {
    w.abortLocomotion(false);
    w.windowStrollLegsLeft_ = 0;
}

// Without a pointer service, or when the query yields nothing, the answer is "no button", so
// stepWindowStroll then judges a change of the window as one made without a drag.
bool PlaygroundWorldStrollSteps::anyMouseButtonDown(const PlaygroundWorld& w) {
    if (!w.services_.pointer) return false;
    const auto snapshot = w.services_.pointer->query();
    return snapshot && snapshot->buttons != 0;
}

// The offset is measured against the old rect, where the pet still stands, and then applied to the
// new one, so the pet travels with the window. With the old left edge at 200 and the pet at 350
// the offset is 150; a window now at 240 puts it at 390, unless the clamp shortens that. The new
// rect goes in before the clamp so that the clamp sees the new size.
WindowPerchAnchor PlaygroundWorldStrollSteps::reanchoredAtPet(const PlaygroundWorld& w, const WindowPerchAnchor& old,
                                                             const Rect& rect) {
    WindowPerchAnchor anchor = old;
    anchor.anchorOffsetX = w.petPos_.value().x - old.windowRect.minX();
    anchor.restPosture = WindowRestPosture::sitting;
    anchor.windowRect = rect;
    anchor.clampAnchorOffset(w.petSize());
    return anchor;
}

// For a size of 100 the top must lie at y 86 or lower on the canvas. The pet's centre is then at y
// 42 or more, which leaves it headroom.
bool PlaygroundWorldStrollSteps::isHoldableTop(const PlaygroundWorld& w, const WindowPerchAnchor& anchor) {
    const double s = w.petSize();
    const Size canvas = w.canvasSize_.value();
    return anchor.isUsable(s, canvas.width, canvas.height) && anchor.windowRect.minY() >= kHoldableTopBodies * s;
}

void PlaygroundWorldStrollSteps::resetMotionAfterCanvasChange(PlaygroundWorld& w) {
    w.resetMotionForInterrupt();
    w.refreshExecutionPowerState();
}

// MARK: - Starting and finishing

bool PlaygroundWorld::startWindowStroll(int legs) {
    // A stroll starts only from a sitting perch, with the walk available and neither the pointer,
    // the wand nor its tutorial busy with the pet. These refusals come before any state is
    // touched.
    if (activity_.value().kind != K::windowPerched) return false;
    if (!canPlayCatalogClips() || !currentWalkGait()) return false;
    if (legs <= 0 || isPetPointerDown_ || isWandActive() || isShowingWandTutorial_.value()) return false;
    if (!activeWindowPerch_ || activeWindowPerch_->restPosture != WindowRestPosture::sitting) return false;

    const auto span = perchTracker_.strollSpan(activeWindowPerch_->windowID, petPos_.value().x);
    // Stored before the bounds are tested because windowStrollBounds reads it. A stroll refused on
    // the next line therefore still leaves the new span, or an empty one, behind.
    windowStrollSpan_ = span ? std::optional(std::pair{span->lower, span->upper}) : std::nullopt;
    if (!span || !windowStrollBounds()) return false;

    windowStrollLegsLeft_ = legs;
    windowStrollLastLeftward_.reset();
    if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    director_->setPresence(PelkoPresence::awake);
    setActivity(K::windowStrolling);
    if (startNextWindowStrollLeg()) {
        kickMotionLoop();
        return true;
    }
    // The activity is already windowStrolling when the first leg fails, so the perch is committed
    // again to bring the pet back to sitting.
    finishWindowStroll();
    return false;
}

// The range the pet's centre may walk in, in canvas coordinates, cut down by the window, then the
// canvas, then the free span. Take a size of 100, a window from 200 to 900, a canvas 800 wide, a
// free span from 300 to 700 and an end margin below 48: the window gives 352 to 852, the canvas
// lowers the right end to 750, and the span lowers it to 670, so the result is 352 to 670.
std::optional<std::pair<double, double>> PlaygroundWorld::windowStrollBounds() const {
    if (!activeWindowPerch_) return std::nullopt;
    const Rect r = activeWindowPerch_->windowRect;
    const double s = petSize();
    const auto& params = services_.params;
    const double e = params.value("settleStrollEndMarginBodies") * s;
    double lo = r.minX() + std::max(kStrollLeftMarginBodies * s + kStrollLeftMarginPt, e);
    double hi = r.maxX() - std::max(kStrollRightMarginPt, e);
    lo = std::max(lo, kStrollCanvasMarginBodies * s);
    hi = std::min(hi, canvasSize_.value().width - kStrollCanvasMarginBodies * s);
    if (windowStrollSpan_) {
        lo = std::max(lo, windowStrollSpan_->first + kStrollSpanInsetBodies * s);
        hi = std::min(hi, windowStrollSpan_->second - kStrollSpanInsetBodies * s);
    }
    // Written as a negated comparison so that a NaN is refused too. With a minimum span of zero or
    // more it also guarantees lo <= hi, which the std::clamp in startNextWindowStrollLeg requires.
    if (!(hi - lo >= params.value("settleStrollMinSpanBodies") * s)) return std::nullopt;
    return std::pair{lo, hi};
}

bool PlaygroundWorld::startNextWindowStrollLeg() {
    if (windowStrollLegsLeft_ <= 0) return false;
    const auto bounds = windowStrollBounds();
    if (!bounds) return false;
    // Counted down before the walk is built, because sitsAtEnd below reads the remaining count:
    // three legs leave 2, 1 and 0, and only the last one sits. A leg that finds no room is used up
    // as well.
    --windowStrollLegsLeft_;

    const auto [lo, hi] = *bounds;
    const double s = petSize();
    // The pet may perch nearer the window's end than a stroll may go, so the room on both sides is
    // measured from the nearest point inside the bounds.
    const double x0 = std::clamp(petPos_.value().x, lo, hi);
    const double roomRight = hi - x0;
    const double roomLeft = x0 - lo;
    const double minLeg = services_.params.value("settleStrollSegmentMinBodies") * s;
    const double maxLeg = std::max(minLeg, services_.params.value("settleStrollSegmentMaxBodies") * s);

    // Legs alternate in direction. The first heads for the side with more room, and to the right
    // on a tie: between 352 and 670 a pet at 400 has 48 on its left and 270 on its right, so it
    // goes right.
    const bool preferLeft = windowStrollLastLeftward_ ? !*windowStrollLastLeftward_ : roomRight < roomLeft;
    const bool canLeft = roomLeft >= minLeg;
    const bool canRight = roomRight >= minLeg;
    bool left = false;
    // The preferred side must have room for a shortest leg; otherwise the other side is tried, and
    // with neither the stroll is over.
    if (preferLeft ? canLeft : canRight) {
        left = preferLeft;
    } else if (preferLeft ? canRight : canLeft) {
        left = !preferLeft;
    } else {
        return false;
    }
    // Never below minLeg, since the chosen side has at least that much room and maxLeg is raised
    // to it, so the random range cannot be reversed. With legs of 80 to 200 and 270 of room the
    // draw is 80 to 200, and the target stays within the bounds.
    const double longest = std::min(left ? roomLeft : roomRight, maxLeg);
    const double length = services_.random.uniform(minLeg, longest);
    windowStrollLastLeftward_ = left;
    return startGroundWalk({.targetX = left ? x0 - length : x0 + length,
                            .sitsAtEnd = windowStrollLegsLeft_ == 0,
                            .keepsY = true,
                            .rateMultiplier = 1});
}

// The offset is measured again from where the walk ended; with the old one the commit would put
// the pet back where the stroll began. Passing false for wake keeps the happy event and the squash
// out of it.
void PlaygroundWorld::finishWindowStroll() {
    windowStrollLegsLeft_ = 0;
    if (!activeWindowPerch_) {
        PlaygroundWorldStrollSteps::fallOff(*this);
        return;
    }
    WindowPerchAnchor anchor = *activeWindowPerch_;
    anchor.anchorOffsetX = petPos_.value().x - anchor.windowRect.minX();
    anchor.restPosture = WindowRestPosture::sitting;
    commitWindowPerch(anchor, false);
}

int PlaygroundWorld::windowStrollLegsLeft() const { return windowStrollLegsLeft_; }
std::optional<std::pair<double, double>> PlaygroundWorld::windowStrollSpan() const { return windowStrollSpan_; }
std::optional<bool> PlaygroundWorld::windowStrollLastLeftward() const { return windowStrollLastLeftward_; }

// MARK: - The frame step

void PlaygroundWorld::stepWindowStroll(double dt) {
    using Steps = PlaygroundWorldStrollSteps;
    if (!activeWindowPerch_) {
        Steps::fallOff(*this);
        return;
    }
    // A copy, because the branches below replace the stored perch while they still need the
    // previous rect.
    const WindowPerchAnchor old = *activeWindowPerch_;
    const PerchWindowSnapshot sample = perchTracker_.sampleNow(old.windowID);
    switch (sample.kind) {
        case PerchWindowSnapshot::Kind::visible: break;
        // A minimized window ends the stroll and goes through abortWindowMotionToFall, as a
        // thrown-off pet does below; a covered or closed one takes the plain fall.
        case PerchWindowSnapshot::Kind::minimized:
            Steps::stopStroll(*this);
            abortWindowMotionToFall();
            return;
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::closedOrHidden:
            Steps::fallOff(*this);
            return;
    }

    const double s = petSize();
    const Rect from = old.windowRect;
    const Rect to = sample.rect;
    const bool buttonDown = Steps::anyMouseButtonDown(*this);
    // Without a button pressed, 800 x 600 becoming 780 x 600 throws the pet off, and so does 790 x
    // 592, which loses at least 6 in both dimensions; 790 x 600 does not. Growth of more than 2 in
    // either dimension rules this out, even with a large jump, which is then treated as a move
    // below. In-place shrinks are excluded because the next step handles them.
    if (!buttonDown) {
        const bool grew = to.width() - from.width() > kStrollGrowSlackPt || to.height() - from.height() > kStrollGrowSlackPt;
        const double shrinkW = from.width() - to.width();
        const double shrinkH = from.height() - to.height();
        const double jump = std::hypot(to.minX() - from.minX(), to.minY() - from.minY());
        const bool thrown = shrinkW >= kStrollShrinkOnePt || (shrinkW >= kStrollShrinkBothPt && shrinkH >= kStrollShrinkBothPt) ||
                            shrinkH >= kStrollShrinkOnePt || jump >= kStrollJumpPt;
        if (!grew && !isInPlaceWindowShrink(false, from, to) && thrown) {
            Steps::stopStroll(*this);
            abortWindowMotionToFall();
            return;
        }
    }
    // Must come before the move test: a shrink that shifts the top left corner would otherwise
    // count as a move and leave the pet hanging instead of sitting down again.
    if (isInPlaceWindowShrink(buttonDown, from, to)) {
        Steps::stopStroll(*this);
        const WindowPerchAnchor anchor = Steps::reanchoredAtPet(*this, old, to);
        if (Steps::isHoldableTop(*this, anchor)) {
            commitWindowPerch(anchor, false);
        } else {
            Steps::fallOff(*this);
        }
        return;
    }
    const Point delta{to.minX() - from.minX(), to.minY() - from.minY()};
    if (std::abs(delta.x) > kStrollMoveSlackPt || std::abs(delta.y) > kStrollMoveSlackPt) {
        Steps::stopStroll(*this);
        // A window dragged by the user clears the remembered origin; one that moved by itself
        // records where the pet stood and when.
        if (buttonDown) {
            preHangOriginSpot_.reset();
            preHangStartedAt_ = 0;
        } else {
            preHangOriginSpot_ = petPos_.value();
            preHangStartedAt_ = now();
        }
        const WindowPerchAnchor anchor = Steps::reanchoredAtPet(*this, old, to);
        // The stored perch takes the new rect before either outcome, the hang or the fall. Reduced
        // motion always takes the fall.
        activeWindowPerch_ = anchor;
        const Size canvas = canvasSize_.value();
        if (anchor.isUsable(s, canvas.width, canvas.height) && !isReduceMotion()) {
            startWindowHang(anchor, false, delta, dt);
        } else {
            Steps::fallOff(*this);
        }
        return;
    }

    // The rect is renewed every frame, so the slack applies to one frame's shift and not to the
    // total: a window creeping 1 pt per frame is followed without a hang. The anchor's offset goes
    // stale meanwhile, which is why finishWindowStroll measures it again.
    activeWindowPerch_->windowRect = to;
    const double perchY = to.minY() - kStandAboveTopBodies * s;
    if (petPos_.value().y != perchY) setPetPos({petPos_.value().x, perchY});

    switch (stepGroundWalk(now())) {
        case GroundWalkStep::running: break;
        case GroundWalkStep::finished:
            // Both ways out return before the clamp below: either a new leg has just begun or
            // finishing has already placed the pet.
            if (windowStrollLegsLeft_ > 0 && startNextWindowStrollLeg()) return;
            finishWindowStroll();
            return;
        case GroundWalkStep::gone: finishWindowStroll(); return;
    }
    const double lo = to.minX() + kStrollWindowInsetBodies * s;
    const double hi = to.maxX() - kStrollWindowInsetBodies * s;
    const Point p = petPos_.value();
    // Nested min and max instead of std::clamp, because a window narrower than 0.8 bodies makes lo
    // exceed hi, which std::clamp does not allow; here the result is simply lo.
    const double x = std::max(lo, std::min(hi, p.x));
    if (x != p.x) setPetPos({x, p.y});
}

// MARK: - Perch upkeep after a canvas change

void PlaygroundWorld::revalidateWindowPerch() {
    using Steps = PlaygroundWorldStrollSteps;
    if (!activeWindowPerch_) {
        if (desktopIconSession_ || activity_.value().kind == K::desktopIconStroll) resetMotionForInterrupt();
        return;
    }
    const WindowPerchAnchor old = *activeWindowPerch_;
    const std::uint32_t id = old.windowID;
    const double t = now();
    const K kind = activity_.value().kind;
    // While the typing companion is engaged, a window that is out of sight or no longer holdable
    // can keep its perch; otherwise the same cases reset the pet.
    const bool companionIdle = kind != K::typingCompanion && !typing_->isTypingCompanionEngaged();
    const PerchWindowSnapshot snapshot = perchTracker_.windowSnapshot(id, quartzSpace());
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::occluded: return;  // never read
        case PerchWindowSnapshot::Kind::closedOrHidden:
            // A window the filters leave out (transparent, too small) keeps the perch.
            if (perchTracker_.isWindowListed(id)) return;
            // A latch naming another window is kept; one naming this window, or none, is cleared.
            if (!(typingSpaceLatch_.latchedWindowID && *typingSpaceLatch_.latchedWindowID != id)) {
                typingSpaceLatch_.clear();
            }
            Steps::resetMotionAfterCanvasChange(*this);
            return;
        case PerchWindowSnapshot::Kind::minimized: {
            if (companionIdle) {
                typingSpaceLatch_.clear();
                Steps::resetMotionAfterCanvasChange(*this);
                return;
            }
            auto& latch = typingSpaceLatch_;
            // Once latched for this window the perch is kept with no time limit; the grace period
            // only decides whether the latch is set.
            if (latch.isLatchedOffSpace && latch.latchedWindowID == id) return;
            // The switch may be stamped slightly after this reading: with a switch at 10.00 s, a
            // check at 9.97 s gives -0.03 and still counts. The finite test keeps out an infinite
            // or NaN switch time.
            const double sinceSwitch = t - latch.pendingSpaceSwitchAt;
            if (std::isfinite(latch.pendingSpaceSwitchAt) && sinceSwitch >= -kSpaceSwitchLeadSeconds &&
                sinceSwitch <= latch.spaceSwitchGraceSeconds) {
                latch.isLatchedOffSpace = true;
                latch.latchedWindowID = id;
                return;
            }
            latch.clear();
            Steps::resetMotionAfterCanvasChange(*this);
            return;
        }
        case PerchWindowSnapshot::Kind::visible: break;
    }

    typingSpaceLatch_.windowBecameFront(id, t);
    WindowPerchAnchor anchor = old;
    anchor.windowRect = snapshot.rect;
    const double s = petSize();
    anchor.clampAnchorOffset(s);
    if (Steps::isHoldableTop(*this, anchor)) {
        activeWindowPerch_ = anchor;
        if (kind == K::windowPerched) {
            const double margin = kPerchCanvasMarginBodies * s;
            // The upper limit is raised to the margin so that std::clamp gets a valid range on a
            // tiny canvas: for a size of 100 and a width of 80 the limits would be 46 and 34, and
            // become 46 and 46. Activities other than windowPerched get the new anchor but keep
            // their own position.
            const double x = std::clamp(anchor.windowRect.minX() + anchor.anchorOffsetX, margin,
                                        std::max(margin, canvasSize_.value().width - margin));
            const Point spot{x, anchor.windowRect.minY() - kStandAboveTopBodies * s};
            setPetPos(spot);
            perchedCommittedSpot_ = spot;
        }
        markHitGeometryDirty();
        return;
    }
    if (!companionIdle) {
        // The typing perch keeps the new rect even though the top cannot hold the pet at the
        // moment, so a later canvas change can judge it afresh.
        activeWindowPerch_ = anchor;
        return;
    }
    Steps::resetMotionAfterCanvasChange(*this);
}

}  // namespace nappaw
