/*
 * Gives presence tests a world whose pet can be placed anywhere by hand. ActingPresence answers
 * the world's questions from plain fields and only records what the world asks of it, so no
 * request changes the pet's location by itself. ActingTest puts that store into the world before
 * building it, attaches the screen list and sets one size for screen and canvas. A test then
 * changes the store or the screens, runs the loop and reads the world or the recorded requests.
 */
#pragma once
// A world whose presence the test scripts (location, local view, the coordinator's direction of
// travel, follow-you and its dates), on a 1440 × 900 canvas, with a screen list the test
// rearranges.
#include <optional>
#include <string>
#include <vector>

#include "world/WorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {

class ActingPresence final : public PlaygroundPresence {
public:
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return false; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return incoming; }
    bool isLeavingThisDevice() const override { return leaving; }
    LocalPetView localView() const override { return publishedLocalView.value(); }
    bool followYouEnabled() const override { return followYou; }
    std::optional<PresenceDate> lastArrivedAt() const override { return arrivedAt; }
    std::optional<PresenceDate> lastDepartedMacAt() const override { return departedMacAt; }
    void markDepartedNow(MacPetLocation destination, PetTravelReason) override { departures.push_back(destination); }
    void sendDepartIntent() override { ++departIntents; }
    void confirmArrivalHere() override { ++arrivalConfirmations; }

    // The willChange counter moves before the location does, so the change is announced while the
    // old location still holds.
    void setLocation(MacPetLocation location) {
        willChange.set(willChange.value() + 1);
        location_.set(location);
    }

    // These switches are independent of location_ and of the published local view. A test that
    // plays a travel sets each one it needs, and keeps them consistent itself.
    bool incoming = false;
    bool leaving = false;
    bool followYou = false;
    std::optional<PresenceDate> arrivedAt;
    std::optional<PresenceDate> departedMacAt;
    // Holds the destinations in the order of the requests; the travel reason is dropped.
    std::vector<MacPetLocation> departures;
    int departIntents = 0;
    int arrivalConfirmations = 0;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

class ActingTest : public WorldTest {
protected:
    static constexpr double kWidth = 1440;
    static constexpr double kHeight = 900;

    void buildActing() {
        // Set before build(), so the world is built on this store.
        customPresence = &store;
        build();
        w().attachScreenList(screens);
        w().setScreenFrames(Rect(0, 0, kWidth, kHeight), Rect(0, 0, kWidth, kHeight));
        w().setCanvasSize(Size{kWidth, kHeight});
        loop.runPending();
    }
    Presence& family() { return w().presenceFamily(); }
    double body() { return w().petSize(); }
    // The height at which a standing pet's centre lies. For example, a body of 100 gives max(900 -
    // 14, 120) - 44 = 842; the 120 matters only for a canvas lower than 134.
    double standY() { return std::max(kHeight - 14, 120.0) - 0.44 * body(); }
    PresenceDate wallNow() const { return PresenceDate::fromMillis(loop.epochMillis()); }
    // A travel here in the shared presence, started that long ago.
    void travelHere(PetDeviceKind from, double startedSecondsAgo) {
        PetPresence p;
        PetTravel travel;
        travel.from = from;
        travel.to = PetDeviceKind::mac;
        travel.reason = PetTravelReason::call;
        // Seconds become whole milliseconds here and the fraction is cut off: 0.5 s is 500 ms
        // before the loop's clock.
        travel.startedAt =
            PresenceDate::fromMillis(loop.epochMillis() - static_cast<std::int64_t>(startedSecondsAgo * 1000));
        p.state.travel = travel;
        store.sharedPresence.set(p);
    }
    // No line and an empty line both read as an empty string.
    std::string line() const { return world->spokenLine().value().value_or(""); }

    ActingPresence store;
    FakeScreenList screens;
};

}  // namespace nappaw::test
