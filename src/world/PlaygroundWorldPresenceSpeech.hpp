#pragma once
// What the pet says and how it rests, as operations of the world's presence family: the one
// speech line in the bubble (4 s, one line at a time, a dismissal that clears only its own
// line), the lines of an arrival and of a trip nobody answered, the snack flash, the first
// wand tip and its reward, the drowsy bubble of a pet that stays asleep, and the snap of a
// resting pet back onto its furniture.
//
// Main thread only. The object holds nothing but the world; the timers are the world's own
// handles (a new line cancels the previous dismissal), each scheduled on the uptime run loop
// and holding the world weakly, so a timer of a world that is gone does nothing.
#include <cstdint>
#include <string>

#include "presence/PresenceEnums.hpp"

namespace nappaw {

class PlaygroundWorld;

class PlaygroundWorldPresenceSpeech {
public:
    // How long a line stays, the snack flash and the wand tip (seconds).
    static constexpr double kSpeechSeconds = 4.0;
    static constexpr double kSnackFlashSeconds = 1.4;
    static constexpr double kTutorialTipSeconds = 14.0;
    // The drowsy bubble: the fade-in starts after a frame, the hold is clamped to these
    // bounds, the fade-out takes this long before the line goes.
    static constexpr double kSleepyFadeInDelaySeconds = 0.032;
    static constexpr double kSleepyHoldMinSeconds = 2.2;
    static constexpr double kSleepyHoldMaxSeconds = 3.3;
    static constexpr double kSleepyFadeOutSeconds = 0.52;

    explicit PlaygroundWorldPresenceSpeech(PlaygroundWorld& world) : world_(world) {}
    virtual ~PlaygroundWorldPresenceSpeech() = default;
    PlaygroundWorldPresenceSpeech(const PlaygroundWorldPresenceSpeech&) = delete;
    PlaygroundWorldPresenceSpeech& operator=(const PlaygroundWorldPresenceSpeech&) = delete;

    // One line for 4 s, replacing any line at once; nothing while the wand tip shows (the
    // line is lost, not queued).
    void showPetSpeech(std::string text);
    // No line: the pending dismissal is cancelled and the bubble goes.
    void clearPetSpeech();
    // The line once an arrival has settled (the stretch line, the reward line with the snack
    // flash, or the plain one); the stretch windows' settle hook runs afterwards.
    void speakArrivalLine(PetTravelReason reason);
    // The line of a trip to failedTarget that nobody answered.
    static std::string timeoutLine(PetDeviceKind failedTarget);
    // The snack in the pet's mouth for 1.4 s.
    void flashSnack();
    // The first wand tip for 14 s (never in a bench world).
    void showWandTutorialTip();
    // The one-time reward for the tutorial's first pounce: a snack and a line.
    void speakWandTutorialReward();

    // A drowsy line that fades in, holds for holdSeconds (2.2 to 3.3 s) and fades out.
    void showSleepyStayBubble(std::string text, double holdSeconds);
    // The hold of the drowsy bubble in whole milliseconds.
    static std::int64_t sleepyHoldMilliseconds(double holdSeconds);
    // A resting pet back on its furniture's spot (a spot this furniture lacks becomes the
    // top); the drawn contact shadow starts afresh unless keepContactShadow.
    void snapPetToFurniture(bool keepContactShadow);

protected:
    PlaygroundWorld& world_;
};

}  // namespace nappaw
