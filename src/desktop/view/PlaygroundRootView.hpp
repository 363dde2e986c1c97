#pragma once
// The desktop panel's one view: it covers the panel and draws, back to front, the home
// furniture, the pet's contact shadow and the pet (its still art, breathing and blinking,
// with the clip stage's movie over it), all read from the world. Its coordinate space,
// "playground", is canvas points: origin at the top left of the panel's content, y down.
// It tells the world the canvas size, starts and stops the blinking, and answers the
// click-through control's questions: what is interactive where.
//
// Usable on its own (offscreen) given a world; the panel (shell) hosts it. Main thread only.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "desktop/LivingBreathModifier.hpp"
#include "desktop/PetHitGeometry.hpp"
#include "desktop/view/PlaygroundPetPose.hpp"

namespace nappaw {

class ArtImageLibrary;
class Diz77ClipHostView;
class MacMotionParamsStore;
class PlaygroundSilhouetteCache;
class PlaygroundWorld;
class ReduceMotionSetting;
class SkinCatalog;

struct PlaygroundRootViewServices {
    std::shared_ptr<PlaygroundWorld> world;
    RunLoop& runLoop;  // the world's: breath and frame ticks, uptime
    const SkinCatalog& skins;
    const MacMotionParamsStore& params;
    ReduceMotionSetting& reduceMotion;
    PlaygroundSilhouetteCache& silhouettes;
    // The bundle's stills: the pet's art and the furniture cut-outs ("MacCatTreeCutout").
    std::shared_ptr<const ArtImageLibrary> images;
};

class PlaygroundRootView final : public QWidget {
public:
    // Frames of the still art while the pet moves; breath ticks while it rests.
    static constexpr double kFrameIntervalSeconds = 1.0 / 60.0;
    static constexpr double kBreathIntervalSeconds = 1.0 / 30.0;

    explicit PlaygroundRootView(const PlaygroundRootViewServices& services, QWidget* parent = nullptr);
    ~PlaygroundRootView() override;
    PlaygroundRootView(const PlaygroundRootView&) = delete;
    PlaygroundRootView& operator=(const PlaygroundRootView&) = delete;

    // Whether a playground point touches something interactive: the pet's drawn pixels (while
    // it takes presses) or the furniture's. False while the playground is hidden.
    bool hitTest(Point point) const;
    // The rectangles that take pointer events (pet frame, furniture), playground points;
    // empty while the playground is hidden.
    std::vector<Rect> interactiveRects() const;

    // What is drawn now, for the hit tests and the tests.
    PlaygroundPetPose petPose() const;
    PetHitGeometry petHitGeometry() const;
    PetHitContext hitContext() const;
    BreathScale breathScale() const;
    bool reduceMotion() const;
    bool isBreathTicking() const { return breathTick_.active(); }
    bool isFrameTicking() const { return frameTick_.active(); }
    // The clip stage's host view (hidden: its layer tree is drawn inside the pet's transform).
    Diz77ClipHostView* clipHostView() const { return clipHost_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void observeWorld();
    // After any change the view reads: gates, breath, ticks, the stage's host, a repaint.
    void worldChanged();
    void updateBlinking();
    void updateBreath();
    void updateTicks();
    void updateClipHost();
    void repaintPet();
    void reportCanvasSize();
    bool isTimelinePaused() const;
    QRectF petDirtyRect() const;

    void paintTree(QPainter& painter) const;
    void paintContactShadow(QPainter& painter) const;
    void paintPet(QPainter& painter);

    PlaygroundRootViewServices services_;
    std::shared_ptr<PlaygroundWorld> world_;
    std::vector<Subscription> subscriptions_;
    Subscription hostLayerChanges_;
    Diz77ClipHostView* clipHost_ = nullptr;
    double clipHostPetSize_ = 0;
    LivingBreathModifier breath_;
    std::optional<bool> blinking_;
    TimerHandle breathTick_;
    TimerHandle frameTick_;
    std::optional<std::int64_t> frozenTimelineMillis_;
    QRectF lastPetRect_;
};

}  // namespace nappaw
