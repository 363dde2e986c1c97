#pragma once
// The desktop icon stroll (activity desktopIconStroll): the pet goes down to the floor (a
// leap from up high), walks to the approach point beside the window a desktop icon sits
// by, then rubs against it or bumps into it and bounces back; at the end it goes home.
// Under Reduce Motion it shows the gesture in place and is back home a little later. The
// family owns the session, the Reduce Motion return and the settle switch of the landing,
// and reaches the world only through WorldHub.
//
// Who calls it: the idle decision (startDesktopIconStroll), the motion loop while the
// activity is desktopIconStroll (stepDesktopIconStroll), the window perch's commit and the
// reset of window motion and the world's stop (the session and the Reduce Motion return end),
// the typing companion and the window plays (desktopIconSession, through WorldHub), and
// tests. Main actor only.
#include <optional>

#include "base/RunLoop.hpp"
#include "windows/DesktopIconStrollSession.hpp"

namespace nappaw {

class WorldHub;

class IconStroll {
public:
    using Session = DesktopIconStrollSession;
    using Phase = DesktopIconStrollSession::Phase;

    explicit IconStroll(WorldHub& hub);
    ~IconStroll();
    IconStroll(const IconStroll&) = delete;
    IconStroll& operator=(const IconStroll&) = delete;

    // Down to the floor, a walk to the window, then the rub or the bump.
    void startDesktopIconStroll(const DesktopIconStrollTarget& target);
    // The motion loop's frame step while the activity is desktopIconStroll.
    void stepDesktopIconStroll(double dt);
    const std::optional<Session>& desktopIconSession() const { return desktopIconSession_; }
    // The session ends without its gesture (a perch commit, a reset of window motion).
    void resetDesktopIconSession() { desktopIconSession_.reset(); }
    // The return home after the gesture shown in place under Reduce Motion does not come.
    void cancelStrollReduceMotionReturn() { strollReduceMotionReturnTask_.cancel(); }

private:
    // The travel legs before each session step; true when they took the frame.
    bool advanceIconStrollTravel(Session& session, double dt);
    double iconStrollFloorY() const;
    double clampToMargin(double x) const;
    double iconStrollHopX() const;
    void endIconStroll();

    WorldHub& hub_;
    std::optional<Session> desktopIconSession_;
    // The icon stroll's settle switch.
    TimerHandle strollReduceMotionReturnTask_;
    bool suppressNextStrollSettle_ = false;
};

}  // namespace nappaw
