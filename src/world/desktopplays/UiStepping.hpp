#pragma once
// Interface stepping: the pet hops along the controls and text rows of another application's
// window (text rows, tabs, buttons, toolbars, cards, media frames, input boxes) following a
// planned staircase that ends on a window top, on an element (then perhaps a row perch), or
// back on the floor. The family owns the session, the pending scan, the nearby hop's planner,
// and the window and row-probe scan seams tests replace; it reaches the world only through
// WorldHub.
//
// Who calls it: the idle picker and the hub's cancel, activity and effect paths through the
// hub family it registers (registerUiSteppingFamily); the motion loop the step of the
// uiStepping activity (stepUiStepping) and the rest on a row (isUiSteppingRestingOnRow); the
// leaps the touchdown (fireUiStepTouchdown); the window perch's way down the descent
// (startDownwardUiStepping); the icon climb the hand-over to a window within reach
// (tryBridgeIconsToWindow); and the row perch, the follow window, the watch of the user's
// writing and the typing climb, which commit, store and read the session and share the scan
// slot. Main actor only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"
#include "desktopplay/MacUiRowPerchPlanner.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"     // MacUiBand, MacUiStaircaseRequest
#include "desktopplay/MacUiSurfaceModel.hpp"         // MacUiSurfaceRect, MacUiHopStep
#include "desktopplay/scan/MacAXDesktopScanner.hpp"  // MacDirectRowLiveProbe, MacDirectWindowUiScan
#include "platform/LayerImage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"        // WebRgbaColor (the cover colour)
#include "windows/PlaygroundQuartzSpace.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

class WorldHub;

class UiStepping {
public:
    // One session: a plain value kept while the activity is `uiStepping`; the per-frame step
    // works on a copy and stores it back only while the stored session still carries the
    // same generation.
    //
    // Coordinates are playground points (y downward) unless a field says Quartz (the
    // desktop's global coordinates of the scanned records). Times are uptime seconds.
    struct Session {
        enum class Phase : std::uint8_t {
            hopToFloor,       // first hop down to the floor
            walkToTakeoff,    // walk along the floor to the take-off point of the first step
            leapingStep,      // in the air toward the step at currentStepIndex
            pauseOnStep,      // standing on a step until settleUntil
            restOnTopText,    // resting on the last text line until settleUntil
            rowPerchSitting,  // perched on a text row: sitting
            rowPerchDozing,   //   dozing
            rowPerchWalking,  //   walking to rowWalkTargetX
        };

        // A screen slice captured ahead for a step: the element's line as it looked, the
        // colour laid over the real line while the slice moves, where it is drawn. Kept in
        // memory only.
        struct PrefetchedSlice {
            LayerImage image;
            std::optional<WebRgbaColor> cover;
            Rect playgroundRect;
            Rect capturedHostRect;  // the host window (playground) when the slice was taken
            std::optional<MacDirectRowLiveProbe> rowProbe;
            double readyAtUptime = 0;
        };

        WindowPerchAnchor anchor;
        std::vector<MacUiHopStep> steps;
        // Each scanned surface's Quartz rectangle, in scan order; a later equal surface
        // overwrites the entry (see setQuartzRect / quartzRect).
        std::vector<std::pair<MacUiSurfaceRect, Rect>> quartzBySurface;
        std::vector<MacUiSurfaceRect> allSurfaces;
        std::int32_t hostOwnerPID = 0;
        Rect hostWindowQuartzRect;
        Rect lastHostWindowRect;  // playground; empty until the first host check
        double lastHostWatchAt = 0;
        double lastRowRescanAt = 0;
        int consecutiveRescanMisses = 0;
        bool hadScannedSurfaces = false;
        int currentStepIndex = 0;
        Phase phase = Phase::leapingStep;
        double settleUntil = 0;
        double rowRestUntil = 0;
        std::optional<double> rowWakeSettleDeadline;
        std::optional<double> rowWalkTargetX;
        bool hasCompletedInitialRest = false;
        bool allowRowPerch = false;
        bool isDescending = false;
        double waveElapsed = 0;
        double waveDuration = 0;
        bool waveUsesStrip = false;
        std::optional<int> touchdownFiredStepIndex;
        double touchdownAtUptime = 0;
        std::optional<int> activeWaveStepIndex;
        Rect activeWavePlaygroundRect;
        std::map<int, PrefetchedSlice> prefetchedImages;
        bool includeWindowTop = false;
        bool startTypingOnLanding = false;
        bool isDemo = false;  // no demo mode: always false
        std::uint64_t generation = 0;
        // The password texts the host window's scan met (Quartz): no slice is captured that
        // meets one of them.
        std::vector<Rect> hostSecureTextQuartzRects;

