#pragma once
// Coming to rest at a spot: the settle (awake for a drawn while, a look around and the head
// turned the other way, then a drawn quiet threshold before a doze), the look-around the
// playground view asks for when it hears a call, the legs of a settling stroll, and the doze
// and sleep (the quiet test, the yawn and the doze after it, the curl-up, the wake to sitting
// and the one path through which every sleep and wake posture change reaches the motion
// conductor). The family owns the settle's deadline and quiet threshold, the pending doze
// after a yawn, the look-around's head turns and the posture a sleep or wake request says the
// world shows; it reaches the world only through WorldHub. Times are uptime seconds.
//
// Who calls it: the motion loop, the window plays' settled leaps and the world's landings
// settle the pet (scheduleSettle, planSettleStroll); the idle shift reads the settle and the
// quiet and puts the pet to sleep (settlingUntil, isQuietEnoughToDoze, startSleepWithYawn),
// as do the perch arrival and the row perch; the clip direction curls the pet up and wakes it
// (playSleepCurl, requestWakeToSit); the cursor play, the row perch and the tree ball cancel
// a pending doze (cancelDozeAfterYawn); the conductor's posture sync reads the shown posture
// (unifiedShownHub); the playground view asks for the look-around (playIdleLookAround).
// Main actor only.
#include <optional>
#include <string_view>
#include <vector>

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

private:
    WorldHub& hub_;
    std::optional<double> settlingUntil_;  // uptime
    double perchDozeQuietNeeded_ = 60;
    TimerHandle dozeAfterYawnTask_;
    bool dozeAfterYawnPending_ = false;
    std::vector<TimerHandle> lookAroundTurns_;
    std::optional<MotionHub> unifiedShownHub_;
};

}  // namespace nappaw
