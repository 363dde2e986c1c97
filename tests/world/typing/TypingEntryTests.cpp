// The per-sample poll: the order of its gates and the reasons it logs, the rate limit of the
// gate log, the come-over it lets through, the forced come-over and the next-action report.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "TypingWorldFixture.hpp"
#include "characters/WidgetReloader.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = TypingCompanion::Phase;

class TypingEntryTest : public TypingWorldTest {};
// Declared ahead because GateCase takes a reference to the fixture while the fixture is itself
// parameterised on GateCase.
class TypingGate;

struct GateCase {
    const char* name;
    bool typingManifest;
    // Runs after the world is built and the pet is placed, so it can change a live world. It
    // should break one gate and leave the earlier ones passing.
    std::function<void(TypingGate&)> setUp;
    std::string reason;  // the logged gate reason
    // Set up just before the last key (an arrival does not wait for a whole streak); the pet
    // sits on its tree until then.
    bool late = false;
};

// The table's lambdas are not members of the fixture, so the inherited members they touch are made
// public here.
class TypingGate : public TypingEntryTest, public ::testing::WithParamInterface<GateCase> {
public:
    using TypingWorldTest::capabilities;
    using TypingWorldTest::dozeOff;
    using TypingWorldTest::random;
    using TypingWorldTest::standOnFloor;
    using WorldTest::presence;
    using WorldTest::w;
};

// The text shared by the cases in which all the flags before enabled are fine. It stops before
// that flag, so each case appends its own ending. With the clips missing the full line shows only
// passing values: the flags do not name that cause.
constexpr const char* kBase = "baseNotReady(onMac=true,hidden=false,wand=false,trans=false,skin=builtin.77art,";

// The whole reason is compared, flags included, so a case also fails when a gate it did not mean
// to touch has changed.
TEST_P(TypingGate, StreakThatCannotComeOverLogsTheFirstFailingGate) {
    withTypingManifest = GetParam().typingManifest;
    buildTyping();
    standOnFloor();
    // Samples are 0.3 s apart and a streak is ready at 2.1 s, so nine keys, 2.7 s, already make it
    // ready. The perch keeps the pet from coming over in that time. The last key then meets the
    // new state, whose reason differs from the perch's and is therefore logged at once.
    if (GetParam().late) {
        w().setActivity(K::perchedTop);
        feedKeys(9);
        GetParam().setUp(*this);
        feedKeys(1);
    } else {
        GetParam().setUp(*this);
        feedKeys(10);
    }
    EXPECT_TRUE(typingLogged("typing: gated (" + GetParam().reason + ")")) << ::testing::PrintToString(typingLines);
    EXPECT_NE(w().activity().value().kind, K::typingCompanion);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingGate,
    ::testing::Values(
        GateCase{"away", true, [](TypingGate& t) { t.presence.setLocation(MacPetLocation::iphone); },
                 "baseNotReady(onMac=false,hidden=false,wand=false,trans=false,skin=builtin.77art,enabled=true)"},
        GateCase{"hidden", true, [](TypingGate& t) { t.w().setManuallyHidden(true); },
                 "baseNotReady(onMac=true,hidden=true,wand=false,trans=false,skin=builtin.77art,enabled=true)"},
        GateCase{"inTransit", true,
                 [](TypingGate& t) {
                     // An arrival and the stretch preparation below both count as being in
                     // transit, so both cases expect trans=true.
                     t.w().setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call));
                 },
                 "baseNotReady(onMac=true,hidden=false,wand=false,trans=true,skin=builtin.77art,enabled=true)", true},
        GateCase{"stretchPrep", true, [](TypingGate& t) { t.w().setActivity(K::sedentaryStretchPrep); },
                 "baseNotReady(onMac=true,hidden=false,wand=false,trans=true,skin=builtin.77art,enabled=true)"},
        GateCase{"switchOff", true, [](TypingGate& t) { t.capabilities->setTypingCompanionEnabled(false); },
                 std::string(kBase) + "enabled=false)"},
        GateCase{"noTypingClips", false, [](TypingGate&) {}, std::string(kBase) + "enabled=true)"},
        GateCase{"onTheTree", true, [](TypingGate& t) { t.w().setActivity(K::perchedTop); },
                 "blockedActivity=perchedTop(leap=false)"},
        GateCase{"inTheAir", true, [](TypingGate& t) { t.w().setPetPos({300, t.w().floorY() - 200}); }, "airborne"},
        GateCase{"dozing", true,
                 [](TypingGate& t) {
                     // The high values are queued before the pet dozes off, so the first roll
                     // already misses. There are far more of them than keys, because a single
                     // lucky roll would wake the pet and change the reason.
                     for (int i = 0; i < 64; ++i) t.random.push(0.99);  // the wake roll misses
                     t.dozeOff();
                 },
                 "dozingRollMiss"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten keys give several samples that find the pet in the air, but only one line may come of them,
// and the companion must not leave its off phase.
TEST_F(TypingEntryTest, AirborneGateIsMarkedOnceUntilThePetStandsAgain) {
    buildTyping();
    standOnFloor();
    w().setPetPos({300, w().floorY() - 200});
    typeKeys(10);
    EXPECT_EQ(logCount("typing: gated (airborne)"), 1);
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().phase(), MacTypingPhase::off);
}

