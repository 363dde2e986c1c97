#pragma once
// The Dock patrol: every 8 s or so the desktop-play hub scans the Dock; when an item shows a
// badge that is new (or whose count rose) and the pet has not patrolled it in the last 45 s,
// the pet goes down to the floor, walks below it, sniffs, and taps it twice while the icon
// bounces. The family owns the scan in flight, the badge memory (its planner) and the
// session; it reaches the world only through WorldHub.
//
// Who calls it: the hub's ambient scheduler and its cancel and activity paths through the
// hub family it registers (registerDockPatrolFamily), the motion loop the step of the
// dockPatrol activity (stepDockPatrol). Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "desktopplay/MacDockPatrolPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/LayerImage.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

class WorldHub;

class DockPatrol {
public:
    enum class Phase : std::uint8_t { hopToFloor, walking, sniffing, pawing, done };

    // The patrol as it runs: the pet goes down to the floor, walks below a badged Dock item,
    // sniffs, and taps it with a paw while the icon bounces. A plain value; the frame step
    // works on a copy and stores it back.
    struct Session {
        MacDockPatrolDecision decision;
        MacDirectDockBadge badge;
        // The icon's picture, captured at the start when screen recording is allowed.
        std::optional<LayerImage> capturedImage;
        Phase phase = Phase::hopToFloor;
        double phaseStartedAt = 0;  // uptime
        int pawsRemaining = 0;
        double nextPawAt = 0;  // uptime
        // Kept at their start values: the bounce's age lives in the overlay snapshot.
        double bounceElapsed = 0;
        bool bounceActive = false;
        bool isDemo = false;
        // The hub's Dock patrol generation the session was started under.
        std::uint64_t generation = 0;
    };

    // The Dock's items with their badges, read off the main thread; `done` runs later on the
    // main run loop. Unset: the attached desktop scanner's (none attached: no item). Tests
    // give their own.
    using DockBadgeScan = std::function<void(PlaygroundQuartzSpace space, bool includeUnbadged,
                                             std::function<void(std::vector<MacDirectDockBadge>)> done)>;
    // A picture of the Dock icon for its bounce, without the listed windows. Unset: the web
    // play's slice capturer (none attached: no picture).
    using DockIconCapture = std::function<void(Rect quartzRect, std::vector<std::uint32_t> excludingWindowIDs,
                                               std::function<void(std::optional<LayerImage>)> done)>;

    explicit DockPatrol(WorldHub& hub);
    ~DockPatrol();
    DockPatrol(const DockPatrol&) = delete;
    DockPatrol& operator=(const DockPatrol&) = delete;

    // Registers the family with the desktop-play hub (the world's construction does; a test
    // that replaced it registers it again).
    void registerDockPatrolFamily();
    void setDockBadgeScan(DockBadgeScan scan) { dockBadgeScan_ = std::move(scan); }
    void setDockIconCapture(DockIconCapture capture) { dockIconCapture_ = std::move(capture); }
    // Starts a Dock scan under a fresh generation (a scan still waiting ends without effect);
    // the hub's ambient tick calls it through the family. False: nothing can read the Dock.
    bool startDockPatrolScan();
    // A scan is waiting for the Dock.
    bool dockPatrolScanPending() const { return dockPatrolScanTask_.has_value(); }
    // The running patrol; none when none runs (the pointer is only good until the next step).
    const Session* dockPatrolSession() const { return dockPatrolSession_.get(); }
    MacDockPatrolPlanner& dockPatrolPlanner();
    // The per-frame step (the motion loop calls it while the activity is dockPatrol); without
    // a session the pet goes back to its tree.
    void stepDockPatrol(double dt, double now);

private:
    // What the desktop-play hub calls.
    class HubEntry;
    struct DockPatrolScanInputs;
    void finishDockBadgeScan(const std::shared_ptr<DockPatrolScanInputs>& inputs,
                             std::vector<MacDirectDockBadge> items);
    void finishDockIconCapture(const std::shared_ptr<DockPatrolScanInputs>& inputs, std::optional<LayerImage> image);
    void startDockPatrolSession(const DockPatrolScanInputs& inputs, std::optional<LayerImage> image);
    void cancelDockPatrolScan() { dockPatrolScanTask_.reset(); }
    void endDockPatrolSession() { dockPatrolSession_.reset(); }
    // Stores the copy a step worked on, unless the session was ended or replaced meanwhile.
    void storeDockPatrolSession(const Session& session);
    void stepDockPatrolHopToFloor(Session session, double dt);
    void stepDockPatrolWalking(Session session, double dt, double now);
    void dockPatrolLookAround(Session session, double x, double now);
    void stepDockPatrolPawing(Session session, double now);
    void finishDockPatrol();
    // A one-off ambient clip of the patrol (v5 id, older id); false when none played.
    bool playDockPatrolClip(std::string_view clipID, std::string_view legacyID);
    bool dockPatrolFamilyClearEffects();

    WorldHub& hub_;
    std::shared_ptr<MacDockPatrolPlanner> dockPatrolPlanner_;
    // The stored value is never changed in place (a step stores a fresh copy).
    std::shared_ptr<const Session> dockPatrolSession_;
    // The generation of the scan in flight; none when no scan is pending.
    std::optional<std::uint64_t> dockPatrolScanTask_;
    DockBadgeScan dockBadgeScan_;
    DockIconCapture dockIconCapture_;
};

}  // namespace nappaw
