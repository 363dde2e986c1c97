// The presence store's core: construction, mirroring of the coordinator, the setters, the
// local preferences and the pet's name, the widget presence, the skin and device accessors
// and the snack rewards.
#include "presence/store/MacPresenceStore.hpp"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/Text.hpp"
#include "platform/HostName.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

namespace {

// Strict field reads: absent gives the default, present with another kind fails the record.
bool readText(const nlohmann::json& object, const char* key, std::string& out) {
    // An absent key leaves out untouched, so the value the caller put there stands. A JSON null
    // counts as present and fails the read, since it is not a string.
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readTruth(const nlohmann::json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool readInteger(const nlohmann::json& object, const char* key, std::int64_t& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    // The library reports unsigned numbers as integers too, so the second test keeps them for the
    // range check below. Parsed text gives a non-negative literal the unsigned kind: 5 takes the
    // lower branch and -5 this one.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        out = it->get<std::int64_t>();
        return true;
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // 9223372036854775807 still fits; one more would turn negative in the cast, so the read
        // fails instead. A fractional kind such as 3.0 matches neither branch and fails as well.
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    return false;
}

bool readTextList(const nlohmann::json& object, const char* key, std::vector<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_array()) return false;
    // The entries gather in a separate list, so a wrong entry halfway through fails the read
    // without leaving out partly filled.
    std::vector<std::string> list;
    list.reserve(it->size());
    for (const auto& entry : *it) {
        if (!entry.is_string()) return false;
        list.push_back(entry.get<std::string>());
    }
    out = std::move(list);
    return true;
}

// Decodes all or nothing: one field of the wrong kind drops the whole record, and loadPreferences
// then turns to the legacy record. Missing fields keep the struct's initial values, so a record
// written before a field existed still loads.
std::optional<MacLocalPreferences> decodePreferences(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    MacLocalPreferences prefs;
    if (!readText(json, "petName", prefs.petName) ||
        !readTruth(json, "autoHideInFullscreen", prefs.autoHideInFullscreen) ||
        !readTruth(json, "localHasPairedWatchFallback", prefs.localHasPairedWatchFallback) ||
        !readInteger(json, "snacksCount", prefs.snacksCount) ||
        !readTextList(json, "rewardedEventIDs", prefs.rewardedEventIDs) ||
        !readInteger(json, "rewardedWatermarkMs", prefs.rewardedWatermarkMs) ||
        !readInteger(json, "rewardedMaxSeq", prefs.rewardedMaxSeq)) {
        return std::nullopt;
    }
    return prefs;
}

// The optionals keep "not stored" apart from a stored false, 0 or empty name, because
// migrateLegacyPreferences picks a replacement only for what is absent.
struct LegacyPersisted {
    std::optional<std::string> petName;
    std::optional<bool> autoHideInFullscreen;
    std::optional<bool> hasPairedWatch;
    std::optional<std::int64_t> snacksCount;
};

std::optional<LegacyPersisted> decodeLegacy(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    LegacyPersisted legacy;
    std::string name;
    // One flag serves two keys. That works because each read follows a contains() check, so a
    // successful read has overwritten it and no value leaks from one key to the next.
    bool flag = false;
    std::int64_t count = 0;
    if (json.contains("petName")) {
        if (!readText(json, "petName", name)) return std::nullopt;
        legacy.petName = name;
    }
    if (json.contains("autoHideInFullscreen")) {
        if (!readTruth(json, "autoHideInFullscreen", flag)) return std::nullopt;
        legacy.autoHideInFullscreen = flag;
    }
    if (json.contains("hasPairedWatch")) {
        if (!readTruth(json, "hasPairedWatch", flag)) return std::nullopt;
        legacy.hasPairedWatch = flag;
    }
    if (json.contains("snacksCount")) {
        if (!readInteger(json, "snacksCount", count)) return std::nullopt;
        legacy.snacksCount = count;
    }
    return legacy;
}

// Expects the oldest id first, as rewardRemoteActivities appends them. With 5 ids and a limit of
// 3, the first 2 go; at or under the limit nothing changes.
void keepNewest(std::vector<std::string>& ids, std::size_t limit) {
    if (ids.size() > limit) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(limit));
}

// The widgets have no place of their own for a Windows computer, so both computer kinds share mac.
// The return after the switch covers a value outside the enumerators.
std::optional<WidgetPetPlace> widgetPlaceOf(PetDeviceKind kind) {
    switch (kind) {
        case PetDeviceKind::watch: return WidgetPetPlace::watch;
        case PetDeviceKind::iphone: return WidgetPetPlace::iphone;
        case PetDeviceKind::mac:
        case PetDeviceKind::windows: return WidgetPetPlace::mac;
    }
    return WidgetPetPlace::mac;
}

std::optional<WidgetPetPlace> widgetPlaceOf(const PetState& state) {
    switch (state.location) {
        case PetLocation::watch: return WidgetPetPlace::watch;
        case PetLocation::iphone: return WidgetPetPlace::iphone;
        case PetLocation::mac:
        case PetLocation::windows: return WidgetPetPlace::mac;
        case PetLocation::traveling:
            // A pet on its way is shown at its destination already: travelling to a watch gives
            // watch. Without a travel record there is no destination to read, and iphone stands
            // in.
            return state.travel ? widgetPlaceOf(state.travel->to) : std::optional{WidgetPetPlace::iphone};
        case PetLocation::visiting: return WidgetPetPlace::visiting;
    }
    return std::nullopt;
}

}  // namespace

