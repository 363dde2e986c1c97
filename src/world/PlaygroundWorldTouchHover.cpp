// The pointer over the pet's stage without a press: the cursor, the highlighted away note and
// tree card control, strokes across the tree ball, rubbing the head; and the purr of a press
// held on the head.
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "platform/PointerState.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// Pointer moves up to this far are not pointer activity (points).
constexpr double kActivityMovePt = 1.2;
// Strokes count across a ball this wide around its centre (points).
constexpr double kBrushRadiusPt = 32;
// The pet on its middle perch swats the brushed ball at most this often (seconds).
constexpr double kAutoSwatSpacingSeconds = 4;
// While the pet is away the top of the tree opens the card (share of the tree's height).
constexpr double kCardOpeningTopShare = 0.3;
// The purr of a held press: its first pulse after, then one every (seconds).
constexpr double kPurrFirstSeconds = 0.18;
constexpr double kPurrPeriodSeconds = 0.14;

}  // namespace

void PlaygroundWorld::handleMouseMoved(Point p) {
    const double t = now();
    if (!touch_.lastPointerCanvasPoint) {
        touch_.lastPointerCanvasPoint = p;
    } else if (std::hypot(p.x - touch_.lastPointerCanvasPoint->x, p.y - touch_.lastPointerCanvasPoint->y) >
               kActivityMovePt) {
        touch_.lastPointerActivityAt = t;
        touch_.lastPointerCanvasPoint = p;
    }
    if (isPlaygroundHidden() || !isScreenAvailable() || isPetPointerDown_ || activity_.value().kind == K::scruffHeld ||
        furnitureDragStartNormalizedX_ || propDragStart_ || isWandActive()) {
        resetHoverDetectors();
        if (furnitureDragStartNormalizedX_) hoveredCursor = PlaygroundHoverCursor::closedHand;
        return;
    }
    const bool overNote = awayNoteHitTest(p);
    if (isHoveringAwayNote_.value() != overNote) setHoveringAwayNote(overNote);

    if (isOverOverlayCard(p)) {
        touch_.treeBallBrushDetector.reset(p, t);
        touch_.headRubDetector = {};
        if (hangTagHitTest(p)) {
            std::optional<std::string> control;
            for (const auto& [id, rect] : treeCardControlRects()) {
                if (rect.contains(p)) {
                    control = id;
                    break;
                }
            }
            if (hoveredTreeCardControlID_.value() != control) setHoveredTreeCardControlID(control);
            hoveredCursor = control ? PlaygroundHoverCursor::pointingHand : PlaygroundHoverCursor::arrow;
            return;
        }
        if (hoveredTreeCardControlID_.value()) setHoveredTreeCardControlID(std::nullopt);
        hoveredCursor =
            overNote && !awaySummary().isIncoming ? PlaygroundHoverCursor::pointingHand : PlaygroundHoverCursor::arrow;
        return;
    }

    if (hoveredTreeCardControlID_.value()) setHoveredTreeCardControlID(std::nullopt);
    const bool onPet = petHitTest(p);
    if (onPet) {
        hoveredCursor = PlaygroundHoverCursor::arrow;
    } else if (treeBallFamily().isNearTreeBall(p.x, p.y)) {
        hoveredCursor = PlaygroundHoverCursor::pointingHand;
    } else if (catTreeHitTest(p)) {
        const Rect tree = catTreeRect();
        hoveredCursor = isPetAwayFromDesk() && p.y <= tree.minY() + kCardOpeningTopShare * tree.height()
                            ? PlaygroundHoverCursor::pointingHand
                            : PlaygroundHoverCursor::openHand;
    } else {
        hoveredCursor = PlaygroundHoverCursor::arrow;
    }

    // Brushing the tree ball.
    auto& brush = touch_.treeBallBrushDetector;
    if (isReduceMotion() || onPet) {
        if (onPet) {
            brush.reset(p, t);
        } else {
            brush.clear();
        }
    } else if (const auto ball = treeBallFamily().treeBallPosition(); !ball) {
        brush.clear();
    } else if (const auto impulse = brush.update(p, t, *ball, kBrushRadiusPt)) {
        playHaptic(MacHapticCue::ballFlick, false);
        treeBallFamily().kickTreeBall(*impulse);
        if (isPetHere() && activity_.value().kind == K::perchedMid &&
            director_->presence().value() != PelkoPresence::dozing &&
            t - touch_.lastBrushAutoSwatAt >= kAutoSwatSpacingSeconds && treeBallFamily().playTreeBall(true)) {
            touch_.lastBrushAutoSwatAt = t;
        }
    }

    // Rubbing the head.
    if (touch_.headRubDetector.update(isHeadRubPoint(p), p, t)) playHaptic(MacHapticCue::headPurr, false);
}

void PlaygroundWorld::resetHoverDetectors() {
    touch_.treeBallBrushDetector.clear();
    touch_.headRubDetector = {};
    if (isHoveringAwayNote_.value()) setHoveringAwayNote(false);
    if (hoveredTreeCardControlID_.value()) setHoveredTreeCardControlID(std::nullopt);
    hoveredCursor = PlaygroundHoverCursor::arrow;
}

// MARK: - The purr of a held press

void PlaygroundWorld::beginHeadPurrHold() {
    cancelHeadPurr();
    touch_.isHoldingHeadForPurr = true;
    const std::uint64_t generation = touch_.headPurrGeneration;
    // One pulse, then the next; every pulse checks the press again, so a lost release ends
    // the purr within one period once the system reports the button up.
    auto pulse = std::make_shared<std::function<void(PlaygroundWorld&)>>();
    *pulse = [generation, weakPulse = std::weak_ptr(pulse)](PlaygroundWorld& self) {
        const auto stop = [&] {
            if (self.touch_.headPurrGeneration != generation) return;
            self.headPurrTask_.cancel();
            self.touch_.isHoldingHeadForPurr = false;
        };
        bool buttonDown = true;
        if (self.services_.pointer) {
            // No answer from the display says nothing about the button.
            if (const auto pointer = self.services_.pointer->query()) {
                buttonDown = (pointer->buttons & pointer::kLeftButton) != 0;
            }
        }
        if (self.touch_.headPurrGeneration != generation || !self.touch_.isHoldingHeadForPurr ||
            !self.isPetPointerDown_ || self.touch_.didExceedDragSlop || self.activity_.value().kind == K::scruffHeld ||
            self.isPlaygroundHidden() || !self.isScreenAvailable() || !buttonDown) {
            stop();
            return;
        }
        self.touch_.lastPointerActivityAt = self.now();
        self.playHaptic(MacHapticCue::headPurr, false);
        const auto next = weakPulse.lock();
        if (!next) return;
        self.headPurrTask_ = self.services_.runLoop.schedule(kPurrPeriodSeconds,
                                                             self.weakly([next](PlaygroundWorld& s) { (*next)(s); }));
    };
    headPurrTask_ = services_.runLoop.schedule(kPurrFirstSeconds, weakly([pulse](PlaygroundWorld& s) { (*pulse)(s); }));
}

void PlaygroundWorld::cancelHeadPurr() {
    ++touch_.headPurrGeneration;
    touch_.isHoldingHeadForPurr = false;
    headPurrTask_.cancel();
}

}  // namespace nappaw
