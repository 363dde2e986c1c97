#include "desktop/shell/PlaygroundDockBounceOverlay.hpp"

#include <cmath>

#include "desktop/shell/PlaygroundShellWorld.hpp"

namespace nappaw {

namespace {

bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// Whole points of room above and below the icon for a bounce of `maxBounce`.
double bounceRoom(double maxBounce) {
    const double bounce = std::isfinite(maxBounce) && maxBounce > 0 ? maxBounce : 0;
    return std::ceil(bounce) + PlaygroundDockBounceOverlay::kBounceRoomExtraPt;
}

}  // namespace

PlaygroundDockBounceOverlay::PlaygroundDockBounceOverlay(PlaygroundShellWorld& world, DockBounceOverlayHost& host)
    : world_(world), host_(host) {}

bool PlaygroundDockBounceOverlay::mayShow() const {
    return !world_.isPlaygroundHidden() && !world_.isScreenAsleep() && !world_.isScreenLocked();
}

std::optional<Rect> PlaygroundDockBounceOverlay::overlayFrame(const DirectDockBounceOverlaySnapshot& snapshot) {
    const Rect& r = snapshot.quartzRect;
    // Also turns away NaN sizes and places.
    if (!(r.width() >= kMinIconSidePt) || !(r.height() >= kMinIconSidePt) || !std::isfinite(r.minX()) ||
        !std::isfinite(r.minY()) || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
        return std::nullopt;
    }
    // The desktop's coordinates already run downward from the primary screen's top: the
    // icon's rectangle needs no flip, only the room around it.
    const double room = bounceRoom(snapshot.maxBounce);
    return Rect(r.minX() - kSideRoomPt, r.minY() - room, r.width() + 2 * kSideRoomPt, r.height() + 2 * room);
}

void PlaygroundDockBounceOverlay::update(const std::optional<DirectDockBounceOverlaySnapshot>& snapshot) {
    if (!snapshot || !mayShow()) {
        hide();
        return;
    }
    const std::optional<Rect> frame = overlayFrame(*snapshot);
    if (!frame) return;
    const double room = bounceRoom(snapshot->maxBounce);
    if (!state_) state_ = std::make_unique<MacDirectVisualEffectsState>();
    if (panel_) {
        if (!approximatelyEqual(panel_->frame(), *frame, kFrameTolerancePt)) panel_->setFrame(*frame);
    } else {
        panel_ = host_.makeOverlay(*frame, *state_);
    }
    state_->setDockBounce(MacDirectDockBounceEffect{
        .image = snapshot->image,
        .playgroundRect = Rect(kSideRoomPt, room, snapshot->quartzRect.width(), snapshot->quartzRect.height()),
        .phase = snapshot->phase,
        .maxBounce = snapshot->maxBounce,
    });
    // X has no window level above the docks: each frame of the bounce raises the overlay
    // again, over a dock that was raised or mapped since.
    if (panel_) panel_->orderFront();
}

void PlaygroundDockBounceOverlay::syncVisibility() {
    if (!mayShow()) hide();
}

void PlaygroundDockBounceOverlay::hide() {
    if (state_) state_->clearDockBounce();
    if (panel_ && panel_->isVisible()) panel_->orderOut();
}

}  // namespace nappaw