// ---- construction ----

MacPresenceStore::MacPresenceStore(Services services) : services_(std::move(services)) {
    // Steps 2 and 3 are the members' initial values. Step 4: the local preferences.
    const MacLocalPreferences prefs = loadPreferences();

    Defaults& standard = standardDefaults();
    RegisteredDevice device;
    device.deviceId = PetPresenceCoordinator::makeDeviceId(PetDeviceKind::mac, standard);
    device.kind = PetDeviceKind::mac;
    device.name = deviceName(services_.hostName ? services_.hostName->localizedName() : std::nullopt);
    device.hasPushToken = false;
    device.lastActiveAt = roundedToWholeMilliseconds(now());
    device.activeScore = 0;

    // Created before the fields below are filled, since followYouEnabled_ takes its first value
    // from the coordinator and not from the local preferences.
    coordinator_ = std::make_unique<PetPresenceCoordinator>(
        PetPresenceCoordinator::Services{services_.runLoop, services_.notifications, services_.webSockets,
                                         services_.clock, services_.calendar},
        std::move(device), nullptr, services_.storageDirectory, standard, appGroupDefaults(), services_.router,
        services_.eventFlushDelaySeconds, PetPresenceCoordinator::WatchSender{}, services_.maintenanceIntervalSeconds,
        std::nullopt);
    coordinator_->onWidgetPresenceChanged = guarded([this] { reloadWidgetsOnPresenceChange(); });

    // These values go straight into the observed fields and not through the setters, so loading
    // does not write the preferences back or push the pet's name to the profile.
    petName_.set(prefs.petName);
    followYouEnabled_.set(coordinator_->presence()->state.followYouEnabled);
    autoHideInFullscreen_.set(prefs.autoHideInFullscreen);
    localHasPairedWatchFallback_.set(prefs.localHasPairedWatchFallback);
    snacksCount_.set(prefs.snacksCount);
    rewardedEventIDs_ = prefs.rewardedEventIDs;
    // A stored list may be longer than the limit, so it is cut on loading as well as on saving.
    keepNewest(rewardedEventIDs_, kMaxRewardedEventIDs);
    rewardedWatermarkMs_ = prefs.rewardedWatermarkMs;
    rewardedMaxSeq_ = prefs.rewardedMaxSeq;

    coordinator_->onRemoteRemindersSynced = guarded(
        [this](std::optional<std::int64_t> quietUntil, std::optional<SyncedReminderPreferences> reminders) {
            handleRemoteRemindersSynced(quietUntil, std::move(reminders));
        });
    coordinator_->onRelayAuthRevoked = guarded(
        [this](const std::string& code, const std::string& signerID) { handleRelayAuthRevoked(code, signerID); });

    constructIdentityParts();
    constructRecordsParts();

    // The first mirror runs at once, so the location and widget data are set when construction
    // ends. It can also grant snacks and save, so the snack count and the reward bookkeeping must
    // be loaded by now; otherwise events rewarded in an earlier run would count again.
    mirrorCoordinator();

    // Every change of the coordinator's presence or local view mirrors on a later turn,
    // once the change has taken effect.
    auto mirrorLater = [this] { services_.runLoop.post(guarded([this] { mirrorCoordinator(); })); };
    cancellables_.push_back(coordinator_->presence().subscribe([mirrorLater](const PetPresence&) { mirrorLater(); }));
    cancellables_.push_back(coordinator_->localView().subscribe([mirrorLater](const LocalPetView&) { mirrorLater(); }));
    // The outer guard covers the notification and the inner one the posted turn, because the store
    // may be destroyed between the two.
    cancellables_.push_back(services_.notifications.observe(
        std::string(kSkinPickedNotification),
        guarded([this] { services_.runLoop.post(guarded([this] { onSkinPicked(); })); })));
}

