#pragma once
// Decides when the user, after typing, has paused long enough for the pet to come and sit
// by the text caret, keeps the cooldown between two watches, and places the pet beside
// the caret. Pure: reads no clock; times are uptime seconds from the caller, coordinates
// playground points (y down).
#include <limits>
#include <optional>

namespace nappaw {

struct MacWatchWritingSpot {
    double standX = 0;
    double standFootY = 0;
    bool faceRight = false;      // toward the caret
    double gazeNormalizedX = 0;  // -0.55 or 0.55
    double gazeNormalizedY = 0;  // always -0.45
    friend bool operator==(const MacWatchWritingSpot&, const MacWatchWritingSpot&) = default;
};

// A caret rectangle on a surface whose horizontal bounds are spanMinX … spanMaxX.
struct MacWatchWritingCaret {
    double caretLeft = 0;
    double caretTop = 0;
    double caretRight = 0;
    double caretBottom = 0;
    double spanMinX = 0;
    double spanMaxX = 0;
    double petSize = 0;
};

struct MacWatchWritingPlanner {
    // Typing is forgotten this long after the last key.
    static constexpr double kForgetTypingSeconds = 60;
    static constexpr double kDefaultPauseSeconds = 20;
    static constexpr double kLeastPauseSeconds = 1;
    static constexpr double kDefaultCooldownSeconds = 300;
    static constexpr double kShortCooldownSeconds = 30;
    static constexpr double kStandMarginPetSizes = 0.45;
    static constexpr double kStandOffsetPetSizes = 0.78;
    static constexpr double kLeastFeetBelowCaretTopPt = 14;
    static constexpr double kGazeX = 0.55;
    static constexpr double kGazeY = -0.45;

    static constexpr double kNever = -std::numeric_limits<double>::infinity();

    bool hasTyped = false;
    double lastKeyAt = kNever;
    double cooldownUntil = kNever;

    void reset() { *this = MacWatchWritingPlanner{}; }

    // Once per tick. keyTyped: a key went down since the previous tick; allowed: the play
    // could start now. True: start watching now.
    bool shouldStartWatch(bool keyTyped, bool allowed, double now, double pauseSeconds);
    // After a watch started (non-finite seconds: 300) or failed to start (30). Never
    // shortens a longer cooldown.
    void beginCooldown(double now, double seconds = kDefaultCooldownSeconds);
    void beginShortCooldown(double now, double seconds = kShortCooldownSeconds);

    // Where to stand beside the caret; nothing unless every input is finite, the pet size
    // positive and the span not empty.
    static std::optional<MacWatchWritingSpot> spot(const MacWatchWritingCaret& caret);

    friend bool operator==(const MacWatchWritingPlanner&, const MacWatchWritingPlanner&) = default;
};

}  // namespace nappaw
