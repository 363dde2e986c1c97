// The pets on a visit stage: walking and arriving, walk holds, the spacing pass, waking after
// short and long sleeps, nose boops that wake sleepers, and the snuggle spots.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BumpSessionTestSupport.hpp"
#include "bump/BumpStagePet.hpp"

namespace nappaw {
namespace {

using bumptest::linesOf;
using bumptest::petOf;
using bumptest::SessionUnderTest;
using Motion = BumpPetMotion::Case;

// The second petOf argument follows the id: "pet-a" gets "a" and any other id gets "b". The motion
// is written after at() has built the pet, so motionUntil and sleepStartedAt keep what at() gave
// them, and a test that depends on them sets them itself.
BumpStagePet standing(const std::string& petId, double x, BumpPetMotion motion = BumpPetMotion::idle()) {
    BumpStagePet pet = BumpStagePet::at(petOf(petId, petId == "pet-a" ? "a" : "b"), x, BumpStage::restingY);
    pet.motion = motion;
    return pet;
}

// The pet starts at 0.5 and covers 0.36 a second, so a step of 0.1 s moves it 0.036 and the first
// one ends at 0.536.
TEST(BumpStagePetsTest, ALonePetWalksAtItsSpeedAndStopsExactlyOnItsTarget) {
    SessionUnderTest session;
    BumpStagePet& pet = session.localPets_.front();
    pet.targetX = 0.9;
    pet.motion = BumpPetMotion::walking();

    double now = 0;
    session.stepPets(0.1, now += 0.1);
    EXPECT_NEAR(pet.x, 0.536, 1e-12);
    EXPECT_EQ(pet.y, BumpStage::restingY);
    EXPECT_TRUE(pet.facingRight);
    int ticks = 1;
    // The cap of 100 ticks turns a pet that fails to arrive into a failed check instead of an
    // endless loop.
    while (pet.motion.kind == Motion::walking && ticks < 100) {
        const double before = pet.x;
        session.stepPets(0.1, now += 0.1);
        ++ticks;
        // The arriving step is left out because it snaps to the target: ten steps reach 0.86, the
        // eleventh would reach 0.896 and becomes 0.9, a move of 0.04 instead of 0.036.
        if (pet.motion.kind == Motion::walking) {
            EXPECT_NEAR(pet.x - before, 0.036, 1e-12);
        }
    }
    EXPECT_EQ(pet.motion, BumpPetMotion::idle());
    EXPECT_EQ(pet.x, 0.9);
    EXPECT_EQ(ticks, 11);  // 0.4 at 0.036 a tick: the eleventh step ends within 0.015
}

// The target and the exit edge both lie to the right of 0.5, so a growing x proves movement for
// each of the four motions.
TEST(BumpStagePetsTest, AWalkHoldKeepsEveryWalkingMotionStill) {
    for (const auto motion : {BumpPetMotion::walking(), BumpPetMotion::entering(BumpEdge::left),
                              BumpPetMotion::exiting(BumpEdge::right), BumpPetMotion::walkingToSnuggle(true)}) {
        SessionUnderTest session;
        BumpStagePet& pet = session.localPets_.front();
        pet.targetX = 0.9;
        pet.motion = motion;
        session.setWalkHold("pet-a", 5.0);
        session.stepPets(0.1, 4.9);
        EXPECT_EQ(pet.x, 0.5);
        // Passing nullopt resets the hold to 0, so nothing holds the pet back in the step at 5.0.
        session.setWalkHold("pet-a", std::nullopt);
        EXPECT_EQ(pet.walkHoldUntil, 0);
        session.stepPets(0.1, 5.0);
        EXPECT_GT(pet.x, 0.5);
    }
}

// The pair is pushed out evenly around its middle at 0.5. The gap grows from 0.2 to 0.4096, which
// is 1.28 bodies of 0.32, so each pet moves by 0.1048.
TEST(BumpStagePetsTest, SpacingPushesTwoIdlePetsApartAndKeepsTheNewPointsAsTargets) {
    SessionUnderTest session;
    session.localPets_ = {standing("pet-a", 0.4), standing("pet-b", 0.6)};
    session.resolveSpacing();
    EXPECT_NEAR(session.localPets_[0].x, 0.2952, 1e-12);
    EXPECT_NEAR(session.localPets_[1].x, 0.7048, 1e-12);
    EXPECT_EQ(session.localPets_[0].targetX, session.localPets_[0].x);
    EXPECT_EQ(session.localPets_[1].targetX, session.localPets_[1].x);
    // Far enough apart now: another pass changes nothing.
    const auto settled = session.localPets_;
    session.resolveSpacing();
    EXPECT_EQ(session.localPets_, settled);
}

// The correction is not shared when one pet sleeps: the gap has to grow from 0.2 to 0.3904, so
// pet-b alone goes from 0.6 to 0.7904. The required gap is also smaller than the 0.4096 between
// two idle pets.
TEST(BumpStagePetsTest, ASleepingPetIsNeverMovedAndItsNeighbourTakesTheWholeCorrection) {
    SessionUnderTest session;
    session.localPets_ = {standing("pet-a", 0.4, BumpPetMotion::snuggleSleep(true)), standing("pet-b", 0.6)};
    session.resolveSpacing();
    EXPECT_EQ(session.localPets_[0].x, 0.4);
    // Snuggle spacing: 1.22 bodies of 0.32.
    EXPECT_NEAR(session.localPets_[1].x, 0.4 + 1.22 * 0.32, 1e-12);
}

// Two idle pets 0.2 apart would be pushed. One entering pet suspends the pass for the pair, so the
// standing pet keeps its place too.
TEST(BumpStagePetsTest, SpacingWaitsWhileAPetEntersOrLeaves) {
    SessionUnderTest session;
    session.localPets_ = {standing("pet-a", 0.4), standing("pet-b", 0.6, BumpPetMotion::entering(BumpEdge::right))};
    const auto before = session.localPets_;
    session.resolveSpacing();
    EXPECT_EQ(session.localPets_, before);
}

// An absent sleptSeconds stands for a sleeper whose start was not recorded. motionUntil is an
// absolute time, and the wake happens at 100.
struct WakeCase {
    std::optional<double> sleptSeconds;
    BumpPetMotion expected;
    double motionUntil;
};

TEST(BumpStagePetsTest, WakingDependsOnHowLongThePetSlept) {
    const std::vector<WakeCase> cases = {
        {0.5, BumpPetMotion::idle(), 0},
        {1.0, BumpPetMotion::wakingUp(true, BumpWakeFollowUp::idle()), 100 + 4.8},
        {3.0, BumpPetMotion::wakingUp(false, BumpWakeFollowUp::idle()), 100 + 4.5},
        {std::nullopt, BumpPetMotion::wakingUp(false, BumpWakeFollowUp::idle()), 100 + 4.5},
    };
    for (const auto& wake : cases) {
        SessionUnderTest session;
        BumpStagePet& pet = session.localPets_.front();
        // The sleep flag is false in every case while the expected wake-up flag varies, so the
        // latter has to come from the length of the sleep.
        pet.motion = BumpPetMotion::snuggleSleep(false);
        pet.motionUntil = BumpStage::forever;
        if (wake.sleptSeconds) pet.sleepStartedAt = 100 - *wake.sleptSeconds;
        EXPECT_TRUE(session.wakePet("pet-a", BumpWakeFollowUp::idle(), 100).empty());
        EXPECT_EQ(pet.motion, wake.expected);
        EXPECT_EQ(pet.motionUntil, wake.motionUntil);
        EXPECT_FALSE(pet.sleepStartedAt.has_value());
    }
}

TEST(BumpStagePetsTest, AWakeUpEndsInItsFollowUp) {
    SessionUnderTest session;
    BumpStagePet& pet = session.localPets_.front();
    pet.motion = BumpPetMotion::wakingUp(true, BumpWakeFollowUp::idle());
    pet.motionUntil = 10;
    // A later follow-up other than idle replaces the pending one.
    session.wakePet("pet-a", BumpWakeFollowUp::noseboop(), 5);
    EXPECT_EQ(pet.motion.followUp, BumpWakeFollowUp::noseboop());
    session.wakePet("pet-a", BumpWakeFollowUp::idle(), 5);
    EXPECT_EQ(pet.motion.followUp, BumpWakeFollowUp::noseboop());
    // The end time is inclusive: at 9.9 the wake-up still runs, at 10 it is over.
    EXPECT_TRUE(session.stepPets(0.1, 9.9).empty());
    session.stepPets(0.1, 10);
    EXPECT_EQ(pet.motion.kind, Motion::idle);
}

TEST(BumpStagePetsTest, ANoseBoopWakesSleepersInsteadOfTellingThePeer) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    session.localPets_ = {standing("pet-a", 0.3, BumpPetMotion::snuggleSleep(true)), standing("pet-b", 0.7)};
    // Five seconds of sleep is long enough for a wake-up motion; under the short-nap rule the pet
    // would be idle at once.
    session.localPets_[0].sleepStartedAt = 0;
    const auto seqBefore = session.seqCounter();
    const auto effects = session.noseBoop(true, 5);
    EXPECT_TRUE(bumptest::sentOf(effects).empty());
    // An unchanged counter shows that no envelope number was used up, so the peer sees no gap in
    // the numbering.
    EXPECT_EQ(session.seqCounter(), seqBefore);
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"嗯……醒了。"});
    EXPECT_EQ(session.localPets_[0].motion.kind, Motion::wakingUp);
}

