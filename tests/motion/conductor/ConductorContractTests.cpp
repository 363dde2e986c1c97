// Every request gets its synchronous answer and then exactly one completion, except the
// answers after which none follows (rejected or unreachable without a completion). A seeded
// random walk over requests, cuts, holds and stage reports checks this across preemption,
// reversal, exits, deferral while airborne and physical holds, with handlers that re-enter.
#include <map>

#include "ConductorFixture.hpp"
#include "base/Lcg64.hpp"

using namespace nappaw;
using namespace nappaw::test;

namespace {

// Drives one conductor with random operations and keeps a record for each request, so that answers
// and completions can be matched once the walk is over.
class ConductorContract : public ConductorFixture {
protected:
    // A completion can arrive before the call that made the request has returned, so either the
    // handler or request() may open the record; answered tells that the call did return.
    struct Tracked {
        MotionDispatchResult::Status status = MotionDispatchResult::Status::rejected;
        bool answered = false;
        int completions = 0;
        std::optional<MotionCompletion> last;
    };

    MotionCompletionHandler track(int id) {
        return [this, id](const MotionCompletion& completion) {
            auto& t = tracked[id];
            t.completions += 1;
            t.last = completion;
            if (t.completions > 1) ADD_FAILURE() << "request " << id << " completed twice";
            // Some handlers send a new request at once, as behaviours do.
            if (reentries > 0 && random.nextBelow(4) == 0) {
                // Counted down before the nested request, which may complete at once and come back
                // here, so the recursion stays bounded.
                --reentries;
                request();
            }
        };
    }

    void request() {
        // The id is taken before the call, since a handler run within it may enter request() again
        // and take the next one.
        const int id = nextID++;
        static constexpr H hubs[] = {H::sit, H::standR, H::standL, H::loaf, H::curl, H::crouch, H::hang};
        // Mostly low priorities, so later requests often outrank what runs.
        static constexpr P priorities[] = {P::ambient, P::ambient, P::ambient, P::system,
                                           P::system,  P::user,    P::user,    P::physical};
        static const std::optional<double> budgets[] = {std::nullopt, 0.0, 0.2, 5.0};
        const P priority = priorities[random.nextBelow(8)];
        MotionDispatchResult result;
        switch (random.nextBelow(8)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: {
                // The hub is drawn before the options: a call's arguments go in no set order.
                const H hub = hubs[random.nextBelow(7)];
                result = conductor->goTo(hub, priority,
                                         {.facingLeft = random.nextBelow(3) == 0 ? std::optional<bool>(random.nextBelow(2) == 1)
                                                                                  : std::nullopt,
                                          .reduceMotion = random.nextBelow(8) == 0,
                                          .maxWaitSeconds = budgets[random.nextBelow(4)]},
                                         track(id));
                break;
            }
            case 5:
                result = conductor->perform(MotionAction({.clipID = "act.groom",
                                                          .startHub = random.nextBelow(2) ? H::sit : H::loaf,
                                                          .loops = random.nextBelow(2) == 1,
                                                          .maxWaitSeconds = budgets[random.nextBelow(4)]}),
                                            priority, {}, track(id));
                break;
            case 6:
                result = conductor->perform(
                    MotionAction::fromSegments("planned." + std::to_string(id),
                                               {MotionClipSegment{.clipID = "walk", .fromHub = H::standR, .toHub = H::standR},
                                                MotionClipSegment{.clipID = "run", .fromHub = H::standR, .toHub = H::sit}},
                                               std::nullopt),
                    priority, {}, track(id));
                break;
            default:
                result = conductor->perform(MotionAction::plannedStop("stop", H::sit, std::nullopt), priority, {}, track(id));
                break;
        }
        tracked[id].status = result.status;
        tracked[id].answered = true;
        // One time in four the stage keeps its older playback state, or none, so the conductor
        // also meets a playhead that does not belong to the active step.
        if (random.nextBelow(4) != 0) showLive();
    }

    void finishActive(bool endedAtOrigin) {
        if (!conductor->activeStep()) return;
        conductor->stageDidFinishStep(conductor->activeStep()->clipID, conductor->activeGeneration(), endedAtOrigin);
    }

    // The stage shows the active step live, so interrupts decide on exits and reversals.
    void showLive() {
        if (!conductor->activeStep()) return;
        // The length is drawn first because the frame must lie within the clip: 0 … 100 for the
        // 101-frame timing with exits, 0 … 169 for the stand-up without. The values in the braces
        // are evaluated left to right, which keeps the order of the draws fixed for a seed.
        const bool shortClip = random.nextBelow(2) == 0;
        stage->playback = MotionStagePlaybackState{
            conductor->activeStep()->clipID, static_cast<double>(random.nextBelow(shortClip ? 101 : 170)),
            shortClip ? SeamlessClipTiming(101, 30, 0, 100, {40, 70}) : standUpTiming(), random.nextBelow(2) == 1,
            conductor->activeStep()->loops, conductor->activeGeneration()};
    }

