#pragma once
// The row perch: the pet perched on a text row of another application's window. The frame
// step of the three row-perch phases of an interface-stepping session (sitting, dozing,
// strolling along the row), the decision taken whenever a rest on the row runs out (rest
// awake or doze, stroll, hop on further up, go down, or go home), and the watch that drives
// a resting perch while the motion loop sleeps (0.1 s sitting, 1/6 s dozing, 1/60 s while
// the host window moves): it follows the host window and rescans the row now and then. The
// family owns the watch timer, its interval, the host's moving hold and the rescan in
// flight; the session it steps is interface stepping's, which it reads and stores through
// that family's public members. It reaches the world only through WorldHub. Times are uptime
// seconds, positions playground points.
//
// Who calls it: interface stepping's frame step (stepUiRowPerch for the row-perch phases, the
// one-off clip and the watch's arming after a landing on a row), its commit and the hub's
// family entry (stopRowPerchWatch), and a leap's touchdown (stepRowPerch). Main actor only.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "desktopplay/MacUiSurfaceModel.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {


class RowPerch {
public:
    // The row-perch phases are interface stepping's session phases.
    using Phase = UiStepping::Session::Phase;

    explicit RowPerch(WorldHub& hub);
    ~RowPerch();
    RowPerch(const RowPerch&) = delete;
    RowPerch& operator=(const RowPerch&) = delete;

    // ---- the watch ----
    // Arms or re-arms the watch for the session's phase; outside sitting and dozing it stops it.
    void scheduleRowPerchWatch(double now);
    // Stops the watch and cancels a rescan in flight.
    void stopRowPerchWatch();
    bool rowPerchWatchRunning() const { return watchTimer_.active(); }
    // Interval of the running watch (0 when stopped) and until when the host counts as moving.
    double rowPerchWatchInterval() const { return watchInterval_; }
    double rowPerchWatchMovingUntil() const { return watchMovingUntil_; }
    bool rowPerchRescanRunning() const { return rescanTask_.has_value(); }

    // ---- the frame step ----
    // One step of the row perch at uptime `now` (a leap's touchdown runs it): with the pet
    // perched on a row, the frame step of its phase; otherwise nothing.
    void stepRowPerch(double now);
    // The frame step of the three row-perch phases (the stepping step hands its copy over).
    void stepUiRowPerch(UiStepping::Session session, double dt, double now);
    // A one-off catalog clip at ambient priority (v5 id, older id); false when none played.
    bool playRowPerchOneOffClip(std::string_view clipID, std::string_view legacyID);

private:
    // Interface stepping, whose session the row perch steps.
    UiStepping& uiStepping() const { return hub_.uiSteppingFamily(); }
    // The decision taken when a rest on the row runs out; stores the session it is given.
    void advanceRowPerch(UiStepping::Session session, double now);
    void rowPerchWatchTick();
    // Follows the host window's moves; false when the host was lost (the session has ended
    // and the pet falls).
    bool followUiSteppingHost(UiStepping::Session& session, double now, double minInterval);
    // At most one at a time, at most every 1.5 s, while sitting or dozing on a scanned row.
    void startRowPerchRescan(UiStepping::Session& session, double now);
    // A rescan's result: the host's surfaces and the password texts it met (Quartz).
    void applyRowPerchRescan(std::uint64_t task, std::uint64_t generation, std::uint32_t windowID,
                             std::vector<MacUiSurfaceRect> fresh, std::vector<Rect> secureQuartzRects);
    // Ends the session and drops the pet from where it is.
    void dropFromRowPerch();
    // Leaves the row for good: the session ends and the pet goes back to its post.
    void leaveRowPerchHome();

    WorldHub& hub_;
    TimerHandle watchTimer_;
    double watchInterval_ = 0;
    double watchMovingUntil_ = 0;
    // The rescan in flight (its token); its result is dropped once this no longer holds it.
    std::optional<std::uint64_t> rescanTask_;
    std::uint64_t rescanTokens_ = 0;
};

}  // namespace nappaw
