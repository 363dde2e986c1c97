// The visit's beats: nose boops of their own once the visit is quiet, the coordinator's
// wandering crossings, snuggling after a long quiet, taps, and no beats while not linked.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BumpSessionTestSupport.hpp"

namespace nappaw {
namespace {

using bumptest::petOf;
using bumptest::SessionUnderTest;
using bumptest::sentPayloads;

// No motion is set here, so the pet keeps the one that at() gives it.
BumpStagePet idleAt(const std::string& petId, double x) {
    return BumpStagePet::at(petOf(petId, petId == "pet-a" ? "a" : "b"), x, BumpStage::restingY);
}

// A linked session at time 0 holding two idle pets at the given x.
void linkWithTwoPets(SessionUnderTest& session, double leftX, double rightX) {
    bumptest::greetAndLink(session, 0);
    // Linking leaves the home pet in a nose boop motion. Replacing the pets afterwards removes it,
    // and resetting the interaction time makes idle time count from 0.
    session.localPets_ = {idleAt("pet-a", leftX), idleAt("pet-b", rightX)};
    session.lastInteractionAt_ = 0;
}

// Counts beats addressed to the peer; lines, haptics and other effects do not add to the number.
int countBeats(const BumpSessionEffects& effects, BumpBeatKind kind) {
    int count = 0;
    for (const auto& beat : sentPayloads<BumpBeatPayload>(effects)) count += beat.kind == kind ? 1 : 0;
    return count;
}

// The pets are 0.5 apart, which is close enough. The run ends at 9.5 s, before the snuggle at
// about 10 s, so a second boop within the 5.5 s after the first would show up in the list.
TEST(BumpVisitBeatsTest, TwoClosePetsTouchNosesOnceWhenTheIdleTimePassesFourSeconds) {
    SessionUnderTest session;
    linkWithTwoPets(session, 0.25, 0.75);
    std::vector<double> boopTimes;
    double now = 0;
    for (int i = 1; i <= 95; ++i) {
        now = i * 0.1;
        if (countBeats(session.tick(0.1, now), BumpBeatKind::noseboop) > 0) boopTimes.push_back(now);
    }
    ASSERT_EQ(boopTimes.size(), 1U);
    EXPECT_NEAR(boopTimes[0], 4.0, 1e-9);
}

// At 0.7 apart the pets are beyond the reach of this beat, so the limit lies between this gap and
// the 0.5 of the previous test.
TEST(BumpVisitBeatsTest, PetsFartherApartNeverTouchNosesOnTheirOwn) {
    SessionUnderTest session;
    linkWithTwoPets(session, 0.15, 0.85);
    for (int i = 1; i <= 95; ++i) EXPECT_EQ(countBeats(session.tick(0.1, i * 0.1), BumpBeatKind::noseboop), 0);
}

// Session "a" coordinates against "b", while "c" against "b" does not, so the same quiet stage
// gives crossings on one side and none on the other. Both devices sending pets by themselves would
// make them cross twice.
TEST(BumpVisitBeatsTest, TheCoordinatorSendsALonePetAcrossOncePerInterval) {
    struct Side {
        std::string sessionId;
        std::string peerId;
        bool crosses;
    };
    for (const auto& side : {Side{"a", "b", true}, Side{"c", "b", false}}) {
        SessionUnderTest session(side.sessionId, "pet-" + side.sessionId);
        bumptest::greetAndLink(session, 0, side.peerId, "pet-" + side.peerId);
        session.localPets_.front().motion = BumpPetMotion::idle();
        std::vector<double> crossings;
        // 300 ticks make 30 s, which leaves room for crossings at 9, 18 and 27 but not for one at
        // 36.
        for (int i = 1; i <= 300; ++i) {
            const double now = i * 0.1;
            // The pet is called back at once, so it is idle and alone again for the next one.
            const auto effects = session.tick(0.1, now);
            // An entry among the exiting pets marks the tick in which the crossing began, before
            // the pet has left the stage.
            if (!session.handoffMachine().exitingByPetId.empty()) {
                crossings.push_back(now);
                session.recallHomePet(now);
                session.localPets_.front() = idleAt("pet-" + side.sessionId, 0.5);
                // With the last interaction put back to 0 the idle time keeps growing, so the time
                // of the next crossing depends on the interval alone.
                session.lastInteractionAt_ = 0;
            }
        }
        if (side.crosses) {
            ASSERT_EQ(crossings.size(), 3U);
            EXPECT_NEAR(crossings[0], 9.0, 1e-9);
            EXPECT_NEAR(crossings[1], 18.0, 1e-9);
            EXPECT_NEAR(crossings[2], 27.0, 1e-9);
        } else {
            EXPECT_TRUE(crossings.empty());
        }
    }
}

TEST(BumpVisitBeatsTest, ACrossingIntervalOfZeroNeverFires) {
    // The beat is evaluated directly on a context filled in by hand, without a session. An
    // interval of 0 yields nothing, at time 0 as well as later, instead of a crossing on each
    // tick.
    const WanderCrossBeat beat("wander_cross", 0);
    BumpBeatContext context;
    context.isLinked = true;
    context.localEdge = BumpEdge::right;
    context.idleSeconds = 50;
    context.pets = {idleAt("pet-a", 0.5)};
    for (const double now : {0.0, 9.0, 100.0}) {
        context.now = now;
        context.dt = 0.1;
        EXPECT_TRUE(beat.evaluate(context).empty());
    }
}

TEST(BumpVisitBeatsTest, TwoQuietPetsSnuggleOnce) {
    SessionUnderTest session;
    // A gap of 0.7 keeps the pets from booping noses at 4 s, so nothing interrupts the quiet
    // before the snuggle.
    linkWithTwoPets(session, 0.15, 0.85);
    int snuggles = 0;
    for (int i = 1; i <= 200; ++i) {
        // This has to be a copy, because tick changes the pets in place and the start of the sleep
        // is found by comparing before and after.
        const auto before = session.localPets_;
        session.tick(0.1, i * 0.1);
        const bool started = std::ranges::none_of(before, [](const BumpStagePet& pet) {
                                 return pet.motion.kind == BumpPetMotion::Case::snuggleSleep;
                             }) &&
                             std::ranges::any_of(session.localPets_, [](const BumpStagePet& pet) {
                                 return pet.motion.kind == BumpPetMotion::Case::snuggleSleep;
                             });
        if (started) {
            ++snuggles;
            // The sleep may begin one tick before or after 10 s, hence the tolerance of a whole
            // step.
            EXPECT_NEAR(i * 0.1, 10.0, 0.1 + 1e-9);
        }
    }
    EXPECT_EQ(snuggles, 1);
}

TEST(BumpVisitBeatsTest, ATapBoopsOnlyOnALinkedOrSharedStage) {
    SessionUnderTest alone;
    EXPECT_TRUE(alone.tapPet("pet-a", 1).empty());
    // A tap without a peer has no effects but still counts as an interaction, so it restarts the
    // idle time.
    EXPECT_EQ(alone.lastInteractionAt(), 1);

    SessionUnderTest linked;
    bumptest::greetAndLink(linked);
    const auto effects = linked.tapPet("pet-a", 2);
    EXPECT_EQ(countBeats(effects, BumpBeatKind::noseboop), 1);
}

TEST(BumpVisitBeatsTest, ATapWakesSleepersInstead) {
    SessionUnderTest session;
    linkWithTwoPets(session, 0.3, 0.7);
    session.localPets_[0].motion = BumpPetMotion::snuggleSleep(true);
    // The tapped pet is the one that is awake. A single sleeper on the stage is enough to turn the
    // tap into a wake-up, and no beat goes to the peer.
    const auto effects = session.tapPet("pet-b", 3);
    EXPECT_EQ(countBeats(effects, BumpBeatKind::noseboop), 0);
    EXPECT_EQ(bumptest::linesOf(effects), std::vector<std::string>{"嗯……醒了。"});
}

TEST(BumpVisitBeatsTest, BeatsRestWhileNotLinked) {
    SessionUnderTest session;
    // A hello alone leaves the session approaching. The pets are close enough to boop at 4 s and
    // quiet enough to snuggle at 10 s, and the 15 s run passes both times.
    session.receive(bumptest::envelopeFrom("b", bumptest::helloFrom("b", "pet-b")), 0);
    session.localPets_ = {idleAt("pet-a", 0.25), idleAt("pet-b", 0.75)};
    session.lastInteractionAt_ = 0;
    for (int i = 1; i <= 150; ++i) {
        EXPECT_TRUE(session.tick(0.1, i * 0.1).empty());
    }
    EXPECT_EQ(session.localPets_[0].motion, BumpPetMotion::idle());
}

TEST(BumpVisitBeatsTest, TheContextIsASnapshotOfTheVisit) {
    SessionUnderTest session;
    bumptest::greetAndLink(session, 2);
    // The last interaction is at 2 and the context is made for time 1, so the plain difference of
    // -1 has to be raised to 0.
    const auto context = session.makeBeatContext(1, 0.1);
    EXPECT_EQ(context.idleSeconds, 0);  // never negative
    EXPECT_TRUE(context.isCoordinator);
    EXPECT_TRUE(context.isLinked);
    EXPECT_EQ(context.localEdge, BumpEdge::right);
    EXPECT_EQ(context.homePetId, "pet-a");
    EXPECT_EQ(context.pets, session.localPets());
}

}  // namespace
}  // namespace nappaw