    void step() {
        // Of the 18 values 6 make a request, 3 finish a step, 1 shows it live, 1 ends it early, 4
        // are physical events, and the last 3, under default, reset what the stage accepts and
        // advance time.
        switch (random.nextBelow(18)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: request(); break;
            case 6:
            case 7:
            case 8:
                finishActive(random.nextBelow(4) == 0);
                if (random.nextBelow(2) == 0) showLive();
                break;
            case 9: showLive(); break;
            case 10:
                if (conductor->activeStep()) {
                    conductor->stageDidEndStepEarly(conductor->activeStep()->clipID, conductor->activeGeneration(),
                                                    random.nextUnit());
                }
                break;
            case 11: conductor->preempt({.hub = H::fallAir, .reason = "fall"}); break;
            case 12: conductor->preempt({.hub = conductor->currentHub(), .holdsStage = true, .reason = "scruff"}); break;
            case 13: conductor->releasePhysicalHold(); break;
            case 14: conductor->preempt({.hub = H::fallAir, .clipID = "fall.land", .reason = "land"}); break;
            default:
                // Each flag turns to refusal one time in six and stays as set until the next such
                // step or the drain.
                stage->acceptsPlay = random.nextBelow(6) != 0;
                stage->acceptsExit = random.nextBelow(6) != 0;
                stage->acceptsPhysical = random.nextBelow(6) != 0;
                conductor->tick(random.nextUnit());
                break;
        }
    }

    void drain() {
        // From here on nothing may add work or refuse it: the stage accepts everything, old
        // playback is dropped and handlers no longer send requests. Otherwise the loop below might
        // not reach rest.
        stage->acceptsPlay = stage->acceptsExit = stage->acceptsPhysical = true;
        stage->playback.reset();
        reentries = 0;
        // Finishing a step may start the next one, so the state is read afresh on each pass. The
        // cap turns an endless loop into a failure.
        for (int i = 0; i < 200; ++i) {
            if (conductor->phase() == Phase::physicalHold) {
                conductor->releasePhysicalHold();
            } else if (conductor->activeStep()) {
                finishActive(false);
            } else if (conductor->hasDeferredAfterLanding() || conductor->isAirborne()) {
                // A landing is reported for a conductor that is merely airborne as well as for a
                // deferred request, since with no active step there is nothing to finish.
                conductor->preempt({.hub = H::sit, .reason = "landed"});
            } else {
                return;
            }
        }
        // FAIL leaves only this function; the test body goes on and checks the phase itself.
        FAIL() << "conductor did not come to rest";
    }

    Lcg64 random;
    int nextID = 0;
    int reentries = 0;
    std::map<int, Tracked> tracked;
};

}  // namespace

TEST_F(ConductorContract, OneCompletionPerRequestAcrossRandomWalks) {
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        random = Lcg64(seed);
        // The new stage must be set before make(), which hands it to the conductor; otherwise the
        // walk would run on the last seed's stage.
        stage = std::make_shared<FakeMotionStage>();
        make(H::sit, false);
        // Ids start again at 0 for each seed, so records left from the last walk would add their
        // completions to the new ones.
        tracked.clear();
        nextID = 0;
        reentries = 20;
        for (int i = 0; i < 150; ++i) step();
        drain();
        ASSERT_EQ(conductor->phase(), Phase::idle) << "seed " << seed;
        EXPECT_FALSE(conductor->hasPendingAfterExit());
        EXPECT_FALSE(conductor->hasDeferredAfterLanding());
        for (const auto& [id, t] : tracked) {
            ASSERT_TRUE(t.answered) << "seed " << seed << " request " << id;
            // A rejected request may stay silent or complete once, and then as expired, as when
            // its wait budget is too short. An unreachable one gets no completion. Any other
            // status owes exactly one by the time drain() has returned.
            const bool mayStaySilent = t.status == Status::rejected || t.status == Status::unreachable;
            if (mayStaySilent) {
                EXPECT_LE(t.completions, 1) << "seed " << seed << " request " << id;
                if (t.status == Status::unreachable) {
                    EXPECT_EQ(t.completions, 0) << "seed " << seed << " request " << id;
                }
                if (t.status == Status::rejected && t.completions == 1) {
                    EXPECT_EQ(t.last, MotionCompletion::expired()) << "seed " << seed << " request " << id;
                }
            } else {
                EXPECT_EQ(t.completions, 1) << "seed " << seed << " request " << id << " answered "
                                            << rawValue(t.status);
            }
        }
    }
}
