#pragma once
// Decides which pose the pet shows and publishes it. The core is a plain value (a reducer
// over events, testable without a clock); the director owns one, reads the clock,
// publishes the result and keeps one timer for the next expiry.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "characters/CharacterInput.hpp"
#include "characters/CharacterState.hpp"

namespace nappaw {

// What the world's behaviours tell the director.
struct CharacterEvent {
    enum class Kind : std::uint8_t {
        mood,  // carries an optional level
        friendHit,  // carries a hit kind
        squished,
        stretched,
        happy,
        glassBump,
        poke,
        visitOut,
        visitIn,
        reset,
    };

    Kind kind = Kind::reset;
    std::optional<int> moodLevel;           // mood only; none clears the mood
    CharacterHitKind hit = CharacterHitKind::bump;  // friendHit only

    static CharacterEvent mood(std::optional<int> level) { return {Kind::mood, level, {}}; }
    static CharacterEvent friendHit(CharacterHitKind kind) { return {Kind::friendHit, {}, kind}; }
    static CharacterEvent simple(Kind kind) { return {kind, {}, {}}; }

    friend bool operator==(const CharacterEvent&, const CharacterEvent&) = default;
};

struct CharacterDirectorCore {
    struct Timed {
        CharacterState state = CharacterState::idle;
        std::optional<CharacterHitKind> hit;
        double until = 0;  // uptime seconds
        friend bool operator==(const Timed&, const Timed&) = default;
    };
    struct QueuedAnimation {
        CharacterState state = CharacterState::idle;
        std::optional<CharacterHitKind> hit;
        double duration = 0;  // seconds
        friend bool operator==(const QueuedAnimation&, const QueuedAnimation&) = default;
    };
    struct Displayed {
        CharacterState state = CharacterState::idle;
        std::optional<CharacterHitKind> hit;
        friend bool operator==(const Displayed&, const Displayed&) = default;
    };

    // Visit and hit animations waiting behind the one that plays; more are dropped.
    static constexpr std::size_t kMaxQueued = 3;

    PelkoPresence presence = PelkoPresence::awake;
    std::optional<Timed> transient;
    std::optional<CharacterState> mood;
    std::vector<QueuedAnimation> queue;
    std::optional<Timed> playingFriend;
    std::uint64_t seed = 1;  // drawing seed of each frame; advanced once per event

    void apply(const CharacterEvent& event, double now);
    void advance(double now);
    Displayed displayed() const;
    std::optional<double> nextDeadline() const;

    friend bool operator==(const CharacterDirectorCore&, const CharacterDirectorCore&) = default;
};

// The mood pose of a mood level (none: no mood).
std::optional<CharacterState> moodState(std::optional<int> level);

class CharacterDirector {
public:
    using Clock = std::function<double()>;

    // Deadlines are measured on `clock` (the loop's uptime when none is given) and the
    // expiry timer runs on `loop`; stateStart uses the loop's wall clock.
    explicit CharacterDirector(RunLoop& loop, Clock clock = {});
    CharacterDirector(const CharacterDirector&) = delete;
    CharacterDirector& operator=(const CharacterDirector&) = delete;

    const Published<CharacterState>& state() const { return state_; }
    const Published<std::optional<CharacterHitKind>>& hitKind() const { return hitKind_; }
    // Wall clock, epoch milliseconds, of the last change of the displayed pose or hit kind.
    const Published<std::int64_t>& stateStartMillis() const { return stateStart_; }
    const Published<PelkoPresence>& presence() const { return presence_; }
    const CharacterDirectorCore& core() const { return core_; }

    void setPresence(PelkoPresence presence);
    void send(const CharacterEvent& event);
    void publish();

    // True while an expiry check is scheduled.
    bool hasPendingTimer() const { return timer_.active(); }

    // A deadline closer than this is checked this far ahead, so the timer never spins.
    static constexpr double kMinTimerDelaySeconds = 0.01;

private:
    RunLoop& loop_;
    Clock clock_;
    Published<CharacterState> state_{CharacterState::idle};
    Published<std::optional<CharacterHitKind>> hitKind_{std::nullopt};
    Published<std::int64_t> stateStart_;
    Published<PelkoPresence> presence_{PelkoPresence::awake};
    CharacterDirectorCore core_;
    TimerHandle timer_;
};

}  // namespace nappaw