// The liveness token goes first, so a callback that runs while the subscriptions are being
// cancelled already finds it released.
MacPresenceStore::~MacPresenceStore() {
    // Pending tasks and callbacks find the store gone from here on.
    alive_.reset();
    cancellables_.clear();
}

// An injected clock takes precedence over the run loop's wall clock. Code in this class that needs
// the time should ask here, so that one clock decides all of it.
PresenceDate MacPresenceStore::now() const {
    if (services_.clock) return services_.clock();
    return PresenceDate::fromMillis(services_.runLoop.epochMillis());
}

Defaults& MacPresenceStore::appGroupDefaults() const { return services_.widgets.suites.appGroupDefaults(); }

Defaults& MacPresenceStore::standardDefaults() const { return services_.widgets.suites.standardDefaults(); }

std::string MacPresenceStore::deviceName(const std::optional<std::string>& hostName) {
    if (!hostName) return std::string(kDefaultDeviceName);
    // Trimming comes before cutting, so surrounding blanks do not use up the permitted length, and
    // a name made only of blanks gets the default.
    const std::string trimmed = trimWhitespace(*hostName);
    if (trimmed.empty()) return std::string(kDefaultDeviceName);
    return truncateGraphemes(trimmed, kDeviceNameMaxCharacters);
}

void MacPresenceStore::onSkinPicked() {
    // The catalog stores the choice before it posts; the text there is the picked id.
    const auto skinId = standardDefaults().string(PetPresenceCoordinator::kCurrentSkinKey);
    // With no stored choice there is nothing to hand on, and the coordinator keeps its current
    // skin.
    if (!skinId) return;
    coordinator_->setSkin(*skinId, std::nullopt);
}

// ---- mirroring ----

