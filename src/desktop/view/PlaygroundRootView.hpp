#pragma once
// The desktop panel's one view: it covers the panel and draws, back to front, the placed
// props, the home furniture, the pet's contact shadow, the paw prints of a landing, the pet
// (its still art, breathing and blinking, with the clip stage's movie over it) and the paper
// layer (slips, the away note, the tree card), all read from the world. Its coordinate space,
// "playground", is canvas points: origin at the top left of the panel's content, y down.
// It tells the world the canvas size and where its paper pieces were drawn, starts and stops
// the blinking, turns presses and drags on the pet, the tree, the props and the paper into
// calls on the world, opens the pet's and the props' menus, and answers the click-through
// control's questions: what is interactive where.
//
// A resting pet costs little: each breath step's frame of the pet, the furniture's scaled art
// and the settled shadow are drawn once and then copied; the breath repaints only the pet's
// pixels and only when its drawn size changes; the furniture is repainted only when its look
// changes; and nothing ticks while the view is hidden or the screen sleeps.
//
// Usable on its own (offscreen) given a world; the panel (shell) hosts it. Main thread only.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "desktop/BinaryHitSilhouette.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "desktop/LivingBreathModifier.hpp"
#include "desktop/PetHitGeometry.hpp"
#include "desktop/PlaygroundPropRow.hpp"
#include "desktop/view/PetFrameCache.hpp"
#include "desktop/view/PlaygroundAccessibility.hpp"
#include "desktop/view/PlaygroundPaperMotion.hpp"
#include "desktop/view/PlaygroundPaperOverlay.hpp"
#include "desktop/view/PlaygroundPawLandingMarks.hpp"
#include "desktop/view/PlaygroundPetPose.hpp"
#include "desktop/view/PlaygroundSnack.hpp"
#include "desktop/view/PlaygroundWandToy.hpp"
#include "desktop/view/ScaledArtCache.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropStyle.hpp"
#include "props/view/MacPropPictures.hpp"

namespace nappaw {

class ArtImageLibrary;
class Diz77ClipCatalog;
class Diz77ClipHostView;
class FestivalClock;
class MacFestivalOverlayState;
class MacFestivalScene;
class MacFlowLiveClipLayer;
class MovieService;
class PlaygroundPointerGestures;
class PlaygroundViewNeighbours;
class PointerState;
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
    // The den, stretch and props behaviours the menus and gestures call; none: nothing of
    // theirs yet (no props are drawn, nothing is dragged but the pet).
    PlaygroundViewNeighbours* neighbours = nullptr;
    // The system's buttons, for the watchdog of drags whose release went unseen; none: no watchdog.
    PointerState* pointer = nullptr;
    // The movies the flow clip layer plays; none: no flow clips are drawn.
    MovieService* movies = nullptr;
    // The festival decor's shared state and its clock (the app's one each); none: no decor.
    MacFestivalOverlayState* festivalOverlay = nullptr;
    FestivalClock* festivalClock = nullptr;
};

class PlaygroundRootView final : public QWidget {
public:
    // Frames of the still art while the pet moves.
    static constexpr double kFrameIntervalSeconds = 1.0 / 60.0;
    // Repaints this close together come from one tick of the world.
    static constexpr double kSameTickSeconds = 0.002;
    // The breath is drawn in steps of half a device pixel of the pet's height: still a smooth
    // swell, about eight repaints a second awake (fewer asleep), each a copy of a kept frame.
    static constexpr double kBreathStepPixels = 0.5;
    // The longest wait for the next breath step (the breath lingers at its turns).
    static constexpr double kBreathLookAheadSeconds = 0.5;
    // A breath step may wait this long after it is due for the wake-up of another timer: a
    // resting cat's clock ticks every tenth of a second (every sixth while it dozes), so its
    // steps cost no wake-up of their own. Half a pixel that much late is not seen.
    static constexpr double kBreathShareSeconds = 1.0 / 6;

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
    bool isFrameTicking() const { return framesLive_; }
    // A pet whose picture changes only with its breath (the still art's own and the living
    // one) is drawn a breath step at a time, each step's frame once, not at the screen's rate.
    bool isDrawingBreathSteps() const { return breathStepFrames_; }
    bool isStillArtBreathTicking() const { return artBreathTick_.active(); }
    // The paper layer's springs and fades tick only while one of them moves.
    bool isPaperTicking() const { return paperTick_.active(); }
    // Repaints asked for so far, the area of the last one and all asked for since the area
    // was last cleared (playground points).
    int repaintRequests() const { return repaintRequests_; }
    // How many times the view has read the world's state on its changes.
    int worldReadings() const { return worldReadings_; }
    QRect lastRepaintRect() const { return lastRepaintRect_; }
    QRect repaintedArea() const { return repaintedArea_; }
    void clearRepaintedArea() { repaintedArea_ = QRect(); }
    // The resting pet's frames and the furniture's scaled art.
    const PetFrameCache& petFrames() const { return petFrames_; }
    const ScaledArtCache& furnitureArt() const { return furnitureArt_; }
    const ScaledArtCache& wandArt() const { return wandArt_; }
    // How often the contact shadow was drawn afresh (a resting pet's is copied).
    int shadowRenders() const { return shadowRenders_; }
    // The clip stage's host view (hidden: its layer tree is drawn inside the pet's transform).
    Diz77ClipHostView* clipHostView() const { return clipHost_; }
    // The prerecorded window clips drawn just above the pet (none without movies).
    const MacFlowLiveClipLayer* flowLayer() const { return flowLayer_.get(); }

