#pragma once
// The progress-bar watch: the pet comes down under a bar in another application's window
// that is really moving, follows its filling edge, paws at it now and then and celebrates
// its end. The session value, the scan seam tests replace, and the world's state of the
// play (the tracker, the session, the pending scan). Times are uptime seconds, positions
// playground points.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "desktopplay/MacProgressBarTracker.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

struct DirectProgressWatchSession {
    enum class Phase : std::uint8_t { hopToFloor, walking, watching, pawing, celebrating };

    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect windowQuartzRect;        // as the window list gave it when the session started
    EdgeInsets windowFrameExtents{};
    // The watched bar's element hash: a rescan takes this bar, else the window's bar
    // nearest the last sample (and then keeps that one's hash).
    std::int64_t elementHash = 0;
    MacProgressBarSample lastSample;
    double lastScanAt = 0;  // the latest rescan's launch (or the start)
    bool isScanning = false;
    Phase phase = Phase::watching;
    double targetWalkX = 0;
    double celebrateUntil = 0;
    double pawUntil = 0;
    // The paw clip was refused (the walk's last clip still on, the pet sitting down first):
    // asked again until this time, facing this way.
    std::optional<double> pawRetryUntil;
    bool pawFacingLeft = false;
    bool isDemo = false;        // never set: the system has no demonstration
    double demoStartedAt = 0;
    std::uint64_t generation = 0;

    friend bool operator==(const DirectProgressWatchSession&, const DirectProgressWatchSession&) = default;
};
std::string_view caseName(DirectProgressWatchSession::Phase phase);

// The progress-bar scan the play reads windows with: unset, the attached desktop scanner's.
struct DirectProgressBarScan {
    std::function<void(std::vector<MacDirectProgressCandidate> candidates, PlaygroundQuartzSpace space,
                       std::function<void(std::vector<MacDirectProgressBar>)> done)>
        scan;
};

struct PlaygroundWorld::ProgressWatchState {
    MacProgressBarTracker tracker;
    std::optional<DirectProgressWatchSession> session;
    // The generation of the pending scan start; none when none is pending.
    std::optional<std::uint64_t> scanTask;
    DirectProgressBarScan scan;
    double lastStepAt = 0;
};

}  // namespace nappaw