        // The Quartz rectangle scanned for `surface`; none when it was not scanned.
        const Rect* quartzRect(const MacUiSurfaceRect& surface) const {
            for (const auto& [s, r] : quartzBySurface)
                if (s == surface) return &r;
            return nullptr;
        }
        void setQuartzRect(const MacUiSurfaceRect& surface, const Rect& quartz) {
            for (auto& [s, r] : quartzBySurface)
                if (s == surface) {
                    r = quartz;
                    return;
                }
            quartzBySurface.emplace_back(surface, quartz);
        }
        // The step at currentStepIndex; none when the index is outside the list.
        const MacUiHopStep* currentStep() const {
            if (currentStepIndex < 0 || currentStepIndex >= static_cast<int>(steps.size())) return nullptr;
            return &steps[static_cast<std::size_t>(currentStepIndex)];
        }
        bool isRowPerchPhase() const {
            return phase == Phase::rowPerchSitting || phase == Phase::rowPerchDozing || phase == Phase::rowPerchWalking;
        }
    };
    using Phase = Session::Phase;

    // One window's interface surfaces, read off the main thread; `done` runs later on the
    // main run loop. The world installs the attached scanner's own; tests give their own.
    // frameExtents: the window manager's frame around the client area (the window list's).
    using UiSurfaceScan =
        std::function<void(std::int32_t ownerPID, Rect windowQuartzRect, EdgeInsets frameExtents,
                           PlaygroundQuartzSpace space, std::function<void(MacDirectWindowUiScan)> done)>;
    // The live probe of the row under a step's slice. Unset: the attached desktop scanner's
    // (none attached: no probe). Tests give their own.
    using RowProbeCapture = std::function<void(std::int32_t ownerPID, Rect targetQuartzRect,
                                               std::function<void(std::optional<MacDirectRowLiveProbe>)> done)>;

    explicit UiStepping(WorldHub& hub);
    ~UiStepping();
    UiStepping(const UiStepping&) = delete;
    UiStepping& operator=(const UiStepping&) = delete;

    // Registers the family with the hub (the world's construction does; a test that replaced
    // it registers it again).
    void registerUiSteppingFamily();
    void setUiSurfaceScan(UiSurfaceScan scan) { uiSurfaceScan_ = std::move(scan); }
    // The scan every stepping start reads windows with; empty until a scanner is attached.
    const UiSurfaceScan& uiSurfaceScan() const { return uiSurfaceScan_; }
    void setRowProbeCapture(RowProbeCapture capture) { rowProbeCapture_ = std::move(capture); }

    // The running session; none when none runs.
    const std::optional<Session>& uiSteppingSession() const { return uiSteppingSession_; }
    // A start's scan is in flight.
    bool uiSteppingScanPending() const { return uiSteppingScanTask_.has_value(); }
    // The one scan slot every stepping start shares: a start takes it under its generation
    // (overtaking any pending one), its answer is used only while the slot still holds it.
    void setUiSteppingScanTask(std::uint64_t generation) { uiSteppingScanTask_ = generation; }
    bool uiSteppingScanIs(std::uint64_t generation) const { return uiSteppingScanTask_ == generation; }
    void cancelUiSteppingScan() { uiSteppingScanTask_.reset(); }
    const MacUiRowPerchPlanner& uiRowPerchPlanner() const { return uiRowPerchPlanner_; }

