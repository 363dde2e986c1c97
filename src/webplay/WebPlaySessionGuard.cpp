#include "webplay/WebPlaySessionGuard.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// The window must be at least this many pet sizes wide and high to play on.
constexpr double kLeastWindowSizePetSizes = 1.2;
// How far the window may have moved since the play started: a share of the pet size with a
// floor in points.
constexpr double kWindowMoveShare = 0.65;
constexpr double kLeastWindowMove = 48;
// How much of the target must still show inside the window.
constexpr double kLeastOverlapX = 10;
constexpr double kLeastOverlapY = 6;
// How far any edge of the target may drift from the planned one.
constexpr double kTargetDriftShare = 0.35;
constexpr double kLeastTargetDrift = 28;

bool guardHasFiniteOrderedEdges(double left, double top, double right, double bottom) {
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom) &&
           left < right && top < bottom;
}

}  // namespace

std::string_view caseName(WebPlayInterruptReason reason) {
    switch (reason) {
        case WebPlayInterruptReason::scruffOrDrop: return "scruffOrDrop";
        case WebPlayInterruptReason::userWandOrCall: return "userWandOrCall";
        case WebPlayInterruptReason::targetGoneOrScrolled: return "targetGoneOrScrolled";
        case WebPlayInterruptReason::fullscreenOrMeeting: return "fullscreenOrMeeting";
        case WebPlayInterruptReason::selectionCleared: return "selectionCleared";
    }
    return "scruffOrDrop";
}

SeamlessInterruptPriority interruptPriority(WebPlayInterruptReason reason) {
    switch (reason) {
        case WebPlayInterruptReason::scruffOrDrop: return SeamlessInterruptPriority::physical;
        case WebPlayInterruptReason::userWandOrCall: return SeamlessInterruptPriority::user;
        case WebPlayInterruptReason::targetGoneOrScrolled: return SeamlessInterruptPriority::system;
        case WebPlayInterruptReason::fullscreenOrMeeting: return SeamlessInterruptPriority::system;
        case WebPlayInterruptReason::selectionCleared: return SeamlessInterruptPriority::user;
    }
    return SeamlessInterruptPriority::system;
}

namespace WebPlaySessionGuard {

bool isTargetStillValid(WebPlayKind kind, const WebElementRect& plannedTarget,
                        const std::optional<WebElementRect>& currentTarget, WebGeoPoint plannedWindowOrigin,
                        const std::optional<Rect>& currentWindow, double petSize) {
    const double p = std::isnan(petSize) ? kLeastPetSize : std::max(petSize, kLeastPetSize);

    if (!currentWindow) return false;
    const double windowLeft = currentWindow->minX();
    const double windowTop = currentWindow->minY();
    const double windowRight = currentWindow->maxX();
    const double windowBottom = currentWindow->maxY();
    if (!guardHasFiniteOrderedEdges(windowLeft, windowTop, windowRight, windowBottom)) return false;
    const double leastWindowSize = kLeastWindowSizePetSizes * p;
    if (!(windowRight - windowLeft >= leastWindowSize) || !(windowBottom - windowTop >= leastWindowSize)) {
        return false;
    }

    // A NaN planned origin makes the move unknown: the play is not trusted to be in place.
    const double moved =
        std::max(std::abs(windowLeft - plannedWindowOrigin.x), std::abs(windowTop - plannedWindowOrigin.y));
    if (!(moved <= std::max(kWindowMoveShare * p, kLeastWindowMove))) return false;

    // These two do not follow an element.
    if (kind == WebPlayKind::startle || kind == WebPlayKind::blankwait) return true;

    if (!currentTarget || !currentTarget->isValid()) return false;
    const WebElementRect& target = *currentTarget;
    const double overlapX = std::min(target.right, windowRight) - std::max(target.left, windowLeft);
    const double overlapY = std::min(target.bottom, windowBottom) - std::max(target.top, windowTop);
    if (!(overlapX >= kLeastOverlapX) || !(overlapY >= kLeastOverlapY)) return false;

    const double drift = std::max({std::abs(target.left - plannedTarget.left), std::abs(target.top - plannedTarget.top),
                                   std::abs(target.right - plannedTarget.right),
                                   std::abs(target.bottom - plannedTarget.bottom)});
    return drift <= std::max(kLeastTargetDrift, kTargetDriftShare * p);
}

bool isSelectionCleared(WebPlayKind kind, WebPlayVariant variant, bool selectionChecked,
                        const std::optional<WebElementRect>& currentSelection) {
    return kind == WebPlayKind::pounce && variant != WebPlayVariant::pounceMissGroom && selectionChecked &&
           !currentSelection.has_value();
}

}  // namespace WebPlaySessionGuard

namespace WebPlayLifecyclePolicy {

WebPlayCancelPlan cancelPlan(WebPlayInterruptReason reason, bool isPlayActive, bool isClipPlaying) {
    const bool grabbed = reason == WebPlayInterruptReason::scruffOrDrop;
    return WebPlayCancelPlan{
        .shouldResetInSequence = isPlayActive,
        .shouldClearOverlay = true,
        .shouldHardStopClip = isPlayActive && grabbed,
        .shouldInterruptClipToExit = isPlayActive && isClipPlaying && !grabbed,
        .shouldJumpAway = isPlayActive && reason == WebPlayInterruptReason::selectionCleared,
        .interruptPriority = interruptPriority(reason),
    };
}

PetBasePosture endPosture(WebPlayVariant variant) {
    switch (variant) {
        case WebPlayVariant::imageNapCozy:
        case WebPlayVariant::imageNapPeekEdge:
        case WebPlayVariant::pounceHitLoaf:
        case WebPlayVariant::gapNapLoafBreathe:
        case WebPlayVariant::inputWatchPeek: return PetBasePosture::loaf;
        case WebPlayVariant::gapNapCurl: return PetBasePosture::curl;
        case WebPlayVariant::pushGlanceFirst:
        case WebPlayVariant::pushHesitateThenPush:
        case WebPlayVariant::swatSingle:
        case WebPlayVariant::swatCombo:
        case WebPlayVariant::swatThenSniff:
        case WebPlayVariant::watchTrackAndSquint:
        case WebPlayVariant::watchTapScreen:
        case WebPlayVariant::pounceMissGroom:
        case WebPlayVariant::tabsHopToActive:
        case WebPlayVariant::tabsHopAndLook:
        case WebPlayVariant::startleRecoil:
        case WebPlayVariant::startleGlanceBack:
        case WebPlayVariant::blankWaitAlert:
        case WebPlayVariant::blankWaitYawn:
        case WebPlayVariant::inputWatchSit:
        case WebPlayVariant::surfRideAndHop:
        case WebPlayVariant::surfSteadyBalance:
        case WebPlayVariant::cornerRubCheek:
        case WebPlayVariant::cornerRubDouble:
        case WebPlayVariant::linkTeaseTap:
        case WebPlayVariant::linkTeaseStare:
        case WebPlayVariant::scrollTrackWatch:
        case WebPlayVariant::scrollTrackSwatStop:
        case WebPlayVariant::imageSniffAndSit:
        case WebPlayVariant::imageSniffAndRub: return PetBasePosture::sit;
    }
    return PetBasePosture::sit;
}

}  // namespace WebPlayLifecyclePolicy

}  // namespace nappaw
