#pragma once
// The web play: the pet plays with the page in front (pushes or swats a word, naps on an
// image, watches a video, pounces on a selection, hops along the tabs, ...). The family owns
// the runtime (the phase of the current play, its plan and scan, its tasks and the records
// of the user's clicks, scrolls and selection), the overlay it draws over the page, the page
// scanner, the phase runner's timers and the word capture; it reaches the world only through
// WorldHub. Times are uptime seconds, positions playground points.
//
// Who calls it: the desktop-play hub through the family it registers (registerWebPlayFamily:
// the tick's reactions or the phase tick of a running play, the watchers' refresh, the
// cancel, stop and activity paths), the idle decision its trigger (tickWebPlay), the motion
// loop the approach step of the webPlay activity (stepWebPlayMotion) and its busy check
// (webPlayKeepsLoopBusy), the desktop effects the word effects (stepWebWordEffects), the
// world's attach of the web play's desktop its page scanner. Main actor only.
//
// Every asynchronous piece of a play carries the runtime's generation and does nothing when
// it comes back to a newer play; every timer and completion holds the world weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"

namespace nappaw {

class WorldHub;
enum class SeamlessInterruptPriority : std::uint8_t;  // motion/SeamlessMotionDirector.hpp
enum class WebPlayInterruptReason : std::uint8_t;     // webplay/WebPlaySessionGuard.hpp
struct WebPlayProbeContext;                           // world/webplay/WebPlayProbeContext.hpp

class WebPlay {
public:
    using Phase = MacWebPlayRuntime::Phase;

    explicit WebPlay(WorldHub& hub);
    ~WebPlay();
    WebPlay(const WebPlay&) = delete;
    WebPlay& operator=(const WebPlay&) = delete;

    // ---- runtime ----
    // The runtime (one for the world's life) and the overlay the play draws over the page; the
    // one way a play is ended from outside, the start of a chosen play, the phase tick, the
    // per-frame word effects and approach step, and the ways into and out of the activity.
    MacWebPlayRuntime& webPlayRuntime() { return runtime_; }
    const MacWebPlayRuntime& webPlayRuntime() const { return runtime_; }
    MacWebPlayOverlayState& webPlayOverlayState() { return *overlayState_; }
    const MacWebPlayOverlayState& webPlayOverlayState() const { return *overlayState_; }
    // For the overlay view, which keeps the state alive while it draws.
    std::shared_ptr<const MacWebPlayOverlayState> webPlayOverlayStatePtr() const { return overlayState_; }
    // The page scanner (it must outlive the world); the world's attach of the web play's
    // desktop hands it over. Until then no page is read.
    void attachWebElementScanner(MacWebElementScanner& scanner) { webElementScanner_ = &scanner; }
    MacWebElementScanner* webElementScanner() const { return webElementScanner_; }
    // Ends the running play (or clears what is left of one); with keepActivity the caller has
    // moved the pet to another activity already. Nothing while idle with no effect up.
    void endWebPlay(WebPlayInterruptReason reason, bool keepActivity);
    // Takes a chosen plan (scanned under `generation`) into the runtime and sends the pet to
    // its perch.
    void beginWebPlaySession(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation);
    // The phase tick of a running play (the watch timer and the hub's tick).
    void tickWebPlaySession(double now);
    // Every frame: animates a pushed or swatted word, with or without a play.
    void stepWebWordEffects(double now);
    // A leap (or, on the floor or when no leap starts, a walk) that brings the pet's centre to
    // `target`; the per-frame step calls `completion` once at the end (true: arrived). False
    // when neither could start (nothing recorded).
    bool startWebPlayApproach(Point target, bool facingLeft, std::function<void(bool)> completion);
    // The motion loop's frame while the activity is webPlay.
    void stepWebPlayMotion(double dt, double now);
    // The motion loop runs at full rate while the pet travels to its perch or a word moves.
    bool webPlayKeepsLoopBusy() const;
    // Full screen or sharing, hidden playground, screen asleep or locked.
    bool isWebPlaySuppressed() const;
    void beginWebPlayActivity();
    // Hands the pet back to its ordinary life after a play.
    void settleAfterWebPlay();
    // Registers the web play with the desktop-play hub (the world's construction does; a test
    // that replaced it registers it again).
    void registerWebPlayFamily();

