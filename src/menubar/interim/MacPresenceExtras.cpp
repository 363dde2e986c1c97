/*
 * Answers the tray by reading through two borrowed objects: presence_ for the pet's place and
 * name, widgets_ for what the app-group suite stores. What is held here on top of that is the name
 * saved in this run and the two switches, copied once at construction. completeLinkPairing() and
 * setPetName() write their stores first and touch the state held here afterwards. With a run loop,
 * completions leave through answer() and so run after the call that took them.
 */
#include "menubar/interim/MacPresenceExtras.hpp"

#include <utility>

#include "base/RunLoop.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "base/Text.hpp"
#include "platform/SecretStore.hpp"
#include "presence/PresenceEnums.hpp"
#include "presence/PresenceTexts.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

// mac and otherMac share one label, so the words don't tell which computer the pet is on. The
// switch has no default, so a compiler can warn about an enumerator added later.
std::string MacPresenceExtras::locationLabel() const {
    switch (presence_.location().value()) {
        case MacPetLocation::mac:
        case MacPetLocation::otherMac: return presencePlaceMarkLabel(PetLocation::mac);
        case MacPetLocation::watch: return presencePlaceMarkLabel(PetLocation::watch);
        case MacPetLocation::iphone: return presencePlaceMarkLabel(PetLocation::iphone);
        case MacPetLocation::traveling: return presencePlaceMarkLabel(PetLocation::traveling);
    }
    return presencePlaceMarkLabel(PetLocation::mac);
}

MacTodayTally MacPresenceExtras::localTallies(std::int64_t dateMillis) const {
    const WidgetSnapshot day =
        WidgetSnapshot::build(widgets_, dateMillis, WidgetHost::mac, widgets_.suites.appGroupDefaults());
    MacTodayTally tally;
    if (!day.hasDataToday) return tally;
    tally.stand = day.standDone;
    tally.stretch = day.stretchSets;
    tally.drink = day.drinkCups;
    tally.waterML = day.waterML;
    return tally;
}

std::int64_t MacPresenceExtras::drinkGoalML(std::int64_t nowMillis) const {
    const AppGroupSuite& suites = widgets_.suites;
    return ReminderSettings::load(suites.appGroupDefaults(), suites, nowMillis).drinkGoalMLForReminders();
}

std::expected<void, FriendsError> MacPresenceExtras::completeLinkPairing(PelkoDeviceKey key,
                                                                         std::string ownerAccountId) {
    if (deviceKeyStore_ == nullptr) return std::unexpected(FriendsError::keychain(secret_status::notAvailable));
    key.ownerID = std::move(ownerAccountId);
    // Saving comes before the counter and the reset: observers rebuild on the counter and would
    // otherwise do so for a key the keyring refused.
    auto saved = PelkoDeviceKeyStore{}.save(*deviceKeyStore_, key);
    if (!saved) return saved;
    pairingChanged_.set(pairingChanged_.value() + 1);
    // This computer goes on as a device of the owner's account: its presence starts over
    // without claiming the pet.
    if (coordinator_) coordinator_->resetLocalPresence(false, std::nullopt);
    return {};
}

// runLoop_ stays null here, which makes answer() call directly, deleteAccountAndLocalData() fail
// and setPetName() leave the widget snapshot alone. setFollowYouEnabled() later changes only the
// copy made here, not the presence.
MacPresenceExtras::MacPresenceExtras(const PlaygroundPresence& presence, const WidgetContext& widgets)
    : presence_(presence), widgets_(widgets), followYouEnabled_(presence.followYouEnabled()) {}

MacPresenceExtras::MacPresenceExtras(const PlaygroundPresence& presence, const WidgetContext& widgets,
                                     RunLoop& runLoop)
    : presence_(presence), widgets_(widgets), runLoop_(&runLoop), followYouEnabled_(presence.followYouEnabled()) {}

// Defined here because the header only declares PetPresenceCoordinator, and the unique_ptr needs
// the whole type to delete it.
MacPresenceExtras::~MacPresenceExtras() = default;

