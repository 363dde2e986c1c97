#pragma once
// The progress-bar watch: the pet comes down under a bar in another application's window
// that is really moving, follows its filling edge, paws at it now and then and celebrates
// its end. The family owns the tracker, the session, the pending scan and the scan seam
// tests replace; it reaches the world only through WorldHub. Times are uptime seconds,
// positions playground points.
//
// Who calls it: the hub's ambient scheduler and its cancel and activity paths through the
// hub family it registers (registerProgressWatchFamily), the motion loop the step of the
// progressWatch activity (stepProgressWatch). Main actor only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "desktopplay/MacProgressBarTracker.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

class WorldHub;
struct DirectPlayWindowTarget;

class ProgressWatch {
public:
    enum class Phase : std::uint8_t { hopToFloor, walking, watching, pawing, celebrating };

    struct Session {
        std::int32_t ownerPID = 0;
        std::uint32_t windowID = 0;
        Rect windowQuartzRect;        // as the window list gave it when the session started
        EdgeInsets windowFrameExtents{};
        // The watched bar's element hash: a rescan takes this bar, else the window's bar
        // nearest the last sample (and then keeps that one's hash).
        std::int64_t elementHash = 0;
        MacProgressBarSample lastSample;
        double lastScanAt = 0;  // the latest rescan's launch (or the start)
        bool isScanning = false;
        Phase phase = Phase::watching;
        double targetWalkX = 0;
        double celebrateUntil = 0;
        double pawUntil = 0;
        // The paw clip was refused (the walk's last clip still on, the pet sitting down first):
        // asked again until this time, facing this way.
        std::optional<double> pawRetryUntil;
        bool pawFacingLeft = false;
        bool isDemo = false;        // never set: the system has no demonstration
        double demoStartedAt = 0;
        std::uint64_t generation = 0;

        friend bool operator==(const Session&, const Session&) = default;
    };

    // The progress-bar scan the play reads windows with: unset, the attached desktop scanner's.
    struct ProgressBarScan {
        std::function<void(std::vector<MacDirectProgressCandidate> candidates, PlaygroundQuartzSpace space,
                           std::function<void(std::vector<MacDirectProgressBar>)> done)>
            scan;
    };

    explicit ProgressWatch(WorldHub& hub);
    ~ProgressWatch();
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    // Registers the play with the desktop-play hub (the world's construction does; a test
    // that replaced it registers it again).
    void registerProgressWatchFamily();
    // Scans the three front windows of other applications for a bar; false when no window
    // was there to scan.
    bool scanForProgressWatch();
    // The motion loop's frame while the activity is progressWatch; without a session the
    // pet goes back to its tree.
    void stepProgressWatch(double dt, double now);
    // The running session; null when none runs.
    const Session* progressWatchSession() const { return session_ ? &*session_ : nullptr; }
    MacProgressBarTracker& progressBarTracker() { return tracker_; }
    bool progressWatchScanPending() const { return scanTask_.has_value(); }
    // Uptime of the latest per-frame step (0 before the first).
    double progressWatchLastStepAt() const { return lastStepAt_; }
    // Replaces the scan the play reads windows with (tests); an empty one restores the
    // attached desktop scanner's.
    void setProgressBarScan(ProgressBarScan scan) { scan_ = std::move(scan); }

private:
    // What the desktop-play hub calls.
    class HubEntry;
    // The hub's cancel (scan only, or with the session and the tracker).
    void progressWatchFamilyCancel(bool sessionToo);
    void runProgressBarScan(std::vector<MacDirectProgressCandidate> candidates,
                            std::function<void(std::vector<MacDirectProgressBar>)> done);
    void startProgressWatchFromScan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation,
                                    std::vector<DirectPlayWindowTarget> windows);
    void startProgressWatchRescan(const Session& session);
    void finishProgressWatchRescan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation);
    void stepProgressHopToFloor(Session session, double dt);
    void stepProgressWalking(Session session, double dt, double now);
    void stepProgressWatching(Session session, double now);
    // Forgets the session (logging why) and sends the pet home.
    void endProgressWatch(std::string_view reason);
    // True when the stage took the clip.
    bool playProgressWatchClip(bool celebration);
    // Ends the standing loop a walk left on the stage by sitting down, so that the paw (a
    // sitting act that may not cut into a clip) can follow.
    void sitDownForProgressPaw();

    WorldHub& hub_;
    MacProgressBarTracker tracker_;
    std::optional<Session> session_;
    // The generation of the pending scan start; none when none is pending.
    std::optional<std::uint64_t> scanTask_;
    ProgressBarScan scan_;
    double lastStepAt_ = 0;
};
std::string_view caseName(ProgressWatch::Phase phase);

}  // namespace nappaw