    // ---- paper, props, gestures and menus ----
    // The paper slips and the tree card as drawn now (lifts, fades and squishes included).
    const PlaygroundPaperOverlay& paperOverlay() const { return paper_; }
    // The paw prints of the last landing while they show.
    const std::optional<PlaygroundPawLandingMarks>& pawMarks() const { return pawMarks_; }
    // The wand toy (at the wand, or the tutorial's hint) and the snack while they show.
    const std::optional<PlaygroundWandToy>& wandToy() const { return wandToy_; }
    const std::optional<PlaygroundSnack>& snack() const { return snack_; }
    PlaygroundPointerGestures& gestures() { return *gestures_; }
    // The placed props as drawn now, back to front.
    const std::vector<PlaygroundPropRow>& propRows() const { return propRows_; }
    // The props behaviours call this when their placements or their motion changed.
    void refreshProps();
    // The mask the pet layer is clipped with while the pet is inside an enclosing prop; none:
    // the pet is drawn whole.
    std::optional<MacPropEnclosureClip> petEnclosureClip() const;
    // What a secondary click at a playground point opens: the pet's menu or a prop's, at the
    // pointer; false when neither is there.
    bool openContextMenu(Point at, QPoint globalPosition);
    // The menu open now, if any.
    QMenu* openMenu() const { return openMenu_; }

    // ---- accessibility ----
    // What screen readers are told is drawn now, back to front: the tree, the pet, the slip
    // or the away note, the tree card with its controls.
    std::vector<PlaygroundAccessibleElement> accessibleElements() const;
    // A paper control pressed by assistive technology: as a click on it.
    void performPaperControl(PlaygroundPaperOverlay::Control control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The panel's moves (between screens too), for the festival canvas's origin.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeWorld();
    // After any change the view reads: gates, breath, ticks, the stage's host, a repaint.
    void worldChanged();
    // Inside a motion step: notes the change in `pending` for the step's end and says so.
    bool deferToStepEnd(bool& pending);
    void motionStepEnded();
    void updateBlinking();
    void updateBreath();
    void updateTicks();
    // The festival scene's canvas and whether it shows (its clock runs only then).
    void updateFestival();
    void updateFestivalOrigin();
    // Whether either festival layer draws anything now.
    bool festivalDraws() const;
    void updateClipHost();
    // The flow clip layer's area changed or its movie showed a new frame.
    void repaintFlowLayer();
    void repaintDirectEffects();
    void repaintPet();
    // Where the furniture's look changed since its area was last repainted (where it was and
    // is; only the ball's room when only the ball swung), marked as repainted; empty when
    // nothing changed.
    QRectF furnitureChange();
    void repaintFurniture();
    // Only the pet's own pixels changed (breath, blink): they and nothing around them.
    void repaintPetBody();
    void requestRepaint(const QRect& rect);
    // The frame tick, `waitSeconds` from now.
    void armFrameTick(double waitSeconds);
    void refreshSkins();
    void scheduleBreathStep();
    // Nothing but the breath changes the pet's picture: no movie plays, no typing props
    // show, and the still art (the default skin's) moves with the clock only as it breathes.
    bool changesOnlyWithTheBreath() const;
    // The still art is drawn and its own breathing follows the clock.
    bool stillArtBreathes() const;
    void scheduleStillArtBreathStep();
    // One breath step as a share of the pet's height.
    double breathStepShare() const;
    void reportCanvasSize();
    bool isTimelinePaused() const;
    // What the pet and its shadow may cover now (playground points): its movie's frame while
    // the movie shows, else its square.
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
        // The tree style drawn from its pictures; none: the placeholder furniture.
        const MacTreeStyle* treeStyle = nullptr;  // the catalog's entry
        friend bool operator==(const FurnitureLook&, const FurnitureLook&) = default;
    };
    FurnitureLook furnitureLook() const;
    // What the furniture may cover in that look, its recoil included (playground points).
    static QRectF furnitureArea(const FurnitureLook& look);
    Diz77ClipCanvas clipCanvas(const std::shared_ptr<const Diz77ClipCatalog>& catalog, double petSize) const;
    // The square the pet's drawing stays in, around its place (playground points).
    QRectF petSquare(const PlaygroundPetPose& pose) const;
    // Where the clip's movie layer draws now, under `toPlayground` (pet-local points to
    // playground points); empty while it draws nothing.
    QRectF movieArea(const PlaygroundPetPose& pose, const QTransform& toPlayground) const;
    // What the pet's still frame and movie cover now (playground points).
    QRectF petBodyRect(const PlaygroundPetPose& pose) const;
    // Pet-local points (origin at the pet's place, before the pose) to playground points.
    QTransform petTransform(const PlaygroundPetPose& pose, BreathScale breath) const;

