#pragma once
// Every number the typing companion decides with, read from the tuning store (each field's
// tuning key is its own name). Built when the world starts and again on every tuning change,
// and copied whole into the companion.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace nappaw {

class MacMotionParamsStore;

struct MacTypingParams {
    double typingNeedSeconds = 1.5;             // first to last key of a streak before coming over
    int typingNeedMinKeys = 6;                  // keys in that streak
    double typingGapSeconds = 4.0;              // a longer key pause restarts the streak; rests the paws
    double typingCooldownMinutes = 0.0;         // after an abort or the leave watchdog
    double typingNaturalCooldownSeconds = 0.0;  // after a normal leave
    double typingLeaveAfterSeconds = 30.0;      // no input for this long: leave
    double typingPropsFadeSeconds = 0.25;       // arrival to paws on; also the props' fade
    double typingMouseRunSeconds = 0.45;        // mouse run long enough to switch to the mouse
    double typingMouseRunGapSeconds = 0.5;      // a longer mouse pause starts a new run
    double typingMouseSwitchDistanceDip = 48.0; // run distance to switch (and to wake keys-mode paws)
    double typingModeMinSeconds = 0.6;          // least time in a mode before switching again
    int typingBackKeys = 4;                     // keys that bring the paws back from the mouse
    double typingBackWindowSeconds = 3.0;       // ... within this window
    double typingBackMouseIdleSeconds = 3.5;    // ... with the mouse idle this long
    double typingPushGapSeconds = 0.4;          // least spacing of mouse pushes
    double typingReminderGapSeconds = 5.0;      // a held-back reminder shows after this long idle
    double typingReminderMaxMinutes = 30.0;     // ... or at the latest after this long
    double typingMoveDeadzoneDip = 2.0;         // cursor moves up to this per sample do not count
    double typingApproachTimeoutSeconds = 40.0; // approach watchdog
    double typingSwitchTimeoutSeconds = 3.0;    // mode switch watchdog
    double typingLeaveTimeoutSeconds = 45.0;    // leave watchdog
    double typingPawTimeoutSeconds = 1.0;       // a paw action never reported finished ends anyway
    double typingWakeChance = 0.5;              // a sleeping pet wakes for a streak with this chance
    double typingSleepRerollGapSeconds = 3.0;   // a longer key pause restarts the sleep streak
    double typingWatchHz = 4.0;                 // sampling rate while only watching
    double typingActiveHz = 60.0;               // kept for the tuning file; unused
    double typingIntensityPerKey = 0.65;        // keys loop intensity added per key
    double typingIntensityDecaySeconds = 0.2;   // its decay time constant
    double typingLoopMinRate = 0.9;             // slowest keys loop rate
    double typingLoopMaxRate = 2.5;             // fastest keys loop rate (at most 2.5)
    double typingRateSmoothHalfLifeSeconds = 0.045;  // kept for the tuning file; unused
    double typingQuietAfterSeconds = 60.0;      // quiet period after a normal leave

    // The built-in defaults (the same as the tuning store's).
    static const MacTypingParams& defaults();
    // The 32 tuning keys, in field order.
    static const std::array<std::string_view, 32>& tuningKeys();

    // The clamps every construction gets: both counts at least 1, the switch distance not
    // negative, the loop's top rate at most 2.5. The companion applies it to what it is given.
    MacTypingParams clamped() const;

    // From the tuning table: a missing or non-finite value keeps the default, a negative one
    // counts as 0, the counts are rounded (halves away from zero) and raised to 1, the loop's
    // top rate is lowered to 2.5.
    static MacTypingParams fromTuning(const std::map<std::string, double, std::less<>>& values);
    static MacTypingParams fromTuning(const MacMotionParamsStore& store);

    friend bool operator==(const MacTypingParams&, const MacTypingParams&) = default;
};

}  // namespace nappaw
