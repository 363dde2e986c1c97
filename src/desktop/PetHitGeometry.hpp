#pragma once
// How the pet is drawn, as one value: the skin, the pose, its size, squash, gaze tilt and
// offset, facing, swing and the hit sample of the clip frame on screen. It gives the
// transform from the pet's local points (origin at its centre, y downward) to the panel,
// the picture rectangle with its silhouette, and the pixel-exact hit test.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"
#include "characters/CharacterState.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "desktop/BinaryHitSilhouette.hpp"
#include "desktop/PlaygroundTransform.hpp"
#include "platform/ArrivalCapture.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class PlaygroundSilhouetteCache;

// What the geometry asks of the rest of the app.
struct PetHitContext {
    PlaygroundSilhouetteCache& silhouettes;
    // The clip catalog of a skin id; none gives no clip silhouette.
    std::function<std::shared_ptr<const Diz77ClipCatalog>(std::string_view)> catalogForSkin;
    // The skin that is drawn for an id (resolved, and the cat for a skin that cannot walk);
    // none keeps the id.
    std::function<std::string(std::string_view)> skinInUse;
    // The cat's newer sitting picture is used (the v5 motion library).
    bool useNewerCatArt = true;
};

struct PetHitLayout {
    Rect rect;  // the picture rectangle, local points
    BinaryHitSilhouette silhouette;
};

// Picture, height and offsets (in pet sizes) of the cat's still art used for hit tests.
struct PetHitPlacement {
    std::string name;
    double height = 0;
    double offsetX = 0;
    double offsetY = 0;
    friend bool operator==(const PetHitPlacement&, const PetHitPlacement&) = default;
};

struct PetHitGeometry {
    // Below this determinant the transform squashes the pet flat: nothing hits.
    static constexpr double kMinDeterminant = 0.0001;
    // Below this (radians) a tilt is no tilt.
    static constexpr double kMinTiltRadians = 0.0001;

    std::string skinID;
    CharacterState state = CharacterState::idle;
    double petSize = 104;
    Size scale{1, 1};
    double gazeTiltDegrees = 0;
    Size gazeOffset{0, 0};
    bool facingLeft = false;
    double swingTiltDegrees = 0;
    // The clip frame on screen; its rect is in local points.
    std::optional<Diz77ClipHitSample> clip{};

    PlaygroundTransform displayTransform(Point center) const;
    PetHitLayout imageLayout(const PetHitContext& context) const;
    bool hitTest(Point point, Point center, const PetHitContext& context) const;
    // The same test as a shape (its clip unbounded; the caller cuts it); none where
    // nothing can hit (a flat transform, an empty picture).
    std::optional<ArrivalHitShape> arrivalShape(Point center, const PetHitContext& context) const;
    // The silhouette outline in panel points, as the hit shape uses it.
    HitOutline hitOutline(Point center, const PetHitContext& context) const;

    // The squash s of a pose, and its width and height factors.
    static double squash(CharacterState state);
    static Size squashFactors(double s);
    // The cat's still-art placement of a pose (the landing layout), newer or older sit art.
    static PetHitPlacement diz77HitPlacement(CharacterState state, bool newerArt);

    friend bool operator==(const PetHitGeometry&, const PetHitGeometry&) = default;
};

}  // namespace nappaw