TEST_F(TypingEntryTest, SameGateReasonIsLoggedAtMostEveryFiveSecondsANewOneAtOnce) {
    buildTyping();
    const double t = loop.uptimeSeconds();
    w().typingCompanionFamily().logTypingGate("x", t);
    w().typingCompanionFamily().logTypingGate("x", t + 4.9);
    EXPECT_EQ(typingLogCount("typing: gated (x)"), 1);
    w().typingCompanionFamily().logTypingGate("x", t + 5.0);
    EXPECT_EQ(typingLogCount("typing: gated (x)"), 2);
    w().typingCompanionFamily().logTypingGate("y", t + 5.1);
    w().typingCompanionFamily().logTypingGate("x", t + 5.2);
    EXPECT_EQ(typingLogCount("typing: gated (y)"), 1);
    EXPECT_EQ(typingLogCount("typing: gated (x)"), 3);
}

TEST_F(TypingEntryTest, EverySampleOfALongStreakRepeatsItsReasonOnlyEveryFiveSeconds) {
    buildTyping();
    standOnFloor();
    w().setManuallyHidden(true);
    // Samples come every 0.3 s, so the first one at least 5 s after a line is the seventeenth, 5.1
    // s later. That leads from 2.1 to 7.2 and 12.3 s; the next would be at 17.4 s, after the
    // typing has ended.
    feedKeys(45);  // 13.5 s of typing, ready at 2.1 s: logged then, at 7.2 s and at 12.3 s
    EXPECT_EQ(typingLogCount("typing: gated (baseNotReady("), 3);
}

TEST_F(TypingEntryTest, AStreakOnTheFloorBringsThePetToItsProps) {
    buildTyping();
    standOnFloor();
    // Four keys are too short a streak, so the companion must still be off before the longer
    // typing starts.
    typeKeys(4);
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().phase(), MacTypingPhase::off);
    ASSERT_TRUE(typeUntilComeOver());
    // Two phases are tracked side by side: the world's step is fading in the props while the
    // companion itself already counts as settling.
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), StagePhase::fadingInProps);
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().phase(), MacTypingPhase::settle);
    EXPECT_TRUE(typingLogged("typing: comeOver (from=waitingForLift, origin=groundPaused, theme=o)"))
        << ::testing::PrintToString(typingLines);
    EXPECT_FALSE(w().facingLeft().value());
    // The props fade, then the paws go on.
    loop.advance(0.3);
    // The paws go on only when the fade is complete, so the opacity must be exactly 1.0 by then.
    EXPECT_TRUE(logged("typing: pawsOn (theme=o)"));
    EXPECT_EQ(w().typingCompanionFamily().typingPropsOpacity().value(), 1.0);
}

