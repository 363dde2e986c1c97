// The pointer over the pet's stage without a press: the cursor, the highlighted away note and
// tree card control, strokes across the tree ball, rubbing the head; and the purr of a press
// held on the head.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "characters/CharacterDirector.hpp"
#include "platform/PointerState.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundAwaySummary.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/props/PlaygroundPropDrag.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/TreeBallBrushDetector.hpp"
#include "world/WorldHub.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/props/Props.hpp"
#include "world/presence/Presence.hpp"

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

void Touch::handleMouseMoved(Point p) {
    const double t = hub_.now();
    if (!lastPointerCanvasPoint_) {
        lastPointerCanvasPoint_ = p;
    } else if (std::hypot(p.x - lastPointerCanvasPoint_->x, p.y - lastPointerCanvasPoint_->y) >
               kActivityMovePt) {
        hub_.touch().lastPointerActivityAt = t;
        lastPointerCanvasPoint_ = p;
    }
    if (hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || hub_.isPetPointerDown() ||
        hub_.activity().value().kind == K::scruffHeld || hub_.propsFamily().furnitureDragStartNormalizedX() ||
        hub_.propsFamily().propDragStart() || hub_.isWandActive()) {
        resetHoverDetectors();
        if (hub_.propsFamily().furnitureDragStartNormalizedX()) hoveredCursor = PlaygroundHoverCursor::closedHand;
        return;
    }
    const bool overNote = awayNoteHitTest(p);
    if (hub_.isHoveringAwayNote().value() != overNote) hub_.setHoveringAwayNote(overNote);

    if (isOverOverlayCard(p)) {
        hub_.touch().treeBallBrushDetector.reset(p, t);
        headRubDetector_ = {};
        if (hangTagHitTest(p)) {
            std::optional<std::string> control;
            for (const auto& [id, rect] : hub_.paperRectsFamily().treeCardControlRects()) {
                if (rect.contains(p)) {
                    control = id;
                    break;
                }
            }
            if (hub_.hoveredTreeCardControlID().value() != control) hub_.setHoveredTreeCardControlID(control);
            hoveredCursor = control ? PlaygroundHoverCursor::pointingHand : PlaygroundHoverCursor::arrow;
            return;
        }
        if (hub_.hoveredTreeCardControlID().value()) hub_.setHoveredTreeCardControlID(std::nullopt);
        hoveredCursor = overNote && !hub_.paperRectsFamily().awaySummary().isIncoming
                            ? PlaygroundHoverCursor::pointingHand
                            : PlaygroundHoverCursor::arrow;
        return;
    }

    if (hub_.hoveredTreeCardControlID().value()) hub_.setHoveredTreeCardControlID(std::nullopt);
    const bool onPet = petHitTest(p);
    if (onPet) {
        hoveredCursor = PlaygroundHoverCursor::arrow;
    } else if (hub_.treeBallFamily().isNearTreeBall(p.x, p.y)) {
        hoveredCursor = PlaygroundHoverCursor::pointingHand;
    } else if (catTreeHitTest(p)) {
        const Rect tree = hub_.catTreeRect();
        hoveredCursor = hub_.presenceFamily().isPetAwayFromDesk() && p.y <= tree.minY() + kCardOpeningTopShare * tree.height()
                            ? PlaygroundHoverCursor::pointingHand
                            : PlaygroundHoverCursor::openHand;
    } else {
        hoveredCursor = PlaygroundHoverCursor::arrow;
    }

    // Brushing the tree ball.
    auto& brush = hub_.touch().treeBallBrushDetector;
    if (hub_.isReduceMotion() || onPet) {
        if (onPet) {
            brush.reset(p, t);
        } else {
            brush.clear();
        }
    } else if (const auto ball = hub_.treeBallFamily().treeBallPosition(); !ball) {
        brush.clear();
    } else if (const auto impulse = brush.update(p, t, *ball, kBrushRadiusPt)) {
        hub_.playHaptic(MacHapticCue::ballFlick, false);
        hub_.treeBallFamily().kickTreeBall(*impulse);
        if (hub_.isPetHere() && hub_.activity().value().kind == K::perchedMid &&
            hub_.director().presence().value() != PelkoPresence::dozing &&
            t - lastBrushAutoSwatAt_ >= kAutoSwatSpacingSeconds && hub_.treeBallFamily().playTreeBall(true)) {
            lastBrushAutoSwatAt_ = t;
        }
    }

    // Rubbing the head.
    if (headRubDetector_.update(isHeadRubPoint(p), p, t)) hub_.playHaptic(MacHapticCue::headPurr, false);
}

void Touch::resetHoverDetectors() {
    hub_.touch().treeBallBrushDetector.clear();
    headRubDetector_ = {};
    if (hub_.isHoveringAwayNote().value()) hub_.setHoveringAwayNote(false);
    if (hub_.hoveredTreeCardControlID().value()) hub_.setHoveredTreeCardControlID(std::nullopt);
    hoveredCursor = PlaygroundHoverCursor::arrow;
}

// MARK: - The purr of a held press

void Touch::beginHeadPurrHold() {
    cancelHeadPurr();
    isHoldingHeadForPurr_ = true;
    const std::uint64_t generation = headPurrGeneration_;
    // One pulse, then the next; every pulse checks the press again, so a lost release ends
    // the purr within one period once the system reports the button up. The timers hold the
    // world weakly (the world owns this family: while it lives, so does this).
    std::weak_ptr<const void> world = hub_.lifetime();
    auto pulse = std::make_shared<std::function<void()>>();
    *pulse = [this, generation, world, weakPulse = std::weak_ptr(pulse)] {
        const auto stop = [&] {
            if (headPurrGeneration_ != generation) return;
            headPurrTask_.cancel();
            isHoldingHeadForPurr_ = false;
        };
        bool buttonDown = true;
        if (hub_.services().pointer) {
            // No answer from the display says nothing about the button.
            if (const auto pointer = hub_.services().pointer->query()) {
                buttonDown = (pointer->buttons & pointer::kLeftButton) != 0;
            }
        }
        if (headPurrGeneration_ != generation || !isHoldingHeadForPurr_ || !hub_.isPetPointerDown() ||
            hub_.touch().didExceedDragSlop || hub_.activity().value().kind == K::scruffHeld ||
            hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || !buttonDown) {
            stop();
            return;
        }
        hub_.touch().lastPointerActivityAt = hub_.now();
        hub_.playHaptic(MacHapticCue::headPurr, false);
        const auto next = weakPulse.lock();
        if (!next) return;
        headPurrTask_ = hub_.services().runLoop.schedule(kPurrPeriodSeconds, [world, next] {
            if (world.lock()) (*next)();
        });
    };
    headPurrTask_ = hub_.services().runLoop.schedule(kPurrFirstSeconds, [world, pulse] {
        if (world.lock()) (*pulse)();
    });
}

void Touch::cancelHeadPurr() {
    ++headPurrGeneration_;
    isHoldingHeadForPurr_ = false;
    headPurrTask_.cancel();
}

}  // namespace nappaw
