#pragma once
// The desktop-icon climb: the pet steps over up to four icons on the desktop, pauses on each
// with a soft shadow under its feet, and at the top hands over to interface stepping on a
// window within reach, or looks around, comes down one icon when high up and goes home.
// Nothing is pushed; the play keeps the "icon push" name of its activity and hub family. The
// family owns the scan in flight and the session; it reaches the world only through WorldHub.
//
// Who calls it: the idle picker through the hub family it registers (registerIconPushFamily),
// the hub's cancel and activity paths through the same family, the motion loop the step of
// the iconPush activity (stepIconPush), and the hand-over to interface stepping, which ends
// the climb it takes over. Main actor only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "desktopplay/MacDesktopIconSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"

namespace nappaw {

class WorldHub;

class IconPush {
public:
    enum class Phase : std::uint8_t {
        hopToFloor,     // first down to the floor
        walkToTakeoff,  // along the floor to the take-off point of the first icon
        leapingStep,    // in the air toward the icon at currentStepIndex
        pauseOnIcon,    // standing on an icon until pauseUntil
        bridgingScan,   // on the last icon, waiting for the hand-over to a window
        finishOnTop,    // looking around on the last icon until pauseUntil
        descendStep,    // one leap down to the icon below before going home
    };

    // One climb: the pet gets down to the floor, walks to a take-off point beside the first
    // icon, leaps from icon to icon along the planned path pausing on each, and at the top
    // hands over to interface stepping (a window within reach) or looks around, comes down
    // one icon when high up, and goes home.
    //
    // A plain value kept while the activity is `iconPush`; the per-frame step works on a copy
    // and stores it back only while the stored session carries the same generation. Times
    // are uptime seconds, positions playground points (y downward).
    struct Session {
        std::vector<MacIconStepNode> steps;  // in landing order
        int currentStepIndex = 0;
        Phase phase = Phase::walkToTakeoff;
        double phaseStartedAt = 0;
        double pauseUntil = 0;
        bool isDemo = false;  // no demo mode: always false
        std::uint64_t generation = 0;

        // The step at currentStepIndex; none when the index is outside the path.
        const MacIconStepNode* currentStep() const {
            if (currentStepIndex < 0 || currentStepIndex >= static_cast<int>(steps.size())) return nullptr;
            return &steps[static_cast<std::size_t>(currentStepIndex)];
        }

        friend bool operator==(const Session&, const Session&) = default;
    };

    explicit IconPush(WorldHub& hub);
    ~IconPush();
    IconPush(const IconPush&) = delete;
    IconPush& operator=(const IconPush&) = delete;

    // Registers the play with the hub (the world's construction does; a test may again).
    void registerIconPushFamily();
    // The hub family's start: gate, Accessibility, then a desktop-icon scan under a fresh
    // generation whose result plans the path and starts the session. True: a scan started.
    bool startIconPushScan();
    // The per-frame step (dt the clamped frame time, now the uptime).
    void stepIconPush(double dt, double now);
    // The running climb; none when none runs (the pointer is only good until the next step).
    const Session* iconPushSession() const { return iconPushSession_.get(); }
    bool iconPushScanPending() const { return iconPushScanTask_.has_value(); }
    // The hand-over to interface stepping ends the climb it takes over with these.
    void endIconPushSession() { iconPushSession_.reset(); }
    // Removes the icon-step shadow when one is shown; true when one was.
    bool clearIconStepShadow();

private:
    // What the desktop-play hub calls.
    class HubEntry;
    struct IconPushScanInputs;
    void startIconPushFromScan(const IconPushScanInputs& inputs, std::vector<MacDirectDesktopIcon> icons);
    // Puts the session into its final pause on the top icon with a look-around.
    void enterIconPushFinish(Session& session, double now);
    // The bridge gave up on a climb still waiting for it: that climb finishes on top.
    void iconPushBridgeFallback(std::uint64_t generation);
    // The parts of the per-frame step; each stores what it changed.
    void stepIconPushToFloor(Session session, double dt);
    void stepIconPushWalk(Session session, double dt, double now);
    void stepIconPushLeap(Session session, double dt, double now);
    void stepIconPushDescend(Session session, double dt);
    void landOnIcon(Session session, Point target, double now);
    // Ends the climb: no session, no shadow, the body upright, the pet sent home.
    void endIconPushHome(std::string_view reason);
    // Stored only while it belongs to the current generation and to the stored session's.
    void storeIconPushSession(Session session);
    bool iconPushSessionIs(std::uint64_t generation) const;

    WorldHub& hub_;
    // The stored value is never changed in place (a step stores a fresh copy).
    std::shared_ptr<const Session> iconPushSession_;
    // The generation of the pending icon scan; none when no scan is pending.
    std::optional<std::uint64_t> iconPushScanTask_;
};

const char* caseName(IconPush::Phase phase);

}  // namespace nappaw
