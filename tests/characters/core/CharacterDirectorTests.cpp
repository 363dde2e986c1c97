/*
 * Drives the character director through events, presence changes and elapsed time, and checks
 * which state it shows and when. Fixture tests send events, move a manual loop forward and read
 * the published values, so deadlines are exact and no real time passes. Core tests skip the loop
 * and hand times straight to the core. Together they cover short animations, the friend queue, the
 * mood beneath them and the dozing presence that hides them all.
 */
#include "characters/CharacterDirector.hpp"

#include <gtest/gtest.h>

#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using Kind = CharacterEvent::Kind;
// One seed step is seed * kMul + kInc in unsigned 64-bit arithmetic, where overflow wraps by
// definition.
constexpr std::uint64_t kMul = 6364136223846793005ULL;
constexpr std::uint64_t kInc = 1442695040888963407ULL;

// The director on a manual loop whose uptime starts at 10.0 s.
struct CharacterDirectorTest : ::testing::Test {
    // Declaration order matters: the director uses the loop, and the subscription writes into
    // shown. Members are destroyed in reverse, so sub goes first and the loop last.
    ManualRunLoop loop{10.0};
    CharacterDirector director{loop};
    std::vector<CharacterState> shown;
    // Records changes only; the idle state current at the time of subscribing does not appear in
    // shown.
    Subscription sub = director.state().subscribe([this](CharacterState s) { shown.push_back(s); });

    // Takes an absolute uptime and advances by the difference, so times within a test have to
    // rise.
    void at(double uptime) { loop.advance(uptime - loop.uptimeSeconds()); }
};

TEST_F(CharacterDirectorTest, HappyExpiresAtItsDeadlineAndRestartsStateStart) {
    const auto start = director.stateStartMillis().value();
    director.send(CharacterEvent::simple(Kind::happy));
    EXPECT_EQ(director.state().value(), CharacterState::happy);
    const auto happyStart = director.stateStartMillis().value();
    at(11.19);
    // Publishing 10 ms before the deadline must not end the animation: happy sent at 10.0 lasts
    // 1.2 s, until 11.2.
    director.publish();
    EXPECT_EQ(director.state().value(), CharacterState::happy);
    at(11.2);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
    // The idle state starts at the moment happy ends, 1200 ms after happy began.
    EXPECT_EQ(director.stateStartMillis().value(), happyStart + 1200);
    EXPECT_EQ(happyStart, start);  // no time passed before the event
    EXPECT_FALSE(director.hasPendingTimer());
}

TEST_F(CharacterDirectorTest, ALaterTransientReplacesTheRunningOne) {
    director.send(CharacterEvent::simple(Kind::happy));
    at(10.5);
    director.send(CharacterEvent::simple(Kind::poke));
    at(11.49);
    EXPECT_EQ(director.state().value(), CharacterState::poke);
    // poke was sent at 10.5 and lasts one second. The replaced happy, which would have run to
    // 11.2, neither cuts it short nor comes back afterwards.
    at(11.5);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
    EXPECT_EQ(shown, (std::vector{CharacterState::happy, CharacterState::poke, CharacterState::idle}));
}

TEST_F(CharacterDirectorTest, RepeatedEventExtendsWithoutRestartingStateStart) {
    director.send(CharacterEvent::simple(Kind::happy));
    const auto first = director.stateStartMillis().value();
    at(11.0);
    // The second event moves the deadline from 11.2 to 12.2 but keeps the start time, so an
    // animation drawn from that start does not jump back.
    director.send(CharacterEvent::simple(Kind::happy));
    EXPECT_EQ(director.stateStartMillis().value(), first);
    at(12.19);
    EXPECT_EQ(director.state().value(), CharacterState::happy);
    at(12.2);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
}

