// How the pet reacts to what the poll hears: the startle act on a loud spike and the sway to
// music, through the real conductor and clip stage in virtual time.
#include <cmath>

#include "world/reactions/AudioWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Knobs = AudioWorldKnobs;
using Phase = Diz77ClipStage::Phase;
// A rate that is no number fails every comparison, so the result of clamping it depends on how the
// bounds are written. The Rates rows pin it to the lower bound.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A spike has three outcomes here: an act plays, the glass bump stands in for it, or nothing is
// shown. The last one is a row with no act and bumps false.
struct Startle {
    std::string name;
    std::vector<std::string> clips;  // the startle clips the skin has
    std::function<void(const Knobs&)> setUp;
    std::optional<std::string> plays;  // the act that plays; none: no clip
    bool bumps;                        // the director shows the glass bump instead
};

class AudioStartle : public AudioWorldTest, public ::testing::WithParamInterface<Startle> {};

TEST_P(AudioStartle, ALoudSpike) {
    const Startle& c = GetParam();
    addGraphClips();
    for (const auto& id : c.clips) addClip(id, 150);
    buildAudio();
    startListening();
    loop.advance(0.5);
    // The row's condition is applied once listening is under way, so it tests what the startle
    // does and not whether the poll starts.
    c.setUp(knobs());
    hear(0.95);
    // The planner notes the spike in every row, also in those where nothing may play. The refusal
    // therefore comes after the planner, and a missing act cannot be blamed on an unheard sound.
    ASSERT_EQ(w().reactionsFamily().audioReactionPlanner().lastStartleAt > 0, true) << "the planner heard no spike";
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
    EXPECT_EQ(w().director().state().value() == CharacterState::glassBump, c.bumps);
    if (c.plays) {
        // The request is logged at once, even for a dozing pet whose current plan must still reach
        // its exit before the act becomes the active plan.
        EXPECT_TRUE(logged("打断起片(user) mood " + *c.plays + "[0…末]"));
        // A running plan (the doze) first reaches its exit; then the act plays.
        ASSERT_TRUE(runUntil([&] {
            // The active plan may be absent between two plans, so it is tested before its kind is
            // read.
            const auto& p = w().clipStage().activePlan();
            return p && p->kind == Diz77ClipPlan::Kind::mood;
        }, 5));
        const auto& plan = w().clipStage().activePlan();
        EXPECT_EQ(plan->kind, Diz77ClipPlan::Kind::mood);
        ASSERT_EQ(plan->steps.size(), 1u);
        EXPECT_EQ(plan->steps[0].clip, *c.plays);
        // The act is a single step that runs once and ends in the sit. If it looped or held its
        // last frame, the pet would not come back to rest.
        EXPECT_FALSE(plan->steps[0].loops);
        EXPECT_EQ(plan->underlay, CharacterState::idle);
        EXPECT_EQ(plan->holdState, CharacterState::angry);
        EXPECT_TRUE(plan->endsInSit);
        EXPECT_FALSE(plan->holdsLastFrame);
    } else {
        EXPECT_EQ(logCount("打断起片"), 0);
    }
    if (c.bumps) {
        // The extra 0.05 s carries the clock past the bump's half second.
        loop.advance(0.55);
        EXPECT_NE(w().director().state().value(), CharacterState::glassBump) << "the bump lasts half a second";
    }
}

const auto playsAct = std::optional<std::string>("act.airplane");

