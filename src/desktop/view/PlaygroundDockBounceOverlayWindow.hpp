#pragma once
// The Dock-bounce overlay's window: a small translucent window outside the window
// manager's care (override-redirect: no frame, no focus, not placed), above the dock
// windows, with an empty input region so every click falls through. It draws the bouncing
// icon of its effect state and repaints on each change of it.
#include <QWidget>

#include <cstdint>
#include <memory>

#include "base/Published.hpp"
#include "desktop/shell/PlaygroundDockBounceOverlay.hpp"

namespace nappaw {

class PlaygroundPanelWindowSystem;

class PlaygroundDockBounceOverlayWindow final : public QWidget, public DockBounceOverlayPort {
public:
    PlaygroundDockBounceOverlayWindow(PlaygroundPanelWindowSystem& system, const MacDirectVisualEffectsState& state,
                                      Rect frame);
    ~PlaygroundDockBounceOverlayWindow() override;

    // How far the icon is drawn down from its place (negative: up) at a phase of a bounce.
    static double bounceOffset(double phase, double maxBounce);
    // Paints the bounce of `effect` in the overlay's own points.
    static void paintEffect(QPainter& painter, const MacDirectDockBounceEffect& effect);

    // ---- DockBounceOverlayPort ----
    Rect frame() const override;
    void setFrame(Rect frame) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override { hide(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearInputRegion();

    PlaygroundPanelWindowSystem& system_;
    const MacDirectVisualEffectsState& state_;
    Subscription stateChanges_;
};

// Makes the overlay windows for the shell's Dock-bounce overlay.
class PlaygroundDockBounceOverlayQtHost final : public DockBounceOverlayHost {
public:
    explicit PlaygroundDockBounceOverlayQtHost(PlaygroundPanelWindowSystem& system) : system_(system) {}
    std::unique_ptr<DockBounceOverlayPort> makeOverlay(Rect frame, const MacDirectVisualEffectsState& state) override;

private:
    PlaygroundPanelWindowSystem& system_;
};

}  // namespace nappaw