void MacPresenceStore::mirrorCoordinator() {
    // Translates the coordinator's state and local view into the fields this store exposes. It may
    // run many times for one state, so each step has to be repeatable: fields are set to derived
    // values, rewards are checked against their bookkeeping, and the widget sync compares with
    // what it last sent.
    const PetPresence& presence = coordinator_->presence().value();
    const PetState& state = presence.state;
    const LocalPetView& view = coordinator_->localView().value();

    version_.set(state.version);
    // The setter compares with the coordinator again. The value came from there, so the second
    // comparison finds no difference and the change is not sent back as a new request.
    if (state.followYouEnabled != followYouEnabled_.value()) setFollowYouEnabled(state.followYouEnabled);

    // Only the location changes here; the last destination and departure time stay as they were
    // while the pet is at home.
    if (view.is<LocalPetView::Here>()) {
        location_.set(MacPetLocation::mac);
    } else if (const auto* leaving = view.as<LocalPetView::Leaving>()) {
        const MacPetLocation to = macPetLocationOf(leaving->to);
        destinationWhenAway_.set(to);
        // The state's arrival time is preferred as the departure time. Without one, the current
        // time is taken only if no departure is known yet, so repeated mirrors of the same
        // departure do not keep moving it forward.
        if (state.lastArrivedAt) {
            lastDepartedMacAt_.set(state.lastArrivedAt);
        } else if (!lastDepartedMacAt_.value()) {
            lastDepartedMacAt_.set(now());
        }
        location_.set(to);
    } else if (view.is<LocalPetView::Incoming>()) {
        location_.set(MacPetLocation::traveling);
    } else if (const auto* window = view.as<LocalPetView::Window>()) {
        // A window onto a pet at another computer, of either kind, reads as otherMac, whereas mac
        // in location_ means the pet is on this one.
        if (window->at == PetDeviceKind::mac || window->at == PetDeviceKind::windows) {
            destinationWhenAway_.set(MacPetLocation::otherMac);
            location_.set(MacPetLocation::otherMac);
        } else {
            const auto& devices = presence.registry.devices;
            const bool hasPhone = std::any_of(devices.begin(), devices.end(), [](const RegisteredDevice& d) {
                return d.kind == PetDeviceKind::iphone;
            });
            // All three conditions must hold. At version 0 with a phone registered, for example,
            // the pet is shown where the window points, not here.
            if (state.version == 0 && !state.holderDeviceId && !hasPhone) {
                // Nobody has claimed this fresh pet, and there is no phone: it shows here.
                location_.set(MacPetLocation::mac);
            } else {
                const MacPetLocation at = macPetLocationOf(window->at);
                destinationWhenAway_.set(at);
                location_.set(at);
            }
        }
        if (state.lastArrivedAt) lastDepartedMacAt_.set(state.lastArrivedAt);
    } else if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) {
        const MacPetLocation to = macPetLocationOf(transit->to);
        destinationWhenAway_.set(to);
        location_.set(to);
    } else if (view.is<LocalPetView::VisitingFriend>()) {
        // A visit to a friend has no location of its own in this store, so it reads as the phone.
        // The widgets do tell it apart, through widgetPlaceOf.
        destinationWhenAway_.set(MacPetLocation::iphone);
        location_.set(MacPetLocation::iphone);
    }

    rewardRemoteActivities();
    syncWidgetPresence();
}

// Counts every watch in the registry, however long ago it was last active.
int MacPresenceStore::registeredWatchCount() const {
    const auto& devices = coordinator_->presence()->registry.devices;
    return static_cast<int>(std::count_if(devices.begin(), devices.end(), [](const RegisteredDevice& d) {
        return d.kind == PetDeviceKind::watch;
    }));
}

// ---- setters ----

void MacPresenceStore::setFollowYouEnabled(bool enabled) {
    followYouEnabled_.set(enabled);
    // Called both by mirrorCoordinator and for a local choice. Only a value that differs from the
    // coordinator's is passed on, which ends the loop between the two.
    if (enabled != coordinator_->presence()->state.followYouEnabled) coordinator_->setFollowYou(enabled, std::nullopt);
}

void MacPresenceStore::setAutoHideInFullscreen(bool on) {
    // The record is written only when set() reports a change, so assigning the same value again
    // costs no write.
    if (autoHideInFullscreen_.set(on)) saveLocalPreferences();
}

void MacPresenceStore::setLocalHasPairedWatchFallback(bool on) {
    if (localHasPairedWatchFallback_.set(on)) saveLocalPreferences();
}

void MacPresenceStore::setSnacksCount(std::int64_t count) {
    if (snacksCount_.set(count)) saveLocalPreferences();
}

// ---- local preferences and the pet's name ----

std::optional<MacLocalPreferences> MacPresenceStore::decodeLocalPreferences(const nlohmann::json& json) {
    return decodePreferences(json);
}

