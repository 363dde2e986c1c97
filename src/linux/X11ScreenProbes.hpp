#pragma once
// The idle monitor's desktop probes on X11: the screens from the panel's ScreenList, the
// window list from the panel's WindowList (front to back, without text), the frontmost
// process from the root's _NET_ACTIVE_WINDOW, mirroring and output rectangles from RandR,
// and the session's sleep and lock signals: LinuxSessionWatch (D-Bus) merged with the
// display's DPMS power level where the server has DPMS. The frontmost process and the
// outputs are read again only when the server tells of a change: a thread on a connection
// of its own hears the root's _NET_ACTIVE_WINDOW changes and RandR's notifications and
// sleeps in between, so a desktop that stays as it is costs no round trips for them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.hpp"
#include "linux/LinuxSessionWatch.hpp"
#include "linux/X11Connection.hpp"
#include "platform/DesktopPixelSpace.hpp"
#include "platform/ScreenProbes.hpp"
#include "platform/WindowList.hpp"

namespace nappaw {

class X11ScreenProbes final : public ScreenProbes {
public:
    // Main actor. screens, windows and session (null: no D-Bus signals) outlive this.
    // displayName (empty: $DISPLAY) is the display the window list reads.
    X11ScreenProbes(RunLoop& loop, const ScreenList& screens, WindowList& windows, const LinuxSessionWatch* session,
                    const std::string& displayName = {});
    ~X11ScreenProbes() override;
    X11ScreenProbes(const X11ScreenProbes&) = delete;
    X11ScreenProbes& operator=(const X11ScreenProbes&) = delete;

    // Output rectangles are read in root pixels and handed out in the space's points.
    // Unset: pixels are points.
    void setPixelSpace(DesktopPixelSpaceRef space) { pixelSpace_ = std::move(space); }

    std::vector<DesktopScreen> screens() override;
    // The RandR output's CRTC rectangle (points); nullopt for an unknown or switched-off output.
    std::optional<Rect> displayBounds(std::uint32_t displayID) override;
    double topInset(const DesktopScreen&) override { return 0; }
    std::int32_t ownPID() const override;
    std::optional<std::int32_t> frontmostPID() override;
    std::optional<std::vector<ProbeWindow>> windowsFrontToBack() override;
    bool isDisplayMirrored(std::uint32_t displayID) override;
    // A newly subscribed observer first hears the signals already in force (a locked
    // session, sleeping displays), posted; then every change, posted on the main loop.
    Subscription observeSessionEvents(std::function<void(ScreenSessionEvent)> onEvent) override;

    // Without the change watch (it could not be set up) a RandR reading (three round trips)
    // is reused for this long, so one tick of the idle monitor, which asks for a display's
    // bounds and whether it is mirrored, reads once.
    static constexpr double kOutputReuseSeconds = 0.5;
    // RandR readings and frontmost-process readings taken from the server so far.
    std::uint64_t outputReads() const { return outputReads_; }
    std::uint64_t frontmostReads() const { return frontmostReads_; }
    // Whether the change watch runs, so readings are kept until the server tells of a change.
    bool watchesChanges() const;

    // --- The rules, on plain readings ---
    struct OutputReading {
        std::uint32_t output = 0;
        std::uint32_t crtc = 0;  // 0: the output shows nothing
        Rect crtcBounds;
        friend bool operator==(const OutputReading&, const OutputReading&) = default;
    };
    // Another output that shows something shares the CRTC, or a CRTC with the same
    // rectangle.
    static bool isMirrored(std::uint32_t output, const std::vector<OutputReading>& outputs);
    static std::optional<Rect> boundsOf(std::uint32_t output, const std::vector<OutputReading>& outputs);
    // DPMS power levels standby, suspend and off are a dark display; on (0) is not.
    static bool isDarkPowerLevel(std::uint16_t level) { return level != 0; }
    static ProbeWindow probeWindow(const DesktopWindow& window);

    struct SessionSignals {
        bool sleeping = false;     // the machine prepares for sleep
        bool displaysOff = false;  // DPMS put the display out
        bool locked = false;       // a screen locker or logind's lock
        bool inactive = false;     // logind: another session is in front
        friend bool operator==(const SessionSignals&, const SessionSignals&) = default;
    };
    static SessionSignals signalsFrom(const LinuxSessionWatch::State& state, bool displaysOff);
    // The events that take an observer from `before` to `after`. The monitor keeps one
    // asleep and one locked flag, so overlapping causes are merged: displaysSlept when
    // either sleep cause starts while none held, displaysWoke when the last one ends; the
    // locked flag likewise, told as screenLocked / screenUnlocked, or as
    // sessionResignedActive / sessionBecameActive when the session's activity is what
    // turns it.
    static std::vector<ScreenSessionEvent> eventsBetween(const SessionSignals& before, const SessionSignals& after);

private:
    struct Watch;
    std::optional<std::vector<OutputReading>> readOutputs();
    std::optional<std::int32_t> readFrontmostPID();
    std::optional<std::vector<OutputReading>> readOutputsFromServer();
    std::optional<std::uint16_t> readPowerLevel();
    void pollDisplayPower();
    void update();
    void deliver(const std::vector<ScreenSessionEvent>& events, std::optional<std::uint64_t> onlyObserver);

    struct Observers;
    RunLoop& loop_;
    const ScreenList& screenList_;
    DesktopPixelSpaceRef pixelSpace_;
    WindowList& windows_;
    const LinuxSessionWatch* session_;
    x11::Connection connection_;
    bool randr_ = false;
    bool dpms_ = false;
    bool displaysOff_ = false;
    std::optional<std::vector<OutputReading>> lastOutputs_;
    double lastOutputsAt_ = 0;
    std::uint64_t outputReads_ = 0;
    std::uint64_t lastOutputsChange_ = 0;
    std::optional<std::optional<std::int32_t>> lastFrontmost_;
    std::uint64_t lastFrontmostChange_ = 0;
    std::uint64_t frontmostReads_ = 0;
    SessionSignals signals_;
    Subscription sessionChanges_;
    TimerHandle powerTimer_;
    std::shared_ptr<Observers> observers_;
    std::unique_ptr<Watch> watch_;  // last: its thread stops first
};

}  // namespace nappaw
