#pragma once
// The panel's hit check: whether a canvas point is over something of the pet's (the pet, the
// tree, a mat or accessory, a paper overlay), which rectangles take the pointer and which the
// pet's things cover, how eagerly the pointer is polled, and the predicates on the pet they
// share (hittable, on the floor line while it moves, drawn on the canvas, its hit square cut
// at a perched window's top, the square at a moving pet). The family owns the silhouette
// cache the app attaches and the silhouettes it has asked of it; the pose, the furniture, the
// placements, the paper overlays' rectangles and the view's pet picture test stay where they
// are, reached through WorldHub. Positions are canvas points.
//
// Who calls it: the shell bridge and the coordinator's click-through (through the world's
// accessor), the root view and its pointer gestures, the app (the silhouette cache), the
// world's power state (the polling), and touch's press and hit tests through WorldHub's
// hitTestingFamily. Main actor only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/ArrivalCapture.hpp"

namespace nappaw {

class WorldHub;
class PlaygroundSilhouetteCache;
struct BinaryHitSilhouette;
struct MacPropPlacement;

class HitTesting {
public:
    explicit HitTesting(WorldHub& hub);
    ~HitTesting();
    HitTesting(const HitTesting&) = delete;
    HitTesting& operator=(const HitTesting&) = delete;

    // ---- the hit check ----
    // Whether a point takes the pointer, the rects that take it, the rects the pet's things
    // cover, and whether the pointer is polled eagerly (the coordinator checks every 1/30 s
    // then, else every 0.05 s). Cheap tests first.
    bool hitTest(Point p) const;
    std::vector<Rect> interactiveRects() const;
    std::vector<Rect> overlayRects() const;
    bool needsEagerPointerPolling() const;
    // The pet's part of the hit test (its moving square, its picture's pixels) as shapes.
    std::vector<ArrivalHitShape> petArrivalShapes() const;
    // The tree's silhouette under a point of its rectangle; none while no cache is attached.
    std::optional<bool> treeSilhouetteHit(Point p, Rect tree) const;
    // The wand tip's slip (drawn or default place) within its rounded, slightly grown outline.
    bool tutorialSlipHitTest(Point p) const;

    // ---- predicates on the pet ----
    bool isPetHittable() const;
    // The pet walks or stands on the floor line during a move; the pet is drawn on the canvas.
    bool isPetOnFloorLineWhileMoving() const;
    bool isPetDrawnOnCanvas() const;
    // The 1.2-body square at the pet's centre.
    Rect petHitRect() const;
    // petHitRect cut at the top of the window the pet perches on.
    Rect cutPetHitRect() const;
    // The 0.9-body square at the drawn pet, for a departing pet or one walking on the floor
    // line; none otherwise.
    std::optional<Rect> movingPetSquare() const;

    // ---- silhouettes ----
    // The app's silhouette cache (it must outlive the world); until attached the furniture
    // pictures hit nowhere and the props anywhere in their rects.
    void attachSilhouettes(PlaygroundSilhouetteCache& cache);
    // The standing furniture's silhouette: the tree style's picture, else the skin's
    // furniture (empty while no silhouette cache is attached).
    BinaryHitSilhouette furnitureHitSilhouette() const;
    // A point in r against a silhouette stretched over r: true on a set cell. A silhouette
    // with fewer cells than its grid is bad data and never hits.
    static bool silhouetteCellHit(Point p, Rect r, const BinaryHitSilhouette& silhouette);

private:
    const BinaryHitSilhouette* treeHitSilhouette() const;
    const BinaryHitSilhouette* placementHitSilhouette(const MacPropPlacement& placement) const;

    WorldHub& hub_;
    PlaygroundSilhouetteCache* silhouettes_ = nullptr;
    // The cache's answers, kept so a hit check copies no silhouette (an answer for a picture
    // never changes); a null entry: the picture has none.
    mutable std::map<std::string, std::shared_ptr<const BinaryHitSilhouette>, std::less<>> hitSilhouettes_;
};

}  // namespace nappaw
