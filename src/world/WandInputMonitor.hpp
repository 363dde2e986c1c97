#pragma once
// The pointer as the wand toy and the pet's eyes read it. The wand wakes while one chosen
// modifier key is held alone for 0.3 s; a key pressed during that hold (or just before it
// was first seen) makes the press a keyboard shortcut, and the wand stays asleep until the
// modifier is released. The pointer is sampled on a timer only while someone needs it:
// 30 Hz for the wand, 20 Hz for the eyes; while the eyes watch a pointer that stands still,
// 4 Hz, until the source reports a move.
//
// Main actor only. The owner starts and stops it, tells it on every power-state change
// whether it is suspended, whether the pointer must be sampled anyway (the manual wand)
// and whether the eyes follow the pointer, and installs onMouseOrFlagsChanged. Times are
// uptime seconds of the run loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "platform/WandInputSource.hpp"

namespace nappaw {

class Defaults;

// The key that makes the wand, in the order of its list of cases.
enum class WandModifierKey : std::uint8_t { option, control, command, shift };

inline constexpr WandModifierKey kAllWandModifierKeys[] = {WandModifierKey::option, WandModifierKey::control,
                                                           WandModifierKey::command, WandModifierKey::shift};

// Stored raw values: "option", "control", "command", "shift".
std::string_view rawValue(WandModifierKey key);
// None for any other text (the empty text included).
std::optional<WandModifierKey> wandModifierKeyFromRaw(std::string_view raw);
// The key's pointer::k* flag (option = Alt, command = Super).
std::uint32_t modifierFlag(WandModifierKey key);

class WandInputMonitor {
public:
    using ModifierKey = WandModifierKey;

    static constexpr std::string_view kModifierDefaultsKey = "mac.wand.modifier.v1";
    // Shift, Control, Option and Command: Caps Lock and the rest never take part.
    static constexpr std::uint32_t kComparisonMask = 0x1E0000;
    // The modifier must be down alone this long before the wand wakes.
    static constexpr double kHoldSeconds = 0.3;
    // A key that went down this long before the modifier was first seen still makes a shortcut.
    static constexpr double kShortcutLeadSeconds = 0.04;
    // Just after the hold threshold, so a pointer at rest still wakes the wand.
    static constexpr double kDebounceSeconds = 0.315;
    static constexpr double kDebounceToleranceSeconds = 0.01;
    static constexpr double kWandPollSeconds = 1.0 / 30;
    static constexpr double kGazePollSeconds = 0.05;
    // How long a reading at either rate may wait for another timer's wake-up: a frame.
    static constexpr double kPollShareSeconds = 1.0 / 60;
    // After this many readings in a row that found the pointer where it was, the eyes'
    // poll slows to the resting rate: only a pointer moved without a device (warped, so
    // no move is reported) waits that long to be seen.
    static constexpr int kGazeStillReadingsBeforeRest = 2;
    static constexpr double kGazeRestPollSeconds = 0.25;
    // The resting readings are due on the quarter seconds of uptime and may wait this long
    // for the wake-up of another timer: the pet's resting clock ticks on the tenths of a
    // second (the sixths while it dozes), so each runs in one of its ticks.
    static constexpr double kGazeRestShareSeconds = 0.09;
    // A timed reading may take the answer to the question the last one sent ahead, while no
    // input came since, so a pointer that stays put costs the poll no round trip: at rest no
    // older than the longest two readings lie apart, at the faster rates two intervals.
    static constexpr double kGazeRestReadingAgeSeconds = kGazeRestPollSeconds + kGazeRestShareSeconds;
    static constexpr double kTimedReadingAgeIntervals = 2;
    // Gaze-only notifications come at most this often.
    static constexpr double kGazeNotifySeconds = 0.0475;
    // Smaller pointer moves are jitter.
    static constexpr double kMoveThresholdPt = 0.5;

    // source none: no pointer and no keys. defaults none: the key is neither read nor stored.
    WandInputMonitor(RunLoop& runLoop, WandInputSource* source, Defaults* defaults);
    ~WandInputMonitor();
    WandInputMonitor(const WandInputMonitor&) = delete;
    WandInputMonitor& operator=(const WandInputMonitor&) = delete;

    const Published<WandModifierKey>& modifierKey() const { return modifierKey_; }
    // Stores the choice, forgets a pending hold and polls at once; the same key does nothing.
    void setModifierKey(WandModifierKey key);
    const Published<bool>& isModifierHeld() const { return isModifierHeld_; }

    // The last sampled pointer, in desktop coordinates (y down).
    Point mouseScreenLocation;
    // The owner's change hook.
    std::function<void()> onMouseOrFlagsChanged;

    void start();
    // Releases a hold without calling the change hook.
    void stop();
    void setPollingState(bool suspended, bool forcePollMouse, bool trackCursorGaze);
    // Re-evaluates the hold and samples the pointer; force: always sample and notify.
    // timed: run by the poll timer, whose readings may come a beat late.
    void poll(bool force, bool timed = false);

    bool isStarted() const { return isStarted_; }
    bool isSuspended() const { return isSuspended_; }
    bool forcePollMouse() const { return forcePollMouse_; }
    bool trackCursorGaze() const { return trackCursorGaze_; }
    std::optional<double> modifierPressedSince() const { return modifierPressedSince_; }
    bool modifierSuppressedByShortcut() const { return modifierSuppressedByShortcut_; }
    // Interval of the running poll timer; none while no timer runs.
    std::optional<double> activePollInterval() const { return activePollInterval_; }
    bool hasPollTimer() const { return activePollInterval_.has_value(); }
    bool hasDebounceTimer() const { return debounceTimer_.active(); }
    bool hasInputMonitor() const { return static_cast<bool>(inputMonitor_); }
    // Whether the last poll asked for was forced (settles and idle shifts ask for fresh samples).
    bool lastPollForced() const { return lastPollForced_; }

    // Ages of the last key press (modifiers aside) and of the last press of a button;
    // +infinity when none was seen.
    double secondsSinceLastKeyDown() const;
    double secondsSinceLastMouseDown(PointerButton button) const;

private:
    bool evaluateModifierHold(double now);
    void scheduleDebounce();
    void dropDebounce();
    void updatePollTimer();
    void stopPollTimer();
    // Counts the eyes' readings that found the pointer where it was, and moves the poll
    // between its rate and the resting one.
    void noteGazeReading(bool moved);
    void applyRunState();
    void tearDown();
    // aheadAge: a reading that old will do (a timed poll's), as long as no input came since.
    std::optional<Point> readPointer(std::optional<double> aheadAge = std::nullopt);

    RunLoop& runLoop_;
    WandInputSource* source_;
    Defaults* defaults_;
    Published<WandModifierKey> modifierKey_{WandModifierKey::option};
    Published<bool> isModifierHeld_{false};
    Subscription inputMonitor_;
    TimerHandle pollTimer_;
    TimerHandle debounceTimer_;
    std::optional<double> modifierPressedSince_;
    bool modifierSuppressedByShortcut_ = false;
    std::optional<double> activePollInterval_;
    int gazeStillReadings_ = 0;
    bool isStarted_ = false;
    bool isSuspended_ = false;
    bool forcePollMouse_ = false;
    bool trackCursorGaze_ = false;
    double lastGazeNotifyUptime_ = 0;
    bool lastPollForced_ = false;
};

}  // namespace nappaw
