// The manual wand with its expiry and Escape key, and the pass-through mode with its lines.
#include "CommandsFixture.hpp"

#include <string_view>

#include "base/Log.hpp"
#include "world/commands/Commands.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using WandTest = CommandsTest;

// What the log says when another program holds Escape.
constexpr std::string_view kEscapeRefusedLine = "wand: another program holds Escape";

// A request for 0.2 s is raised to a minimum of half a second: the wand is still active at 0.45 s
// and over at 0.55 s. The Escape key is taken and given back along with it.
TEST_F(WandTest, AShortWandRunsHalfASecondWithItsEscapeKey) {
    start();
    w().commandsFamily().startManualWand(0.2);
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    EXPECT_TRUE(w().isWandActive());
    EXPECT_TRUE(w().commandsFamily().hasManualWandEscapeHotKey());
    loop.advance(0.45);
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    loop.advance(0.1);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(w().manualWandUntil().value(), std::nullopt);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
}

TEST_F(WandTest, StartingAgainMovesTheEndAndTheOldExpiryDoesNotStopIt) {
    start();
    w().commandsFamily().startManualWand(10);
    loop.advance(3);
    w().commandsFamily().startManualWand(10);
    loop.advance(7.5);  // past the first wand's end
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    loop.advance(2.4);
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    loop.advance(0.2);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    // The count also shows that starting twice left no second Escape registration behind.
    EXPECT_EQ(keys.registeredCount(), 1u);  // the pass-through key alone
}

TEST_F(WandTest, EscapeStopsTheWandAndReleasesItsKey) {
    start();
    w().commandsFamily().startManualWand(10);
    // The pass-through key and Escape.
    ASSERT_EQ(keys.registeredCount(), 2u);
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(keys.registeredCount(), 1u);
    EXPECT_FALSE(pressEscape());  // no key for it any more
}

// The wand does not depend on its key: it runs without Escape and still ends by its own expiry
// after 10 s.
TEST_F(WandTest, ARefusedEscapeKeyIsNotAskedForAgainWhileTheWandRuns) {
    start();
    // Refusal is switched on after start, so the pass-through key is already held and the calls
    // counted from here belong to the wand.
    keys.setRefuseRegistrations(true);
    const int before = keys.registerCalls;
    w().commandsFamily().startManualWand(10);
    // Refreshing the power state is what could ask for the key again, so it is repeated while the
    // wand runs.
    for (int i = 0; i < 5; ++i) w().refreshExecutionPowerState();
    EXPECT_EQ(keys.registerCalls, before + 1);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    loop.advance(10.1);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
}

TEST_F(WandTest, ARefusedEscapeKeyIsLoggedOnceAndAskedForAgainByTheNextWand) {
    int refusals = 0;
    // The sink holds a reference to the local counter, so it must be removed before the counter
    // goes out of scope.
    setLogSink([&](std::string_view, std::string_view line) {
        if (line.starts_with(kEscapeRefusedLine)) ++refusals;
    });
    // Takes the sink away on every way out of the test, including the early return of a failed
    // ASSERT. It is declared after the counter and so destroyed before it, while the reference is
    // still good.
    struct SinkReset {
        ~SinkReset() { setLogSink({}); }
    } sinkReset;
    start();
    keys.setRefuseRegistrations(true);
    const int before = keys.registerCalls;
    w().commandsFamily().startManualWand(10);
    for (int i = 0; i < 5; ++i) w().refreshExecutionPowerState();
    EXPECT_EQ(refusals, 1);
    w().commandsFamily().stopManualWand();
    // The next wand asks again; still refused, nothing new is said.
    w().commandsFamily().startManualWand(10);
    w().refreshExecutionPowerState();
    // One request for each of the two wands; the refreshes in between add none.
    EXPECT_EQ(keys.registerCalls, before + 2);
    EXPECT_EQ(refusals, 1);
    w().commandsFamily().stopManualWand();
    // Given at last: Escape ends the wand; a later refusal is said again.
    keys.setRefuseRegistrations(false);
    // A granted key also clears the memory of the refusal already logged. That is why the refusal
    // after it brings the count to 2, while the second wand's refusal did not.
    w().commandsFamily().startManualWand(10);
    ASSERT_TRUE(w().commandsFamily().hasManualWandEscapeHotKey());
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    keys.setRefuseRegistrations(true);
    w().commandsFamily().startManualWand(10);
    EXPECT_EQ(refusals, 2);
}

