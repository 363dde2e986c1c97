#pragma once
// Coming to rest: the settle at a spot (awake for a drawn while, a look around and the head
// turned the other way, then a drawn quiet threshold before a doze), the look-around the
// playground view asks for when it hears a call, the legs of a settling stroll, the doze and
// sleep (the quiet test, the yawn and the doze after it, the curl-up, the wake to sitting and
// the one path through which every sleep and wake posture change reaches the motion
// conductor), the pause on the floor with its sulk and its return to the tree, and the wait
// below a window too high to reach. The family owns the settle's deadline and quiet
// threshold, the pending doze after a yawn, the look-around's head turns, the posture a sleep
// or wake request says the world shows, the floor pause's and the lift wait's timers and the
// windows' lift-wait cooldowns; it reaches the world only through WorldHub. Times are uptime
// seconds.
//
// Who calls it: the world's settle at a spot (an arrival on a tree perch) and the window plays
// (a settled leap onto a window) settle the pet (scheduleSettle, planSettleStroll); the idle
// shift reads the settle and the quiet and puts the pet to sleep (settlingUntil,
// isQuietEnoughToDoze, startSleepWithYawn), as do the perch arrival and the row perch; the
// clip direction curls the pet up and wakes it (playSleepCurl, requestWakeToSit); the cursor
// play, the row perch and the tree ball cancel a pending doze (cancelDozeAfterYawn); the
// conductor's posture sync reads the shown posture (unifiedShownHub); the root view, hearing a
// call, asks for the look-around (playIdleLookAround); touch, the falls, interface stepping,
// the typing companion, the perch arrival and the commands park the pet on the floor
// (setDownOnFloor, startGroundPause, scheduleGroundPauseReturn); the window plays start the
// lift wait and read its cooldowns; the world's stop and its window perch's commit and reset,
// and the commands' return to the tree, drop a pending return (cancelGroundPauseReturn).
// Main actor only.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "motion/MotionHub.hpp"
#include "motion/MotionRequest.hpp"
#include "world/PlaygroundGroundWalk.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class WorldHub;
struct Diz77ClipInfo;

class Settling {
public:
    using SettleStepResult = PlaygroundSettleStepResult;
    using DozeQuiet = PlaygroundDozeQuiet;

    explicit Settling(WorldHub& hub);
    ~Settling();
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

    // ---- settling at a spot ----
    // Awake for a while, a look around (unless skipped), then a drawn quiet threshold.
    void scheduleSettle(bool skipLookAround);
    void playLookAround();
    // The legs of the stroll after a settle.
    int planSettleStroll() const;
    std::optional<double> settlingUntil() const { return settlingUntil_; }  // uptime
    double perchDozeQuietNeeded() const { return perchDozeQuietNeeded_; }
    // The root view heard a call: the pet, resting here, looks around once.
    void playIdleLookAround();

    // ---- doze and sleep ----
    DozeQuiet isQuietEnoughToDoze() const;
    void startSleepWithYawn();
    bool isDozeAfterYawnPending() const { return dozeAfterYawnPending_; }
    void cancelDozeAfterYawn();
    SettleStepResult performSettleStep(const Diz77ClipInfo& clip, bool preempt, bool checkBusy);
    bool playSleepCurl();
    std::optional<MotionAction> curlRequest(const Diz77ClipCatalog& catalog, std::string_view name) const;
    SettleStepResult requestWakeToSit();
    bool submitUnifiedStep(MotionHub hub, const MotionAction& request, bool preempt);
    bool submitUnifiedStepPreempting(MotionHub hub, const MotionAction& request);
    bool goToSitUnified(MotionHub hub);
    // The posture a sleep or wake request says the world shows, while that request is made.
    std::optional<MotionHub> unifiedShownHub() const { return unifiedShownHub_; }

    // ---- the pause on the floor and the lift wait ----
    // Down from a tree spot onto the floor for a pause; false when the pet is on no tree spot.
    bool setDownOnFloor(double seconds);
    // A pause on the floor (a sulk first after a fall off a shaken window), then back to the tree.
    void startGroundPause(double seconds, bool randomLength);
    void scheduleGroundPauseReturn(double seconds);
    void cancelGroundPauseReturn() { groundPauseReturnTask_.cancel(); }
    // The wait below a window too high to leap onto, for the user to lift the pet up, and until
    // when (uptime) a window is offered no further wait.
    void startLiftWait(std::uint32_t windowID, Rect windowFrame, double aimedOffsetX);
    const std::map<std::uint32_t, double>& liftWaitCooldownUntil() const { return liftWaitCooldownUntil_; }

private:
    void returnFromGroundPause(std::uint64_t generation);

    WorldHub& hub_;
    std::optional<double> settlingUntil_;  // uptime
    double perchDozeQuietNeeded_ = 60;
    TimerHandle dozeAfterYawnTask_;
    bool dozeAfterYawnPending_ = false;
    std::vector<TimerHandle> lookAroundTurns_;
    std::optional<MotionHub> unifiedShownHub_;
    TimerHandle groundPauseReturnTask_;
    std::uint64_t groundPauseGeneration_ = 0;
    TimerHandle liftWaitTask_;
    std::uint64_t liftWaitGeneration_ = 0;
    std::map<std::uint32_t, double> liftWaitCooldownUntil_;
};

}  // namespace nappaw