std::optional<MacLocalPreferences> MacPresenceStore::migrateLegacyPreferences(
    const nlohmann::json& json, const std::function<std::string()>& storedName) {
    const auto legacy = decodeLegacy(json);
    if (!legacy) return std::nullopt;
    MacLocalPreferences prefs;
    // The stored name is looked up only when the legacy record lacks one; a name present there is
    // used as it stands.
    prefs.petName = legacy->petName ? *legacy->petName : storedName();
    prefs.autoHideInFullscreen = legacy->autoHideInFullscreen.value_or(true);
    prefs.localHasPairedWatchFallback = legacy->hasPairedWatch.value_or(false);
    // Counts below 1 become 0: -4 gives 0 and 7 stays 7. The reward bookkeeping has no legacy
    // fields, so it keeps the struct's initial values.
    if (legacy->snacksCount) prefs.snacksCount = *legacy->snacksCount < 1 ? 0 : *legacy->snacksCount;
    return prefs;
}

// The keys must match those in decodePreferences letter for letter. A key spelled differently
// there would read as absent and silently give the default.
nlohmann::json MacPresenceStore::encodeLocalPreferences(const MacLocalPreferences& prefs) {
    nlohmann::json record = nlohmann::json::object();
    record["petName"] = prefs.petName;
    record["autoHideInFullscreen"] = prefs.autoHideInFullscreen;
    record["localHasPairedWatchFallback"] = prefs.localHasPairedWatchFallback;
    record["snacksCount"] = prefs.snacksCount;
    record["rewardedEventIDs"] = prefs.rewardedEventIDs;
    record["rewardedWatermarkMs"] = prefs.rewardedWatermarkMs;
    record["rewardedMaxSeq"] = prefs.rewardedMaxSeq;
    return record;
}

MacLocalPreferences MacPresenceStore::loadPreferences() const {
    const Defaults& group = appGroupDefaults();
    const auto storedName = [this, &group] { return ReminderSettings::petName(group, services_.widgets.suites); };
    // The current record wins over the legacy one. A record that is present but does not decode is
    // treated like a missing one, so the search goes on to the next source and ends with the
    // stored name and default values.
    if (const auto stored = group.record(kPreferencesKey)) {
        if (auto prefs = decodeLocalPreferences(*stored)) return *prefs;
    }
    if (const auto stored = group.record(kLegacyPreferencesKey)) {
        // Returned, not written: it reaches the current key with the next save.
        if (auto prefs = migrateLegacyPreferences(*stored, storedName)) return *prefs;
    }
    MacLocalPreferences prefs;
    prefs.petName = storedName();
    return prefs;
}

// Writes the whole record from the fields in memory, so any setter that saves also stores the
// reward bookkeeping as it stands at that moment. Code that changes several of these fields must
// update them all before it triggers the save.
void MacPresenceStore::saveLocalPreferences() {
    MacLocalPreferences prefs;
    prefs.petName = trimWhitespace(petName_.value());
    if (prefs.petName.empty()) prefs.petName = std::string(kDefaultPetName);
    prefs.autoHideInFullscreen = autoHideInFullscreen_.value();
    prefs.localHasPairedWatchFallback = localHasPairedWatchFallback_.value();
    // The stored count is never negative: -2 in memory is written as 0.
    prefs.snacksCount = std::max<std::int64_t>(snacksCount_.value(), 0);
    prefs.rewardedEventIDs = rewardedEventIDs_;
    keepNewest(prefs.rewardedEventIDs, kMaxRewardedEventIDs);
    prefs.rewardedWatermarkMs = rewardedWatermarkMs_;
    prefs.rewardedMaxSeq = rewardedMaxSeq_;
    appGroupDefaults().setRecord(kPreferencesKey, encodeLocalPreferences(prefs));
}

