#pragma once
// The world's one tracker of the window the pet perches on. Nothing tells us when another
// application's window moves, so the tracker reads it from the window list at an adaptive
// rate (10 Hz, 6 Hz while the pet dozes, 60 Hz just after a move) on a worker thread with
// its own window-list connection, and reports what changed as a PerchEvent on the main
// actor. It also answers the world's window-top questions (where to leap, which top catches
// a fall, the free stretch of a window) from fresh perch candidates.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "platform/WindowList.hpp"
#include "windows/DesktopIconStrollSession.hpp"
#include "windows/PerchWindowCandidate.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

class RandomSource;

// The playground's geometry the world hands the tracker on demand.
struct WindowPerchSpaceSnapshot {
    PlaygroundQuartzSpace space;
    Size canvasSize;
    double petSize = 0;    // "petSizePt" scaled by the skin's size factor
    Rect furnitureRect;    // playground points; empty when there is none
    double anchorOffsetX = 0;  // of the current window perch; 0 without one
    friend bool operator==(const WindowPerchSpaceSnapshot&, const WindowPerchSpaceSnapshot&) = default;
};

// A window top a leap from the floor near some x can reach.
struct WindowTopTarget {
    double x = 0;     // where the pet's centre lands on the top
    double topY = 0;  // the window's top edge
    bool flag = false;  // within one leap's sideways reach of the asked x (no walk first)
    std::uint32_t windowID = 0;
    friend bool operator==(const WindowTopTarget&, const WindowTopTarget&) = default;
};

class WindowPerchTracker {
public:
    // Makes a window list for the query thread (its own display connection); called once,
    // on that thread.
    using WindowListFactory = std::function<std::unique_ptr<WindowList>()>;
    using SpaceProvider = std::function<std::optional<WindowPerchSpaceSnapshot>()>;

    struct TrackingMode {
        enum class Kind : std::uint8_t { perched, activeMotion, inactive };
        Kind kind = Kind::inactive;
        std::uint32_t windowID = 0;  // perched and activeMotion
        bool isDozing = false;       // perched: the slow rate

        static TrackingMode inactive() { return {}; }
        static TrackingMode perched(std::uint32_t id, bool dozing) { return {Kind::perched, id, dozing}; }
        static TrackingMode activeMotion(std::uint32_t id) { return {Kind::activeMotion, id, false}; }

        // The window of the mode; none when inactive.
        std::optional<std::uint32_t> window() const;
        friend bool operator==(const TrackingMode& a, const TrackingMode& b);
    };

    struct PerchEvent {
        enum class Kind : std::uint8_t { movedOrResized, restoredVisible, occluded, minimized, closedOrHidden };
        Kind kind = Kind::closedOrHidden;
        Rect newRect;   // movedOrResized, restoredVisible: the window's playground rectangle
        Point delta;    // movedOrResized: the change of its top-left corner
        double dt = 0;  // movedOrResized: seconds since the previous accepted reading

        static PerchEvent movedOrResized(Rect newRect, Point delta, double dt) {
            return {Kind::movedOrResized, newRect, delta, dt};
        }
        static PerchEvent restoredVisible(Rect newRect) { return {Kind::restoredVisible, newRect, {}, 0}; }
        static PerchEvent occluded() { return {Kind::occluded, {}, {}, 0}; }
        static PerchEvent minimized() { return {Kind::minimized, {}, {}, 0}; }
        static PerchEvent closedOrHidden() { return {Kind::closedOrHidden, {}, {}, 0}; }
        friend bool operator==(const PerchEvent& a, const PerchEvent& b);
    };

    // The timer rates of the perched mode.
    enum class PollRate : std::uint8_t { stationaryAwake, stationaryDozing, movingBoost60Hz };
    static double intervalSeconds(PollRate rate);
    static double toleranceSeconds(PollRate rate);

    WindowPerchTracker(RunLoop& runLoop, RandomSource& random);
    ~WindowPerchTracker();
    WindowPerchTracker(const WindowPerchTracker&) = delete;
    WindowPerchTracker& operator=(const WindowPerchTracker&) = delete;

    // The main actor's window list (synchronous reads and the candidate queries) and the
    // factory of the query thread's own list. Without them every read is closedOrHidden,
    // every query empty, and polls are skipped.
    void attachWindowList(WindowList& mainList, WindowListFactory queryListFactory, std::int32_t ownPID);

    // Installed by the world right after creating the tracker (holding the world weakly).
    std::function<void(const PerchEvent&)> onPerchEvent;
    SpaceProvider spaceProvider;

    // The fall cache (the world also drops it directly).
    std::vector<PerchWindowCandidate> cachedFallCandidates;
    bool hasFallSnapshot = false;
    double cachedFallSnapshotUptime = 0;  // uptime seconds
    void dropFallCandidates();