// Stopping an idle wand must have no side effects: the pet keeps its place and perch, and no power
// change is reported even after queued work has run.
TEST_F(WandTest, StoppingWithNoWandOnlyClearsAndThePetStays) {
    start();
    const Point before = w().petPos().value();
    const int powerBefore = powerChanges;
    w().commandsFamily().stopManualWand();
    loop.runPending();
    EXPECT_EQ(w().petPos().value(), before);
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    EXPECT_EQ(powerChanges, powerBefore);
}

TEST_F(WandTest, TheAmbientTickEndsAWandWhoseDatePassed) {
    start();
    // An end date without its expiry task: the once-a-second tick ends it, key and all.
    w().setManualWandUntil(loop.uptimeSeconds() + 0.5);
    // Setting the end date alone is enough to take the Escape key; startManualWand was not called.
    ASSERT_TRUE(w().commandsFamily().hasManualWandEscapeHotKey());
    // The date passes at 0.5 s, but the tick comes once a second, so the wait has to cover a full
    // one.
    loop.advance(1.05);
    EXPECT_EQ(w().manualWandUntil().value(), std::nullopt);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
}

// The wand does not wait for the pet: the call goes out and the end date is set before the loop
// runs again.
TEST_F(WandTest, AWandCalledForAPetElsewhereCallsItFirst) {
    away.setLocation(MacPetLocation::iphone);
    away.view = LocalPetView{LocalPetView::Window{PetDeviceKind::iphone, {}, {}}};
    start();
    w().commandsFamily().startManualWand(10);
    EXPECT_EQ(away.calls, 1);
    EXPECT_TRUE(w().manualWandUntil().value().has_value());
}

// Hiding must release Escape too, or the key would stay taken with no wand to stop. The
// pass-through key is kept, hence the count of 1.
TEST_F(WandTest, HidingEndsTheWandSilentlyAndABenchWorldStartsNone) {
    start();
    w().commandsFamily().startManualWand(10);
    w().commandsFamily().hideFromDesktop();
    EXPECT_EQ(w().manualWandUntil().value(), std::nullopt);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
    EXPECT_EQ(keys.registeredCount(), 1u);

    start(PlaygroundWorldMode::bench);
    w().commandsFamily().startManualWand(10);
    EXPECT_EQ(w().manualWandUntil().value(), std::nullopt);
}

TEST_F(WandTest, StoppingTheWorldReleasesTheEscapeKey) {
    start();
    w().commandsFamily().startManualWand(10);
    // Stopping gives back the pass-through key as well, so the count falls to 0 and not to 1 as it
    // does when a wand ends.
    w().stop();
    EXPECT_EQ(keys.registeredCount(), 0u);
    EXPECT_FALSE(w().commandsFamily().hasManualWandEscapeHotKey());
}

using PassThroughTest = CommandsTest;

TEST_F(PassThroughTest, TheToggleSaysItsLineNamingThisDesktopsKeys) {
    start();
    w().commandsFamily().togglePassThrough();
    EXPECT_TRUE(w().isPassThroughModeEnabled().value());
    // The mode is written to the defaults, not just held in the world.
    EXPECT_EQ(defaults.boolValue("mac.playground.passThroughMode.v1"), true);
    EXPECT_EQ(line(), "我先变透明，不挡你干活（再按 Ctrl+Alt+X 叫我回来）。");
    w().commandsFamily().togglePassThrough();
    EXPECT_FALSE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(line(), "我回来了，随时可以摸我。");
}

