#pragma once
// The reactions: what the pet does when the idle monitor reports a moment of the user (sat too
// long, back from a pause, stood up, due a drink, gone, pausing reminders), and how it hears
// the system's audio (the meter's poll, the sway to music, the startle at a spike). The
// family owns the reminder notifier, the hand-off of a sedentary reminder to the watch, the
// stretch-and-yawn moods after a pause and the audio poll; it reaches the world only
// through WorldHub.
//
// One object for the three kinds: the sedentary and the drink reminders share the notifier
// and its fallback to the desktop, and the audio poll is weighed with them by the same
// power-state refresh.
//
// Who calls it: the world's observers hand it the idle monitor's moments; the typing
// companion hands back a sedentary reminder it held; the presence family's walk-out and the
// transit commit the hand-off to the watch; the desktop plays' monitors start and stop the
// audio poll and the desktop effects ask whether it owns the sway; the drink command reads
// the water unit. The app attaches the notifier, the wallet's idle-break hook and (through
// the world) the audio meter. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "clips/Diz77ClipPlan.hpp"
#include "desktopplay/MacAudioReactionPlanner.hpp"

namespace nappaw {

class MacDirectCapabilities;
class MacSystemAudioMeter;
class ReminderNotifier;
class WorldHub;
enum class WaterUnit : std::uint8_t;

class Reactions {
public:
    // The mood level the director shows as the stretch and yawn.
    static constexpr int kStretchYawnMood = 1;

    explicit Reactions(WorldHub& hub) : hub_(hub) {}
    Reactions(const Reactions&) = delete;
    Reactions& operator=(const Reactions&) = delete;

    // ---- sedentary ----
    // The app attaches the notifier once (it must outlive the world); none: the pet reminds
    // in person.
    void attachReminderNotifier(ReminderNotifier& notifier) { reminderNotifier_ = &notifier; }
    // Sedentary reaction and the stretch before the walk to the watch; false: ask again at
    // the next tick.
    bool handleSedentaryReached(int minutes);
    // The hand-off of the reminder to the watch, once per episode.
    void scheduleX2Remind();
    void commitX2Remind(bool hideDepartureVisual);
    bool x2RemindSent() const { return x2RemindSent_; }

    // ---- idle-monitor moments ----
    // Records an idle break with the fish wallet (installed by the app with the wallet).
    std::function<void(std::int64_t atMillis)> recordIdleBreakWithWallet;
    void handleReturnFromPause();
    void handleIdleBreakStand(std::int64_t atMillis);
    // Today's water and the goal (ml).
    std::pair<int, int> drinkProgress() const;
    bool handleDrinkReminderDue(int progressML, int goalML);
    void handleUserLeftMac();
    void handlePausedUntilChanged(std::optional<std::int64_t> untilMillis);
    void handleRemoteQuietUntilChanged(std::optional<std::int64_t> untilMillis);
    // The drink goal (ml) of the stored reminder settings.
    static int drinkGoalML(std::optional<std::int64_t> goalML, std::int64_t cups);
    // The user's water unit: the standard suite's choice, else the app group's.
    WaterUnit preferredDrinkUnit() const;

    // ---- audio ----
    // The shared system-audio meter and the play switches; until attached the pet hears
    // nothing. Both must outlive the world.
    void attachAudioReactions(MacSystemAudioMeter& meter, MacDirectCapabilities& capabilities);
    bool audioReactEnabled() const;
    bool isAudioMeterSupported();
    void startAudioPoll();
    void stopAudioReactions();
    void audioPollTick();
    void applyAudioReaction(const MacAudioReactionOutput& output);
    bool isAudioPollRunning() const { return audioPollTimer_.active(); }
    const MacAudioReactionPlanner& audioReactionPlanner() const { return audioReactionPlanner_; }

private:
    // A closure for a timer or a post: it does nothing once the world is gone.
    std::function<void()> weakly(std::function<void()> fn) const;

    // Sedentary.
    void runStretchPrep(bool played, std::optional<Diz77ClipPlan> plan);
    void finishStretchPrep();
    void sedentaryPreparation();
    bool remindSedentaryHere(int minutes);
    bool dispatchSedentaryUnseen();
    bool remindThenGo(int minutes);
    // Idle-monitor moments.
    bool sayDrinkLine(int progressML, int goalML);
    bool isPetOnFurnitureSpot() const;
    void startHop(double seconds);
    // Audio.
    void playAudioStartle();

    WorldHub& hub_;
    ReminderNotifier* reminderNotifier_ = nullptr;
    bool x2RemindSent_ = false;
    std::vector<TimerHandle> returnFromPauseMoodTasks_;
    MacSystemAudioMeter* directAudioMeter_ = nullptr;
    MacAudioReactionPlanner audioReactionPlanner_;
    TimerHandle audioPollTimer_;
    double lastAudioPollAt_ = 0;  // uptime
    // The desktop plays' audio demonstration; while it runs the poll changes nothing.
    TimerHandle audioDemoTask_;
    Subscription audioSwitchSubscription_;
};

}  // namespace nappaw
