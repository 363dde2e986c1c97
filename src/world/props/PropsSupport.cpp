// The fall of a pet whose footing was dragged away.
#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "props/MacFurnitureLayout.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/props/Props.hpp"
#include "world/falls/Falls.hpp"
#include "world/presence/Presence.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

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

void Props::handlePropSupportLost() {
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden()) return;
    const PlaygroundActivity& a = hub_.activity().value();
    if (a.hasPayload() || a.kind == K::sedentaryStretchPrep || a.kind == K::scruffHeld || a.kind == K::falling) return;
    if (hub_.locomotion().leap) return;
    const Point drawn = hub_.renderedFootPoint();
    const double floorY = std::max(hub_.canvasSize().value().height - kFloorInsetPt, kLeastFloorLinePt);
    if (drawn.y >= floorY - kAboveGroundPt) return;
    // Sitting on another application's text row, or keeping the user company at a row it
    // follows or on a window of another desktop: no prop carries the pet there.
    if (a.kind == K::uiStepping) {
        const UiSteppingFamily* stepping = hub_.directPlayHubFamily().directPlayFamilies().uiStepping();
        if (stepping && stepping->rowPerchPhase()) return;
    }
    if (a.kind == K::typingCompanion &&
        (hub_.typingCompanionFamily().typingTrackedRowWindowID() || hub_.windowPlaysFamily().typingSpaceLatch().isLatchedOffSpace)) {
        return;
    }
    const double widen = kFootingSpanWideningBodies * hub_.petSize();
    const auto surfaces = hub_.fallsFamily().fallLandingSurfaces();
    const bool carried = std::ranges::any_of(surfaces, [&](const InteractionSurface& s) {
        return std::abs(s.surfaceY - drawn.y) <= kFootingReachPt &&
               (!s.isLedge || (s.minX - widen <= drawn.x && drawn.x <= s.maxX + widen));
    });
    if (carried) return;

    logLine(std::string("fall: ") + std::string(kPropSupportLostReason));
    const double t = hub_.now();
    TypingCompanion& typing = hub_.typingCompanionFamily();
    if (a.kind == K::typingCompanion || typing.hubCompanionEngaged() || typing.hubTypingStageShown()) {
        if (typing.hubCompanionEngaged()) typing.hubAbortCompanion(kPropSupportLostReason, t);
        typing.hubTeardownTypingStage(true);
    }
    hub_.abortLocomotion(false);
    hub_.resetWindowMotion(false);
    if (hub_.clipStage().isPlayingOrPreparing()) hub_.stopPlannedClips();
    hub_.fall().petVelocity = {0, kFallStartSpeedPtPerSecond};
    hub_.setActivity(K::falling);
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.fallsFamily().startFall(false, false);
    hub_.kickMotionLoop();
}

}  // namespace nappaw