    void paintTree(QPainter& painter);
    // The tree's pictures for a look: its base (none: the placeholder furniture) and the
    // yarn ball that swings as a layer of its own over it.
    struct TreePictures {
        const QImage* base = nullptr;
        const QImage* ball = nullptr;
    };
    TreePictures treePictures(const FurnitureLook& look) const;
    // The ball's picture covers the whole tree; it is drawn from the part with its pixels.
    // The part (picture pixels) and where it goes (tree-local points, before the swing).
    struct BallPart {
        QRect source;
        QRectF target;
    };
    std::optional<BallPart> ballPart(const FurnitureLook& look, const QImage& ball) const;
    // The ball's swing about its pivot, tree-local points.
    static QTransform ballSwing(const FurnitureLook& look);
    // What the ball covers as drawn in that look, playground points; empty without a ball.
    QRectF ballArea(const FurnitureLook& look) const;
    void paintContactShadow(QPainter& painter);
    void paintPet(QPainter& painter);
    // The typing props picture under the movie while the props fade in or out and no typing
    // frame shows the keyboard itself: its rectangle in pet-local points, none when not drawn.
    std::optional<QRectF> typingPropsArea(double petSize) const;
    void paintProps(QPainter& painter);
    // Tree-local points (origin at the tree's centre) to playground points, recoil included.
    static QTransform treeTransform(const FurnitureLook& look);
    // The fronts over the pet: the visited prop's front cover and the tree's top rim.
    void paintFrontCover(QPainter& painter);
    void paintTreeRim(QPainter& painter);
    void paintSnapLine(QPainter& painter);
    void updateSnapLine();
    // The paper layer and the paw prints: read again, reported, their areas repainted.
    void updatePaper();
    // The layer as read, at this moment of its movements: drawn, reported, ticked while moving.
    void presentPaper();
    // A press held on a paper button, still over it.
    void setPressedPaperControl(PlaygroundPaperOverlay::Control control);
    void updatePawMarks();
    // Tells assistive technology what appeared, went or was renamed (only while one listens).
    void updateAccessibility();
    // The wand toy and the snack: read again, their areas repainted when they changed.
    void updateWandToy();
    void updateSnack();
    // The world's drag reset and the hidden playground end the gestures' drags.
    void updateDragReset();
    bool treeHitTest(Point point) const;
    const PlaygroundPropRow* propAt(Point point) const;
    void installWorldHitTests();
    // What the still art shows now.
    PetArtKey stillArtKey(const PlaygroundPetPose& pose) const;