TEST_F(CharacterDirectorTest, FiveHitsPlayFourSecondsAndDropTheFifth) {
    const std::array kinds = {CharacterHitKind::bump, CharacterHitKind::snowball, CharacterHitKind::tickle,
                              CharacterHitKind::blow, CharacterHitKind::hug};
    std::vector<std::optional<CharacterHitKind>> hits;
    auto hitSub = director.hitKind().subscribe([&](const auto& k) { hits.push_back(k); });
    for (auto kind : kinds) director.send(CharacterEvent::friendHit(kind));
    // The first hit plays at once and three more wait, which leaves no room for the fifth. At one
    // second each, the four last from 10.0 to 14.0.
    EXPECT_EQ(director.core().queue.size(), 3u);
    at(13.99);
    EXPECT_EQ(director.state().value(), CharacterState::hit);
    at(14.0);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
    EXPECT_EQ(hits, (std::vector<std::optional<CharacterHitKind>>{
                        CharacterHitKind::bump, CharacterHitKind::snowball, CharacterHitKind::tickle,
                        CharacterHitKind::blow, std::nullopt}));
}

TEST_F(CharacterDirectorTest, OneRepeatedHitKindKeepsStateStart) {
    for (int i = 0; i < 4; ++i) director.send(CharacterEvent::friendHit(CharacterHitKind::hug));
    const auto start = director.stateStartMillis().value();
    // The fourth hit is playing by now. State and kind stayed the same from one hit to the next,
    // so the start time was never renewed.
    at(13.5);
    EXPECT_EQ(director.stateStartMillis().value(), start);
    at(14.0);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
}

TEST(CharacterDirectorCore, LateCheckCatchesUpThroughTheQueue) {
    CharacterDirectorCore core;
    core.playingFriend = CharacterDirectorCore::Timed{CharacterState::hit, CharacterHitKind::bump, 11.0};
    // A queued item's last number is a length in seconds, while that of the playing item above is
    // the uptime at which it ends.
    core.queue = {{CharacterState::visitIn, std::nullopt, 1.0}, {CharacterState::hit, CharacterHitKind::pinch, 1.0}};
    // One late call has to step through several items. The bump ended at 11.0, visitIn fills 11.0
    // to 12.0, and pinch runs from 12.0 to 13.0. Each item starts where the one before ended, not
    // at the time of the call, so pinch does not end at 13.5.
    core.advance(12.5);
    ASSERT_TRUE(core.playingFriend);
    EXPECT_EQ(core.playingFriend->state, CharacterState::hit);
    EXPECT_EQ(core.playingFriend->hit, CharacterHitKind::pinch);
    EXPECT_DOUBLE_EQ(core.playingFriend->until, 13.0);
    EXPECT_TRUE(core.queue.empty());
}

TEST(CharacterDirectorCore, MoodLevels) {
    const std::vector<std::pair<std::optional<int>, std::optional<CharacterState>>> cases = {
        {std::nullopt, std::nullopt},          {-2, CharacterState::stretchYawn},
        {0, CharacterState::stretchYawn},      {1, CharacterState::stretchYawn},
        {2, CharacterState::poke},             {3, CharacterState::sulk},
        {4, CharacterState::angry},            {5, CharacterState::deflated},
        {9, CharacterState::deflated},
    };
    for (const auto& [level, expected] : cases) {
        CharacterDirectorCore core;
        // Starting from a mood that no level produces shows that an empty level clears the mood
        // instead of leaving it alone. Levels of 1 and below share stretchYawn, and levels of 5
        // and above share deflated.
        core.mood = CharacterState::happy;
        core.apply(CharacterEvent::mood(level), 0);
        EXPECT_EQ(core.mood, expected) << (level ? *level : -999);
        EXPECT_EQ(core.displayed().state, expected.value_or(CharacterState::idle));
    }
}

TEST(CharacterDirectorCore, SeedAdvancesOncePerEventWhateverTheEvent) {
    CharacterDirectorCore core;
    core.presence = PelkoPresence::dozing;
    std::uint64_t expected = 1;
    const std::array events = {CharacterEvent::simple(Kind::visitIn), CharacterEvent::simple(Kind::reset),
                               CharacterEvent::mood(3), CharacterEvent::friendHit(CharacterHitKind::blow)};
    for (const auto& event : events) {
        core.apply(event, 5);
        // The seed moves even for visitIn and friendHit, which are dropped while dozing, so the
        // sequence depends on the number of events and not on their effect.
        expected = expected * kMul + kInc;
        EXPECT_EQ(core.seed, expected);
    }
    EXPECT_FALSE(core.playingFriend);  // dropped while dozing
}

