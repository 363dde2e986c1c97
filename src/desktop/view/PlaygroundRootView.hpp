#pragma once
// The desktop panel's one view: it covers the panel and draws, back to front, the home
// furniture, the pet's contact shadow and the pet (its still art, breathing and blinking,
// with the clip stage's movie over it), all read from the world. Its coordinate space,
// "playground", is canvas points: origin at the top left of the panel's content, y down.
// It tells the world the canvas size, starts and stops the blinking, and answers the
// click-through control's questions: what is interactive where.
//
// A resting pet costs little: each breath step's frame of the pet, the furniture's scaled art
// and the settled shadow are drawn once and then copied; the breath repaints only the pet's
// pixels and only when its drawn size changes; the furniture is repainted only when its look
// changes; and nothing ticks while the view is hidden or the screen sleeps.
//
// Usable on its own (offscreen) given a world; the panel (shell) hosts it. Main thread only.
#include <QImage>
#include <QRect>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "desktop/LivingBreathModifier.hpp"
#include "desktop/PetHitGeometry.hpp"
#include "desktop/view/PetFrameCache.hpp"
#include "desktop/view/PlaygroundPetPose.hpp"
#include "desktop/view/ScaledArtCache.hpp"

namespace nappaw {

class ArtImageLibrary;
class Diz77ClipCatalog;
class Diz77ClipHostView;
class MacMotionParamsStore;
class NotificationCenter;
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
    // Skin picks and custom pack changes; none: the skin in use is read again with the
    // clip catalog's changes only.
    NotificationCenter* notifications = nullptr;
};

class PlaygroundRootView final : public QWidget {
public:
    // Frames of the still art while the pet moves.
    static constexpr double kFrameIntervalSeconds = 1.0 / 60.0;
    // The breath is drawn in steps of half a device pixel of the pet's height: still a smooth
    // swell, about eight repaints a second awake (fewer asleep), each a copy of a kept frame.
    static constexpr double kBreathStepPixels = 0.5;
    // The longest wait for the next breath step (the breath lingers at its turns).
    static constexpr double kBreathLookAheadSeconds = 0.5;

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
    // The breath as drawn now (in whole steps).
    BreathScale breathScale() const;
    bool reduceMotion() const;
    bool isBreathTicking() const { return breathTick_.active(); }
    bool isFrameTicking() const { return frameTick_.active(); }
    // Repaints asked for so far, the area of the last one and all asked for since the area
    // was last cleared (playground points).
    int repaintRequests() const { return repaintRequests_; }
    QRect lastRepaintRect() const { return lastRepaintRect_; }
    QRect repaintedArea() const { return repaintedArea_; }
    void clearRepaintedArea() { repaintedArea_ = QRect(); }
    // The resting pet's frames and the furniture's scaled art.
    const PetFrameCache& petFrames() const { return petFrames_; }
    const ScaledArtCache& furnitureArt() const { return furnitureArt_; }
    // How often the contact shadow was drawn afresh (a resting pet's is copied).
    int shadowRenders() const { return shadowRenders_; }
    // The clip stage's host view (hidden: its layer tree is drawn inside the pet's transform).
    Diz77ClipHostView* clipHostView() const { return clipHost_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observeWorld();
    // After any change the view reads: gates, breath, ticks, the stage's host, a repaint.
    void worldChanged();
    void updateBlinking();
    void updateBreath();
    void updateTicks();
    void updateClipHost();
    void repaintPet();
    // Only the pet's own pixels changed (breath, blink): they and nothing around them.
    void repaintPetBody();
    void requestRepaint(const QRect& rect);
    void refreshSkins();
    void scheduleBreathStep();
    // One breath step as a share of the pet's height.
    double breathStepShare() const;
    void reportCanvasSize();
    bool isTimelinePaused() const;
    // The pet's square and its shadow (playground points).
    QRectF petDirtyRect() const;
    // Everything the furniture is drawn from.
    struct FurnitureLook {
        Rect rect;
        MacFurnitureKind kind = MacFurnitureKind::catTree;
        bool isPetAway = false;
        bool hidden = false;
        double sinkY = 0;
        double tiltDegrees = 0;
        double ballAngleDegrees = 0;
        friend bool operator==(const FurnitureLook&, const FurnitureLook&) = default;
    };
    FurnitureLook furnitureLook() const;
    Diz77ClipCanvas clipCanvas(const std::shared_ptr<const Diz77ClipCatalog>& catalog, double petSize) const;
    // The square the pet's drawing stays in, around its place (playground points).
    QRectF petSquare(const PlaygroundPetPose& pose) const;
    // What the pet's still frame and movie cover now (playground points).
    QRectF petBodyRect(const PlaygroundPetPose& pose) const;
    // Pet-local points (origin at the pet's place, before the pose) to playground points.
    QTransform petTransform(const PlaygroundPetPose& pose, BreathScale breath) const;

    void paintTree(QPainter& painter);
    void paintContactShadow(QPainter& painter);
    void paintPet(QPainter& painter);
    // What the still art shows now.
    PetArtKey stillArtKey(const PlaygroundPetPose& pose) const;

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
    // The furniture as it was when its area was last asked to be repainted.
    FurnitureLook repaintedFurniture_;
    // The pet's pixels at the last paint, playground points.
    QRectF paintedBodyRect_;
    // The drawn pixels of the last painted frame, pet-local points; none while the pet is
    // drawn live (moving, or its movie running).
    std::optional<QRectF> paintedFrame_;
    // Changes of the clip's movie layer so far, from 1: a frame drawn from it is good until the next.
    std::uint64_t layerRevision_ = 1;
    int repaintRequests_ = 0;
    QRect lastRepaintRect_;
    QRect repaintedArea_;
    // The clip canvas of the last catalog and pet size asked about.
    mutable std::weak_ptr<const Diz77ClipCatalog> canvasFor_;
    mutable double canvasPetSize_ = 0;
    mutable Diz77ClipCanvas canvas_;
    // The skin in use and the furniture it brings, read from the stored settings only when
    // they may have changed (a pick, the packs, the catalog, the canvas, the furniture's
    // place, the tuning).
    PlaygroundSkinReadings skin_;
    std::string drawnSkinID_;
    Subscription skinPicked_;
    Subscription packsChanged_;
    PetFrameCache petFrames_;
    ScaledArtCache furnitureArt_;
    // The contact shadow last drawn, for the pixel offset it was drawn at.
    struct ShadowPicture {
        struct Key {
            double width = 0;
            double height = 0;
            double opacity = 0;
            double blur = 0;
            double offsetX = 0;
            double offsetY = 0;
            friend bool operator==(const Key&, const Key&) = default;
        };
        Key key;
        QImage image;
    };
    std::optional<ShadowPicture> shadowPicture_;
    int shadowRenders_ = 0;
};

}  // namespace nappaw
