#include "menubar/interim/MacPresenceExtras.hpp"

#include <utility>

#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "presence/PresenceEnums.hpp"
#include "presence/PresenceTexts.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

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

namespace {

constexpr std::string_view kPresenceExtrasLegacyPrefix = "pelko-pair://v1/";
// A version-1 prefix followed by the old join path is not a version-1 link.
constexpr std::string_view kPresenceExtrasOldJoinPrefix = "pelko-pair://v1/join/";
constexpr std::string_view kPresenceExtrasV2Prefix = "pelko-pair://v2/";

}  // namespace

std::optional<MacPresenceExtras::LegacyPairingLink> MacPresenceExtras::parseLegacyLink(std::string_view text) {
    if (text.starts_with(kPresenceExtrasOldJoinPrefix) || text.starts_with(kPresenceExtrasV2Prefix)) return std::nullopt;
    if (!text.starts_with(kPresenceExtrasLegacyPrefix)) return std::nullopt;
    std::string_view rest = text.substr(kPresenceExtrasLegacyPrefix.size());
    // Split once at "#", empty pieces dropped: leading "#"s are skipped, and a later "#"
    // stays inside the key.
    while (rest.starts_with('#')) rest.remove_prefix(1);
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    const std::string_view code = rest.substr(0, hash);
    const std::string_view key = rest.substr(hash + 1);
    if (code.empty() || key.empty()) return std::nullopt;
    return LegacyPairingLink{std::string(code), std::string(key)};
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
    const std::string trimmed = trimWhitespace(name);
    if (trimmed.empty()) return std::string(kDefaultPetName);
    return truncateGraphemes(trimmed, kPetNameMaxCharacters);
}

void MacPresenceExtras::setPetName(std::string_view name) {
    std::string normalized = normalizedPetName(name);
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
    if (runLoop_ == nullptr) {
        if (done) done(std::unexpected(FriendsError::notConfigured()));
        return;
    }
    // No signer: there is no account or device key to remove, only this computer's day.
    WidgetSnapshot::resetToday(widgets_, widgets_.suites.appGroupDefaults(), runLoop_->epochMillis(), true);
    if (onLocalRecordsCleared_) onLocalRecordsCleared_();
    if (done) answer([done = std::move(done)] { done(false); });
}
// (end erase)

}  // namespace nappaw
