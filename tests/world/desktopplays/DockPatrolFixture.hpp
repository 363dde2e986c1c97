#pragma once
// A headless world with the Dock patrol on (Accessibility granted) on a 1440 x 900 screen,
// and a made-up Dock: scans wait until the test delivers them, or, with `autoAnswer`, answer
// on the next run-loop turn with the items of `dock`.
#include <functional>
#include <optional>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDockPatrolPlanner.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "world/WorldFixture.hpp"
#include "world/desktopplays/DirectDockBounceOverlaySnapshot.hpp"
#include "world/desktopplays/DockPatrol.hpp"

namespace nappaw::test {

// A Dock item centred at x on the bottom of the screen with `count` on its badge.
MacDirectDockBadge dockItem(std::int64_t hash, double centerX, int count);

class DockPatrolTest : public WorldTest {
protected:
    using K = PlaygroundActivity::Kind;
    using Phase = DockPatrol::Phase;

    struct PendingCapture {
        Rect quartzRect;
        std::vector<std::uint32_t> excluding;
        std::function<void(std::optional<LayerImage>)> done;
    };

    // Builds and starts the world with the pet standing on the floor at x, awake.
    void buildDock(double petX = 700);
    double body() { return w().petSize(); }
    static MacDirectDockBadge item(std::int64_t hash, double centerX, int count) {
        return dockItem(hash, centerX, count);
    }
    // Answers the i-th scan asked for.
    void deliver(std::size_t i, std::vector<MacDirectDockBadge> items);
    const DockPatrol::Session* session() { return w().dockPatrolFamily().dockPatrolSession(); }
    K activity() { return w().activity().value().kind; }

    // Screen recording off unless a test allows it.
    FakeAccessibilityPermission permission{true, false};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    std::vector<std::function<void(std::vector<MacDirectDockBadge>)>> scans;
    std::vector<PendingCapture> captures;
    bool autoAnswer = false;
    std::vector<MacDirectDockBadge> dock;
    // Every bounce snapshot handed to the shell (none: cleared), with its uptime.
    std::vector<std::pair<double, std::optional<DirectDockBounceOverlaySnapshot>>> bounces;
};

}  // namespace nappaw::test