    PlaygroundRootViewServices services_;
    std::shared_ptr<PlaygroundWorld> world_;
    std::vector<Subscription> subscriptions_;
    Subscription hostLayerChanges_;
    Diz77ClipHostView* clipHost_ = nullptr;
    std::unique_ptr<MacFlowLiveClipLayer> flowLayer_;
    // The festival decor: behind the furniture and the pet, and in front of them under the
    // paper; drawn in this view's paint, outside every hit area.
    std::unique_ptr<MacFestivalScene> festival_;
    std::optional<bool> festivalShown_;
    bool festivalDrew_ = false;  // at the last frame, so the frame after the decor went clears it
    QPointer<QWidget> festivalWindow_;  // the window whose moves move the canvas's origin
    class WebPlayOverlayView* webPlayOverlay_ = nullptr;  // a child: owned by this view
    QRectF flowArea_;  // what the flow layer covered at its last repaint
    QRectF directEffectsArea_;  // what the desktop plays' effects covered at their last repaint
    double clipHostPetSize_ = 0;
    LivingBreathModifier breath_;
    std::optional<bool> blinking_;
    TimerHandle breathTick_;
    // The breath step the breath tick was set for: a tick that comes a little early (a
    // coalescing timer may) draws that step, not the one before it.
    double breathDueAt_ = 0;
    // The breath as it was when the breath tick last asked for a repaint; none when the
    // ticks stopped meanwhile (frames drew the pet, or nothing did).
    std::optional<BreathScale> repaintedBreath_;
    // While the pet is drawn at the screen's rate: a one-shot tick due a frame after the pet
    // was last repainted, so the world's motion ticks, which repaint the pet themselves, and
    // this tick share one paint per frame instead of two at drifting phases.
    bool framesLive_ = false;
    TimerHandle frameTick_;
    double frameTickArmedAt_ = 0;
    double petRepaintedAt_ = 0;
    // While only the breath changes the pet's picture: the still art's clock moves on one
    // breath step at a time (its own tick), and frames are drawn from the frame cache.
    bool breathStepFrames_ = false;
    TimerHandle artBreathTick_;
    std::optional<std::int64_t> frozenTimelineMillis_;
    QRectF lastPetRect_;
    // The furniture as it was when its area was last asked to be repainted.
    FurnitureLook repaintedFurniture_;
    // The ball picture's drawn pixels, found once per picture.
    mutable std::optional<std::pair<qint64, QRect>> ballPixels_;
    // The pet's pixels at the last paint, playground points.
    QRectF paintedBodyRect_;
    // The drawn pixels of the last painted frame, pet-local points; none while the pet is
    // drawn live (moving, or its movie running).
    std::optional<QRectF> paintedFrame_;
    // Changes of the clip's movie layer so far, from 1: a frame drawn from it is good until the next.
    std::uint64_t layerRevision_ = 1;
    int repaintRequests_ = 0;
    int worldReadings_ = 0;
    // Changes told inside a motion step, read when it ends.
    bool worldChangePending_ = false;
    bool wandToyPending_ = false;
    bool furniturePending_ = false;
    QRect lastRepaintRect_;
    QRect repaintedArea_;
    // The clip canvas of the last catalog and pet size asked about.
    mutable std::weak_ptr<const Diz77ClipCatalog> canvasFor_;
    mutable double canvasPetSize_ = 0;
    mutable Diz77ClipCanvas canvas_;
    // The typing props picture of the last catalog asked about, decoded once.
    mutable std::weak_ptr<const Diz77ClipCatalog> propsPictureFor_;
    mutable QImage propsPicture_;
    // The skin in use and the furniture it brings, read from the stored settings only when
    // they may have changed (a pick, the packs, the catalog, the canvas, the furniture's
    // place, the tuning).
    PlaygroundSkinReadings skin_;
    std::string drawnSkinID_;
    Subscription skinPicked_;
    Subscription packsChanged_;
    PetFrameCache petFrames_;
    ScaledArtCache furnitureArt_;
    ScaledArtCache ballArt_;  // the tree's ball picture at the tree's drawn size
    ScaledArtCache wandArt_;  // the wand style's picture at its drawn size
    // A picture of the contact shadow, for the quarter-pixel offset it was drawn at.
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
    // The shadow's pictures, by the quarter pixel it lands on; least recently used first.
    static constexpr double kShadowSteps = 4;
    static constexpr std::size_t kShadowPictures = 16;
    std::vector<ShadowPicture> shadowPictures_;
    int shadowRenders_ = 0;

    std::unique_ptr<PlaygroundViewNeighbours> ownNeighbours_;
    PlaygroundViewNeighbours* neighbours_ = nullptr;
    std::unique_ptr<PlaygroundPointerGestures> gestures_;
    PlaygroundPaperOverlay paper_;
    // The layer as last read from the world, before its movements.
    PlaygroundPaperOverlay paperTarget_;
    PlaygroundPaperMotion paperMotion_;
    PlaygroundPaperOverlay::Control pressedPaper_ = PlaygroundPaperOverlay::Control::none;
    TimerHandle paperTick_;
    bool updatingPaper_ = false;
    // The elements assistive technology was last told of.
    std::vector<PlaygroundAccessibleElement> announcedElements_;
    std::optional<PlaygroundPawLandingMarks> pawMarks_;
    QRectF pawMarksArea_;
    std::optional<PlaygroundWandToy> wandToy_;
    std::optional<PlaygroundSnack> snack_;
    std::vector<PlaygroundPropRow> propRows_;
    // The props', the wands' and the tree style's pictures (own picture files included).
    MacPropPictures propPictures_;
    // The drag's snap line as last repainted, playground points.
    QRectF snapLineArea_;
    std::int64_t seenDragResetToken_ = 0;
    bool wasHidden_ = false;
    // The press the view follows until its release.
    struct Press {
        enum class Target { paper, pet, tree, prop };
        Target target = Target::pet;
        Point start;
        PlaygroundPaperOverlay::Control control = PlaygroundPaperOverlay::Control::none;
        std::string propID{};
        bool propMoving = false;
    };
    std::optional<Press> press_;
    QPointer<QMenu> openMenu_;
    // The tree's opaque cells as the world's hit test reads them, per furniture kind.
    std::optional<std::pair<MacFurnitureKind, BinaryHitSilhouette>> treeMask_;
};

}  // namespace nappaw
