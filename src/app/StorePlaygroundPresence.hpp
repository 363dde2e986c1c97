#pragma once
// The world's view of the shared pet, answered by this computer's presence store: where the
// pet is, the follow-you side, the travel requests of the user's commands and the world's
// reactions, and the day's recordings. The published fields the world watches mirror the
// store and its coordinator at once (before the world's next look): `willChange` is bumped
// on every change of either, `notices` receives each notice the coordinator appends (once;
// the world empties it as it takes them), `publishedLocalView` and `sharedPresence` are the
// coordinator's local view and presence, `publishedSnacksCount` the store's snack count.
// Main actor only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

class MacPresenceStore;
class RunLoop;

class StorePlaygroundPresence final : public PlaygroundPresence {
public:
    // Both outlive this; the run loop's wall clock is the "now" of the departure deadline.
    StorePlaygroundPresence(MacPresenceStore& store, const RunLoop& runLoop);
    ~StorePlaygroundPresence() override;
    StorePlaygroundPresence(const StorePlaygroundPresence&) = delete;
    StorePlaygroundPresence& operator=(const StorePlaygroundPresence&) = delete;

    MacPresenceStore& store() const { return store_; }

    const Published<MacPetLocation>& location() const override;
    std::string petName() const override;
    bool autoHideInFullscreen() const override;
    int snacksCount() const override;
    bool skinSupportsWalking(std::string_view skinID) const override;
    bool isIncomingToThisDevice() const override;
    bool isLeavingThisDevice() const override;

    LocalPetView localView() const override;
    bool followYouEnabled() const override;
    std::optional<PresenceDate> lastArrivedAt() const override;
    std::optional<PresenceDate> lastDepartedMacAt() const override;
    std::int64_t stateVersion() const override;
    std::int64_t localActiveScore() const override;
    bool isPetTravelingOrLeaving() const override;
    void recordLocalActivity(std::int64_t score, PresenceDate at) override;
    // A follow travel here, asked as this computer's continuous use.
    void evaluateTravelAtStart() override;
    void requestComputerFollow(double continuousActiveSeconds, bool fullscreenOrSharing,
                               std::function<void(std::optional<TravelStartResult>)> done) override;
    void bringPetHome() override;
    void confirmArrivalHere() override;
    void requestStay(std::function<void(bool stayed)> done) override;
    void sendDepartureHold() override;
    bool hasDepartureGatedTravelHere() const override;
    // Only while the coordinator sees the pet leaving this computer.
    void sendDepartIntent() override;
    std::string awayNoteText() const override;
    std::string locationLabel() const override;

    MacPetLocation destinationWhenAway() const override;
    bool hasOtherDevice() const override;
    void callPetHere() override;
    void summonPetHere() override;
    void recordIncomingSummon() override;
    void sendPetToPhone() override;
    void recordSnackFed() override;
    void addSnack() override;
    DrinkDayTally recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount, PresenceDate at,
                              const Calendar& calendar) override;

    int registeredWatchCount() const override;
    void markDepartedNow(MacPetLocation destination, PetTravelReason reason) override;
    void sendQuietUntil(std::optional<std::int64_t> untilMillis) override;
    // A stand after a reminder: the store books the stand of that hour.
    void syncWidget(PresenceDate at, const Calendar& calendar) override;
    std::int64_t todayWaterML(PresenceDate at, const Calendar& calendar) const override;

    // A finished stretch set (the stretch session's recorder): the store books it.
    void recordStretchSet(int reps, std::int64_t atMillis);

private:
    void bump() { willChange.set(willChange.value() + 1); }
    void forwardNotices(const std::vector<PresenceNotice>& all);

    MacPresenceStore& store_;
    const RunLoop& runLoop_;
    // How many of the coordinator's notices were handed to the world already.
    std::size_t forwardedNotices_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
