// The look-around the playground view asks for: the skin's one-step look-around plan, played
// as an idle clip only while the pet rests here untouched.
#include <functional>
#include <string>

#include "AmbientFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/locomotion/Settling.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Turns each clip name into one step that plays from frame 0 without looping, so the length of the
// list is the number of steps, which is what the look-around is chosen by.
Diz77ClipPlan plan(std::vector<std::string> clips) {
    Diz77ClipPlan p;
    for (auto& clip : clips) p.steps.push_back({std::move(clip), 0, std::nullopt, false, 1, false});
    return p;
}

// Leaves the pet resting at the home spot with nothing playing, the state in which a look-around
// is allowed.
class LookAround : public AmbientTest {
protected:
    // Older clips, so the catalog's own roster is the pool.
    void buildWithPool(std::vector<Diz77ClipPlan> pool) {
        // The clips have to exist, and the pool has to be set, before buildQuiet() creates the
        // world.
        for (const char* id : {"act.lookaround", "lookaround", "idle.a"}) addClip(id, 60);
        manifest.v5AvailableIDs.clear();
        roster.ambientPool = std::move(pool);
        buildQuiet();
        w().setPetPos(w().homeSpotPoint());
    }
};

// The first plan is no look-around and the second has two steps, so the third is taken; the fourth
// would fit too but comes later.
TEST_F(LookAround, PlaysTheFirstOneStepLookAroundOfThePoolAndPlansTheNextIdleClip) {
    buildWithPool({plan({"idle.a"}), plan({"lookaround", "idle.a"}), plan({"lookaround"}), plan({"act.lookaround"})});
    // The pick goes by pool order and needs no random number, so this draw is left for the
    // schedule.
    random.push(0.5);  // the next idle clip 30 s ahead
    w().settlingFamily().playIdleLookAround();
    EXPECT_EQ(logCount("起片 ambient lookaround[0…末]"), 1);
    EXPECT_EQ(logCount("起片 ambient act.lookaround"), 0);
    EXPECT_DOUBLE_EQ(w().clipDirectionFamily().nextIdleClipAt(), loop.uptimeSeconds() + 30);
}

// Together with the test above, this shows that neither clip name is preferred: position in the
// pool decides.
TEST_F(LookAround, TheNewerActWinsWhenItComesFirst) {
    buildWithPool({plan({"act.lookaround"}), plan({"lookaround"})});
    w().settlingFamily().playIdleLookAround();
    EXPECT_EQ(logCount("起片 ambient act.lookaround[0…末]"), 1);
    EXPECT_EQ(logCount("起片 ambient lookaround"), 0);
}

// Counts starts of any clip, so falling back to another clip or playing only the first step would
// fail as well.
TEST_F(LookAround, ALookAroundOfSeveralStepsIsNotUsed) {
    buildWithPool({plan({"act.lookaround", "idle.a"})});
    w().settlingFamily().playIdleLookAround();
    EXPECT_EQ(logCount("起片"), 0);
}

// disturb breaks one condition of rest after the world is built and quiet.
struct QuietRow {
    std::string name;
    std::function<void(AmbientRig&, PlaygroundWorld&)> disturb;
};

class LookAroundWhileBusy : public LookAround, public ::testing::WithParamInterface<QuietRow> {};

TEST_P(LookAroundWhileBusy, PlaysNothing) {
    // The same single plan plays for an undisturbed pet, so silence here comes from the
    // disturbance and not from an unusable pool.
    buildWithPool({plan({"act.lookaround"})});
    auto r = rig();
    GetParam().disturb(r, w());
    // Taken after the disturbance because StagePlaying starts a clip itself; comparing with 0
    // would fail that row.
    const int before = logCount("起片");
    w().settlingFamily().playIdleLookAround();
    EXPECT_EQ(logCount("起片"), before);
}

// Each row changes one thing and leaves the rest quiet, so every condition has to block the
// look-around by itself. A new reason to keep the pet still belongs here as its own row.
INSTANTIATE_TEST_SUITE_P(
    Table, LookAroundWhileBusy,
    ::testing::Values(
        QuietRow{"Away", [](AmbientRig& t, PlaygroundWorld&) { t.presence.setLocation(MacPetLocation::iphone); }},
        QuietRow{"StagePlaying",
                 [](AmbientRig&, PlaygroundWorld& w) {
                     w.startClipPlan(Diz77ClipPlan::Kind::ambient, {{"idle.a", 0, std::nullopt, false, 1, false}});
                 }},
        QuietRow{"Dozing",
                 [](AmbientRig&, PlaygroundWorld& w) { w.director().setPresence(PelkoPresence::dozing); }},
        QuietRow{"Happy",
                 [](AmbientRig&, PlaygroundWorld& w) {
                     w.director().send(CharacterEvent::simple(CharacterEvent::Kind::happy));
                 }},
        QuietRow{"Held", [](AmbientRig& t, PlaygroundWorld& w) { w.setPetPointerDown(true, t.loop.uptimeSeconds()); }},
        QuietRow{"Hidden", [](AmbientRig&, PlaygroundWorld& w) { w.setManuallyHidden(true); }},
        QuietRow{"Hopping", [](AmbientRig&, PlaygroundWorld& w) { w.setActivity(K::hopping); }},
        QuietRow{"Squashing", [](AmbientRig&, PlaygroundWorld& w) { w.setSettleSquash(true); }},
        QuietRow{"Crouching", [](AmbientRig&, PlaygroundWorld& w) { w.setCrouchPrep(true); }},
        QuietRow{"BeingFed", [](AmbientRig&, PlaygroundWorld& w) { w.setFeedingSnack(true); }},
        QuietRow{"ReduceMotion", [](AmbientRig& t, PlaygroundWorld&) { t.reduceMotion.set(true); }}),
    [](const ::testing::TestParamInfo<QuietRow>& info) { return info.param.name; });

}  // namespace
}  // namespace nappaw::test
