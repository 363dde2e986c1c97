#pragma once
// The desktop-play hub: the plays on other applications' interfaces and the desktop they
// share. It keeps the families the plays register (DirectPlayFamilies), asks the one gate
// every starter and scan result asks, runs the once-a-second scheduler of the ambient plays
// and scans, keeps the monitors in step with the switches, and is the one place that stops,
// cancels and suspends desktop plays. It also keeps what the plays share: the desktop they
// read (the window list, the screen probes, the input times, the Accessibility scanner), the
// window queries, the effect records drawn over other applications with their per-frame
// ageing, the cache of the desktop's icons and the Dock-icon bounce drawn above the Dock.
// Times are uptime seconds, rectangles playground points unless named Quartz.
//
// Who calls it: the world's ambient tick (tickDirectPlays), the motion loop (the effects'
// step), the activity change (directPlaysActivityChanged), the power state's refresh
// (refreshDirectPlayMonitors), the idle decision (the starters), the world's stop and reset
// of window motion; every desktop play, the web play, the typing companion, the row perch
// and the window plays through WorldHub's directPlayHubFamily; the app attaches the desktop
// and installs the bounce overlay's hook. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/desktopplays/DirectDockBounceOverlaySnapshot.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"

namespace nappaw {

class InputActivitySource;
class MacAXDesktopScanner;
class ScreenProbes;
class WindowList;
class WorldHub;
struct MacDirectDesktopIcon;
struct MacUiExclusionRect;
struct PlaygroundQuartzSpace;
enum class WebPlayInterruptReason : std::uint8_t;  // webplay/WebPlaySessionGuard.hpp

class DirectPlayHub {
public:
    using Activity = PlaygroundActivity;

    explicit DirectPlayHub(WorldHub& hub);
    ~DirectPlayHub();
    DirectPlayHub(const DirectPlayHub&) = delete;
    DirectPlayHub& operator=(const DirectPlayHub&) = delete;

    // ---- the families, the gate and the scheduler ----
    DirectPlayFamilies& directPlayFamilies() { return directPlayFamilies_; }
    const DirectPlayFamilies& directPlayFamilies() const { return directPlayFamilies_; }
    // A desktop play may start now. relaxed: skip the checks that need the pet idle and at
    // rest (the typing climb alone asks so).
    bool directPlayGate(bool relaxed) const;
    // Hidden playground, full screen or sharing, reminders paused, screen asleep or locked.
    bool directPlayEnvironmentBlocked() const;
    // The user has been quiet long enough for a play to start.
    bool quietPeriodPassed(double now) const;
    // The ambient tick's pass: true when the hub took the tick.
    bool tickDirectPlays();
    // The scheduler's pass of the ambient tick, by its tests' name.
    bool runDirectPlayScheduler() { return tickDirectPlays(); }
    // The pet rests where a desktop play may take it from (a perch, its window, a floor
    // pause, or sitting, dozing or walking on another application's text row).
    bool isRestingForDirectPlay() const;
    // Sitting or dozing on a text row, no leap in flight and no ground walk.
    bool isSettledOnRowPerch() const;
    // The window the pet sits on: its perched window or the window of its text row.
    std::optional<std::uint32_t> perchedWindowID() const;
    // The interface-stepping climb toward the keyboard; false while no stepping is registered.
    bool startTypingClimb();
    // The scheduler's stamps (uptime; 0 at start).
    double lastDesktopIconsScanAt() const { return lastDesktopIconsScanAt_; }
    void setLastDesktopIconsScanAt(double uptime) { lastDesktopIconsScanAt_ = uptime; }
    double lastAmbientProgressScanAt() const { return lastAmbientProgressScanAt_; }
    double lastAmbientDockScanAt() const { return lastAmbientDockScanAt_; }

    // ---- what the idle decision offers the desktop plays ----
    // Whether interface stepping and the desktop-icon play are switched on and permitted, and
    // the starters of the play families (false when the family is not registered or nothing
    // started).
    bool isUiSteppingActive() const;
    bool isDesktopIconPlayActive() const;
    bool tryStartUiStepping();
    bool tryStartDesktopHop();
    bool tryStartIconPush();
    bool tryStartWebPlay();

    // ---- monitors, stop, cancel and the activity change ----
    // Starts or stops the desktop plays' monitors to match the switches and the world's
    // state: the typing monitor, the audio poll and the web play's watchers.
    void refreshDirectPlayMonitors();
    // Stops the desktop plays, their sessions and their monitors.
    void stopAllDirectPlays();
    // Cancels every desktop play session with its scan (advancing their generations).
    void cancelDirectPlaySessions();
    // Cancels the scans only; running sessions go on.
    void cancelDirectScanTasks();
    // Sessions, effects and, unless keepTyping, the typing stage (with `reason`).
    void suspendDirectPlays(std::string_view reason, bool keepTyping);
    // After every change of the activity: cancels what the new one makes impossible and
    // cleans up after the play that was left.
    void directPlaysActivityChanged(const Activity& from, const Activity& to);
    // Clears every effect drawn over other applications.
    void clearDirectPlayEffects();

    // ---- the Dock-icon bounce drawn above the Dock (set by the Dock patrol) ----
    const std::optional<DirectDockBounceOverlaySnapshot>& activeDockBounceOverlay() const {
        return activeDockBounceOverlay_;
    }
    // None ends it.
    void setActiveDockBounceOverlay(std::optional<DirectDockBounceOverlaySnapshot> snapshot);
    void clearDockBounceOverlay();
    // The Dock icon a play bounces, for the shell's overlay above the dock windows; none ends
    // the bounce. Installed by the shell; called on the main thread.
    std::function<void(const std::optional<DirectDockBounceOverlaySnapshot>&)> onDockBounceOverlayChanged;