    // ---- phases ----
    // The phase runner of a running play (arrival and stare, the tabs hops, the perform plan
    // and its hold, the exit, the delayed settle), the word capture of the push and swat plays,
    // and the live probe that ends a play whose page changed. Every step is given the
    // generation of its play and does nothing once the runtime has moved on.
    // The step of a catalog clip at rate (within 0.5 … 2.5); with useActiveWindow only the
    // clip's active frames. None when the catalog lacks the clip.
    std::optional<Diz77ClipStep> makeWebPlayClipStep(std::string_view clipID, bool useActiveWindow, double rate) const;
    // The variant's primary clip, else its fallback, else "slowblink": the first the catalog holds.
    std::string webPlayVariantClipID(WebPlayVariant variant) const;
    // How long a step plays, 350 … 2600 ms (1200 when the catalog lacks its clip).
    int webPlayStepMilliseconds(const Diz77ClipStep& step) const;
    // The 0.65 s phase clock of the play of `generation` (replaces the running one).
    void restartWebPlayWatchTimer(std::uint64_t generation);
    // The pet reached its perch (or failed to): the stare begins.
    void webPlayArrived(bool success, std::uint64_t generation, const WebPlayPlan& plan, double footX, double footY);
    // A tabs plan with several waypoints hops from tab to tab, then performs.
    void hopWebPlayTabs(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation);
    void webPlayTabsHopFinished(bool success, int waypointIndex, bool isLast, std::uint64_t generation,
                                const WebPlayPlan& plan, const MacWebScanResult& scan);
    // Plays the play's clips and starts the hold.
    void performWebPlay(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation);
    void beginWebPlayExit(std::uint64_t generation);
    // Settles the pet after `milliseconds` if it is still in web play.
    void settleAfterWebPlayDelay(int milliseconds);
    // The hold after the perform plan; the plan's own hold only scales some kinds.
    static double webPlayHoldSeconds(const WebPlayPlan& plan);
    // How far a pushed word falls: to the top of the line below, else 96 points.
    static double webPlayDropDistance(const WebPlayPlan& plan);
    // The picture of the pushed or swatted word, taken when the paw meets it (rectangles in
    // playground and desktop points); stored as the runtime's active word drop or swat.
    void captureWebWordDrop(std::uint64_t generation, Rect playgroundRect, Rect quartzRect, const WebPlayPlan& plan,
                            double dropDistance);
    void captureWebWordSwat(std::uint64_t generation, Rect playgroundRect, Rect quartzRect, const WebPlayPlan& plan);
    // The phase tick's probe of the running play (one at a time; sets the runtime's probeTask).
    void startWebPlayProbe(double now);
    void runWebPlayProbe(const WebPlayProbeContext& context);
    // Judges a probe's answer; ends the play with the reason it returns (none: it goes on).
    std::optional<WebPlayInterruptReason> evaluateWebPlayProbe(const MacWebTargetProbeResult& probe,
                                                               const WebPlayProbeContext& context,
                                                               bool cancelled);