TEST_F(PassThroughTest, TheHotKeyTogglesToo) {
    start();
    // Control and Option here are the Ctrl and Alt named in the spoken line.
    EXPECT_EQ(keys.press(hotkey::kKeyCodeX, hotkey::kControl | hotkey::kOption), 0);
    loop.runPending();
    EXPECT_TRUE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(line(), "我先变透明，不挡你干活（再按 Ctrl+Alt+X 叫我回来）。");
}

TEST_F(PassThroughTest, APetElsewhereOrHiddenFlipsTheModeSilently) {
    away.setLocation(MacPetLocation::watch);
    start();
    w().commandsFamily().togglePassThrough();
    EXPECT_TRUE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(line(), std::nullopt);
    // The pet is back on this desktop, so the silence that follows is due to hiding alone.
    away.setLocation(MacPetLocation::mac);
    w().commandsFamily().hideFromDesktop();
    w().commandsFamily().togglePassThrough();
    EXPECT_FALSE(w().isPassThroughModeEnabled().value());
    EXPECT_EQ(line(), std::nullopt);
}

struct HintCase {
    WandModifierKey wandKey;
    const char* line;
};

class PassThroughHintTest : public CommandsTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(PassThroughHintTest, TheHintNamesThePassThroughKeyOnce) {
    // A local of the test body, destroyed before the fixture's members. The world gets a pointer
    // to it through wandInput and therefore must not outlive this function.
    WandInputMonitor monitor(loop, nullptr, nullptr);
    monitor.setModifierKey(GetParam().wandKey);
    wandInput = &monitor;
    start();
    w().commandsFamily().showPassThroughHintIfNeeded();
    EXPECT_EQ(line(), GetParam().line);
    EXPECT_EQ(defaults.boolValue(Commands::kPassThroughHintShownKey), true);
    // Outlasts the bubble's four seconds. Otherwise the first hint would still be showing and the
    // second call could not be judged.
    loop.advance(5);
    w().commandsFamily().showPassThroughHintIfNeeded();
    EXPECT_EQ(line(), std::nullopt);
    // Ends the world while the monitor it points to still exists.
    world.reset();
}

// Command is named Ctrl and the other three keys are named Super. Control is among those three: it
// does not appear under its own name.
INSTANTIATE_TEST_SUITE_P(
    Keys, PassThroughHintTest,
    ::testing::Values(HintCase{WandModifierKey::command, "挡住字了？按住 Ctrl 移过来就变淡穿透（Ctrl+Alt+X 可长开）。"},
                      HintCase{WandModifierKey::option, "挡住字了？按住 Super 移过来就变淡穿透（Ctrl+Alt+X 可长开）。"},
                      HintCase{WandModifierKey::control, "挡住字了？按住 Super 移过来就变淡穿透（Ctrl+Alt+X 可长开）。"},
                      HintCase{WandModifierKey::shift, "挡住字了？按住 Super 移过来就变淡穿透（Ctrl+Alt+X 可长开）。"}));

// A hint that cannot be shown must not be used up: the stored flag stays absent after each failed
// attempt, so the hint can still come later.
TEST_F(PassThroughTest, TheHintWaitsForASilentPetHereAndABenchWorldNeverShowsIt) {
    start();
    w().presenceFamily().showPetSpeech("先说这句");
    w().commandsFamily().showPassThroughHintIfNeeded();
    EXPECT_EQ(line(), "先说这句");
    EXPECT_FALSE(defaults.boolValue(Commands::kPassThroughHintShownKey).has_value());
    // Lets the other line run out, so that the pet's location is the one remaining reason for
    // silence.
    loop.advance(5);
    away.setLocation(MacPetLocation::watch);
    w().commandsFamily().showPassThroughHintIfNeeded();
    EXPECT_EQ(line(), std::nullopt);
    EXPECT_FALSE(defaults.boolValue(Commands::kPassThroughHintShownKey).has_value());

    away.setLocation(MacPetLocation::mac);
    // The pet is here, nothing is being said and the flag is unset, so the bench mode alone keeps
    // the hint away.
    start(PlaygroundWorldMode::bench);
    w().commandsFamily().showPassThroughHintIfNeeded();
    EXPECT_EQ(line(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
