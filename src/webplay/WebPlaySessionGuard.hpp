#pragma once
// The pure rules a running web play is held to: whether its target is still where the plan
// put it, why a play is cut short and what the runtime undoes for each reason, and the
// posture a finished play leaves the pet in.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "motion/PetBasePosture.hpp"
#include "motion/SeamlessMotionDirector.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

enum class WebPlayInterruptReason : std::uint8_t {
    scruffOrDrop,          // the user grabbed the pet by the scruff or dropped it
    userWandOrCall,        // the user picked up the wand toy or called the pet
    targetGoneOrScrolled,  // the play's target disappeared or moved away
    fullscreenOrMeeting,   // the screen went full screen or into a meeting
    selectionCleared,      // the selection a pounce was aimed at was cleared
};

inline constexpr std::array<WebPlayInterruptReason, 5> kAllWebPlayInterruptReasons = {
    WebPlayInterruptReason::scruffOrDrop,         WebPlayInterruptReason::userWandOrCall,
    WebPlayInterruptReason::targetGoneOrScrolled, WebPlayInterruptReason::fullscreenOrMeeting,
    WebPlayInterruptReason::selectionCleared,
};

std::string_view caseName(WebPlayInterruptReason reason);
// The priority of the motion requests that follow the interruption.
SeamlessInterruptPriority interruptPriority(WebPlayInterruptReason reason);

// What the runtime undoes, in field order.
struct WebPlayCancelPlan {
    bool shouldResetInSequence = false;
    bool shouldClearOverlay = false;
    bool shouldHardStopClip = false;
    bool shouldInterruptClipToExit = false;
    bool shouldJumpAway = false;
    SeamlessInterruptPriority interruptPriority = SeamlessInterruptPriority::ambient;

    friend bool operator==(const WebPlayCancelPlan&, const WebPlayCancelPlan&) = default;
};

namespace WebPlaySessionGuard {

// Sizes below this (or NaN) count as this.
inline constexpr double kLeastPetSize = 40;

// Whether the play's window is still in place and big enough, and (for plays that follow
// an element) its target is still there, overlapping the window and near the plan's.
bool isTargetStillValid(WebPlayKind kind, const WebElementRect& plannedTarget,
                        const std::optional<WebElementRect>& currentTarget, WebGeoPoint plannedWindowOrigin,
                        const std::optional<Rect>& currentWindow, double petSize);

// True exactly for a pounce (not the miss) whose probe looked and found no selection.
bool isSelectionCleared(WebPlayKind kind, WebPlayVariant variant, bool selectionChecked,
                        const std::optional<WebElementRect>& currentSelection);

}  // namespace WebPlaySessionGuard

namespace WebPlayLifecyclePolicy {

// A grab or drop cuts a running clip at once; every other reason lets it finish through its
// exit; only a cleared selection makes the pet leap off. With no play running only the
// overlay is cleared.
WebPlayCancelPlan cancelPlan(WebPlayInterruptReason reason, bool isPlayActive, bool isClipPlaying);

// loaf, curl or sit.
PetBasePosture endPosture(WebPlayVariant variant);

}  // namespace WebPlayLifecyclePolicy

}  // namespace nappaw