    // ---- tracking ----
    const TrackingMode& mode() const { return mode_; }
    // The mode the world derives from what the pet does, with the perched window's
    // playground rectangle from its anchor.
    void setMode(const TrackingMode& mode, std::optional<Rect> anchorRect);
    // A synchronous read on the main actor (the world's per-frame steps); a visible reading
    // becomes the recorded rectangle. closedOrHidden without geometry.
    PerchWindowSnapshot sampleNow(std::uint32_t windowID);
    // One window read on the main actor's list in the given space.
    PerchWindowSnapshot windowSnapshot(std::uint32_t windowID, const PlaygroundQuartzSpace& space);

    // ---- window-top queries (main actor; empty without geometry) ----
    // A random one of the three frontmost candidates (one excluded), x drawn near preferredX.
    std::optional<WindowPerchAnchor> randomPerchAnchor(std::optional<std::uint32_t> excludingWindowID,
                                                       double preferredX);
    // The idle leap's pick: randomPerchAnchor near the pet's x.
    std::optional<WindowPerchAnchor> candidates(std::optional<std::uint32_t> excludingWindowID, double petX);
    // One anchor per candidate, in candidate order, each as near targetX as its spans allow.
    std::vector<WindowPerchAnchor> perchAnchors(double nearX);
    std::optional<std::pair<WindowPerchAnchor, PerchSpan>> widestUnoccludedSpan(std::uint32_t windowID,
                                                                                double preferredX);
    std::optional<PerchSpan> unoccludedSpan(std::uint32_t windowID, double nearX);
    // The stroll's stretch of the perched window: the span holding x, else the nearest.
    std::optional<PerchSpan> strollSpan(std::uint32_t windowID, double nearX);
    // The window top nearest x whose stand line one leap from the floor can rise to (the
    // "maxLeapRiseBodies" default); none when there is none.
    std::optional<WindowTopTarget> reachableWindowTop(double x);
    // Refreshes the fall cache; returns the uptime stored (0 without geometry).
    double snapshotFallCandidates();
    // The cached window top under the pet's point (cache of any age; filled when missing).
    std::optional<WindowPerchAnchor> catchingWindow(double x, double y);
    // The first cached window top crossed by one frame of a fall from fromY down to toY.
    std::optional<WindowPerchAnchor> catchingWindow(double x, double fromY, double toY,
                                                    std::optional<std::uint32_t> excludingWindowID);
    // The current candidates (own process excluded); empty without geometry.
    std::vector<PerchWindowCandidate> perchCandidates();
    // A spot beside a small desktop-layer window near the floor for the idle stroll.
    std::optional<DesktopIconStrollTarget> desktopIconStrollTarget(double petX);
    // Whether the main list still lists the window at all (any state, filtered or not);
    // false without a list.
    bool isWindowListed(std::uint32_t windowID);

    // Two window rectangles are one frame within the tracker's tolerance.
    static bool isSameWindowFrame(const Rect& a, const Rect& b);

    // ---- observed state ----
    std::optional<PollRate> activePollRate() const { return activePollRate_; }
    bool isPollInFlight() const { return isPollInFlight_; }
    std::uint64_t pollGeneration() const { return pollGeneration_; }
    const std::optional<Rect>& lastReportedRect() const { return lastReportedRect_; }
    double lastSampleUptime() const { return lastSampleUptime_; }
    double lastMovementDetectedUptime() const { return lastMovementDetectedUptime_; }
    bool wasUnavailableSinceLastVisible() const { return wasUnavailableSinceLastVisible_; }

private:
    class QueryQueue;

    std::optional<WindowPerchSpaceSnapshot> geometry() const;
    std::vector<PerchWindowCandidate> candidatesFor(const WindowPerchSpaceSnapshot& geometry);
    const PerchWindowCandidate* findCandidate(const std::vector<PerchWindowCandidate>& list,
                                              std::uint32_t windowID) const;
    WindowPerchAnchor clampedAnchor(const PerchWindowCandidate& candidate, double x, double petSize) const;
    void recordAnchor(std::optional<Rect> anchorRect, double now);
    void schedulePoll(PollRate rate, bool resetClock);
    void stopPolling();
    void poll();
    void handlePollResult(const PerchWindowSnapshot& result, bool dozing);
    void report(const PerchEvent& event);

    RunLoop& runLoop_;
    RandomSource& random_;
    WindowList* mainList_ = nullptr;
    WindowListFactory queryListFactory_;
    std::int32_t ownPID_ = 0;

    TrackingMode mode_;
    TimerHandle pollTimer_;
    std::optional<PollRate> activePollRate_;
    bool isPollInFlight_ = false;
    std::uint64_t pollGeneration_ = 0;  // raised whenever polling stops: late results drop
    std::optional<Rect> lastReportedRect_;
    double lastSampleUptime_ = 0;
    double lastMovementDetectedUptime_ = 0;  // 0: never
    bool wasUnavailableSinceLastVisible_ = false;

    std::unique_ptr<QueryQueue> queryQueue_;  // started on the first poll
    // Results posted back from the query thread hold this weakly: the tracker may be gone.
    std::shared_ptr<WindowPerchTracker*> life_;
};

}  // namespace nappaw
