// The hit check: for the pointer at this moment, whether the panel takes clicks or lets
// them fall through, which cursor shows, and the ghost pass-through over paper overlays.
#include <algorithm>
#include <cmath>

#include "desktop/shell/PlaygroundCoordinator.hpp"
#include "world/MacWindowOcclusion.hpp"

namespace nappaw {

using Origin = MacExternalDragPassThroughTracker::PressOriginKind;

namespace {

// Where an unreadable pointer is taken to be: off every screen, nothing pressed.
constexpr PointerSnapshot kNoPointer{Point{-1e9, -1e9}, 0, 0};

std::uint32_t wandKeyMask(WandInputMonitor::ModifierKey key) {
    switch (key) {
        case WandInputMonitor::ModifierKey::option: return pointer::kOption;
        case WandInputMonitor::ModifierKey::control: return pointer::kControl;
        case WandInputMonitor::ModifierKey::command: return pointer::kCommand;
        case WandInputMonitor::ModifierKey::shift: return pointer::kShift;
    }
    // A key value outside the four cases counts as Option.
    return pointer::kOption;
}

Rect grown(const Rect& r, double margin) { return r.insetBy(-margin, -margin); }

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Makes a desktop point relative to the panel's corner: a pointer at (130, 90) with the panel at
// (100, 50) gives (30, 40). Nothing is clamped, so a pointer off the panel yields a point outside
// the stage, which externalPressDecision still uses to measure distances.
Point PlaygroundCoordinator::stagePoint(Point mouse) const {
    const Rect frame = panel_ ? panel_->frame() : Rect{};
    return {mouse.x - frame.minX(), mouse.y - frame.minY()};
}

// The margin depends on whether the ghost is already on, so the same point may count as inside in
// one state and outside in the other. With no overlays the answer is false.
bool PlaygroundCoordinator::isInGhostArea(Point stage) const {
    const double margin = isDesktopGhostPassThrough_ ? kGhostOverlayMarginPt : kOverlayMarginPt;
    const auto overlays = world_.overlayRects();
    return std::ranges::any_of(overlays, [&](const Rect& r) { return grown(r, margin).contains(stage); });
}

// Asked on the hover path; externalPressDecision turns the ghost on without it.
bool PlaygroundCoordinator::ghostMayStart() const {
    return !world_.isWandActive() && !world_.isShowingTreeCard() && !world_.isShowingWandTutorial();
}

// The rectangles are a first filter: the world's hitTest runs just for a point inside one of them,
// and both must agree.
bool PlaygroundCoordinator::takesClicksAt(Point stage) const {
    const auto rects = world_.interactiveRects();
    return std::ranges::any_of(rects, [&](const Rect& r) { return r.contains(stage); }) && world_.hitTest(stage);
}

// The flag is switched when it differs, but the region is refreshed on each call. hoverDecision
// may call this twice in one check.
void PlaygroundCoordinator::capture() {
    if (!panel_) return;
    if (panel_->ignoresMouseEvents()) panel_->setIgnoresMouseEvents(false);
    // What takes clicks moves with the pet; the region follows.
    panel_->refreshCaptureRegion();
}

// Returns early when clicks already fall through; hitCheckTick then keeps the armed shapes current
// at its end.
void PlaygroundCoordinator::passThrough() {
    if (!panel_ || panel_->ignoresMouseEvents()) return;
    // The backend holds the pet's shapes first: the server lets clicks through as soon as
    // it has the empty region, and a pointer back on the pet from then on is the backend's
    // to catch, however long this check takes to finish.
    armArrivalCapture(true);
    // Must follow the arming. Until this line the panel still reports that it takes clicks, which
    // is why armArrivalCapture is told with true that the change is coming; otherwise it would see
    // no reason to arm.
    panel_->setIgnoresMouseEvents(true);
}

// Clearing the leave time means that a pointer back in the area gets the full delay again the next
// time it leaves.
void PlaygroundCoordinator::ghostOn() {
    ghostLeaveStartedAt_.reset();
    setDesktopGhostPassThrough(true, false);
}

// The timer comes last because its interval depends on ignoresMouseEvents, which passThrough may
// just have changed.
void PlaygroundCoordinator::idleExit() {
    world_.resetHoverDetectors();
    passThrough();
    applyCursor(PlaygroundHoverCursor::arrow);
    scheduleHitCheckTimer();
}

// One full check: take in what the backend caught, decide, then arm for the state the decision
// left. Timer ticks arrive through queueHitCheckTick, while the pointer monitors call this
// directly.
void PlaygroundCoordinator::hitCheckTick(bool timed) {
    if (!panel_) return;
    if (services_.globalPointer.takeArrivalCaptured()) {
        // The panel has to learn of the changed region before decideHit reads its state.
        // Forgetting the armed capture makes the next armArrivalCapture see a difference and arm
        // again.
        panel_->captureRegionSetElsewhere();
        armedArrival_.reset();  // the backend disarmed itself
    }
    decideHit(timed);
    armArrivalCapture();
}

// Works out the capture that should be armed now and hands it over if it differs from the last
// one. Any unmet condition leaves it empty, and an empty one is handed over too, replacing what
// was armed before.
void PlaygroundCoordinator::armArrivalCapture(bool goingThrough) {
    std::optional<ArrivalCapture> capture;
    const bool blocked = world_.isPlaygroundHidden() || world_.isScreenAsleep() || world_.isScreenLocked() ||
                         world_.isDragUnderway() || world_.isPassThroughModeEnabled() || isDesktopGhostPassThrough_ ||
                         isLeftMouseCapturedByPanel_;
    const auto window = panel_ ? panel_->windowNumber() : std::nullopt;
    if (panel_ && window && (goingThrough || panel_->ignoresMouseEvents()) && !blocked) {
        auto shapes = world_.petArrivalShapes();
        if (!shapes.empty()) {
            // The world's stage points are the panel's; the backend tests desktop points.
            const Point origin = panel_->frame().origin;
            // The reverse of stagePoint: a shape at x 30 on a panel whose origin is at x 100 goes
            // to the backend at x 130.
            for (auto& shape : shapes) shape = shape.moved(origin.x, origin.y);
            capture = ArrivalCapture{
                .window = static_cast<std::uint64_t>(*window),
                .regionPixels = panel_->captureRegionPixels(),
                .shapes = std::move(shapes),
                .heldModifiersThatPass = passThroughKey(),
            };
        }
    }
    // This comparison holds as long as armedArrival_ mirrors what the backend has, so whoever
    // learns that the backend disarmed itself must reset it.
    if (capture == armedArrival_) return;
    // The copy is kept before the next line moves the capture away.
    armedArrival_ = capture;
    services_.globalPointer.armArrivalCapture(std::move(capture));
}

// The cases are tried in a fixed order: a hidden, sleeping or locked world ends the check; then
// the wand is polled; then a released button leads to a running drag or to hoverDecision, and a
// pressed one to the panel's own press or to externalPressDecision.
void PlaygroundCoordinator::decideHit(bool timed) {
    const double now = services_.runLoop.uptimeSeconds();
    // While the checks rest, a pointer a program moved waits for the resting checks anyway:
    // the checks of the world's changes (a clip's every frame) take their readings too.
    const double age =
        activeHitCheckInterval_ == kRestingHitCheckSeconds ? kRestingPointerAgeSeconds : kStillPointerReuseSeconds;
    // A failed reading counts as no button pressed and a point off the panel, so with no drag
    // underway it ends in idleExit by way of hoverDecision.
    const PointerSnapshot pointer =
        (timed ? services_.pointer.queryAhead(age) : services_.pointer.queryReusing(age)).value_or(kNoPointer);
    // Compare before overwriting. The first check has nothing to compare with and counts as moved;
    // a changed button or modifier also counts, since the whole snapshot is compared.
    pointerStillAtLastCheck_ = lastCheckedPointer_ == pointer;
    lastCheckedPointer_ = pointer;
    const bool pressed = (pointer.buttons & pointer::kLeftButton) != 0;
    // True just for the check that first sees the button down. A press begun elsewhere and dragged
    // onto the pet is therefore not claimed for the panel further down.
    const bool newlyPressed = pressed && !hitCheckSawLeftDown_;
    hitCheckSawLeftDown_ = pressed;
    if (!pressed) isLeftMouseCapturedByPanel_ = false;

    // Drags whose release went unseen end here.
    world_.endFurnitureDrag();

    // This branch stops the timer instead of scheduling it, so the next check has to come from
    // another caller. The ghost ends without a fade.
    if (world_.isPlaygroundHidden() || world_.isScreenAsleep() || world_.isScreenLocked()) {
        isLeftMouseCapturedByPanel_ = false;
        externalDragTracker_.origin = {};
        ghostLeaveStartedAt_.reset();
        setDesktopGhostPassThrough(false, true);
        world_.resetHoverDetectors();
        passThrough();
        applyCursor(PlaygroundHoverCursor::arrow);
        stopHitCheckTimer();
        return;
    }

    const auto wand = world_.wandPollState();
    if (wand.isStarted && !wand.isSuspended && !wand.hasOwnPollTimer) {
        const std::uint32_t flags = pointer.modifiers & pointer::kModifierMask;
        // The flags must match exactly for a fresh press: with Option as the wand key, Option
        // alone polls but Option with Shift does not. Once the key is held or its press is
        // pending, polling goes on whatever the flags, including after the key goes up.
        if (flags == wandKeyMask(wand.modifierKey) || wand.isModifierHeld || wand.modifierPressedSince)
            world_.pollWand(true);
    }

    if (const auto target = targetScreen()) applyScreenFrames(*target);

    if (!pressed) {
        // With the button up the origin is forgotten, so the next press is classified afresh.
        externalDragTracker_.origin = {};
        // A drag still underway with the button up keeps the clicks on the panel and skips the
        // hover rules.
        if (world_.isDragUnderway()) {
            ghostLeaveStartedAt_.reset();
            setDesktopGhostPassThrough(false, false);
            world_.resetHoverDetectors();
            capture();
            applyCursor(world_.hoveredCursor());
            scheduleHitCheckTimer();
            return;
        }
        hoverDecision(pointer, now);
        return;
    }

    world_.setLastPointerActivityAt(services_.runLoop.uptimeSeconds());
    // A press where the panel takes clicks is the panel's even before its own event of it
    // arrives: the window manager may hold the press a moment (its click-to-focus grab), and
    // letting clicks through meanwhile would send the held press to the desktop below.
    if (newlyPressed && !panel_->ignoresMouseEvents() && panel_->frame().contains(pointer.location) &&
        takesClicksAt(stagePoint(pointer.location)))
        isLeftMouseCapturedByPanel_ = true;
    world_.resetHoverDetectors();
    // Set before the branch below, which applies the world's hovered cursor.
    if (world_.isFurnitureDragActive()) world_.setHoveredCursor(PlaygroundHoverCursor::closedHand);
    if (world_.isDragUnderway() || isLeftMouseCapturedByPanel_) {
        // A press the playground owns keeps the panel's clicks until release.
        isLeftMouseCapturedByPanel_ = true;
        externalDragTracker_.origin = {};
        ghostLeaveStartedAt_.reset();
        setDesktopGhostPassThrough(false, false);
        capture();
        applyCursor(world_.hoveredCursor());
        scheduleHitCheckTimer();
        return;
    }
    externalPressDecision(pointer, now);
}

// Button up: first the pass-through rules, then the ordinary hit test. Each path ends by
// scheduling the timer, either directly or through idleExit.
void PlaygroundCoordinator::hoverDecision(const PointerSnapshot& pointer, double now) {
    const Point mouse = pointer.location;
    if (!panel_->frame().contains(mouse)) {
        // Leaving the panel starts or continues the ghost's leave delay instead of ending it at
        // once.
        updateGhostLeave(false, now);
        idleExit();
        return;
    }
    const Point stage = stagePoint(mouse);
    const bool held = isPassThroughModifierHeld(pointer.modifiers);
    const bool mode = world_.isPassThroughModeEnabled();
    const bool near = world_.isPointerNearPerchedWindowTop(stage, now);

    // Over what takes clicks the region changes first: a click may follow the move at
    // once, and what comes below asks the window list (round trips to the X server) and
    // runs the world's hover work. Not where a pass-through may begin; the full check
    // below still has the last word.
    const bool ghostMayBegin = (held || mode) && isInGhostArea(stage) && ghostMayStart();
    if (!isDesktopGhostPassThrough_ && !ghostMayBegin && takesClicksAt(stage)) capture();

    // The window query stands last so that it is skipped away from the overlays or while the wand
    // or a card is up.
    if (isInGhostArea(stage) && ghostMayStart() && !queryWindowAbove(mouse)) {
        // A held key starts the ghost at once, with or without a window behind. The mode further
        // down also needs another window behind the pointer and no perched window top nearby.
        if (held) {
            ghostOn();
            idleExit();
            return;
        }
        if (mode) {
            if (!near && isOtherWindowBehind(mouse, now)) {
                ghostOn();
                idleExit();
                return;
            }
        } else if (!near && world_.isPetOnThisComputer() && isOtherWindowBehind(mouse, now)) {
            world_.showPassThroughHintIfNeeded();
        }
    }

    if (isDesktopGhostPassThrough_) {
        // The ghost ends at once if the wand is active or neither the key nor the mode asks for
        // it. If one still does and the pointer merely left the area, the delay runs.
        updateGhostLeave(world_.isWandActive() || !(held || mode), now);
        // Read again because updateGhostLeave may have just ended the ghost; the same check then
        // goes on to the ordinary hit test.
        if (isDesktopGhostPassThrough_) {
            idleExit();
            return;
        }
    }

    const auto rects = world_.interactiveRects();
    if (rects.empty()) {
        idleExit();
        return;
    }
    const bool nearInteractive =
        std::ranges::any_of(rects, [&](const Rect& r) { return grown(r, kAboveHoverMarginPt).contains(stage); });
    // A window above the pointer suppresses the hover work but not the hit test below, which goes
    // by the world's shapes alone. The window list is asked just near something interactive.
    if (nearInteractive && queryWindowAbove(mouse)) {
        world_.resetHoverDetectors();
    } else {
        world_.handleMouseMoved(stage);
    }

    const bool inRect = std::ranges::any_of(rects, [&](const Rect& r) { return r.contains(stage); });
    const bool hit = inRect && world_.hitTest(stage);
    if (hit) {
        capture();
        applyCursor(world_.hoveredCursor());
    } else {
        passThrough();
        applyCursor(PlaygroundHoverCursor::arrow);
    }
    scheduleHitCheckTimer();
}

// The press belongs to something else, so clicks fall through first. The ghost then starts for a
// held pass-through key, or for a drag that began away from the overlays, has gone far enough and
// has another window behind it.
void PlaygroundCoordinator::externalPressDecision(const PointerSnapshot& pointer, double now) {
    const Point mouse = pointer.location;
    passThrough();
    applyCursor(PlaygroundHoverCursor::arrow);
    const bool inside = panel_->frame().contains(mouse);
    const Point stage = stagePoint(mouse);
    const auto overlays = world_.overlayRects();
    const bool over =
        inside && std::ranges::any_of(overlays, [&](const Rect& r) { return grown(r, kOverlayMarginPt).contains(stage); });

    bool moved = false;
    bool endNow = false;
    if (inside && world_.isPointerNearPerchedWindowTop(stage, now)) {
        // This origin lasts until release or until the playground owns the press. Even after the
        // drag leaves the window top, the press cannot count as moved, since that needs an
        // outsideStage origin.
        externalDragTracker_.origin = {Origin::perchedWindow, {}};
        endNow = true;
    } else {
        // Recorded once per press, so the distance is measured from where the press was first
        // seen, not from the previous check.
        if (externalDragTracker_.origin.kind == Origin::none) {
            externalDragTracker_.origin = over ? MacExternalDragPassThroughTracker::PressOrigin{Origin::insideStage, {}}
                                               : MacExternalDragPassThroughTracker::PressOrigin{Origin::outsideStage, stage};
        }
        // Straight-line distance: a start at (0, 0) and a pointer at (3, 4) give 5, which is held
        // against the threshold.
        moved = externalDragTracker_.origin.kind == Origin::outsideStage &&
                distance(stage, externalDragTracker_.origin.start) >= kExternalDragDistancePt;
        if (!inside) {
            if (isDesktopGhostPassThrough_) updateGhostLeave(false, now);
            scheduleHitCheckTimer();
            return;
        }
    }

    if (isInGhostArea(stage)) {
        if (isPassThroughModifierHeld(pointer.modifiers)) {
            ghostOn();
            scheduleHitCheckTimer();
            return;
        }
        // The distance is tested first, so a plain click does not cause a window query here.
        if (moved && isOtherWindowBehind(mouse, now)) {
            ghostOn();
            scheduleHitCheckTimer();
            return;
        }
    }
    // Also reached inside the ghost area when neither rule above applied, so the leave delay can
    // run there too. Near a perched window top the ghost ends without delay.
    if (isDesktopGhostPassThrough_) updateGhostLeave(endNow, now);
    scheduleHitCheckTimer();
}

// Resting is allowed when every condition holds; any doubt returns false and keeps the quicker
// checks.
bool PlaygroundCoordinator::mayRestHitCheck() const {
    // Without the desktop's moves the timer is the only way to hear of them.
    if (!globalMonitor_ || !services_.globalPointer.available()) return false;
    if (!pointerStillAtLastCheck_ || !lastCheckedPointer_ || !panel_ || !panel_->ignoresMouseEvents()) return false;
    const PointerSnapshot& pointer = *lastCheckedPointer_;
    if (pointer.buttons != 0 || (pointer.modifiers & pointer::kModifierMask) != 0) return false;
    if (isLeftMouseCapturedByPanel_ || isDesktopGhostPassThrough_ || ghostLeaveStartedAt_) return false;
    // A busy pet (walking, playing, perched on another program's row) asks for eager checks,
    // but it checks on each of its own moves: away from a still pointer the timer rests too.
    if (world_.isDragUnderway() || world_.isFurnitureDragActive()) return false;
    const Point stage = stagePoint(pointer.location);
    const auto near = [&](const Rect& r) { return grown(r, kAboveHoverMarginPt).contains(stage); };
    // With no rectangles at all, nothing is near and the timer may rest.
    return std::ranges::none_of(world_.interactiveRects(), near) && std::ranges::none_of(world_.overlayRects(), near);
}

// Call this after capture or passThrough: the choice of interval reads the panel's click state as
// well as the last pointer reading.
void PlaygroundCoordinator::scheduleHitCheckTimer() {
    if (!panel_ || world_.isPlaygroundHidden() || world_.isScreenAsleep() || world_.isScreenLocked()) {
        stopHitCheckTimer();
        return;
    }
    double interval = kFastHitCheckSeconds;
    if (mayRestHitCheck()) {
        interval = kRestingHitCheckSeconds;
    } else if (panel_->ignoresMouseEvents() && !isLeftMouseCapturedByPanel_ && !world_.needsHitPolling()) {
        interval = kRelaxedHitCheckSeconds;
    }
    // A timer already running at this interval is left alone. Restarting it on every check would
    // push its next tick back whenever pointer events keep arriving.
    if (hitCheckTimer_.active() && activeHitCheckInterval_ == interval) return;
    stopHitCheckTimer();
    activeHitCheckInterval_ = interval;
    // The timer's closure holds a weak pointer, so it does not keep the coordinator alive.
    std::weak_ptr<PlaygroundCoordinator> weak = weak_from_this();
    const auto tick = [weak] {
        if (auto self = weak.lock()) self->queueHitCheckTick(true);
    };
    // Comparing doubles with == works because interval was assigned from these very constants.
    if (interval == kFastHitCheckSeconds) {
        hitCheckTimer_ = services_.runLoop.scheduleSharingRepeating(interval, tick, kFastHitCheckShareSeconds);
        return;
    }
    if (interval == kRestingHitCheckSeconds) {
        hitCheckTimer_ = services_.runLoop.scheduleSharingRepeatingOnGrid(interval, tick, kRestingHitCheckShareSeconds);
        return;
    }
    hitCheckTimer_ = services_.runLoop.scheduleRepeating(interval, tick, interval * kHitCheckToleranceShare);
}

void PlaygroundCoordinator::queueHitCheckTick(bool timed) {
    // Never a tick inside another tick: a timer only queues one.
    std::weak_ptr<PlaygroundCoordinator> weak = weak_from_this();
    services_.runLoop.post([weak, timed] {
        if (auto self = weak.lock()) self->hitCheckTick(timed);
    });
}

// The interval is cleared along with the timer, as decideHit reads it to choose how old a pointer
// reading may be.
void PlaygroundCoordinator::stopHitCheckTimer() {
    hitCheckTimer_.cancel();
    activeHitCheckInterval_.reset();
}

void PlaygroundCoordinator::applyCursor(PlaygroundHoverCursor cursor) {
    switch (cursor) {
        case PlaygroundHoverCursor::arrow:
            // The arrow is compared with what was last applied here, not with the cursor now
            // showing, so repeated arrow requests leave a cursor set by others alone. The hands
            // are compared with the current cursor and so are restored if something changed it.
            if (appliedCursor_ != PlaygroundHoverCursor::arrow) {
                appliedCursor_ = PlaygroundHoverCursor::arrow;
                services_.cursor.set(PlaygroundHoverCursor::arrow);
            }
            return;
        case PlaygroundHoverCursor::pointingHand:
        case PlaygroundHoverCursor::openHand:
        case PlaygroundHoverCursor::closedHand:
            appliedCursor_ = cursor;
            if (services_.cursor.current() != cursor) services_.cursor.set(cursor);
            return;
    }
}

void PlaygroundCoordinator::setDesktopGhostPassThrough(bool on, bool immediate) {
    if (!panel_) return;
    const double target = on ? kGhostAlpha : kNormalAlpha;
    if (on == isDesktopGhostPassThrough_) {
        // An immediate request in an unchanged state still matters: it cuts short a fade in
        // progress by jumping to the target alpha.
        if (!immediate) return;
        if (std::abs(panel_->alpha() - target) < kAlphaTolerance) return;
        panel_->setAlpha(target, 0);
        return;
    }
    // The flag changes before the fade has run, so the margins and click rules switch at once.
    isDesktopGhostPassThrough_ = on;
    if (immediate || services_.reduceMotion.reduceMotion().value()) {
        panel_->setAlpha(target, 0);
    } else {
        panel_->setAlpha(target, on ? kGhostFadeInSeconds : kGhostFadeOutSeconds);
    }
}

// Ends the ghost now or after a delay. The first call without endNow just notes the time, say
// 10.0; a later call ends the ghost once now minus 10.0 reaches the delay. It has no timer of its
// own and relies on the checks continuing.
void PlaygroundCoordinator::updateGhostLeave(bool endNow, double now) {
    if (!isDesktopGhostPassThrough_) {
        ghostLeaveStartedAt_.reset();
        return;
    }
    if (endNow) {
        ghostLeaveStartedAt_.reset();
        setDesktopGhostPassThrough(false, false);
        return;
    }
    if (!ghostLeaveStartedAt_) {
        ghostLeaveStartedAt_ = now;
        return;
    }
    if (now - *ghostLeaveStartedAt_ >= kGhostLeaveDelaySeconds) {
        ghostLeaveStartedAt_.reset();
        setDesktopGhostPassThrough(false, false);
    }
}

// Command, unless the wand uses Command, in which case Control. The two features thus never share
// a key.
std::uint32_t PlaygroundCoordinator::passThroughKey() const {
    return world_.wandPollState().modifierKey == WandInputMonitor::ModifierKey::command ? pointer::kControl
                                                                                        : pointer::kCommand;
}

// With Option as the wand key, Command alone counts, while Command with Option does not: the
// wand's key wins.
bool PlaygroundCoordinator::isPassThroughModifierHeld(std::uint32_t modifiers) const {
    return (modifiers & passThroughKey()) != 0 && (modifiers & wandKeyMask(world_.wandPollState().modifierKey)) == 0;
}

// The last answer is reused while it is both recent and close by. Reuse does not renew the time,
// so even a still pointer gets a fresh query eventually.
bool PlaygroundCoordinator::isOtherWindowBehind(Point mouse, double now) {
    if (now - lastBehindCheckAt_ < kBehindCacheSeconds && distance(mouse, lastBehindCheckPoint_) < kBehindCacheDistancePt)
        return lastBehindResult_;
    lastBehindCheckAt_ = now;
    lastBehindCheckPoint_ = mouse;
    // A failed query gives false, and that is cached like any other answer.
    lastBehindResult_ = queryWindowBehind(mouse);
    return lastBehindResult_;
}

// Without a window number or a window list the answer is false, so callers that need a window
// behind do not start the ghost.
bool PlaygroundCoordinator::queryWindowBehind(Point mouse) {
    const auto number = panel_ ? panel_->windowNumber() : std::nullopt;
    if (!number) return false;
    const auto list = services_.windows.windowsBelow(*number, WindowListOptions{});
    if (!list) return false;
    std::vector<MacBehindWindow> records;
    records.reserve(list->size());
    for (const auto& w : *list)
        records.push_back({w.ownerName, w.windowName, w.ownerPID, w.layer, w.isOnscreen, w.alpha, w.bounds});
    // Window-list coordinates are the desktop's own, like the pointer's.
    return MacBehindWindow::anyContains(mouse, records, services_.ownPID);
}

bool PlaygroundCoordinator::queryWindowAbove(Point mouse) {
    const auto number = panel_ ? panel_->windowNumber() : std::nullopt;
    if (!number) return false;
    // The size comes from the panel's screen if known, else from the first screen listed, else
    // from the panel itself.
    Size screenSize = panel_->frame().size;
    if (const auto screen = panelScreen()) {
        screenSize = screen->frame.size;
    } else if (const auto& screens = services_.screens.screens().value(); !screens.empty()) {
        screenSize = screens.front().frame.size;
    }
    const auto list = services_.windows.windowsAbove(*number, WindowListOptions{});
    // A missing list counts as nothing above, so hover work goes on.
    if (!list) return false;
    std::vector<MacHoverOcclusionWindow> records;
    records.reserve(list->size());
    for (const auto& w : *list) records.push_back({w.ownerName, w.windowName, w.layer, w.isOnscreen, w.alpha, w.bounds});
    return MacHoverOcclusionWindow::anyCovers(mouse, records, screenSize);
}

}  // namespace nappaw