    // ---- the desktop the plays read, and the window queries they share ----
    // The desktop the follow-window play watches: the window list, the screen probes (the
    // frontmost application, our pid) and the desktop's input times (none: no recent input).
    // All must outlive the world.
    void attachDirectPlayDesktop(WindowList& windows, ScreenProbes& probes, InputActivitySource* input);
    // None until the desktop is attached.
    WindowList* directPlayWindows() const { return directPlayWindows_; }
    ScreenProbes* directPlayProbes() const { return directPlayProbes_; }
    // The desktop's key, mouse and wheel input; none: nothing is seen.
    InputActivitySource* directPlayInput() const { return directPlayInput_; }
    // The Accessibility scanner the desktop plays read windows and the desktop with; until
    // one is attached they find nothing. It must outlive the world.
    void attachDesktopScanner(MacAXDesktopScanner& scanner);
    MacAXDesktopScanner* desktopScanner() const { return desktopScanner_; }
    // Other applications' windows on the pet's screen, front to back.
    std::vector<DirectPlayWindowTarget> visibleWindows(bool includeScreenSized) const;
    // The playground rectangles of the windows in front of that window, front to back;
    // none when the window is no longer listed.
    std::optional<std::vector<MacUiExclusionRect>> occludersAbove(std::uint32_t windowID) const;
    // The window manager's frame around that window's client area; none when unknown.
    EdgeInsets windowFrameExtents(std::uint32_t windowID) const;

    // ---- desktop effects and the desktop-icon cache ----
    // What the desktop plays draw over other applications (a text line's wave, a control's
    // dip, the icon-step shadow, the Dock bounce): the records the overlay layer draws, aged
    // by the frame step (interface stepping owns the touchdown of a step and the prefetch of
    // its screen slice).
    MacDirectVisualEffectsState& directVisualEffects() { return *directVisualEffects_; }
    const MacDirectVisualEffectsState& directVisualEffects() const { return *directVisualEffects_; }
    // For the overlay layer, which keeps the state alive while it draws.
    std::shared_ptr<const MacDirectVisualEffectsState> directVisualEffectsPtr() const { return directVisualEffects_; }
    // Every frame, after the tree and the props: the web word effects, then the wave, the
    // depress and both Dock bounces age by dt over their lengths (removed at phase 1), and the
    // audio sway tilt decays while no audio reaction drives it.
    void stepDirectEffects(double dt, double now);
    // A read of the desktop's icons off the main thread; `done` runs later on the main run loop.
    using DesktopIconsScan = std::function<void(PlaygroundQuartzSpace space, std::vector<Rect> occludingRects,
                                                std::function<void(std::vector<MacDirectDesktopIcon>)> done)>;
    // Replaces the desktop-icon cache with a fresh scan (a newer scan drops an older one).
    void scanDesktopIconsIfNeeded();
    // The icons the latest scan found.
    const std::vector<MacDirectDesktopIcon>& cachedDesktopIcons() const { return cachedDesktopIcons_; }
    void setCachedDesktopIcons(std::vector<MacDirectDesktopIcon> icons);
    bool desktopIconsScanRunning() const { return desktopIconsScanToken_ != nullptr; }
    // The scan behind the cache. Unset: the attached desktop scanner's (none attached: an
    // empty cache). Tests give their own.
    void setDesktopIconsScan(DesktopIconsScan scan) { desktopIconsScan_ = std::move(scan); }
    // The scan tests gave, else the attached desktop scanner's; empty when there is neither.
    DesktopIconsScan activeDesktopIconsScan() const;
    // Registers the desktop-icon cache family with the hub (its clearEffects clears every
    // record of directVisualEffects); the world's construction does.
    void registerDesktopEffectsFamily();

private:
    class DesktopEffectsEntry;
    // The scheduler's steps.
    bool ambientScansMayRun() const;
    void endWebPlayIfShown(WebPlayInterruptReason reason, bool keepActivity);
    // The desktop plays may act: the pet is here, shown, the screen awake and unlocked, and
    // Reduce Motion off.
    bool directPlaysMayAct() const;

    WorldHub& hub_;
    DirectPlayFamilies directPlayFamilies_;
    std::optional<DirectDockBounceOverlaySnapshot> activeDockBounceOverlay_;
    double lastDesktopIconsScanAt_ = 0;
    double lastAmbientProgressScanAt_ = 0;
    double lastAmbientDockScanAt_ = 0;
    WindowList* directPlayWindows_ = nullptr;
    ScreenProbes* directPlayProbes_ = nullptr;
    InputActivitySource* directPlayInput_ = nullptr;
    Subscription directPlayInputListening_;
    MacAXDesktopScanner* desktopScanner_ = nullptr;
    bool lastObservedAudioReactEnabled_ = false;
    std::shared_ptr<MacDirectVisualEffectsState> directVisualEffects_ = std::make_shared<MacDirectVisualEffectsState>();
    std::vector<MacDirectDesktopIcon> cachedDesktopIcons_;
    // The cache scan in flight: its result is dropped once this no longer holds its token.
    std::shared_ptr<bool> desktopIconsScanToken_;
    DesktopIconsScan desktopIconsScan_;
};

}  // namespace nappaw