// Only the built-in cat has typing clips: with another skin in use the pet never comes.
TEST_F(TypingEntryTest, AnotherSkinInUseNeverComesToTheKeyboard) {
    // It claims every state and returns a plain view, so the two skins in the catalog differ by
    // their id alone and nothing else can explain the refusal.
    class NamedSkin final : public CharacterSkin {
    public:
        explicit NamedSkin(std::string id) : id_(std::move(id)) {}
        const std::string& id() const override { return id_; }
        const std::string& displayName() const override { return id_; }
        const CharacterStateSet& supportedStates() const override { return CharacterStates::allStates(); }
        std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override {
            return std::make_unique<CharacterSkinView>();
        }

    private:
        std::string id_;
    };
    // The catalog needs a reloader to be constructed; this one ignores the picked skin, which
    // plays no part in the test.
    struct NoWidgets final : WidgetReloader {
        void showPickedSkin(std::string_view, std::int64_t) override {}
    } widgets;
    SkinCatalog catalog({std::make_shared<NamedSkin>("builtin.77art"), std::make_shared<NamedSkin>("builtin.calico")},
                        defaults, nullptr, notifications, widgets, loop);
    ASSERT_TRUE(catalog.pick("builtin.calico"));
    // The skin is picked and the catalog handed over before the build, so the world starts with
    // the other skin in use.
    skins = &catalog;
    buildTyping();
    standOnFloor();
    // The hub does not even watch the keys for it...
    EXPECT_FALSE(typeUntilComeOver());
    EXPECT_FALSE(w().typingCompanionFamily().directTypingMonitor().isRunning());
    // ...and samples handed to the poll anyway are turned away, naming the skin.
    feedKeys(20);
    EXPECT_NE(w().activity().value().kind, K::typingCompanion);
    EXPECT_EQ(w().typingCompanionFamily().typingCompanion().phase(), MacTypingPhase::off);
    EXPECT_EQ(w().typingCompanionFamily().typingStepPhase(), StagePhase::none);
    // Only the skin's part of the line matters here, so the search looks for that text and leaves
    // the other flags open.
    const bool skinNamed = std::ranges::any_of(
        typingLines, [](const std::string& line) { return line.find("skin=builtin.calico") != std::string::npos; });
    EXPECT_TRUE(skinNamed) << "the gate says why: " << ::testing::PrintToString(typingLines);
}

// The switch is a gate for starting, not for staying. The poll after the switch must neither end
// the session nor log a baseNotReady line, even though enabled is now false.
TEST_F(TypingEntryTest, SwitchOffStillLetsARunningSessionGoOn) {
    buildTyping();
    standOnFloor();
    typeKeys(10);
    ASSERT_EQ(w().activity().value().kind, K::typingCompanion);
    capabilities->setTypingCompanionEnabled(false);
    loop.advance(0.3);
    // The key is pressed and the poll called by hand, so a fresh sample is certain to meet the
    // changed switch.
    input.pressKeys(1);
    w().typingCompanionFamily().pollTypingInputForFrame();
    EXPECT_TRUE(w().typingCompanionFamily().typingCompanion().isActive());
    EXPECT_EQ(typingLogCount("typing: gated (baseNotReady"), 0);
}

// The forced path needs no streak and no lucky wake roll. The pet is awake as soon as the call
// returns, without the waking phase that a press on a dozing pet goes through.
TEST_F(TypingEntryTest, ForcedComeOverWakesADozingPetAndComesAtOnce) {
    buildTyping();
    standOnFloor();
    dozeOff();
    EXPECT_TRUE(w().typingCompanionFamily().requestTypingComeOver(false, std::nullopt));
    EXPECT_EQ(w().director().presence().value(), PelkoPresence::awake);
    EXPECT_EQ(w().activity().value().kind, K::typingCompanion);
    EXPECT_TRUE(w().typingCompanionFamily().typingCompanion().isActive());
}

// A refusal at the base gate must undo the whole request. A force left behind would bring the pet
// over once it is shown again, and the window id 7 would stay tracked for a session that never
// began.
TEST_F(TypingEntryTest, ForcedComeOverIsRefusedWhileHiddenAndLeavesNoForce) {
    buildTyping();
    standOnFloor();
    w().setManuallyHidden(true);
    EXPECT_FALSE(w().typingCompanionFamily().requestTypingComeOver(true, 7));
    EXPECT_FALSE(w().typingCompanionFamily().typingCompanion().forced());
    EXPECT_EQ(w().typingCompanionFamily().typingTrackedRowWindowID(), std::nullopt);
}

