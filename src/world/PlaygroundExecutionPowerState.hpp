#pragma once
// How much of the pet's machinery must run: twelve facts and the window tracker's mode. The
// world recomputes it after every change of an input and tells its listener only on a real
// change.
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {

struct PlaygroundExecutionPowerState {
    bool isPlaygroundHidden = false;
    bool isScreenAvailable = true;
    bool isOnMac = true;
    bool showsAwayIndentAndNote = false;
    bool shouldSuspendWand = false;
    bool manualWandActive = false;
    bool shouldTrackCursorGaze = false;
    bool isWandActive = false;
    bool needsHitPolling = false;
    bool isActivelyDragging = false;
    bool isShowingWandTutorial = false;
    bool isShowingTreeCard = false;
    WindowPerchTracker::TrackingMode perchTrackingMode;

    friend bool operator==(const PlaygroundExecutionPowerState&, const PlaygroundExecutionPowerState&) = default;
};

}  // namespace nappaw
