// The one gate of the desktop plays: each refusal in its place, the relaxed form that skips
// only the checks needing an idle pet at rest, and the environment check.
#include <functional>

#include "DirectPlayWorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// Declared ahead because GateRow's setUp takes the fixture by reference, while the fixture in turn
// names GateRow as its parameter type.
class DirectPlayGate;

// One change made to a pet that may play, with the answer expected from both forms of the gate. In
// these rows the relaxed form accepts whatever the strict one accepts, so strict true with relaxed
// false does not occur.
struct GateRow {
    const char* name;
    std::function<void(DirectPlayGate&)> setUp;
    bool strict;   // directPlayGate(false)
    bool relaxed;  // directPlayGate(true)
};

// The test framework makes a new fixture for each row, so a lock, a hidden playground or a held
// pet in one row does not carry into the next.
class DirectPlayGate : public DirectPlayWorldTest, public ::testing::WithParamInterface<GateRow> {
public:
    // The rows reach the fixture's members through these.
    PlaygroundWorld& world() { return w(); }
    HerePresence& here() { return presence; }
    MacIdleMonitor& idle() { return *idleMonitor; }
    FakeReduceMotionSetting& reduce() { return reduceMotion; }
    // Valid only after registerAll(), which sets the pointer.
    StandInStepping& steppingPlay() { return *stepping; }
    void approach() { companionApproaches(); }
    double uptime() { return loop.uptimeSeconds(); }
};

TEST_P(DirectPlayGate, RefusesInItsPlace) {
    const GateRow& row = GetParam();
    buildHub();
    registerAll();
    w().clipStage().stop();
    ASSERT_TRUE(w().directPlayHubFamily().directPlayGate(false)) << "a resting, awake pet may play";
    row.setUp(*this);
    EXPECT_EQ(w().directPlayHubFamily().directPlayGate(false), row.strict) << row.name;
    EXPECT_EQ(w().directPlayHubFamily().directPlayGate(true), row.relaxed) << row.name;
}

// Serves the rows that need only a kind. arrivingClimb also takes a device and a reason, so its
// row builds the activity itself.
void setKind(DirectPlayGate& t, K kind) { t.world().setActivity(kind); }

// The rows fall into three groups: refused by both forms, refused only by the strict one, and
// accepted by both. uiStepping shows what a row phase changes: with none set the strict form
// refuses, with dozing or walking it accepts. The row names become test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, DirectPlayGate,
    ::testing::Values(
        GateRow{"awayOnTheWatch", [](DirectPlayGate& t) { t.here().setLocation(MacPetLocation::watch); }, false, false},
        GateRow{"playgroundHidden", [](DirectPlayGate& t) { t.world().setManuallyHidden(true); }, false, false},
        GateRow{"screenLocked", [](DirectPlayGate& t) { t.idle().setScreenLocked(true); }, false, false},
        GateRow{"arriving",
                [](DirectPlayGate& t) {
                    t.world().setActivity(
                        PlaygroundActivity::arrivingClimb(PetDeviceKind::watch, PetTravelReason::follow));
                },
                false, false},
        GateRow{"stretchPrep", [](DirectPlayGate& t) { setKind(t, K::sedentaryStretchPrep); }, false, false},
        GateRow{"reduceMotion", [](DirectPlayGate& t) { t.reduce().set(true); }, false, false},
        GateRow{"pressed", [](DirectPlayGate& t) { t.world().setPetPointerDown(true, t.uptime()); }, false, false},
        GateRow{"heldByTheScruff", [](DirectPlayGate& t) { setKind(t, K::scruffHeld); }, false, false},
        GateRow{"wandChase", [](DirectPlayGate& t) { setKind(t, K::wandChasing); }, false, false},
        GateRow{"companionOnItsWay", [](DirectPlayGate& t) { t.approach(); }, false, false},
        GateRow{"atTheKeyboard", [](DirectPlayGate& t) { setKind(t, K::typingCompanion); }, false, false},
        GateRow{"hopping", [](DirectPlayGate& t) { setKind(t, K::hopping); }, false, true},
        GateRow{"dozingOnTheTree",
                [](DirectPlayGate& t) { t.world().director().setPresence(PelkoPresence::dozing); }, false, true},
        GateRow{"wandTutorial", [](DirectPlayGate& t) { t.world().tutorialFamily().setShowingWandTutorial(true); }, false, true},
        GateRow{"steppingNotOnARow", [](DirectPlayGate& t) { setKind(t, K::uiStepping); }, false, true},
        GateRow{"dozingOnATextRow",
                [](DirectPlayGate& t) {
                    t.steppingPlay().rowPhase = DirectRowPerchPhase::dozing;
                    setKind(t, K::uiStepping);
                },
                true, true},
        GateRow{"walkingOnATextRow",
                [](DirectPlayGate& t) {
                    t.steppingPlay().rowPhase = DirectRowPerchPhase::walking;
                    setKind(t, K::uiStepping);
                },
                true, true},
        GateRow{"onItsWindow", [](DirectPlayGate& t) { setKind(t, K::groundPaused); }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Full screen and the lock are each lifted before the next block is set, so every true has a
// single cause. The check answers without any play registered.
TEST_F(DirectPlayWorldTest, EnvironmentBlocksForHiddenFullScreenPausedAndLocked) {
    buildHub();
    EXPECT_FALSE(w().directPlayHubFamily().directPlayEnvironmentBlocked());
    idleMonitor->setFullscreenOrSharing(true);
    EXPECT_TRUE(w().directPlayHubFamily().directPlayEnvironmentBlocked());
    idleMonitor->setFullscreenOrSharing(false);
    idleMonitor->setScreenLocked(true);
    EXPECT_TRUE(w().directPlayHubFamily().directPlayEnvironmentBlocked());
    idleMonitor->setScreenLocked(false);
    w().setManuallyHidden(true);
    EXPECT_TRUE(w().directPlayHubFamily().directPlayEnvironmentBlocked());
}

}  // namespace
}  // namespace nappaw::test