// With both clips in the skin act.airplane wins, airplane is used only without it, and with
// neither the bump appears. A held pet, one on its way and one at the wand show nothing at all,
// although each has the clip.
INSTANTIATE_TEST_SUITE_P(
    Startles, AudioStartle,
    ::testing::Values(
        Startle{"onTheTreeTop", {"act.airplane", "airplane"}, [](const Knobs&) {}, playsAct, false},
        Startle{"dozingItWakesFirst", {"act.airplane"},
                [](const Knobs& t) { t.world.director().setPresence(PelkoPresence::dozing); }, playsAct, false},
        Startle{"onTheScratchingPost", {"act.airplane"},
                [](const Knobs& t) { t.world.setActivity(K::scratchingPost); }, playsAct, false},
        Startle{"onlyTheOlderAct", {"airplane"}, [](const Knobs&) {}, std::string("airplane"), false},
        Startle{"aSkinWithoutTheAct", {}, [](const Knobs&) {}, std::nullopt, true},
        Startle{"heldByTheUser", {"act.airplane"},
                [](const Knobs& t) { t.world.setPetPointerDown(true, t.loop.uptimeSeconds()); }, std::nullopt, false},
        Startle{"onItsWay", {"act.airplane"}, [](const Knobs& t) { t.world.setActivity(K::waitingForLift); },
                std::nullopt, false},
        Startle{"playingWithTheWand", {"act.airplane"},
                [](const Knobs& t) { t.world.setManualWandUntil(t.loop.uptimeSeconds() + 30); }, std::nullopt,
                false}),
    [](const auto& info) { return info.param.name; });

TEST_F(AudioWorldTest, AStartleWakesADozingPet) {
    addGraphClips();
    addClip("act.airplane", 150);
    buildAudio();
    startListening();
    w().director().setPresence(PelkoPresence::dozing);
    hear(0.95);
    // The pet is awake as soon as the spike has been heard; no extra time is run for the act
    // itself.
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
}

struct Rate {
    std::string name;
    bool isV5;
    std::optional<double> targetRate;
    float played;
};

class AudioStartleRate : public AudioWorldTest, public ::testing::WithParamInterface<Rate> {};

TEST_P(AudioStartleRate, FollowsTheClipsTargetWithinBounds) {
    addGraphClips();
    addClip("act.airplane", 150);
    // The clip's rate fields are set before the world is built, like the rest of the manifest.
    manifest.clipsByID["act.airplane"].isV5 = GetParam().isV5;
    manifest.clipsByID["act.airplane"].targetRate = GetParam().targetRate;
    buildAudio();
    startListening();
    hear(0.95);
    const auto& plan = w().clipStage().activePlan();
    ASSERT_TRUE(plan);
    EXPECT_FLOAT_EQ(plan->steps.at(0).rate, GetParam().played);
}