void MacPresenceExtras::adoptCoordinator(std::unique_ptr<PetPresenceCoordinator> coordinator) {
    // A null pointer drops the coordinator held so far. The callback below can hold a bare `this`
    // because this object owns the coordinator that keeps it.
    coordinator_ = std::move(coordinator);
    if (!coordinator_) return;
    // The widget's place changed: reload its timelines now, past the once-a-minute spacing.
    coordinator_->onWidgetPresenceChanged = [this] {
        const std::int64_t now = runLoop_ != nullptr ? runLoop_->epochMillis() : 0;
        widgets_.reloads.reloadTimelinesIfNeeded(widgets_.suites.appGroupDefaults(), now, true);
    };
}

void MacPresenceExtras::answer(std::function<void()> fn) const {
    if (runLoop_ != nullptr) {
        runLoop_->post(std::move(fn));
    } else {
        fn();
    }
}

void MacPresenceExtras::claimPairingCode(std::string_view code, PairingDone done) {
    // The phone copies its pairing code as a version-1 link; the join checks it.
    joinWithPairingLink(code, std::move(done));
}

void MacPresenceExtras::joinWithPairingLink(std::string_view linkText, PairingDone done) {
    if (!done) return;
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    // For " ab\n" first is 1 and the last kept character is at 2, so two characters from 1 remain.
    // Text of blanks alone has no first position and becomes an empty view, refused as badPayload.
    const std::size_t first = linkText.find_first_not_of(kSpace);
    const std::string_view trimmed =
        first == std::string_view::npos ? std::string_view()
                                        : linkText.substr(first, linkText.find_last_not_of(kSpace) - first + 1);
    // Refused before anything is sent; with a well-formed link there is still no server
    // to redeem it at.
    const FriendsError error =
        parseLegacyLink(trimmed) ? FriendsError::notConfigured() : FriendsError::badPayload();
    answer([done = std::move(done), error] { done(std::unexpected(error)); });
}

void MacPresenceExtras::exitPairing(std::function<void()> done) {
    if (done) answer(std::move(done));
}

void MacPresenceExtras::resumeCloudSync(std::function<void()> done) {
    if (done) answer(std::move(done));
}

void MacPresenceExtras::pushReminderSettings(const ReminderSettings& /*settings*/) {}

// (desk)
std::string MacPresenceExtras::normalizedPetName(std::string_view name) {
    // Trimming comes first so that leading blanks don't use up the 16 characters: "  Momo "
    // becomes "Momo".
    const std::string trimmed = trimWhitespace(name);
    if (trimmed.empty()) return std::string(kDefaultPetName);
    return truncateGraphemes(trimmed, kPetNameMaxCharacters);
}

void MacPresenceExtras::setPetName(std::string_view name) {
    std::string normalized = normalizedPetName(name);
    // Compares normalised text, so clearing the field of a pet already called "77" writes nothing.
    if (normalized == petName()) return;
    const AppGroupSuite& suites = widgets_.suites;
    suites.appGroupDefaults().setString(kPetNameKey, normalized);
    if (suites.hasOwnSuite()) suites.standardDefaults().setString(kPetNameKey, normalized);
    // The widgets show the name too (they reload when their picture changed).
    if (runLoop_ != nullptr) {
        WidgetSnapshot::update(widgets_, suites.appGroupDefaults(), runLoop_->epochMillis(), false,
                               [&normalized](WidgetDraft& draft) { draft.petName = normalized; });
    }
    renamedTo_ = std::move(normalized);
}
// (end desk)

// (erase)
void MacPresenceExtras::deleteAccountAndLocalData(std::function<void(std::expected<bool, FriendsError>)> done) {
    // Today is known only from the run loop's clock. The completion is called directly, as
    // answer() would do without a loop.
    if (runLoop_ == nullptr) {
        if (done) done(std::unexpected(FriendsError::notConfigured()));
        return;
    }
    // No signer: there is no account or device key to remove, only this computer's day.
    WidgetSnapshot::resetToday(widgets_, widgets_.suites.appGroupDefaults(), runLoop_->epochMillis(), true);
    // Runs after the stored day is reset, so a listener that rereads it finds the cleared record,
    // and before the completion is handed on.
    if (onLocalRecordsCleared_) onLocalRecordsCleared_();
    if (done) answer([done = std::move(done)] { done(false); });
}
// (end erase)

}  // namespace nappaw
