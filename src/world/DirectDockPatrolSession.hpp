#pragma once
// The Dock patrol as it runs: the pet goes down to the floor, walks below a badged Dock
// item, sniffs, and taps it with a paw while the icon bounces. A plain value kept by the
// world; the frame step works on a copy and stores it back.
#include <cstdint>
#include <optional>

#include "desktopplay/MacDockPatrolPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/LayerImage.hpp"

namespace nappaw {

struct DirectDockPatrolSession {
    enum class Phase : std::uint8_t { hopToFloor, walking, sniffing, pawing, done };

    MacDockPatrolDecision decision;
    MacDirectDockBadge badge;
    // The icon's picture, captured at the start when screen recording is allowed.
    std::optional<LayerImage> capturedImage;
    Phase phase = Phase::hopToFloor;
    double phaseStartedAt = 0;  // uptime
    int pawsRemaining = 0;
    double nextPawAt = 0;       // uptime
    // Kept at their start values: the bounce's age lives in the overlay snapshot.
    double bounceElapsed = 0;
    bool bounceActive = false;
    bool isDemo = false;
    // The hub's Dock patrol generation the session was started under.
    std::uint64_t generation = 0;
};

}  // namespace nappaw