    // The nearby hop: picks up to four windows within leaping reach and scans them one after
    // another; the first that gives a plan gets a session. `force` skips the spontaneous
    // checks, the 5 s throttle and the window cooldowns. True: a scan was launched.
    bool startNearbyUiHop(bool force);
    // The longer starts. Each launches one scan under a fresh stepping generation (overtaking
    // any pending start) and commits a session only while that scan is still the pending one
    // and the gate agrees again; `force` asks the relaxed gate.
    //
    // The climb to a window top over its interface and, for the window the idle leap would
    // take, the desktop icons below it; that window's top must stand 0.95 body above the
    // ground, else the first window of at least 260 x 220 pt is climbed (no icons). When no
    // staircase leads to the leap's window, the ordinary window leap is made. True: a scan was
    // launched.
    bool startDesktopHop(bool force);
    // The step down from a window over its interface to the floor: the given window, else the
    // perched one, else (with `force` only) the first window at least 240 pt wide whose top
    // stands 1.4 bodies above the ground, the pet put on its top first. `fallback` (the
    // ordinary hop down) runs when no descent can be planned, and after an overtaken or refused
    // scan only while the pet still sits free on that window. True: a scan was launched.
    bool startDownwardUiStepping(bool force, std::optional<std::uint32_t> windowID, std::function<void()> fallback);
    // From the pet's icon at the top of a desktop-icon climb, hand over to interface stepping
    // on a window within reach: true when the window's scan started. `fallback` runs at most
    // once, later, when a result comes back for a climb still waiting for it but gives no
    // usable staircase.
    bool tryBridgeIconsToWindow(std::function<void()> fallback);

    // Scanned surfaces of a known kind as a session's surfaces, with their Quartz rectangles
    // and the password texts the scan met.
    static Session uiSteppingScannedSurfaces(const MacDirectWindowUiScan& scan);
    // The band a staircase's landings on `host`'s top drift toward: 0.55 bodies inside both
    // the window's and the canvas's sides.
    static MacUiBand windowTopLandingBand(const Rect& host, double canvasWidth, double body);
    // A staircase up `session`'s surfaces onto `host`, from (startX, startFootY), drifting toward
    // `band`: no exclusions, no window top, no early stop until the caller sets them. The request
    // views the session's surfaces: keep the session until the plan returns.
    static MacUiStaircaseRequest staircaseOnto(const Session& session, const Rect& host, MacUiBand band, double startX,
                                               double startFootY, double body);
    // hopToFloor, or walkToTakeoff when the pet (or a guided leap's landing) is on the floor.
    Phase climbFirstPhase() const;
    // Installs a planned session, replacing any other: ends window motion, stops the row
    // perch watch, wakes the pet, computes allowRowPerch from the last step (unless
    // descending), empties the prefetched slices, stamps the host watch and row rescan times,
    // takes the current generation, sets the activity uiStepping, asks for the slice of the
    // current step and kicks the motion loop. The other fields stand as given.
    void commitUiSteppingSession(Session session);
    // The session is stored only while it belongs to the current generation and the stored
    // one (if any) was made under the same generation; a stale copy is dropped.
    void storeUiSteppingSession(Session session);
    void endUiSteppingSession() { uiSteppingSession_.reset(); }

