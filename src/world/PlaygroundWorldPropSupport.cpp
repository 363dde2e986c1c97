// The pet and the furniture under it: re-seating a pet that sits on a moved tree, and the
// fall of a pet whose footing was dragged away.
#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/presence/Presence.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundWorld::Activity::Kind;

// Feet further than this above the ground line stand on something else.
constexpr double kAboveGroundPt = 12;
// A surface this close to the feet, up or down, still carries the pet.
constexpr double kFootingReachPt = 18;
// A surface carries the pet when its span, widened by this share of the pet on each side,
// covers the pet's x: paws reach past the pet's centre.
constexpr double kFootingSpanWideningBodies = 0.25;
// The floor line: this far above the canvas's bottom, never above this y.
constexpr double kFloorInsetPt = 14;
constexpr double kLeastFloorLinePt = 120;
// A pet that loses its footing starts falling at this speed (points per second, down).
constexpr double kFallStartSpeedPtPerSecond = 40;
// The reason a fall of this kind carries in the log.
constexpr std::string_view kPropSupportLostReason = "prop-support-lost";

}  // namespace

void PlaygroundWorld::reseatPetOnFurniture(bool keepContactShadow) {
    presenceFamily().snapPetToFurniture(keepContactShadow);
}

void PlaygroundWorld::handlePropSupportLost() {
    if (!isPetHere() || isPlaygroundHidden()) return;
    const Activity& a = activity_.value();
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep || a.kind == K::scruffHeld || a.kind == K::falling) return;
    if (locomotion_.leap) return;
    const Point drawn = renderedFootPoint();
    const double floorY = std::max(canvasSize_.value().height - kFloorInsetPt, kLeastFloorLinePt);
    if (drawn.y >= floorY - kAboveGroundPt) return;
    // Sitting on another application's text row, or keeping the user company at a row it
    // follows or on a window of another desktop: no prop carries the pet there.
    if (a.kind == K::uiStepping) {
        const UiSteppingFamily* stepping = directPlayHub_->directPlayFamilies().uiStepping();
        if (stepping && stepping->rowPerchPhase()) return;
    }
    if (a.kind == K::typingCompanion &&
        (typing_->typingTrackedRowWindowID() || windowPlays_->typingSpaceLatch().isLatchedOffSpace)) {
        return;
    }
    const double widen = kFootingSpanWideningBodies * petSize();
    const auto surfaces = falls_->fallLandingSurfaces();
    const bool carried = std::ranges::any_of(surfaces, [&](const InteractionSurface& s) {
        return std::abs(s.surfaceY - drawn.y) <= kFootingReachPt &&
               (!s.isLedge || (s.minX - widen <= drawn.x && drawn.x <= s.maxX + widen));
    });
    if (carried) return;

    logLine(std::string("fall: ") + std::string(kPropSupportLostReason));
    const double t = now();
    if (a.kind == K::typingCompanion || typing_->hubCompanionEngaged() || typing_->hubTypingStageShown()) {
        if (typing_->hubCompanionEngaged()) typing_->hubAbortCompanion(kPropSupportLostReason, t);
        typing_->hubTeardownTypingStage(true);
    }
    abortLocomotion(false);
    resetWindowMotion(false);
    if (clipStage_->isPlayingOrPreparing()) stopPlannedClips();
    fall_.petVelocity = {0, kFallStartSpeedPtPerSecond};
    setActivity(K::falling);
    director_->setPresence(PelkoPresence::awake);
    falls_->startFall(false, false);
    kickMotionLoop();
}

}  // namespace nappaw