    // ---- trigger ----
    // When the pet starts playing with the page in front: the trigger (offered by the idle
    // decision, pulled by the hub's reactions to a click near the pet, to scrolling while the
    // pet sits on a text line and to a selection held still), the page scan with its visual
    // hints and the choice of a play, and the watchers of the user's clicks and wheel with the
    // records the scan reads.
    //
    // Opens a play in the scanning phase and starts its page scan; false, with nothing
    // changed, when a gate refuses or every kind of play still cools down.
    bool tickWebPlay();
    // The hub's per-second reactions while no play runs: a recent click near the pet, a
    // scroll while it sits on a text line, and the selection poll (at most every 2.5 s).
    void tickWebPlayReactions(double now);
    // Installs the wheel watcher and the 0.1 s click poll (only while interface stepping is
    // switched on and permitted); otherwise removes them.
    void installWebPlayMonitors(bool wanted);
    // Removes both watchers and stops a running play's phase clock and probe.
    void removeWebPlayMonitors();
    // The pointer in playground points.
    Point cursorPlaygroundPoint() const;
    // Seconds the user has been reading with scrolling only; 0 (and forgotten) after a key
    // press in the last 5 s.
    double scrollOnlyReadingSeconds(double now);
    // One vertical scroll of `deltaY` points (up positive) in another application.
    void noteWebPlayScroll(double deltaY);
    // The click poll's body: a left press not down at the previous poll is a click.
    void pollWebPlayClick();

private:
    // What the desktop-play hub calls.
    class HubEntry;

    // ---- phases ----
    // The flags of a web play clip plan: ends sitting, holds its last frame, or the exit.
    enum class WebPlayClipFlags : std::uint8_t { sitEnding, lastFrame, exit };
    // Plays an ambient plan over the running clip when the world and the stage allow it.
    bool playWebPlayClipPlan(const std::vector<Diz77ClipStep>& steps, WebPlayClipFlags flags,
                             SeamlessInterruptPriority priority);
    void startWebPlayHopPause(const WebPlayPlan& plan, const MacWebScanResult& scan, std::uint64_t generation);
    void finishWebPlayExit(bool wordEffectsRunning);
    struct WebWordCaptureRequest {
        bool isSwat = false;
        std::uint64_t generation = 0;
        Rect playgroundRect;
        Rect quartzRect;
        bool facingLeft = false;
        double restoreDelay = 0;
        double dropDistance = 0;
        int swatCount = 1;
    };
    void startWebWordCapture(const WebWordCaptureRequest& request, double delaySeconds);
    void readWebWordPicture(const WebWordCaptureRequest& request);
    void storeWebWordCapture(const WebWordCaptureRequest& request, const LayerImage* picture,
                             const WebRgbaColor* color);

    // ---- trigger ----
    struct WebPlayScanInputs;
    bool webPlayTriggerGatesPass() const;
    void runWebPlayScan(std::shared_ptr<const WebPlayScanInputs> inputs,
                        std::shared_ptr<const TimerHandle::State> token);
    void webPlayScanRead(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                         const std::shared_ptr<const TimerHandle::State>& token, MacWebScanResult scan);
    void webPlayScanChoose(const std::shared_ptr<const WebPlayScanInputs>& inputs,
                           const std::shared_ptr<const TimerHandle::State>& token, const MacWebScanResult& scan);
    void pollWebPlaySelection(double pounceHoldSeconds, double pounceCooldown);
    // Seconds since the desktop's last key press, and since its last key press or mouse
    // use; a long time when none was seen.
    double webPlaySecondsSinceKeyDown(double now) const;
    double webPlaySecondsSinceUserInput(double now) const;
    void forgetWebReadingBeforeLastKey();

    WorldHub& hub_;
    MacWebPlayRuntime runtime_;
    std::shared_ptr<MacWebPlayOverlayState> overlayState_ = std::make_shared<MacWebPlayOverlayState>();
    MacWebElementScanner* webElementScanner_ = nullptr;
    // Set while the web play itself puts the pet into its activity or hands it back: clearing
    // the window motion then suspends the desktop plays, which must neither end the play that
    // is beginning nor wipe the word effects a finished play leaves to play out.
    bool webPlayMovingPet_ = false;
    std::uint64_t webPlayWatchTimerGeneration_ = 0;  // the play the runtime's watch timer serves
    TimerHandle webPlayHopPauseTask_;
    TimerHandle webPlayExitFinishTask_;
    TimerHandle webPlaySettleDelayTask_;
    TimerHandle webWordCaptureTask_;
};

}  // namespace nappaw
