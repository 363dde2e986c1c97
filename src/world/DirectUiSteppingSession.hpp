#pragma once
// One interface-stepping session: the pet hopping along another application's interface
// (text rows, tabs, buttons, toolbars, cards, media frames, input boxes) following a
// planned staircase that ends on a window top, on an element (then perhaps a row perch), or
// back on the floor. A plain value kept in the world while the activity is `uiStepping`;
// the per-frame step works on a copy and stores it back only while the stored session
// still carries the same generation.
//
// Coordinates are playground points (y downward) unless a field says Quartz (the desktop's
// global coordinates of the scanned records). Times are uptime seconds.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"            // MacUiSurfaceRect, MacUiHopStep
#include "desktopplay/scan/MacAXDesktopScanner.hpp"     // MacDirectRowLiveProbe
#include "platform/LayerImage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"           // WebRgbaColor (the cover colour)
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct DirectUiSteppingSession {
    enum class Phase : std::uint8_t {
        hopToFloor,       // first hop down to the floor
        walkToTakeoff,    // walk along the floor to the take-off point of the first step
        leapingStep,      // in the air toward the step at currentStepIndex
        pauseOnStep,      // standing on a step until settleUntil
        restOnTopText,    // resting on the last text line until settleUntil
        rowPerchSitting,  // perched on a text row: sitting
        rowPerchDozing,   //   dozing
        rowPerchWalking,  //   walking to rowWalkTargetX
    };

    // A screen slice captured ahead for a step: the element's line as it looked, the colour
    // laid over the real line while the slice moves, where it is drawn. Kept in memory only.
    struct PrefetchedSlice {
        LayerImage image;
        std::optional<WebRgbaColor> cover;
        Rect playgroundRect;
        Rect capturedHostRect;  // the host window (playground) when the slice was taken
        std::optional<MacDirectRowLiveProbe> rowProbe;
        double readyAtUptime = 0;
    };

    WindowPerchAnchor anchor;
    std::vector<MacUiHopStep> steps;
    // Each scanned surface's Quartz rectangle, in scan order; a later equal surface
    // overwrites the entry (see setQuartzRect / quartzRect).
    std::vector<std::pair<MacUiSurfaceRect, Rect>> quartzBySurface;
    std::vector<MacUiSurfaceRect> allSurfaces;
    std::int32_t hostOwnerPID = 0;
    Rect hostWindowQuartzRect;
    Rect lastHostWindowRect;  // playground; empty until the first host check
    double lastHostWatchAt = 0;
    double lastRowRescanAt = 0;
    int consecutiveRescanMisses = 0;
    bool hadScannedSurfaces = false;
    int currentStepIndex = 0;
    Phase phase = Phase::leapingStep;
    double settleUntil = 0;
    double rowRestUntil = 0;
    std::optional<double> rowWakeSettleDeadline;
    std::optional<double> rowWalkTargetX;
    bool hasCompletedInitialRest = false;
    bool allowRowPerch = false;
    bool isDescending = false;
    double waveElapsed = 0;
    double waveDuration = 0;
    bool waveUsesStrip = false;
    std::optional<int> touchdownFiredStepIndex;
    double touchdownAtUptime = 0;
    std::optional<int> activeWaveStepIndex;
    Rect activeWavePlaygroundRect;
    std::map<int, PrefetchedSlice> prefetchedImages;
    bool includeWindowTop = false;
    bool startTypingOnLanding = false;
    bool isDemo = false;  // no demo mode: always false
    std::uint64_t generation = 0;
    // The password texts the host window's scan met (Quartz): no slice is captured that
    // meets one of them.
    std::vector<Rect> hostSecureTextQuartzRects;

    // The Quartz rectangle scanned for `surface`; none when it was not scanned.
    const Rect* quartzRect(const MacUiSurfaceRect& surface) const {
        for (const auto& [s, r] : quartzBySurface)
            if (s == surface) return &r;
        return nullptr;
    }
    void setQuartzRect(const MacUiSurfaceRect& surface, const Rect& quartz) {
        for (auto& [s, r] : quartzBySurface)
            if (s == surface) {
                r = quartz;
                return;
            }
        quartzBySurface.emplace_back(surface, quartz);
    }
    // The step at currentStepIndex; none when the index is outside the list.
    const MacUiHopStep* currentStep() const {
        if (currentStepIndex < 0 || currentStepIndex >= static_cast<int>(steps.size())) return nullptr;
        return &steps[static_cast<std::size_t>(currentStepIndex)];
    }
    bool isRowPerchPhase() const {
        return phase == Phase::rowPerchSitting || phase == Phase::rowPerchDozing || phase == Phase::rowPerchWalking;
    }
};

}  // namespace nappaw