TEST_F(CharacterDirectorTest, DozingClearsAnimationsButKeepsTheMood) {
    director.send(CharacterEvent::mood(3));
    director.send(CharacterEvent::simple(Kind::happy));
    director.send(CharacterEvent::simple(Kind::visitOut));
    director.send(CharacterEvent::simple(Kind::visitIn));
    // At this point happy is running, visitOut is playing and visitIn is queued. Dozing discards
    // all three; only the mood set by level 3 survives, and it shows again as sulk on waking.
    director.setPresence(PelkoPresence::dozing);
    EXPECT_EQ(director.state().value(), CharacterState::dozing);
    EXPECT_FALSE(director.core().transient);
    EXPECT_FALSE(director.core().playingFriend);
    EXPECT_TRUE(director.core().queue.empty());
    // A visit sent while dozing is dropped, not saved up to play on waking.
    director.send(CharacterEvent::simple(Kind::visitIn));
    EXPECT_FALSE(director.core().playingFriend);
    director.setPresence(PelkoPresence::awake);
    EXPECT_EQ(director.state().value(), CharacterState::sulk);
}

TEST_F(CharacterDirectorTest, ResetWhileDozingShowsIdleAfterWaking) {
    director.send(CharacterEvent::mood(5));
    director.setPresence(PelkoPresence::dozing);
    // The reset clears the mood behind the dozing state without changing what is shown. Without
    // it, deflated from level 5 would return once awake.
    director.send(CharacterEvent::simple(Kind::reset));
    EXPECT_EQ(director.state().value(), CharacterState::dozing);
    director.setPresence(PelkoPresence::waking);
    EXPECT_EQ(director.state().value(), CharacterState::waking);
    director.setPresence(PelkoPresence::awake);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
}

TEST_F(CharacterDirectorTest, SettingTheSamePresencePublishesNothing) {
    const auto before = shown.size();
    int presenceChanges = 0;
    auto p = director.presence().subscribe([&](PelkoPresence) { ++presenceChanges; });
    director.setPresence(PelkoPresence::awake);
    EXPECT_EQ(shown.size(), before);
    EXPECT_EQ(presenceChanges, 0);
}

TEST(CharacterDirectorTimer, NearDeadlineIsCheckedAtLeastTenMillisecondsAhead) {
    ManualRunLoop loop{10.0};
    double now = 10.0;
    // The director reads time from this function and not from the loop, so the test can move the
    // two apart.
    CharacterDirector director(loop, [&] { return now; });
    director.send(CharacterEvent::simple(Kind::glassBump));  // until 10.5
    now = 10.499;
    // The deadline is only 1 ms away, but the timer is set 10 ms ahead, at 10.01 on the loop,
    // which still stands at 10.0.
    director.publish();
    EXPECT_EQ(director.state().value(), CharacterState::glassBump);
    now = 10.6;  // the clock runs ahead of the loop: the timer must not fire before 10.01 s
    // Stops just short of 10.01. The clock is already past the deadline, yet the state holds until
    // the timer runs.
    loop.advance(0.0099);
    EXPECT_EQ(director.state().value(), CharacterState::glassBump);
    loop.advance(0.0001);
    EXPECT_EQ(director.state().value(), CharacterState::idle);
    EXPECT_FALSE(director.hasPendingTimer());
}

TEST(CharacterDirectorTimer, ReleasedDirectorLeavesNoLiveTimer) {
    ManualRunLoop loop{10.0};
    {
        CharacterDirector director(loop);
        director.send(CharacterEvent::simple(Kind::happy));
        EXPECT_EQ(loop.pendingTimers(), 1u);
    }
    // Destroying the director must cancel its timer, as a late callback would reach an object that
    // no longer exists.
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(5);  // nothing fires into the released director
}

}  // namespace
}  // namespace nappaw
