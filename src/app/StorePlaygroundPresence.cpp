/*
 * Passes the world's questions and requests on to the presence store and its coordinator, and
 * carries their changes back. The constructor copies the current values into the published fields
 * and then subscribes, so later changes arrive through callbacks that bump willChange and set the
 * matching field. The getters read the store or the coordinator directly, not those mirrored
 * fields. A follow request and the travel check go to the coordinator, and their callbacks let the
 * store mirror it afterwards. The store's quiet-until hook points into this object, so the
 * destructor empties it.
 */
#include "app/StorePlaygroundPresence.hpp"

#include <utility>

#include "base/Calendar.hpp"
#include "base/Log.hpp"
#include "base/RunLoop.hpp"
#include "presence/store/MacPresenceStore.hpp"

namespace nappaw {

StorePlaygroundPresence::StorePlaygroundPresence(MacPresenceStore& store, const RunLoop& runLoop)
    : store_(store), runLoop_(runLoop) {
    const PetPresenceCoordinator& coordinator = store_.coordinator();
    publishedSnacksCount.set(static_cast<int>(store_.snacksCount().value()));
    publishedLocalView.set(coordinator.localView().value());
    sharedPresence.set(coordinator.presence().value());
    // What the coordinator noticed before the world was there is not replayed.
    forwardedNotices_ = coordinator.notices().value().size();

    // Takes published fields of any value type, since only the fact of a change matters here. The
    // inner handler captures this object and not the helper, so the helper may go out of scope
    // when the constructor returns.
    auto bumpOn = [this](const auto& published) {
        subscriptions_.push_back(published.subscribe([this](const auto&) { bump(); }));
    };
    bumpOn(store_.petName());
    bumpOn(store_.location());
    bumpOn(store_.destinationWhenAway());
    bumpOn(store_.lastDepartedMacAt());
    bumpOn(store_.version());
    bumpOn(store_.followYouEnabled());
    bumpOn(store_.autoHideInFullscreen());
    bumpOn(store_.isCloudPaired());
    bumpOn(store_.recordsChanged());
    bumpOn(store_.pairingChanged());
    // This one and the next two need the new value as well, so they do not go through bumpOn. In
    // each, willChange is signalled first and the mirrored field is set after it.
    subscriptions_.push_back(store_.snacksCount().subscribe([this](const std::int64_t& count) {
        bump();
        publishedSnacksCount.set(static_cast<int>(count));
    }));
    subscriptions_.push_back(coordinator.presence().subscribe([this](const PetPresence& presence) {
        bump();
        sharedPresence.set(presence);
    }));
    subscriptions_.push_back(coordinator.localView().subscribe([this](const LocalPetView& view) {
        bump();
        publishedLocalView.set(view);
    }));
    subscriptions_.push_back(coordinator.notices().subscribe(
        [this](const std::vector<PresenceNotice>& all) { forwardNotices(all); }));

    // The function put into the store's slot captures this object. The onRemoteQuietUntilChanged
    // it calls is this object's own hook, looked up at each call, so that one may be set or
    // emptied later. An end time is passed on in milliseconds; no end time stays nullopt.
    store_.onRemoteQuietUntilChanged = [this](std::optional<PresenceDate> until) {
        if (!onRemoteQuietUntilChanged) return;
        onRemoteQuietUntilChanged(until ? std::optional<std::int64_t>(calendarMillis(*until)) : std::nullopt);
    };
}

// The store outlives this object, so a hook left behind would call into an object that is gone.
StorePlaygroundPresence::~StorePlaygroundPresence() { store_.onRemoteQuietUntilChanged = nullptr; }

// Hands on only the tail of the list that was not passed on before. With forwardedNotices_ at 3
// and five entries, those at index 3 and 4 are added and the count becomes 5; a list of two after
// that restarts the count at 0, and both are added.
void StorePlaygroundPresence::forwardNotices(const std::vector<PresenceNotice>& all) {
    // The coordinator only appends; a shorter list is a fresh one (a reset).
    if (all.size() < forwardedNotices_) forwardedNotices_ = 0;
    if (all.size() == forwardedNotices_) return;
    // Starts from what the world has not taken yet, so unread notices stay in front of the new
    // ones.
    std::vector<PresenceNotice> pending = notices.value();
    pending.insert(pending.end(), all.begin() + static_cast<std::ptrdiff_t>(forwardedNotices_), all.end());
    forwardedNotices_ = all.size();
    bump();
    notices.set(std::move(pending));
}

const Published<MacPetLocation>& StorePlaygroundPresence::location() const { return store_.location(); }

std::string StorePlaygroundPresence::petName() const { return store_.petName().value(); }

bool StorePlaygroundPresence::autoHideInFullscreen() const { return store_.autoHideInFullscreen().value(); }

int StorePlaygroundPresence::snacksCount() const { return static_cast<int>(store_.snacksCount().value()); }

bool StorePlaygroundPresence::skinSupportsWalking(std::string_view skinID) const {
    return store_.skinSupportsWalking(skinID);
}

bool StorePlaygroundPresence::isIncomingToThisDevice() const { return store_.coordinator().isIncomingToThisDevice(); }

bool StorePlaygroundPresence::isLeavingThisDevice() const { return store_.coordinator().isLeavingThisDevice(); }

LocalPetView StorePlaygroundPresence::localView() const { return store_.coordinator().localView().value(); }

bool StorePlaygroundPresence::followYouEnabled() const { return store_.followYouEnabled().value(); }

std::optional<PresenceDate> StorePlaygroundPresence::lastArrivedAt() const {
    return store_.coordinator().presence()->state.lastArrivedAt;
}

std::optional<PresenceDate> StorePlaygroundPresence::lastDepartedMacAt() const {
    return store_.lastDepartedMacAt().value();
}

std::int64_t StorePlaygroundPresence::stateVersion() const { return store_.version().value(); }

std::int64_t StorePlaygroundPresence::localActiveScore() const {
    return store_.coordinator().presence()->localDevice.activeScore;
}

// Either is enough: the store's location already says travelling, or the coordinator's view still
// shows the pet on its way out.
bool StorePlaygroundPresence::isPetTravelingOrLeaving() const {
    return store_.location().value() == MacPetLocation::traveling ||
           store_.coordinator().localView().value().is<LocalPetView::Leaving>();
}

void StorePlaygroundPresence::recordLocalActivity(std::int64_t score, PresenceDate at) {
    store_.coordinator().updateLocalActivity(score, at);
}

void StorePlaygroundPresence::requestComputerFollow(double continuousActiveSeconds, bool /*fullscreenOrSharing*/,
                                                    std::function<void(std::optional<TravelStartResult>)> done) {
    // The world asks only while the full-screen gate lets it; the presence rules decide.
    PresenceActivitySignal signal{PresenceActivitySignal::ComputerUse{continuousActiveSeconds, false}};
    // The callback captures the store, which outlives this object, and not the object itself, so
    // the answer does not depend on this object still being there. The store mirrors the
    // coordinator before done runs.
    store_.coordinator().reportActivity(signal, std::nullopt,
                                        [&store = store_, done = std::move(done)](
                                            std::optional<TravelStartResult> result) {
                                            store.mirrorCoordinator();
                                            if (done) done(std::move(result));
                                        });
}

void StorePlaygroundPresence::evaluateTravelAtStart() {
    // No signal and no target: the rules' own check of an overdue travel, at the current time.
    store_.coordinator().checkTravelTimeout(std::nullopt, std::nullopt,
                                            [&store = store_](const std::optional<PresenceNotice>&) {
                                                store.mirrorCoordinator();
                                            });
}

void StorePlaygroundPresence::bringPetHome() { store_.completeArrival(); }

void StorePlaygroundPresence::confirmArrivalHere() { store_.confirmArrivalNow(); }

// When the pet is not leaving this computer, done gets false before requestStay returns and the
// store is not asked. Otherwise it gets whether the cancelling was applied. An empty done is
// allowed.
void StorePlaygroundPresence::requestStay(std::function<void(bool stayed)> done) {
    if (!store_.coordinator().isLeavingThisDevice()) {
        if (done) done(false);
        return;
    }
    store_.cancelDeparture([done = std::move(done)](bool applied) {
        if (done) done(applied);
    });
}

void StorePlaygroundPresence::sendDepartureHold() {
    if (store_.coordinator().isLeavingThisDevice()) store_.holdDeparture();
}

// True only for a travel that has a depart-by time, heads to this very device and whose time is
// still ahead. The comparison is strict: with departBy at 10000 ms, a clock of 9999 gives true and
// one of 10000 gives false.
bool StorePlaygroundPresence::hasDepartureGatedTravelHere() const {
    const PetPresence& presence = store_.coordinator().presence().value();
    const auto& travel = presence.state.travel;
    if (!travel || !travel->departBy) return false;
    if (!travel->isHeadingTo(presence.localDevice.deviceId, presence.localDevice.kind)) return false;
    return epochMilliseconds(*travel->departBy) > runLoop_.epochMillis();
}

void StorePlaygroundPresence::sendDepartIntent() {
    if (store_.coordinator().isLeavingThisDevice()) store_.confirmDeparture();
}

std::string StorePlaygroundPresence::awayNoteText() const { return store_.awayNoteText(); }

std::string StorePlaygroundPresence::locationLabel() const { return store_.locationLabel(); }

MacPetLocation StorePlaygroundPresence::destinationWhenAway() const { return store_.destinationWhenAway().value(); }

bool StorePlaygroundPresence::hasOtherDevice() const { return store_.hasOtherAccountDevice(); }

void StorePlaygroundPresence::callPetHere() { store_.callPetOver(); }

void StorePlaygroundPresence::summonPetHere() { store_.summonForStretch(); }

void StorePlaygroundPresence::recordIncomingSummon() { store_.confirmArrivalNow(); }

void StorePlaygroundPresence::sendPetToPhone() { store_.leaveForDeviceAway(); }

void StorePlaygroundPresence::recordSnackFed() { store_.recordFishSnackFed(); }

// Changes the store's count and leaves publishedSnacksCount alone; the constructor's subscription
// brings the mirrored field along.
void StorePlaygroundPresence::addSnack() { store_.setSnacksCount(store_.snacksCount().value() + 1); }

DrinkDayTally StorePlaygroundPresence::recordDrink(DrinkSource source, std::int64_t amountML, bool useDefaultAmount,
                                                   PresenceDate at, const Calendar& calendar) {
    // With useDefaultAmount the amount is dropped: 250 with the flag set reaches the store as
    // nullopt, while 0 without it arrives as 0.
    const MacTodayTally tally = store_.recordDrink(
        source, useDefaultAmount ? std::nullopt : std::optional<std::int64_t>(amountML), at, calendar);
    return {tally.stand, tally.stretch, tally.drink, tally.waterML};
}

int StorePlaygroundPresence::registeredWatchCount() const { return store_.registeredWatchCount(); }

void StorePlaygroundPresence::markDepartedNow(MacPetLocation destination, PetTravelReason reason) {
    store_.markDepartedNow(destination, reason);
}

// The opposite direction of the constructor's hook: milliseconds become a PresenceDate, and
// nullopt goes through as nullopt.
void StorePlaygroundPresence::sendQuietUntil(std::optional<std::int64_t> untilMillis) {
    store_.setQuietUntil(untilMillis ? std::optional<PresenceDate>(PresenceDate::fromMillis(*untilMillis))
                                     : std::nullopt);
}

void StorePlaygroundPresence::syncWidget(PresenceDate at, const Calendar& calendar) {
    store_.recordStandUp(at, calendar);
}

std::int64_t StorePlaygroundPresence::todayWaterML(PresenceDate at, const Calendar& calendar) const {
    return store_.todayTally(at, calendar).waterML;
}

void StorePlaygroundPresence::recordStretchSet(int reps, std::int64_t atMillis) {
    store_.recordStretch(reps, PresenceDate::fromMillis(atMillis));
}

}  // namespace nappaw
