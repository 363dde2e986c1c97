#pragma once
// Cursor play: the pet notices a still or creeping pointer, comes down to it, stares, pounces,
// follows it a few times and loses interest. The family owns the pointer's speed reading, the
// once-a-second chance to start and the session; it reaches the world only through WorldHub.
//
// Who calls it: the gaze hands it every pointer change (sampleMouseSpeed), the ambient tick
// its chance (rollCursorPlay), the motion loop the step of the cursorPlay activity
// (stepCursorPlay); the activity change, the call home and the typing settle drop the
// session. Main actor only.
#include <cstdint>
#include <optional>

#include "base/Geometry.hpp"
#include "world/cursorplay/CursorPlayRules.hpp"

namespace nappaw {

class WorldHub;

class CursorPlay {
public:
    using Rules = CursorPlayRules;

    enum class Phase : std::uint8_t { approach, stare, pounce, follow, leave };

    struct Session {
        Phase phase = Phase::approach;
        double phaseEndsAt = 0;  // uptime
        int followsLeft = 0;
        double endsAt = 0;  // uptime: the hard end of the session
        // Canvas x of a procedural pounce; equal when a clip shows the pounce.
        double pounceFromX = 0;
        double pounceToX = 0;

        friend bool operator==(const Session&, const Session&) = default;
    };

    // How the pointer behaves, as cursor play reads it.
    struct PointerActivity {
        double stillSeconds = 0;
        double speedBodiesPerSecond = 0;  // 0 once the pointer has rested 0.4 s
        double slowForSeconds = 0;        // how long it has crept slowly
        double secondsSinceInput = 0;     // since the last key-down or click
        bool leftButtonDown = false;
    };

    // Draws the first chance and stillness threshold from the tuning store, now.
    explicit CursorPlay(WorldHub& hub);
    CursorPlay(const CursorPlay&) = delete;
    CursorPlay& operator=(const CursorPlay&) = delete;

    // A tuning change draws the stillness threshold afresh.
    void applyMotionParams();

    // The session; none outside a play.
    const std::optional<Session>& session() const { return session_; }
    // The session ends without a word (the typing companion takes the pet).
    void dropSession() { session_.reset(); }
    // The session ends and the stare's crouch and tail swing with it (another activity, the
    // call home).
    void dropSessionAndPose();

    // Chances (uptime seconds).
    double nextCursorPlayChanceAt() const { return nextCursorPlayChanceAt_; }
    double cursorStillThreshold() const { return cursorStillThreshold_; }

    // The pointer speed, sampled on every pointer change (screen points).
    double mouseSpeedBodies() const { return mouseSpeedBodies_; }
    std::optional<double> mouseSlowSince() const { return mouseSlowSince_; }
    double lastMouseMovedAt() const { return lastMouseMovedAt_; }
    void sampleMouseSpeed(Point screen);
    PointerActivity pointerActivity() const;
    // The pointer on the canvas; none when it is off the pet's screen.
    std::optional<Point> cursorCanvasPoint() const;
    // Where the pet stops beside the pointer, on the side it comes from.
    double cursorKeepClearX(double cursorX, double petX) const;

    // The ambient tick's chance; true when a play started.
    bool rollCursorPlay();
    bool startCursorPlay(double targetX);
    // The motion loop's step while the activity is cursorPlay.
    void stepCursorPlay(double dt, double now);
    void endCursorPlay(bool groom);

private:
    // The next chance from `t` (uptime) and its stillness threshold.
    void drawNextChance(double t);
    void drawStillThreshold();
    double clampIntoCanvasX(double x) const;
    double secondsSinceLastClickOrKey() const;
    bool startCursorPlayWalk(double targetX);
    void cursorPlayAcknowledge();
    void stepCursorPlayApproach(double dt, double now, Point cursor, int speedClass);
    void stepCursorPlayStare(double now, Point cursor);
    void stepCursorPlayFollow(double now, Point cursor, int speedClass);

    WorldHub& hub_;
    std::optional<Session> session_;
    double nextCursorPlayChanceAt_ = 0;
    double cursorStillThreshold_ = 4;
    double lastMouseMovedAt_ = 0;
    std::optional<Point> lastMouseSamplePoint_;
    double lastMouseSampleAt_ = 0;
    double mouseSpeedBodies_ = 0;
    std::optional<double> mouseSlowSince_;
};

}  // namespace nappaw