void MacPresenceStore::petNameDidChange(const std::string& previous) {
    // The caller must take previous before it sets the new name; read afterwards, the two would be
    // equal and nothing would be stored or shown.
    if (petName_.value() == previous) return;
    std::string name = trimWhitespace(petName_.value());
    if (name.empty()) name = std::string(kDefaultPetName);
    // The name goes to both defaults suites under its own key, besides the copy in the preferences
    // record. That separate copy is what a later start falls back on when neither record gives a
    // name.
    appGroupDefaults().setString(kPetNameKey, name);
    standardDefaults().setString(kPetNameKey, name);
    saveLocalPreferences();
    syncWidgetPresence();
}

std::string MacPresenceStore::normalizedPetName(std::string_view name) {
    const std::string trimmed = trimWhitespace(name);
    if (trimmed.empty()) return std::string(kDefaultPetName);
    // Cut after trimming, so the limit applies to the visible name. An empty or blank name has
    // already become the default above.
    return truncateGraphemes(trimmed, kPetNameMaxCharacters);
}

void MacPresenceStore::setPetName(std::string_view name) {
    std::string normalized = normalizedPetName(name);
    // Copied before set() replaces it, as petNameDidChange needs the old name to detect a change.
    const std::string previous = petName_.value();
    petName_.set(normalized);
    petNameDidChange(previous);
    // The profile push waits for a later turn, after the local copies are stored. It is posted
    // even when the name did not change, because petNameDidChange returns early only for itself.
    services_.runLoop.post(guarded([this, normalized = std::move(normalized)] { pushPetNameToProfile(normalized); }));
}

// ---- widget presence ----

void MacPresenceStore::syncWidgetPresence() {
    const PetState& state = coordinator_->presence()->state;
    MacWidgetPresenceTuple tuple;
    // At version 0 the place and isHere keep the tuple's initial values, even when
    // mirrorCoordinator shows an unclaimed pet on this computer. The name and skin are still sent.
    if (state.version >= 1) {
        tuple.place = widgetPlaceOf(state);
        tuple.isHere = coordinator_->localView()->is<LocalPetView::Here>();
    }
    tuple.petName = petName_.value();
    if (services_.resolveSkinID) {
        tuple.skinID = services_.resolveSkinID(state.activeSkinId);
    } else {
        tuple.skinID = state.activeSkinId.empty() ? std::string(kBuiltinSkinId) : state.activeSkinId;
    }
    // Checked after the skin id is resolved, so a resolver's answer is held to the same rule: a
    // skin that cannot walk is replaced by the built-in one for the widgets. The coordinator's
    // active skin is not changed.
    if (!skinSupportsWalking(tuple.skinID)) tuple.skinID = std::string(kBuiltinSkinId);

    // Mirroring runs on every presence or view change, many of which do not concern the widgets;
    // an equal tuple ends here without touching the snapshot.
    if (lastSyncedWidgetTuple_ == tuple) return;
    lastSyncedWidgetTuple_ = tuple;
    WidgetSnapshot::updatePresence(services_.widgets, appGroupDefaults(), epochMilliseconds(now()), false, tuple.place,
                                   tuple.isHere, tuple.petName, tuple.skinID, std::nullopt);
}

void MacPresenceStore::reloadWidgetsOnPresenceChange() {
    services_.widgets.reloads.reloadTimelinesIfNeeded(appGroupDefaults(), epochMilliseconds(now()), true);
}

// ---- accessors ----

bool MacPresenceStore::skinSupportsWalking(std::string_view skinId) const {
    if (skinId == kBuiltinSkinId) return true;
    // Custom skins are accepted by their prefix alone, without asking for clips. For the rest, a
    // missing lookup or an empty clip list means no.
    if (skinId.starts_with("custom.")) return true;
    if (!services_.skinClipIDs) return false;
    const std::vector<std::string> clips = services_.skinClipIDs(skinId);
    if (clips.empty()) return false;
    const auto has = [&clips](std::string_view id) { return std::find(clips.begin(), clips.end(), id) != clips.end(); };
    // Both clips are required: a skin with "walk" and "sit" but no "sittostand" is refused.
    return has("walk") && has("sittostand");
}