// False means not yet here, unlike the refusal while hidden: the force is kept, because being in
// the air passes by itself.
TEST_F(TypingEntryTest, ForcedComeOverInTheAirStaysPendingForLaterSamples) {
    buildTyping();
    standOnFloor();
    w().setPetPos({300, w().floorY() - 200});
    EXPECT_FALSE(w().typingCompanionFamily().requestTypingComeOver(false, std::nullopt));
    EXPECT_TRUE(w().typingCompanionFamily().typingCompanion().forced());
    EXPECT_EQ(logCount("typing: gated (airborne)"), 1);
    // Back on its feet, the next sample comes over.
    w().setPetPos({300, w().floorY()});
    // No key is pressed in this time. The remembered force alone makes the next sample bring the
    // pet over.
    loop.advance(0.3);
    EXPECT_EQ(w().activity().value().kind, K::typingCompanion);
}

TEST_F(TypingEntryTest, WithoutADesktopInputSourceTheCompanionNeverComes) {
    buildTyping();
    input.isAvailable = false;
    // The input is attached again after it became unavailable, so the companion meets it in that
    // state. Starting the monitor must then have no effect, and even a forced request is refused.
    w().typingCompanionFamily().attachTypingInput(input);
    standOnFloor();
    w().typingCompanionFamily().directTypingMonitor().start(0.25);
    EXPECT_FALSE(w().typingCompanionFamily().directTypingMonitor().isRunning());
    EXPECT_FALSE(w().typingCompanionFamily().requestTypingComeOver(false, std::nullopt));
}

// A session left normally: the origin of the next-action report is where input last came.
double endASession(MacTypingCompanion& c, double t) {
    // The force replaces a typed streak. The calls then take the companion through its phases in
    // order, and a skipped arrive or retract would leave the session unfinished.
    c.forceComeOver();
    (void)c.step(0, false, false, 0, true, t, 0, 0);
    (void)c.step(1, false, false, 0, true, t, 0, 0);
    (void)c.arrive(t);
    (void)c.step(1, false, false, 0, true, t + 1, 0, 0);
    // The last step before this one is at t + 1. Waiting the leave time plus one more second puts
    // the next step clearly past the limit, so it starts the leaving.
    const double leave = t + 1 + c.params().typingLeaveAfterSeconds + 1;
    (void)c.step(1, false, false, 0, true, leave, 0, 0);
    (void)c.retract(leave);
    // NaN stands for no pending report, which is why callers test the origin with isnan before
    // they calculate with it.
    return c.pendingNextActionOriginAt();
}

// The call at 30 s falls in the quiet period and must leave the origin alone, or the one at 100 s
// would have nothing to measure from. That report uses the origin up, so the action at 101 s stays
// silent.
TEST_F(TypingEntryTest, NextActionIsReportedOnceAfterTheQuietPeriod) {
    buildTyping();
    const double origin = endASession(w().typingCompanionFamily().typingCompanion(), loop.uptimeSeconds());
    ASSERT_FALSE(std::isnan(origin));
    w().typingCompanionFamily().logNextTypingAction("cursorPlay", origin + 30);  // still quiet
    EXPECT_EQ(typingLogCount("typing: next-action"), 0);
    w().typingCompanionFamily().logNextTypingAction("cursorPlay", origin + 100);
    EXPECT_TRUE(typingLogged("typing: next-action cursorPlay after 100.0s")) << ::testing::PrintToString(typingLines);
    w().typingCompanionFamily().logNextTypingAction("windowPaw", origin + 101);
    EXPECT_EQ(typingLogCount("typing: next-action"), 1);
}

// The ambient tick's gap line names its reason; an uptime that is not a number says nothing.
TEST_F(TypingEntryTest, SessionGapLineNamesTheAmbientReason) {
    buildTyping();
    const double origin = endASession(w().typingCompanionFamily().typingCompanion(), loop.uptimeSeconds());
    // The NaN call must not use up the origin either: the valid call after it still reports the
    // full 100 s.
    w().typingCompanionFamily().logTypingSessionGap("windowPat", std::nan(""));
    EXPECT_EQ(typingLogCount("typing: next-action"), 0);
    w().typingCompanionFamily().logTypingSessionGap("windowPat", origin + 100);
    EXPECT_TRUE(typingLogged("typing: next-action windowPat after 100.0s")) << ::testing::PrintToString(typingLines);
}