    // The pet sits or dozes on a text row and nothing moves it: the row perch watch drives
    // the session, so the motion loop may stop.
    bool isUiSteppingRestingOnRow() const;
    // The per-frame step of the running session (the motion loop calls it while the activity
    // is uiStepping); without a session the pet goes back to its tree.
    void stepUiStepping(double dt, double now);
    // The landing moment of a leap onto an interface step: starts the element's wave or dip
    // once per step (from the step's prefetched slice when it is still valid) and sinks the
    // pet with it. Does nothing unless an interface-stepping leap is landing on a surface.
    void fireUiStepTouchdown(double now);
    // The slice of the screen a step's effect moves: (playground, Quartz) rectangles.
    std::pair<Rect, Rect> stepSliceGeometry(const MacUiHopStep& step, const MacUiSurfaceRect& surface,
                                            const Rect* surfaceQuartzRect) const;
    // Captures the slice of step `stepIndex` ahead of the pet (with its row probe and cover
    // colour) into the session's prefetchedImages, after pruning the passed ones.
    void prefetchStepSlice(int stepIndex, const Session& session);

private:
    // What the desktop-play hub calls.
    class HubEntry;
    bool uiSteppingFamilyClearEffects();
    // The nearby hop's scan of its candidates, one after another.
    struct UiHopCandidate;
    struct UiHopScanInputs;
    void scanNextUiHopCandidate(std::shared_ptr<UiHopScanInputs> inputs, std::size_t index);
    void finishUiHopScan(const UiHopScanInputs& inputs, std::optional<std::size_t> candidate,
                         std::vector<MacUiHopStep> plan, Session scanned);
    // The parts of the per-frame step.
    void stepUiHopToFloor(Session session, double dt);
    void stepUiWalkToTakeoff(Session session, double dt, double now);
    void stepUiLeapingStep(Session session, double dt, double now);
    void arriveOnUiStep(const MacUiHopStep& step, Session& session, double now);
    void finishUiStepping(Session session, double now);
    // The stored session still made under `generation`.
    bool uiSteppingSessionIs(std::uint64_t generation) const {
        return uiSteppingSession_ && uiSteppingSession_->generation == generation;
    }

    // The climb and the descent.
    struct DesktopHopScan;
    struct DescentScan;
    void finishDesktopHopScan(const std::shared_ptr<DesktopHopScan>& scan);
    void finishDescentScan(const DescentScan& scan, const MacDirectWindowUiScan& result);
    // The descent's late fallback: only while the pet still sits free on that window (`why`
    // goes to the log line).
    void runDescentFallback(const std::function<void()>& fallback, std::uint32_t windowID, std::string_view why);

    // The hand-over from the icon climb.
    struct IconBridgeScanInputs;
    void finishIconBridgeScan(const IconBridgeScanInputs& inputs, const MacDirectWindowUiScan& scan);

    // The touchdown and the slice prefetch.
    // The pet's own sink and tilt while the step's effect runs (after waveElapsed grew).
    void stepUiStepSinkAndTilt(const Session& session);
    struct StepSlicePrefetch;
    void finishStepSlicePrefetch(const std::shared_ptr<StepSlicePrefetch>& job);
    // The host window's playground rectangle as the window list has it now, else the
    // session's last one.
    Rect currentHostWindowRect(std::uint32_t windowID, const Session& session) const;
    // The slice may still be used: the host has not moved by more than 2 pt, the row has
    // not scrolled by more than 2 pt.
    bool stepSliceStillFits(std::uint32_t windowID, const Rect& capturedHostRect,
                            const std::optional<MacDirectRowLiveProbe>& probe) const;
    // No picture of a password text: one has the desktop focus, or the slice meets one the
    // host window's scan found.
    bool stepSliceTouchesSecureText(const Rect& quartz, const Session& session) const;

    WorldHub& hub_;
    std::optional<Session> uiSteppingSession_;
    MacUiRowPerchPlanner uiRowPerchPlanner_;
    UiSurfaceScan uiSurfaceScan_;
    // The generation of the pending scan; none when no scan is pending.
    std::optional<std::uint64_t> uiSteppingScanTask_;
    RowProbeCapture rowProbeCapture_;
};

}  // namespace nappaw
