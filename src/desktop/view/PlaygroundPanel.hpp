#pragma once
// The desktop panel: a frameless, translucent top-level window over the work area of one
// screen that never takes focus, stays above ordinary windows on every desktop and out of
// task bars and pagers. It lets clicks through (an empty input region) except while the
// coordinator captures them (the interactive rectangles, or the whole panel during a
// drag). Without a compositing manager its window is cut to the pixels it painted, so the
// desktop stays visible around the pet.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "desktop/shell/PaintedRegion.hpp"
#include "desktop/shell/PlaygroundPanelPort.hpp"

class QVariantAnimation;

namespace nappaw {

class PlaygroundContainerView;
class PlaygroundPanelWindowSystem;

class PlaygroundPanel final : public QWidget, public PlaygroundPanelPort {
public:
    PlaygroundPanel(PlaygroundPanelWindowSystem& system, PlaygroundHitProviders providers, Rect frame);
    ~PlaygroundPanel() override;

    PlaygroundContainerView* container() const { return container_; }
    // The regions last handed to the window system (window pixels); none: never set.
    const std::vector<Rect>& appliedInputRegion() const { return appliedInput_; }
    const std::optional<std::vector<Rect>>& appliedBoundingRegion() const { return appliedBounding_; }
    bool isShapedToPaint() const { return shapedToPaint_; }
    // What the panel shows now, desktop points: its painted pixels while it is cut to them,
    // else the whole panel while it is visible.
    std::vector<Rect> paintedDesktopRects() const;

    // ---- PlaygroundPanelPort ----
    Rect frame() const override;
    void setFrame(Rect frame) override;
    Size containerSize() const override;
    Size hostingSize() const override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override;
    double alpha() const override { return windowOpacity(); }
    void setAlpha(double alpha, double seconds) override;
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores) override;
    void refreshCaptureRegion() override;
    std::vector<Rect> captureRegionPixels() const override;
    void captureRegionSetElsewhere() override;
    std::optional<DesktopWindowId> windowNumber() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<Rect> captureRegion() const;
    std::vector<Rect> inPixels(std::vector<Rect> points) const;
    void applyInputRegion(std::vector<Rect> rects, bool force);
    void windowMappedOrMoved();
    // Below the other windows while one of the app's own windows has the focus.
    void followAppFocus();
    void setShapedToPaint(bool on);
    // A repaint of `area` into `device` (its pixels), drawn as `picture` (the area's bounding
    // rectangle), before the toolkit sends it: the window's own repaints cut the window.
    void cutToRepaint(const QPaintDevice* device, const QImage& picture, const QRect& bounds, const QRegion& area);

    PlaygroundPanelWindowSystem& system_;
    PlaygroundHitProviders providers_;
    PlaygroundContainerView* container_ = nullptr;
    bool ignoresMouseEvents_ = true;
    std::vector<Rect> appliedInput_;
    bool appliedInputKnown_ = true;  // false once another party set the region
    std::vector<Rect> inputPoints_;  // the same, in the panel's points
    bool hintsAppliedAfterMap_ = false;
    bool keptBelow_ = false;
    QVariantAnimation* alphaAnimation_ = nullptr;

    // Cut to the painted pixels while no compositing manager runs.
    Subscription compositorSubscription_;
    bool shapedToPaint_ = false;
    // What the window shows, device pixels: each repaint is copied in before it is sent.
    QImage paintCopy_;
    PaintedRegion painted_;
    std::optional<std::vector<Rect>> appliedBounding_;
};

// Makes panels whose hosting view is the view the factory builds inside the container.
class PlaygroundPanelQtHost final : public PlaygroundPanelHost {
public:
    using HostedViewFactory = std::function<QWidget*(QWidget* parent)>;
    PlaygroundPanelQtHost(PlaygroundPanelWindowSystem& system, HostedViewFactory makeHostedView)
        : system_(system), makeHostedView_(std::move(makeHostedView)) {}

    std::unique_ptr<PlaygroundPanelPort> makePanel(Rect frame, PlaygroundHitProviders providers) override;
    // The last panel made (owned by the coordinator).
    PlaygroundPanel* panel() const { return panel_; }

private:
    PlaygroundPanelWindowSystem& system_;
    HostedViewFactory makeHostedView_;
    PlaygroundPanel* panel_ = nullptr;
};

// The pointer's cursor over the panel.
class PlaygroundPanelCursor final : public PlaygroundCursorPort {
public:
    explicit PlaygroundPanelCursor(std::function<QWidget*()> panel) : panel_(std::move(panel)) {}
    std::optional<PlaygroundHoverCursor> current() const override;
    void set(PlaygroundHoverCursor cursor) override;

private:
    std::function<QWidget*()> panel_;
};

}  // namespace nappaw
