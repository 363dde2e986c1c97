#pragma once
// Following the user to the window that stays in front. The desktop-play hub's tick asks
// the follow planner each ambient second (tickFollowWindow); once it says go, the start takes
// the pet there: a jump onto the window's widest uncovered top edge when a leap or the ledge
// hang reaches it, otherwise a climb over the window's interface as an interface-stepping
// session (that play's scan slot and generation). The family owns the follow planner and
// reaches the world only through WorldHub.
//
// Who calls it: the hub's tick (tickFollowWindow, and tellFollowPlannerNoWindow while no
// window can be followed), the hub's family it registers (registerFollowWindowFamily), and
// tests. Main actor only.
#include <cstdint>
#include <memory>
#include <optional>

#include "base/Geometry.hpp"
#include "desktopplay/MacFollowWindowPlanner.hpp"

namespace nappaw {

class WorldHub;
struct DirectPlayWindowTarget;
struct MacDirectWindowUiScan;
struct WindowPerchAnchor;

class FollowWindow {
public:
    explicit FollowWindow(WorldHub& hub);
    ~FollowWindow();
    FollowWindow(const FollowWindow&) = delete;
    FollowWindow& operator=(const FollowWindow&) = delete;

    // The follow itself: the planner's triggered, last-triggered and back-off marks are
    // written here. True: a leap was asked for or a scan launched. Rectangles: the window in
    // desktop (Quartz) and playground points.
    bool tryStartFollowWindow(std::int32_t ownerPID, std::uint32_t windowID, Rect windowQuartzRect, Rect windowRect);
    // Registers the family with the hub (construction does; a test that replaced it
    // registers it again).
    void registerFollowWindowFamily();
    // The hub's step: feeds the planner the front window and starts the follow when it
    // says so. True: the follow was started (the tick ends there).
    bool tickFollowWindow(double now);
    // The hub has no window to offer this tick (screen dark, another play busy).
    void tellFollowPlannerNoWindow(double now);

    const MacFollowWindowPlanner& followWindowPlanner() const { return followWindowPlanner_; }
    MacFollowWindowPlanner& followWindowPlanner() { return followWindowPlanner_; }

private:
    class HubEntry;
    struct FollowWindowScanInputs;
    // The stepping route's start half; false (after backing off) when stepping is not possible.
    bool launchFollowWindowStepping(const DirectPlayWindowTarget& target, const WindowPerchAnchor& anchor,
                                    bool towardWindowTop, double startedAt);
    void finishFollowWindowScan(const std::shared_ptr<const FollowWindowScanInputs>& inputs,
                                const MacDirectWindowUiScan& scan);
    // The user's last input and the front window, as the hub reads them.
    double hubSecondsSinceLastInput() const;
    std::optional<DirectPlayWindowTarget> hubFrontWindow() const;

    WorldHub& hub_;
    MacFollowWindowPlanner followWindowPlanner_;
};

}  // namespace nappaw
