// The conductor, its adapter and the world's glue over the real clip stage, playing made-up
// movies in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StandInWorld.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/stage/Diz77ConductorStageLink.hpp"
#include "stage/StageTestSupport.hpp"

namespace nappaw::test {
namespace {

using H = MotionHub;
using P = SeamlessInterruptPriority;

class RealStageScenario : public stagetest::StageTest {
protected:
    void SetUp() override {
        std::set<std::string> added;
        for (const auto& edge : MotionGraphData::v5Edges()) {
            if (added.insert(edge.clip).second) addClip(stagetest::makeClip(edge.clip, 60));
        }
        // A walk cycle that may be left at three exits, and an action the pet plays sitting.
        auto walk = stagetest::makeClip("loco.walkR", 60);
        walk.isLoopClip = true;
        walk.exits = std::vector<std::int64_t>{15, 30, 45};
        addClip(walk);
        addClip(stagetest::makeClip("act.pat", 45));
        makeStage();
        link = std::make_shared<Diz77ConductorStageLink>(stage_);
        box = PlaygroundMotionConductorBox::make(world, link, pendingReview);
    }

    // Runs virtual time in display-frame steps until the predicate holds (at most `seconds`).
    bool runUntil(const std::function<bool()>& done, double seconds = 10) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            if (done()) return true;
            loop_.advance(1.0 / 60);
        }
        return done();
    }

    V5PendingReviewSwitch pendingReview;
    StandInWorld world;
    std::shared_ptr<Diz77ConductorStageLink> link;
    std::shared_ptr<PlaygroundMotionConductorBox> box;
};

TEST_F(RealStageScenario, ChainIntoCurlPlaysAsOnePlanAndCompletesOnce) {
    std::vector<MotionCompletion> done;
    const auto result = box->goTo(H::curl, P::user, {}, [&](const MotionCompletion& c) { done.push_back(c); });
    ASSERT_EQ(result.status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector{MotionCompletion::completed(H::curl)});
    EXPECT_TRUE(world.logged("conductor: play tr.sitToLoaf gen=1 mirror=false loops=false chain=tr.sitToLoaf→tr.loafToCurl"));
    EXPECT_TRUE(world.logged("conductor: chain tr.loafToCurl gen=2"));
    EXPECT_EQ(shownSteps_, (std::vector<std::string>{"tr.sitToLoaf", "tr.loafToCurl"}));
    // The last frame in curl stays on screen as the pet's pose.
    EXPECT_EQ(stage_->phase().value(), Diz77ClipStage::Phase::holding);
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
}

TEST_F(RealStageScenario, InterruptingAStandUpExitsThenRunsTheRequest) {
    std::vector<MotionCompletion> ambient, user;
    box->goTo(H::standR, P::ambient, {}, [&](const MotionCompletion& c) { ambient.push_back(c); });
    ASSERT_TRUE(runUntil([&] { return box->adapter().playbackState().has_value(); }));
    loop_.advance(0.5);
    ASSERT_TRUE(box->adapter().playbackState());

    const auto result = box->goTo(H::standL, P::user, {}, [&](const MotionCompletion& c) { user.push_back(c); });
    EXPECT_EQ(result.status, MotionDispatchResult::Status::exitingThenRun);
    ASSERT_TRUE(result.exitCommand);
    ASSERT_TRUE(runUntil([&] { return !user.empty(); }, 20));
    EXPECT_EQ(ambient, std::vector{MotionCompletion::interrupted()});
    EXPECT_EQ(user, std::vector{MotionCompletion::completed(H::standL)});
    EXPECT_EQ(box->conductor().currentHub(), H::standL);
    EXPECT_TRUE(box->conductor().facingLeft());
}

TEST_F(RealStageScenario, PhysicalHoldStopsTheStageAndReleasesToTheWaitingRequest) {
    std::vector<MotionCompletion> first;
    box->goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { first.push_back(c); });
    ASSERT_TRUE(runUntil([&] { return stage_->phase().value() == Diz77ClipStage::Phase::playing; }));
    world.scruffHeld = true;
    box->beginScruffHold();
    EXPECT_EQ(first, std::vector{MotionCompletion::preempted()});
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::physicalHold);
    EXPECT_EQ(stage_->phase().value(), Diz77ClipStage::Phase::idle);
    world.scruffHeld = false;
    box->endPhysicalHold();
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);

    std::vector<MotionCompletion> next;
    EXPECT_EQ(box->goTo(H::loaf, P::user, {}, [&](const MotionCompletion& c) { next.push_back(c); }).status,
              MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !next.empty(); }));
    EXPECT_EQ(next, std::vector{MotionCompletion::completed(H::loaf)});
}

