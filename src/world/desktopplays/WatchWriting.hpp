#pragma once
// Watching the user write: after a typing pause (the desktop-play hub's tick decides when,
// tickWatchWriting) the pet comes to stand on the line the user writes on, a little beside
// the caret, facing it. The start takes the front application's first window of at least
// 200 x 120 and launches one task that reads the caret and the window's interface together;
// the task picks the spot, leaps straight to it or plans a staircase toward it, and installs
// an interface-stepping session. The task has its own generation (the hub's watchWriting
// counter) and scan slot, independent of the stepping starts'. The family owns its planner,
// the task and the facing it takes again on arrival; it reaches the world only through
// WorldHub.
//
// Who calls it: the hub's tick (tickWatchWriting), the hub's family it registers
// (registerWatchWritingFamily), interface stepping on each arrival on a step
// (holdWatchWritingFacingOnArrival, through WorldHub), and tests. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "desktopplay/MacWatchWritingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "world/PlaygroundGaze.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {

class WorldHub;

class WatchWriting {
public:
    explicit WatchWriting(WorldHub& hub);
    ~WatchWriting();
    WatchWriting(const WatchWriting&) = delete;
    WatchWriting& operator=(const WatchWriting&) = delete;

    // The start. True: the task was launched.
    bool tryStartWatchWriting();
    bool watchWritingScanPending() const { return watchWritingScanTask_.has_value(); }
    // The caret of an application's focused text (none: no caret, or a password field), read
    // off the main thread; `done` runs later on the main run loop. Unset: the attached
    // desktop scanner's (none attached: no caret). Tests give their own.
    using CaretScan = std::function<void(std::int32_t ownerPID, PlaygroundQuartzSpace space,
                                         std::function<void(std::optional<MacDirectCaretRect>)> done)>;
    void setCaretScan(CaretScan scan) { caretScan_ = std::move(scan); }
    // Registers the family with the hub (construction does; a test that replaced it
    // registers it again).
    void registerWatchWritingFamily();
    // The hub's step: counts the keys since the last tick and starts the watch once the
    // planner's pause has passed. True: the watch was started (the tick ends there).
    bool tickWatchWriting(double now, bool settledOnRowPerch);
    // Called by the stepping on every arrival on a step; turns the pet toward the caret when
    // this is the last step of the watch's session.
    void holdWatchWritingFacingOnArrival(const UiStepping::Session& session);

    std::uint32_t lastWatchWritingKeyTick() const { return lastWatchWritingKeyTick_; }
    const MacWatchWritingPlanner& watchWritingPlanner() const { return watchWritingPlanner_; }
    MacWatchWritingPlanner& watchWritingPlanner() { return watchWritingPlanner_; }

private:
    class HubEntry;
    struct WatchWritingScanInputs;
    struct WatchWritingScanResults;
    void finishWatchWritingScan(const std::shared_ptr<const WatchWritingScanInputs>& inputs,
                                const std::optional<MacDirectCaretRect>& caret, const MacDirectWindowUiScan& scan);
    void applyWatchWritingScan(const WatchWritingScanInputs& inputs, const std::optional<MacDirectCaretRect>& caret,
                               const MacDirectWindowUiScan& scan);

    WorldHub& hub_;
    std::uint32_t lastWatchWritingKeyTick_ = 0;
    MacWatchWritingPlanner watchWritingPlanner_;
    // The generation of the pending task; none when no task is pending.
    std::optional<std::uint64_t> watchWritingScanTask_;
    CaretScan caretScan_;
    // The facing and gaze toward the caret that a watch's session takes again when it lands
    // on its last step (each leap on the way turns the pet toward the leap).
    struct WatchWritingArrivalFacing {
        std::uint64_t generation = 0;
        bool facingLeft = false;
        PetCursorGaze gaze;
    };
    std::optional<WatchWritingArrivalFacing> watchWritingArrivalFacing_;
};

}  // namespace nappaw
