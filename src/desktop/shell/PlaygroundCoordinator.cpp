// Showing the panel on the screen under the pointer, following that screen, and hiding and
// showing the panel with the world.
#include "desktop/shell/PlaygroundCoordinator.hpp"

#include <cmath>

namespace nappaw {

namespace {

bool rectsApproximatelyEqual(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// Either dimension being off is enough; a difference of exactly the tolerance still passes.
bool sizeWrong(Size have, Size want, double tolerance) {
    return std::abs(have.width - want.width) > tolerance || std::abs(have.height - want.height) > tolerance;
}

double overlapArea(const Rect& a, const Rect& b) {
    const Rect r = a.intersection(b);
    return r.isEmpty() ? 0 : r.width() * r.height();
}

}  // namespace

std::shared_ptr<PlaygroundCoordinator> PlaygroundCoordinator::make(const PlaygroundCoordinatorServices& services,
                                                                   PlaygroundShellWorld& world) {
    // The callbacks are set here and not in the constructor, because weak_from_this gives an empty
    // pointer until a shared_ptr owns the object.
    auto coordinator = std::make_shared<PlaygroundCoordinator>(Token{}, services, world);
    world.setOnPowerStateChanged(coordinator->weakly([](PlaygroundCoordinator& self) { self.syncPanelVisibility(); }));
    world.setOnHitGeometryChanged(coordinator->weakly([](PlaygroundCoordinator& self) { self.hitCheckTick(); }));
    return coordinator;
}

PlaygroundCoordinator::PlaygroundCoordinator(Token, const PlaygroundCoordinatorServices& services,
                                             PlaygroundShellWorld& world)
    : services_(services), world_(world) {}

PlaygroundCoordinator::~PlaygroundCoordinator() {
    // The world is held by reference and used here, so it must outlive the coordinator, as must
    // the services.
    world_.setOnPowerStateChanged({});
    world_.setOnHitGeometryChanged({});
    if (panel_) world_.setIdleTargetScreenProvider({});
    // The panel's window goes with it.
    if (armedArrival_) services_.globalPointer.armArrivalCapture(std::nullopt);
}

void PlaygroundCoordinator::showPanel() {
    if (panel_) return;
    const auto screen = screenUnderMouse();
    Rect visible = kFallbackFrame;
    Rect full = kFallbackFrame;
    if (screen) {
        anchorDisplayID_ = screen->displayID;
        visible = screen->visibleFrame;
        full = screen->frame;
    } else {
        // Without an anchor, targetScreen chooses one as soon as a screen is listed.
        anchorDisplayID_.reset();
    }

    // The closures below hold this weak pointer, so the panel and the world don't keep the
    // coordinator alive. Once it is gone they answer with no rectangles, no hit and no capture.
    std::weak_ptr<PlaygroundCoordinator> weak = weak_from_this();
    PlaygroundHitProviders providers;
    providers.hitRects = [weak]() -> std::vector<Rect> {
        auto self = weak.lock();
        return self ? self->world_.interactiveRects() : std::vector<Rect>{};
    };
    providers.preciseHitTester = [weak](Point p) {
        auto self = weak.lock();
        return self && self->world_.hitTest(p);
    };
    providers.forceCapture = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        if (self->world_.isDragUnderway()) return true;
        // The flag alone is not enough: the button is read again, so a release that was never
        // reported doesn't leave the panel capturing every click.
        if (!self->isLeftMouseCapturedByPanel_) return false;
        const auto pointer = self->pointerNow();
        return pointer && (pointer->buttons & pointer::kLeftButton) != 0;
    };
    panel_ = services_.panelHost.makePanel(visible, std::move(providers));
    // A failed creation leaves panel_ empty, so a later call tries again.
    if (!panel_) return;
    panel_->orderFront();
    // The idle monitor's full-screen check looks at the pet's screen, not the first one.
    world_.setIdleTargetScreenProvider([weak]() -> std::optional<DesktopScreen> {
        auto self = weak.lock();
        return self ? self->targetScreen() : std::nullopt;
    });

