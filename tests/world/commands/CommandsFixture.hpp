#pragma once
// A started world for the user's commands: a presence whose answers each test sets, the hot
// keys and the haptic player over fakes, and a 1440 × 860 canvas.
#include <optional>
#include <string>

#include "characters/MacGlobalHotKey.hpp"
#include "platform/fake/FakeGlobalHotKeys.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/WorldFixture.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {

// The shared pet as a test wants it; counts what the commands ask of it.
class ScriptedPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return true; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return incoming; }
    bool isLeavingThisDevice() const override { return leaving; }
    LocalPetView localView() const override { return view ? *view : PlaygroundPresence::localView(); }
    bool followYouEnabled() const override { return followYou; }
    MacPetLocation destinationWhenAway() const override { return destination; }
    bool hasOtherDevice() const override { return otherDevice; }
    void bringPetHome() override { ++bringHomes; }
    void callPetHere() override { ++calls; }
    void summonPetHere() override { ++summons; }
    void recordIncomingSummon() override { ++incomingSummons; }
    void sendPetToPhone() override { ++sends; }
    void recordSnackFed() override { ++snacksFed; }
    DrinkDayTally recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount, PresenceDate,
                              const Calendar&) override {
        ++drinks;
        lastDrinkSource = source;
        lastDrinkAmountML = amountML;
        lastDrinkUsedDefault = useDefaultAmount;
        return tally;
    }

    void setLocation(MacPetLocation location) { location_.set(location); }

    std::optional<LocalPetView> view;  // none: here when on this computer, else elsewhere
    bool incoming = false;
    bool leaving = false;
    bool followYou = false;
    bool otherDevice = false;
    MacPetLocation destination = MacPetLocation::watch;
    DrinkDayTally tally;
    int bringHomes = 0, calls = 0, summons = 0, incomingSummons = 0, sends = 0, snacksFed = 0, drinks = 0;
    std::optional<DrinkSource> lastDrinkSource;
    std::int64_t lastDrinkAmountML = 0;
    bool lastDrinkUsedDefault = false;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class CommandsTest : public WorldTest {
protected:
    CommandsTest() {
        customPresence = &away;
        hotKeys = &registry;
    }
    // Builds, attaches the haptics, sizes the canvas and starts the world.
    void start(PlaygroundWorldMode mode = PlaygroundWorldMode::normal);
    std::optional<std::string> line() const { return world->spokenLine().value(); }
    // Taps felt since the world started (fresh defaults: one tap per cue).
    std::size_t cuesFelt() const { return trackpad.taps.size(); }
    bool felt(MacHapticCue cue) const;
    // Escape presses reach whichever key is registered for it.
    bool pressEscape();

    ScriptedPresence away;
    FakeGlobalHotKeys keys;
    MacGlobalHotKeyRegistry registry{keys, loop};
    FakeTrackpadHaptics trackpad{&loop};
    MacHapticPlayer player{loop, &defaults, reduceMotion, trackpad};
};

}  // namespace nappaw::test