// A target is kept between 0.8 and 2.5: 1.7 stays 1.7, 3.0 becomes 2.5 and 0.5 becomes 0.8. A
// missing target gives 1.0, and so does a clip with isV5 false, even though its target is 2.0.
INSTANTIATE_TEST_SUITE_P(Rates, AudioStartleRate,
                         ::testing::Values(Rate{"noTarget", true, std::nullopt, 1.0f},
                                           Rate{"within", true, 1.7, 1.7f},
                                           Rate{"tooFast", true, 3.0, 2.5f},
                                           Rate{"tooSlow", true, 0.5, 0.8f},
                                           Rate{"notANumber", true, kNaN, 0.8f},
                                           Rate{"olderClipIgnoresIt", false, 2.0, 1.0f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AudioWorldTest, TheActPlaysOnceThenThePetSitsAgain) {
    addGraphClips();
    addClip("act.airplane", 150);
    buildAudio();
    startListening();
    hear(0.95);
    ASSERT_TRUE(w().clipStage().isPlayingOrPreparing());
    // The act plays through (5 s) and the stage comes back to rest on the tree top.
    ASSERT_TRUE(runUntil([&] { return !w().clipStage().isPlayingOrPreparing(); }, 10));
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_NE(w().clipStage().phase().value(), Phase::playing);
    // The sound goes on being loud: no second startle inside 18 s.
    for (int i = 0; i < 20; ++i) hear(0.2 + 0.75 * (i % 2));
    EXPECT_EQ(logCount("打断起片(user) mood act.airplane"), 1);
}

struct SwayGate {
    std::string name;
    std::function<void(const Knobs&)> apply;
};

class AudioSwayGate : public AudioWorldTest, public ::testing::WithParamInterface<SwayGate> {};

TEST_P(AudioSwayGate, KeepsThePetUpright) {
    buildAudio();
    startListening();
    // The gate closes only after listening has begun, so the poll goes on and the planner still
    // collects music.
    GetParam().apply(knobs());
    hearFor(0.3, 6);
    // More than 3.5 s of music are needed for a sway. Checking that they were collected shows that
    // the zero tilt below is due to the gate and not to music that went unheard.
    EXPECT_EQ(w().reactionsFamily().audioReactionPlanner().musicAccumSeconds > 3.5, true)
        << "the planner heard the music";
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
}

// Both time and state can close the gate: the wand's 60 s outlast the 6 s of music, and a leap
// counts as soon as the optional holds a value.
INSTANTIATE_TEST_SUITE_P(
    SwayGates, AudioSwayGate,
    ::testing::Values(
        SwayGate{"dozing", [](const Knobs& t) { t.world.director().setPresence(PelkoPresence::dozing); }},
        SwayGate{"wandActive", [](const Knobs& t) { t.world.setManualWandUntil(t.loop.uptimeSeconds() + 60); }},
        SwayGate{"leaping", [](const Knobs& t) { t.world.locomotion().leap.emplace(); }},
        SwayGate{"notRestingInPlace", [](const Knobs& t) { t.world.setActivity(K::waitingForLift); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(AudioWorldTest, MusicSwaysTheRestingPetAndItsEndLetsTheTiltDieAway) {
    buildAudio();
    startListening();
    std::vector<double> published;
    // Records each publication rather than the value at chosen moments. It is declared after the
    // vector it writes to, so it is destroyed first.
    auto seen = w().directAudioSwayTiltDegrees().subscribe([&](const double& v) { published.push_back(v); });
    hearFor(0.3, 3.3);
    EXPECT_TRUE(published.empty()) << "swaying before 3.5 s of music";
    hearFor(0.3, 5);
    ASSERT_FALSE(published.empty());
    // Both extremes start at zero, so the checks below pass only if the tilt went to each side by
    // more than 0.3 degrees. A lean to one side would fail.
    double least = 0, most = 0;
    for (double v : published) {
        EXPECT_LE(std::abs(v), 1.8);
        least = std::min(least, v);
        most = std::max(most, v);
    }
    EXPECT_LT(least, -0.3);
    EXPECT_GT(most, 0.3);
    // The swaying pet keeps the motion clock at full rate.
    EXPECT_EQ(w().neededMotionClockMode(), MotionClockMode::full);
    // Every publication moved the tilt by 0.04 degrees at least, or brought it to rest.
    for (std::size_t i = 1; i < published.size(); ++i) {
        // After 0.50 the next value must be at most 0.46 or at least 0.54. Zero is exempt, since
        // the last move to rest may be smaller, for example from 0.03.
        if (published[i] != 0) {
            EXPECT_GE(std::abs(published[i] - published[i - 1]), 0.04) << i;
        }
    }

    // Silence: after 1.2 s the music is forgotten and the tilt decays to rest.
    hearFor(0.0, 3);
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
    // The exact zero has to be published too, or subscribers would be left with the last small
    // tilt.
    EXPECT_EQ(published.back(), 0);
    EXPECT_EQ(w().neededMotionClockMode(), MotionClockMode::lowPower10Hz);
}

TEST_F(AudioWorldTest, ALoudSpikeDuringMusicStopsTheSway) {
    addGraphClips();
    addClip("act.airplane", 150);
    buildAudio();
    startListening();
    hearFor(0.3, 6);
    ASSERT_NE(w().directAudioSwayTiltDegrees().value(), 0);
    hear(0.95);
    // A spike drops the tilt to zero at once, without the slow decay that follows silence, so the
    // act does not start on a leaning pet.
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
    EXPECT_TRUE(logged("打断起片(user) mood act.airplane[0…末]"));
}

}  // namespace
}  // namespace nappaw::test