    // The display, frames, canvas size and screen count are all handed over before start, so the
    // world begins with its real geometry.
    setWorldDisplayID(anchorDisplayID_);
    world_.setScreenFrames(visible, full);
    world_.setCanvasSize(visible.size);
    world_.setScreenCount(static_cast<int>(services_.screens.screens().value().size()));
    world_.start();

    // Screens come, go and change their work areas.
    screenObserver_ = services_.screens.screens().subscribe(
        [weak, &loop = services_.runLoop](const std::vector<DesktopScreen>&) {
            // The work is posted, not done inside the notification, and reads the screen list
            // afresh when it runs instead of using the delivered one.
            loop.post([weak] {
                auto self = weak.lock();
                if (!self) return;
                self->world_.setScreenCount(static_cast<int>(self->services_.screens.screens().value().size()));
                if (const auto target = self->targetScreen()) {
                    self->applyScreenFrames(*target);
                    self->syncPanelVisibility();
                }
                // Runs even when no screen is left to follow.
                self->world_.restartMotionDriver();
            });
        });
    syncPanelVisibility();
}

// Brings pointer handling back to rest when the panel is hidden or the screen sleeps or is locked.
// With the monitors and the timer gone nothing would reopen the panel to the windows below, so it
// is left letting clicks through, with the arrow cursor.
void PlaygroundCoordinator::stopPointerTracking() {
    isLeftMouseCapturedByPanel_ = false;
    isDesktopGhostPassThrough_ = false;
    ghostLeaveStartedAt_.reset();
    stopHitCheckTimer();
    removePointerMonitors();
    armedArrival_.reset();
    services_.globalPointer.armArrivalCapture(std::nullopt);
    if (panel_ && !panel_->ignoresMouseEvents()) panel_->setIgnoresMouseEvents(true);
    applyCursor(PlaygroundHoverCursor::arrow);
}

// Brings the panel in line with the world's state, and can be called again at any time. Hidden
// means transparent, ordered out and untracked; asleep or locked means still shown but untracked;
// otherwise tracking is on and a check runs at once.
void PlaygroundCoordinator::syncPanelVisibility() {
    // Called before the panel test, so the listener hears of a sync even while there is no panel.
    if (onPanelVisibilitySync) onPanelVisibilitySync();
    if (!panel_) return;
    if (world_.isPlaygroundHidden()) {
        stopPointerTracking();
        if (panel_->alpha() > 0) panel_->setAlpha(0, 0);
        if (panel_->isVisible()) panel_->orderOut();
        return;
    }
    if (const auto target = targetScreen()) applyScreenFrames(*target);
    // A panel faded to a ghost is left faint while it is visible; without that exception each sync
    // would bring it back to full opacity.
    if (!panel_->isVisible() || (!isDesktopGhostPassThrough_ && panel_->alpha() < kNormalAlpha)) {
        panel_->setAlpha(isDesktopGhostPassThrough_ ? kGhostAlpha : kNormalAlpha, 0);
        panel_->orderFront();
    }
    if (world_.isScreenAsleep() || world_.isScreenLocked()) {
        stopPointerTracking();
        return;
    }
    installPointerMonitors();
    hitCheckTick();
}

std::optional<DesktopScreen> PlaygroundCoordinator::screenForDisplayID(std::uint32_t id) const {
    for (const auto& screen : services_.screens.screens().value())
        if (screen.displayID == id) return screen;
    return std::nullopt;
}

// Picks the screen that shares the largest area with the panel. An area must exceed the best so
// far, starting from 0, so a panel touching no screen gives none and a tie goes to the screen
// listed first.
std::optional<DesktopScreen> PlaygroundCoordinator::panelScreen() const {
    if (!panel_) return std::nullopt;
    const Rect frame = panel_->frame();
    std::optional<DesktopScreen> best;
    double bestArea = 0;
    for (const auto& screen : services_.screens.screens().value()) {
        const double area = overlapArea(frame, screen.frame);
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

// Tries the anchored display, then the screen a visible panel lies on, then the primary one, then
// the first listed. A fallback becomes the new anchor, so once the panel has moved off a lost
// display it stays where it is when that display returns.
std::optional<DesktopScreen> PlaygroundCoordinator::targetScreen() {
    if (anchorDisplayID_) {
        if (auto screen = screenForDisplayID(*anchorDisplayID_)) return screen;
    }
    if (panel_ && panel_->isVisible()) {
        if (auto screen = panelScreen()) {
            anchorDisplayID_ = screen->displayID;
            return screen;
        }
    }
    const auto& screens = services_.screens.screens().value();
    if (screens.empty()) return std::nullopt;
    // Stands unless the loop finds a primary screen.
    DesktopScreen chosen = screens.front();
    for (const auto& screen : screens) {
        if (screen.isPrimary) {
            chosen = screen;
            break;
        }
    }
    anchorDisplayID_ = chosen.displayID;
    return chosen;
}

// Prefers the screen holding the pointer, then the primary, then the first. Unlike targetScreen it
// leaves the anchor alone; showPanel sets that from the result.
std::optional<DesktopScreen> PlaygroundCoordinator::screenUnderMouse() const {
    const auto& screens = services_.screens.screens().value();
    if (const auto pointer = pointerNow()) {
        for (const auto& screen : screens)
            if (screen.frame.contains(pointer->location)) return screen;
    }
    for (const auto& screen : screens)
        if (screen.isPrimary) return screen;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

void PlaygroundCoordinator::setWorldDisplayID(std::optional<std::uint32_t> id) {
    // Frames are applied often, and restarting the clock for an unchanged display would disturb it
    // each time.
    if (id == worldDisplayID_) return;
    worldDisplayID_ = id;
    // The motion clock follows the display the panel is on.
    world_.restartMotionDriver();
}

// Fits the panel and the world to a screen: the panel and canvas take the work area, while the
// world also gets the full frame.
void PlaygroundCoordinator::applyScreenFrames(const DesktopScreen& screen) {
    if (!panel_) return;
    // The anchor wins over the given screen's own id.
    setWorldDisplayID(anchorDisplayID_ ? anchorDisplayID_ : screen.displayID);
    const Rect visible = screen.visibleFrame;
    const Rect full = screen.frame;
    const bool containerWrong = sizeWrong(panel_->containerSize(), visible.size, kFrameTolerancePt);
    const bool hostingWrong = sizeWrong(panel_->hostingSize(), visible.size, kFrameTolerancePt);
    const bool frameRight = rectsApproximatelyEqual(panel_->frame(), visible, kFrameTolerancePt);
    // Runs on every hit check: nothing is touched while everything fits.
    if (frameRight && !containerWrong && !hostingWrong &&
        rectsApproximatelyEqual(world_.screenVisibleFrame(), visible, kFrameTolerancePt) &&
        rectsApproximatelyEqual(world_.screenFullFrame(), full, kFrameTolerancePt) &&
        !sizeWrong(world_.canvasSize(), visible.size, kFrameTolerancePt)) {
        return;
    }
    // The panel is touched only if it is itself off. If just the full frame changed, the world
    // alone is told.
    if (!frameRight || containerWrong || hostingWrong) panel_->setFrame(visible);
    // Past the early return the comparison is exact, so one value out of tolerance also corrects
    // the small differences in the others. With a tolerance of 0.5, a work area 0.3 shorter
    // changes nothing by itself, but one 1 point shorter updates the panel, the frames and the
    // canvas.
    if (world_.screenVisibleFrame() != visible || world_.screenFullFrame() != full)
        world_.setScreenFrames(visible, full);
    if (world_.canvasSize() != visible.size) world_.setCanvasSize(visible.size);
}

std::optional<PointerSnapshot> PlaygroundCoordinator::pointerNow() const { return services_.pointer.query(); }

}  // namespace nappaw