bool MacPresenceStore::hasOtherAccountDevice() const {
    // An unpaired store answers false whatever the registry holds. Once paired, this computer's
    // own entry does not count, so a registry with only that entry also gives false.
    if (!isCloudPaired_.value()) return false;
    const PetPresence& presence = coordinator_->presence().value();
    const auto& devices = presence.registry.devices;
    return std::any_of(devices.begin(), devices.end(), [&presence](const RegisteredDevice& d) {
        return d.deviceId != presence.localDevice.deviceId;
    });
}

// ---- snack rewards ----

void MacPresenceStore::rewardRemoteActivities() {
    // Grants one snack for each stand or stretch logged by another device. Three records prevent a
    // second grant: the ids already rewarded, the highest sequence number seen, and the latest
    // event time, which serves events without a sequence number.
    const PetPresence& presence = coordinator_->presence().value();
    const std::string& local = presence.localDevice.deviceId;
    const auto& events = presence.eventLog.events;
    if (events.empty()) return;

    // The set answers lookups, while the vector keeps the order that keepNewest needs to drop the
    // oldest ids. Both must receive each new id.
    std::unordered_set<std::string> rewarded(rewardedEventIDs_.begin(), rewardedEventIDs_.end());

    // Bookkeeping that lost its watermark and sequence (kept ids only) is rebuilt from the
    // events still in the log before anything is rewarded.
    if (rewardedWatermarkMs_ == 0 && rewardedMaxSeq_ == 0 && !rewarded.empty()) {
        for (const PetEvent& event : events) {
            if (!rewarded.contains(event.id)) continue;
            // If the kept ids match log events with sequence numbers 5 and 7, the maximum becomes
            // 7; the loop below then passes over an unknown event numbered 6 and rewards one
            // numbered 8.
            rewardedWatermarkMs_ = std::max(rewardedWatermarkMs_, epochMilliseconds(event.at));
            if (event.seq) rewardedMaxSeq_ = std::max(rewardedMaxSeq_, *event.seq);
        }
    }

    std::int64_t n = 0;
    for (const PetEvent& event : events) {
        if (event.deviceId == local) continue;
        if (event.type != PetEventType::stood && event.type != PetEventType::stretched) continue;
        const std::int64_t t = epochMilliseconds(event.at);
        if (rewarded.contains(event.id)) {
            // An event rewarded earlier still raises both marks, so they keep up with the log even
            // if they were behind the kept ids. It adds no snack.
            rewardedWatermarkMs_ = std::max(rewardedWatermarkMs_, t);
            if (event.seq && *event.seq > rewardedMaxSeq_) rewardedMaxSeq_ = *event.seq;
            continue;
        }
        if (!event.seq) {
            // Without a sequence number, age decides. For illustration, with a watermark of 5000
            // and a window of 1000, an event at 3999 is skipped and one at 4000 is still rewarded.
            // A watermark of 0 means nothing was recorded yet, so no event is too old.
            if (rewardedWatermarkMs_ > 0 && t < rewardedWatermarkMs_ - kRewardWindowMs) continue;
        } else {
            // With a sequence number, time plays no part: at a maximum of 12, number 12 is
            // skipped, while 13 is rewarded and becomes the new maximum. This also holds for ids
            // that keepNewest has since dropped.
            if (*event.seq <= rewardedMaxSeq_) continue;
            rewardedMaxSeq_ = *event.seq;
        }
        // Recorded at once, so a second entry with the same id later in this log is not rewarded
        // again.
        rewarded.insert(event.id);
        rewardedEventIDs_.push_back(event.id);
        rewardedWatermarkMs_ = std::max(rewardedWatermarkMs_, t);
        ++n;
    }
    if (n > 0) {
        // Trimmed before setSnacksCount, whose save stores the ids, the marks and the new count in
        // one record. When nothing was granted there is no save, and marks raised in this pass
        // stay in memory until the next one.
        keepNewest(rewardedEventIDs_, kMaxRewardedEventIDs);
        setSnacksCount(snacksCount_.value() + n);
    }
}

}  // namespace nappaw