TEST(BumpStagePetsTest, TwoPetsTouchNosesFacingEachOther) {
    SessionUnderTest session;
    bumptest::greetAndLink(session);
    // The list order is the reverse of the order on the stage, so facing has to be worked out from
    // x and not from the index.
    session.localPets_ = {standing("pet-a", 0.7), standing("pet-b", 0.3)};
    const auto effects = session.noseBoop(true, 5);
    EXPECT_FALSE(session.localPets_[0].facingRight);
    EXPECT_TRUE(session.localPets_[1].facingRight);
    EXPECT_EQ(session.localPets_[0].motion, BumpPetMotion::noseboop());
    EXPECT_EQ(session.localPets_[0].motionUntil, 5 + 1.2);
    EXPECT_EQ(linesOf(effects), std::vector<std::string>{"咚！再蹭一下。"});
    ASSERT_EQ(bumptest::sentPayloads<BumpBeatPayload>(effects).size(), 1U);
    EXPECT_EQ(bumptest::sentPayloads<BumpBeatPayload>(effects)[0].kind, BumpBeatKind::noseboop);
    EXPECT_EQ(bumptest::sentPayloads<BumpBeatPayload>(effects)[0].beatId, "boop-a-1");
}

TEST(BumpStagePetsTest, SnuggleSpotsFollowTheAnchorFarthestFromTheMiddle) {
    SessionUnderTest session;
    // The distances from the middle are 0.1 and 0.4, so pet-b is the anchor although it comes
    // second in the list. It is pulled in from 0.9 to 0.82 and sleeps at once.
    session.localPets_ = {standing("pet-a", 0.4), standing("pet-b", 0.9)};
    session.enterSnuggleSleep(20);
    const BumpStagePet& partner = session.localPets_[0];
    const BumpStagePet& anchor = session.localPets_[1];
    EXPECT_NEAR(anchor.x, 0.82, 1e-12);
    EXPECT_EQ(anchor.motion, BumpPetMotion::snuggleSleep(false));
    EXPECT_FALSE(anchor.facingRight);
    EXPECT_EQ(anchor.sleepStartedAt, 20);
    // The partner's spot is one snuggle spacing from the anchor: 0.82 - 1.22 * 0.32 = 0.4296.
    EXPECT_NEAR(partner.targetX, 0.4296, 1e-12);
    EXPECT_NEAR(partner.targetY, 0.52 + 0.035, 1e-12);
    EXPECT_EQ(partner.motion, BumpPetMotion::walkingToSnuggle(true));
    EXPECT_EQ(partner.motionUntil, BumpStage::forever);

    // The partner walks over and falls asleep 2.05 s after it arrives.
    double now = 20;
    for (int i = 0; i < 20 && session.localPets_[0].motion.kind == Motion::walkingToSnuggle; ++i) {
        session.stepPets(0.1, now += 0.1);
        // The spot is exactly the spacing that the pass asks for beside a sleeper, so running it
        // after each step must not push the partner off its target.
        session.resolveSpacing();
    }
    EXPECT_EQ(session.localPets_[0].motion, BumpPetMotion::snuggleSleep(true));
    // The loop stops on the step that changes the motion, so now is the arrival time. The recorded
    // sleep start lies in the future at that moment.
    EXPECT_NEAR(*session.localPets_[0].sleepStartedAt, now + 2.05, 1e-9);
    EXPECT_NEAR(session.localPets_[0].x, 0.4296, 1e-12);
}

TEST(BumpStagePetsTest, TheHostMarksSleepOnlyOnASleepingPet) {
    SessionUnderTest session;
    session.markSleepStarted("pet-a", 3);
    EXPECT_FALSE(session.localPets_.front().sleepStartedAt.has_value());
    session.localPets_.front().motion = BumpPetMotion::snuggleSleep(true);
    session.markSleepStarted("pet-a", 3);
    EXPECT_EQ(session.localPets_.front().sleepStartedAt, 3);
}

}  // namespace
}  // namespace nappaw
