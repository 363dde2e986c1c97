/*
 * Turns character events into the one state shown at each moment, keeping three layers: a lasting
 * mood, a timed transient reaction, and friend animations that play one after another. The core
 * holds the rules and is handed the time; CharacterDirector supplies a clock, publishes the
 * observable values and keeps one timer. Events and presence changes both end in publish(), which
 * expires what is over, shows the winner and sets the timer for the next expiry. That timer calls
 * publish() again, so the chain runs on until nothing timed is left.
 */
#include "characters/CharacterDirector.hpp"

#include <algorithm>

#include "base/Lcg64.hpp"

namespace nappaw {

namespace {

using Kind = CharacterEvent::Kind;

struct TransientSpec {
    CharacterState state;
    double seconds;
};

std::optional<TransientSpec> transientOf(Kind kind) {
    switch (kind) {
        case Kind::squished: return TransientSpec{CharacterState::squished, 0.6};
        case Kind::stretched: return TransientSpec{CharacterState::stretched, 0.6};
        case Kind::happy: return TransientSpec{CharacterState::happy, 1.2};
        case Kind::glassBump: return TransientSpec{CharacterState::glassBump, 0.5};
        case Kind::poke: return TransientSpec{CharacterState::poke, 1.0};
        case Kind::mood:
        case Kind::friendHit:
        case Kind::visitOut:
        case Kind::visitIn:
        case Kind::reset: return std::nullopt;
    }
    // The switch has no default, so a compiler that checks enum switches can flag a newly added
    // kind; this return covers values outside the enumerators.
    return std::nullopt;
}

std::optional<CharacterDirectorCore::QueuedAnimation> queuedOf(const CharacterEvent& event) {
    switch (event.kind) {
        case Kind::friendHit: return CharacterDirectorCore::QueuedAnimation{CharacterState::hit, event.hit, 1.0};
        case Kind::visitOut: return CharacterDirectorCore::QueuedAnimation{CharacterState::visitOut, std::nullopt, 1.2};
        case Kind::visitIn: return CharacterDirectorCore::QueuedAnimation{CharacterState::visitIn, std::nullopt, 1.2};
        case Kind::mood:
        case Kind::squished:
        case Kind::stretched:
        case Kind::happy:
        case Kind::glassBump:
        case Kind::poke:
        case Kind::reset: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// No level gives no mood, which displayed() shows as idle. Zero and negative levels count as 1,
// and 5 or more gives deflated.
std::optional<CharacterState> moodState(std::optional<int> level) {
    if (!level) return std::nullopt;
    if (*level <= 1) return CharacterState::stretchYawn;
    switch (*level) {
        case 2: return CharacterState::poke;
        case 3: return CharacterState::sulk;
        case 4: return CharacterState::angry;
        default: return CharacterState::deflated;
    }
}

void CharacterDirectorCore::apply(const CharacterEvent& event, double now) {
    // Every event advances the drawing seed, even one that is then dropped.
    Lcg64 lcg(seed);
    seed = lcg.next();

    if (auto spec = transientOf(event.kind)) {
        // The newest reaction replaces a running one instead of queueing: a poke at 5.0 lasts
        // until 6.0, whatever was left of the one before.
        transient = Timed{spec->state, std::nullopt, now + spec->seconds};
        return;
    }
    if (event.kind == Kind::mood) {
        mood = moodState(event.moodLevel);
        return;
    }
    if (event.kind == Kind::reset) {
        transient.reset();
        mood.reset();
        playingFriend.reset();
        queue.clear();
        return;
    }
    auto entry = queuedOf(event);
    // Friend animations that arrive while dozing are dropped, not saved for later. While waking
    // they are accepted, and their time already runs although displayed() hides them.
    if (!entry || presence == PelkoPresence::dozing) return;
    if (!playingFriend || now >= playingFriend->until) {
        playingFriend = Timed{entry->state, entry->hit, now + entry->duration};
    } else if (queue.size() < kMaxQueued) {
        queue.push_back(*entry);
    }
}

// One call may pass several clips. If a clip ended at 10.0 and a 1.2 second one is next, a check
// at 10.5 shows it until 11.2, while a check at 11.5 skips it entirely.
void CharacterDirectorCore::advance(double now) {
    if (transient && now >= transient->until) transient.reset();
    while (playingFriend && now >= playingFriend->until) {
        if (queue.empty()) {
            playingFriend.reset();
            break;
        }
        const QueuedAnimation next = queue.front();
        queue.erase(queue.begin());
        // Chained from the previous end, so a late check catches up with real time.
        playingFriend = Timed{next.state, next.hit, playingFriend->until + next.duration};
    }
}

CharacterDirectorCore::Displayed CharacterDirectorCore::displayed() const {
    switch (presence) {
        case PelkoPresence::dozing: return {CharacterState::dozing, std::nullopt};
        case PelkoPresence::waking: return {CharacterState::waking, std::nullopt};
        case PelkoPresence::awake: break;
    }
    // A friend animation covers a transient but does not pause it: with happy until 1.2 and a hit
    // until 1.0, happy shows for only the last 0.2 seconds.
    if (playingFriend) return {playingFriend->state, playingFriend->hit};
    if (transient) return {transient->state, transient->hit};
    return {mood.value_or(CharacterState::idle), std::nullopt};
}

// Gives the earlier of the two ends, or nothing when only the mood is left, since a mood never
// expires by itself.
std::optional<double> CharacterDirectorCore::nextDeadline() const {
    std::optional<double> deadline;
    if (transient) deadline = transient->until;
    if (playingFriend) deadline = deadline ? std::min(*deadline, playingFriend->until) : playingFriend->until;
    return deadline;
}

CharacterDirector::CharacterDirector(RunLoop& loop, Clock clock)
    : loop_(loop),
      clock_(clock ? std::move(clock) : Clock([&loop] { return loop.uptimeSeconds(); })),
      stateStart_(loop.epochMillis()) {}

void CharacterDirector::setPresence(PelkoPresence presence) {
    if (presence == core_.presence) return;
    core_.presence = presence;
    // Dozing clears everything timed but keeps the mood, which shows again after waking.
    if (presence == PelkoPresence::dozing) {
        core_.transient.reset();
        core_.queue.clear();
        core_.playingFriend.reset();
    }
    presence_.set(presence);
    publish();
}

void CharacterDirector::send(const CharacterEvent& event) {
    core_.apply(event, clock_());
    publish();
}

void CharacterDirector::publish() {
    const double now = clock_();
    core_.advance(now);
    const auto shown = core_.displayed();
    // stateStart_ moves only when the state or hit kind differs, so a second poke during a poke
    // extends it without restarting its start time.
    if (shown.state != state_.value() || shown.hit != hitKind_.value()) {
        state_.set(shown.state);
        hitKind_.set(shown.hit);
        stateStart_.set(loop_.epochMillis());
    }
    timer_.cancel();
    if (auto deadline = core_.nextDeadline()) {
        const double delay = std::max(*deadline - now, kMinTimerDelaySeconds);
        // The handle is owned here, so a released director's timer never fires.
        timer_ = loop_.schedule(delay, [this] { publish(); });
    }
}

}  // namespace nappaw
