#pragma once
// What the world needs of the shared pet's presence; the app answers it from the presence
// store. The defaults below, and `HerePresence`, are a world on its own (tests, a run without
// the store): the pet is on this computer and stays here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/MacPetLocation.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceNotice.hpp"
#include "wellness/DrinkSource.hpp"

namespace nappaw {

class Calendar;

class PlaygroundPresence {
public:
    virtual ~PlaygroundPresence() = default;
    // `mac`: the pet is on this computer.
    virtual const Published<MacPetLocation>& location() const = 0;
    virtual std::string petName() const = 0;
    virtual bool autoHideInFullscreen() const = 0;
    virtual int snacksCount() const = 0;
    // Whether a skin can walk in and out (the world uses the cat otherwise).
    virtual bool skinSupportsWalking(std::string_view skinID) const = 0;
    // The coordinator sees the pet on its way here / away from here.
    virtual bool isIncomingToThisDevice() const = 0;
    virtual bool isLeavingThisDevice() const = 0;

    // The follow-you side of the shared pet, read and asked by the ambient tick. By default
    // follow-you is off and nothing is reported or asked.
    virtual LocalPetView localView() const;
    virtual bool followYouEnabled() const { return false; }
    virtual std::optional<PresenceDate> lastArrivedAt() const { return std::nullopt; }
    virtual std::optional<PresenceDate> lastDepartedMacAt() const { return std::nullopt; }
    virtual std::int64_t stateVersion() const { return 0; }
    // The activity score of this device as the shared presence holds it.
    virtual std::int64_t localActiveScore() const { return 0; }
    virtual bool isPetTravelingOrLeaving() const;
    virtual void recordLocalActivity(std::int64_t /*score*/, PresenceDate /*at*/) {}
    // Asks for a follow travel to this computer; `done` gets the decision, or none.
    virtual void requestComputerFollow(double continuousActiveSeconds, bool fullscreenOrSharing,
                                       std::function<void(std::optional<TravelStartResult>)> done);
    // The travel decision the world's start runs once: a travel that is overdue by now (the
    // app was closed while the pet was on its way) is settled. By default nothing.
    virtual void evaluateTravelAtStart() {}
    // An arrival reached the tree: the store records it (a summon while the pet is incoming,
    // else a call here when it is elsewhere). By default nothing.
    virtual void bringPetHome() {}
    // The climb-in arrival walked home: the store confirms the pet is here.
    virtual void confirmArrivalHere() {}
    // A grab of a pet walking out asks the departure off ("cancel"): `done` gets whether the
    // relay applied it (false when nothing was sent). A walk-out keeps itself pending ("hold").
    // Only while the coordinator reports the pet leaving here; until then nothing is sent.
    virtual void requestStay(std::function<void(bool stayed)> done) {
        if (done) done(false);
    }
    virtual void sendDepartureHold() {}
    // The shared state shows the pet travelling here with a departure deadline still ahead.
    virtual bool hasDepartureGatedTravelHere() const { return false; }
    // The pet has left this desk while the coordinator sees it leaving this computer: the
    // store sends the "depart" intent. By default nothing.
    virtual void sendDepartIntent() {}
    // The store's note on the empty cat tree and its word for where the pet is; empty by
    // default (the tree card then words them from the local view).
    virtual std::string awayNoteText() const { return {}; }
    virtual std::string locationLabel() const { return {}; }

    // What the user's commands ask of the shared pet. By default the pet stays here: no
    // other device, and calls, summons and sends change nothing.
    // Where the pet went while it is not here.
    virtual MacPetLocation destinationWhenAway() const { return MacPetLocation::watch; }
    // Paired, with a device besides this computer.
    virtual bool hasOtherDevice() const { return false; }
    // A user's call here; a summon for a stretch; the summon of a pet already on its way.
    virtual void callPetHere() {}
    virtual void summonPetHere() {}
    virtual void recordIncomingSummon() {}
    virtual void sendPetToPhone() {}
    virtual void recordSnackFed() {}
    // One snack more in the store's count (the wand tutorial's reward for a first catch).
    virtual void addSnack() {}
    // Records a drink on the local day of `at` (useDefaultAmount: the kind's own amount);
    // the answer is that day's record. Nothing is kept here.
    virtual DrinkDayTally recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount,
                                      PresenceDate at, const Calendar& calendar);

    // What the world's reactions ask of the store. By default no watch is registered,
    // departures and quiet times are not reported, no water is logged.
    virtual int registeredWatchCount() const { return 0; }
    // The pet left this computer for `destination` (the store tells the shared presence).
    virtual void markDepartedNow(MacPetLocation /*destination*/, PetTravelReason /*reason*/) {}
    // The account's quiet time (the reminder pause end, epoch milliseconds) for the relay.
    virtual void sendQuietUntil(std::optional<std::int64_t> /*untilMillis*/) {}
    // A stand after a reminder: the day's stand hours and the widget data catch up.
    virtual void syncWidget(PresenceDate /*at*/, const Calendar& /*calendar*/) {}
    // Today's water (ml) as the store counts it.
    virtual std::int64_t todayWaterML(PresenceDate /*at*/, const Calendar& /*calendar*/) const { return 0; }

    // What the world watches; a presence store publishes into these. `willChange` is bumped
    // before each change of the store; `notices` holds the coordinator's one-shot notices until
    // the world takes them; `sharedPresence` is the coordinator's whole presence.
    Published<std::uint64_t> willChange{0};
    Published<int> publishedSnacksCount{0};
    Published<std::vector<PresenceNotice>> notices;
    Published<LocalPetView> publishedLocalView{LocalPetView{LocalPetView::Here{}}};
    Published<PetPresence> sharedPresence;
    // Another device changed the account's quiet time (epoch milliseconds, none: cleared).
    std::function<void(std::optional<std::int64_t> untilMillis)> onRemoteQuietUntilChanged;
};

class HerePresence final : public PlaygroundPresence {
public:
    explicit HerePresence(std::string petName = "77") : petName_(std::move(petName)) {}

    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return petName_; }
    bool autoHideInFullscreen() const override { return autoHide; }
    int snacksCount() const override { return snacks; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }
    void addSnack() override { publishedSnacksCount.set(++snacks); }

    // Keeps the drinks of the current local day in memory, for this run only.
    DrinkDayTally recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount, PresenceDate at,
                              const Calendar& calendar) override;

    // Tests move the pet away and back.
    void setLocation(MacPetLocation location) {
        willChange.set(willChange.value() + 1);
        location_.set(location);
    }
    bool autoHide = true;
    int snacks = 0;

private:
    Published<MacPetLocation> location_{MacPetLocation::mac};
    std::string petName_;
    std::string drinkDay_;
    DrinkDayTally drinkTally_;
};

}  // namespace nappaw