// How the stage may lose a conductor plan on its own; each case breaks the movie of the stand-up.
struct BrokenMovieCase {
    const char* name;
    std::function<void(FakeMovieService&)> breakMovie;
    bool handOver;  // the plan waits behind an outside clip, its first step pre-rolled
};

class RealStageGivesUp : public RealStageScenario, public ::testing::WithParamInterface<BrokenMovieCase> {};

// Whatever makes the stage drop the conductor's plan, the request hears exactly once that it
// was cancelled, the conductor is free again, and a request sent straight to it plays.
TEST_P(RealStageGivesUp, TheRequestEndsOnceAndTheConductorIsFreeAgain) {
    GetParam().breakMovie(movies_);
    // The world's once-a-second check, as the world runs it.
    const TimerHandle overdueTick = loop_.scheduleRepeating(1.0, [this] { stage_->stopIfOverdue(6.0); });
    if (GetParam().handOver) {
        ASSERT_TRUE(stage_->startPlan(stagetest::plan({stagetest::step("act.pat")}), P::ambient));
        ASSERT_TRUE(runUntil([&] { return stage_->phase().value() == Diz77ClipStage::Phase::playing; }));
        loop_.advance(0.5);
    }

    std::vector<MotionCompletion> done;
    const auto result = box->goTo(H::standR, P::user, {}, [&](const MotionCompletion& c) { done.push_back(c); });
    ASSERT_EQ(result.status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !done.empty(); }, 15));
    EXPECT_EQ(done, std::vector{MotionCompletion::cancelled()});
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
    EXPECT_EQ(box->conductor().currentHub(), H::sit);  // the stand-up never got far
    EXPECT_FALSE(box->adapter().ownedToken());

    // Straight to the conductor, without the world's sync before it: taken, not refused.
    std::vector<MotionCompletion> next;
    const auto direct =
        box->conductor().goTo(H::loaf, P::ambient, {}, [&](const MotionCompletion& c) { next.push_back(c); });
    EXPECT_EQ(direct.status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !next.empty(); }));
    EXPECT_EQ(next, std::vector{MotionCompletion::completed(H::loaf)});
    loop_.advance(8);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(next.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, RealStageGivesUp,
    ::testing::Values(
        BrokenMovieCase{"neverReady",
                        [](FakeMovieService& m) {
                            m.addMovie(stagetest::movieURL("tr.sitToStandR"), 60, 30)->setHoldsFrames(true);
                        },
                        false},
        BrokenMovieCase{"frameFailsMidPlay",
                        [](FakeMovieService& m) {
                            m.addMovie(stagetest::movieURL("tr.sitToStandR"), 60, 30)->failFrame(30);
                        },
                        false},
        BrokenMovieCase{"preRollOfTheHandOverFails",
                        [](FakeMovieService& m) {
                            m.failOpening(stagetest::movieURL("tr.sitToStandR"), MovieError::notAMovie);
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stretch of the pet's day: stand up, walk, be patted (the walk leaves at its next exit),
// fall, land, and sit. Every request hears exactly once how it went.
TEST_F(RealStageScenario, DayOfWalkingPattingAndFallingPlaysInOrderWithOneCompletionEach) {
    struct Request {
        std::vector<MotionCompletion> received;
        std::function<void()> onReceive;
        MotionCompletionHandler handler() {
            return [this](const MotionCompletion& c) {
                received.push_back(c);
                if (onReceive) onReceive();
            };
        }
    } stand, walk, pat, sit;

    // sit → stand.
    ASSERT_EQ(box->goTo(H::standR, P::user, {}, stand.handler()).status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return !stand.received.empty(); }));
    world.hub = H::standR;  // the world follows the posture it hands over before each request

    // The walk cycle loops on until something outranks it.
    const MotionAction walkLoop({.clipID = "loco.walkR", .startHub = H::standR, .loops = true});
    ASSERT_EQ(box->perform(walkLoop, P::ambient, {}, walk.handler()).status, MotionDispatchResult::Status::started);
    ASSERT_TRUE(runUntil([&] { return box->adapter().playbackState().has_value(); }));
    loop_.advance(2.0);  // one whole cycle
    ASSERT_TRUE(runUntil([&] {
        const auto live = box->adapter().playbackState();
        return live && live->currentFrame >= 24;
    }));
    const auto live = box->adapter().playbackState();
    ASSERT_TRUE(live && live->isLooping);
    ASSERT_LT(live->currentFrame, 26);
    EXPECT_TRUE(walk.received.empty());

    // The user pats the pet: the walk runs on to its exit at frame 30, then the pet sits for it.
    const MotionAction patting({.clipID = "act.pat", .startHub = H::sit});
    std::string clipAtWalkEnd;
    int frameAtWalkEnd = -1;
    walk.onReceive = [&] {
        clipAtWalkEnd = shownClip();
        frameAtWalkEnd = shownFrame();
    };
    const auto patResult = box->perform(patting, P::user, {}, pat.handler());
    EXPECT_EQ(patResult.status, MotionDispatchResult::Status::exitingThenRun);
    EXPECT_EQ(patResult.exitCommand, MotionExitCommand::waitNaturalExit(30));
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::exiting);
    EXPECT_TRUE(walk.received.empty());
    ASSERT_TRUE(runUntil([&] { return !walk.received.empty(); }, 1));
    EXPECT_EQ(walk.received, std::vector{MotionCompletion::interrupted()});
    EXPECT_EQ(clipAtWalkEnd, "loco.walkR");
    EXPECT_GE(frameAtWalkEnd, 29);  // the stage settles within half a frame of the exit
    EXPECT_LE(frameAtWalkEnd, 30);
    EXPECT_TRUE(pat.received.empty());
    ASSERT_TRUE(runUntil([&] { return !pat.received.empty(); }));

    // A fall: a clip-less physical cut leaves the pet in the air with nothing playing.
    world.hub = H::fallAir;
    box->beginFall();
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
    EXPECT_TRUE(box->conductor().isAirborne());
    EXPECT_EQ(box->conductor().currentHub(), H::fallAir);
    EXPECT_EQ(stage_->phase().value(), Diz77ClipStage::Phase::idle);

    // The landing clip is a physical cut that ends in sit; a request made meanwhile waits for it.
    const auto landing = box->conductor().preempt({.hub = H::fallAir, .clipID = "fall.land", .reason = "land"});
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->kind, MotionClipStep::Kind::physical);
    EXPECT_EQ(landing->toHub, H::sit);
    ASSERT_TRUE(runUntil([&] { return stage_->phase().value() == Diz77ClipStage::Phase::playing; }));
    EXPECT_EQ(box->goTo(H::sit, P::user, {}, sit.handler()).status, MotionDispatchResult::Status::deferredUntilLanded);
    EXPECT_TRUE(box->conductor().hasDeferredAfterLanding());
    EXPECT_TRUE(sit.received.empty());
    int landingFrameAtSit = -1;
    sit.onReceive = [&] { landingFrameAtSit = shownClip() == "fall.land" ? shownFrame() : -1; };
    ASSERT_TRUE(runUntil([&] { return !sit.received.empty(); }));
    EXPECT_EQ(landingFrameAtSit, 59);  // the waiting request ran only once the landing was over

    EXPECT_EQ(shownSteps_, (std::vector<std::string>{"tr.sitToStandR", "loco.walkR", "tr.standRToSit", "act.pat",
                                                     "fall.land"}));
    EXPECT_EQ(stand.received, std::vector{MotionCompletion::completed(H::standR)});
    EXPECT_EQ(walk.received, std::vector{MotionCompletion::interrupted()});
    EXPECT_EQ(pat.received, std::vector{MotionCompletion::completed(H::sit)});
    EXPECT_EQ(sit.received, std::vector{MotionCompletion::completed(H::sit)});

    EXPECT_EQ(world.markLog, (std::vector<std::string>{
                                 "conductor: play tr.sitToStandR gen=1 mirror=false loops=false",
                                 "conductor: play loco.walkR gen=2 mirror=false loops=true",
                                 "conductor: play tr.standRToSit gen=3 mirror=false loops=false",
                                 "conductor: play act.pat gen=4 mirror=false loops=false",
                                 "conductor: stop reason=fall",
                             }));
    // Nothing more plays and nobody hears twice.
    loop_.advance(5);
    EXPECT_EQ(shownSteps_.size(), 5u);
    EXPECT_EQ(stand.received.size() + walk.received.size() + pat.received.size() + sit.received.size(), 4u);
    EXPECT_EQ(box->conductor().phase(), MotionConductorPhase::idle);
    EXPECT_EQ(box->conductor().currentHub(), H::sit);
    EXPECT_FALSE(box->conductor().isAirborne());
}

}  // namespace
}  // namespace nappaw::test