// A window pat on the ambient tick after a session that ended past its quiet time: the gap
// line names the pat.
TEST_F(TypingEntryTest, AWindowPatOnTheAmbientTickReportsTheGapAfterASession) {
    buildTyping();
    // The clock is moved on first, so a session that began 95 s ago still starts at a positive
    // time.
    loop.advance(100);
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    const double at = loop.uptimeSeconds() - 95;
    c.forceComeOver();
    (void)c.step(0, false, false, 0, true, at, 0, 0);
    (void)c.step(1, false, false, 0, true, at, 0, 0);
    (void)c.arrive(at);
    (void)c.step(1, false, false, 0, true, at + 1, 0, 0);
    const double leave = at + 1 + c.params().typingLeaveAfterSeconds + 1;
    (void)c.step(1, false, false, 0, true, leave, 0, 0);
    (void)c.retract(leave);
    // The quiet time has to be over already, otherwise the pat would be silent and the last check
    // would fail for the wrong reason.
    ASSERT_LT(c.typingQuietUntil(), loop.uptimeSeconds());
    w().setActivity(PlaygroundActivity::Kind::windowPerched);
    w().windowPlaysFamily().scheduleNextWindowPaw();
    // Advancing by exactly the time left makes the pat due when the ambient tick is called. That
    // wait adds to the gap, so the log line is matched by its start and not by its seconds.
    loop.advance(w().windowPlaysFamily().nextWindowPawAt() - loop.uptimeSeconds());
    w().ambientTick();
    EXPECT_EQ(typingLogCount("typing: next-action windowPat after "), 1) << ::testing::PrintToString(typingLines);
}

// Walking back to the tree while the companion leaves keeps its leave watchdog from firing.
TEST_F(TypingEntryTest, TheWalkBackToTheTreeRefreshesTheLeavingCompanion) {
    buildTyping();
    loop.advance(60);
    MacTypingCompanion& c = w().typingCompanionFamily().typingCompanion();
    // Chosen so that the last step below falls on the present moment: it is at + 1 + leave time +
    // 1, and the subtracted leave time and 2 s cancel out. There is no retract, so the companion
    // stays in its leaving phase.
    const double at = loop.uptimeSeconds() - c.params().typingLeaveAfterSeconds - 2;
    c.forceComeOver();
    (void)c.step(0, false, false, 0, true, at, 0, 0);
    (void)c.step(1, false, false, 0, true, at, 0, 0);
    (void)c.arrive(at);
    (void)c.step(1, false, false, 0, true, at + 1, 0, 0);
    (void)c.step(1, false, false, 0, true, at + 1 + c.params().typingLeaveAfterSeconds + 1, 0, 0);
    ASSERT_EQ(c.phase(), MacTypingPhase::leaving);
    w().setActivity(PlaygroundActivity::Kind::returningToTree);
    // The start must be far enough from the tree that the pet is still walking a second later,
    // which the assertion after the wait confirms.
    w().setPetPos({200, w().floorY()});
    w().kickMotionLoop();
    loop.advance(1.0);
    ASSERT_EQ(w().activity().value().kind, PlaygroundActivity::Kind::returningToTree);
    // Without the refresh the phase would have begun about 1 s ago. The tolerance of 0.05 s, three
    // frames at 60 a second, allows only a start that is renewed during the walk.
    EXPECT_NEAR(c.phaseSince(), loop.uptimeSeconds(), 0.05);
}

TEST_F(TypingEntryTest, NextActionLaterThanTenMinutesIsDroppedButClearsTheOrigin) {
    buildTyping();
    const double origin = endASession(w().typingCompanionFamily().typingCompanion(), loop.uptimeSeconds());
    // The limit is 600 s after the origin, so 601 is just too late. The origin is cleared without
    // a line, so that no later action can report this old session.
    w().typingCompanionFamily().logNextTypingAction("cycleSpot", origin + 601);
    EXPECT_EQ(typingLogCount("typing: next-action"), 0);
    EXPECT_TRUE(std::isnan(w().typingCompanionFamily().typingCompanion().pendingNextActionOriginAt()));
}

}  // namespace
}  // namespace nappaw::test
