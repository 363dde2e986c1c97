#pragma once
// The application's observable store of the shared pet's presence as this computer sees it.
// It owns the process's presence coordinator, mirrors the coordinator's presence and local
// view into its own published values, and keeps a few local records of its own (the local
// preferences, the pet's name, the rewarded remote events, the widget tuple).
//
// House rules (those of PetPresenceCoordinator, for every file of this class):
// - Main actor only. Work the platform would run "later" is a RunLoop timer or a
//   RunLoop::post; a task's handle is a TimerHandle the store keeps.
// - Asynchronous operations take a completion that may be empty and is called exactly
//   once when given, on the run loop.
// - Nothing that outlives a call holds the store strongly: every timer body, posted
//   closure, relay completion and outside callback wraps itself in `guarded(...)` and runs
//   only while the store exists.
// - "now": operations that take an optional time read the clock once when none is given
//   and use that one instant for every step.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/Calendar.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceTexts.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/store/MacFriendsInboxFallback.hpp"
#include "presence/MacPetLocation.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsError.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/MacTodayTally.hpp"
#include "wellness/WidgetSupplementalState.hpp"

namespace nappaw {

class AppGroupSuite;
class Defaults;
class HostName;
class NotificationCenter;
class PresenceLANPeer;
class SecretStore;
class ServiceDiscovery;
class StreamSockets;
class LocalNetworks;
struct PresenceLANMessage;
class WatchRouter;
class WebSocketClient;
struct ReminderSettings;
struct WidgetContext;

// The store's own record under "mac.presence.prefs.v1" in the app-group defaults.
struct MacLocalPreferences {
    std::string petName = "77";
    bool autoHideInFullscreen = true;
    bool localHasPairedWatchFallback = false;
    std::int64_t snacksCount = 2;
    std::vector<std::string> rewardedEventIDs;
    std::int64_t rewardedWatermarkMs = 0;
    std::int64_t rewardedMaxSeq = 0;
    friend bool operator==(const MacLocalPreferences&, const MacLocalPreferences&) = default;
};

// The presence last written to the widget state.
struct MacWidgetPresenceTuple {
    std::optional<WidgetPetPlace> place;
    std::optional<bool> isHere;
    std::string petName;
    std::string skinID;
    friend bool operator==(const MacWidgetPresenceTuple&, const MacWidgetPresenceTuple&) = default;
};

class MacPresenceStore {
public:
    template <class T>
    using Completion = std::function<void(T)>;
    using Done = std::function<void()>;

    static constexpr std::string_view kPreferencesKey = "mac.presence.prefs.v1";
    static constexpr std::string_view kLegacyPreferencesKey = "mac.presence.mock.v1";
    static constexpr std::string_view kPetNameKey = "pet.name.v1";
    static constexpr std::string_view kDefaultPetName = "77";
    static constexpr std::size_t kPetNameMaxCharacters = 16;
    static constexpr std::size_t kMaxRewardedEventIDs = 500;
    static constexpr std::int64_t kRewardWindowMs = 600'000;
    static constexpr std::size_t kDeviceNameMaxCharacters = 32;
    static constexpr std::string_view kDefaultDeviceName = "电脑";
    static constexpr std::string_view kBuiltinSkinId = "builtin.77art";
    // Posted by the skin catalog when the user picks a skin (no object: the choice is read
    // from "character.currentSkin.v1" in the standard defaults).
    static constexpr std::string_view kSkinPickedNotification = "SkinCatalog.userDidPickSkin";

    // What the store needs of the app. Everything referenced outlives the store.
    struct Services {
        RunLoop& runLoop;
        NotificationCenter& notifications;
        // Opens the coordinator's live sockets.
        WebSocketClient& webSockets;
        // The app-group suite and the widget reloads (the app's one WidgetContext).
        const WidgetContext& widgets;
        // This computer's name for the device record; none: "电脑".
        const HostName* hostName = nullptr;
        // Where the coordinator keeps its cache (the user's data folder).
        std::filesystem::path storageDirectory{};
        WatchRouter* router = nullptr;
        // The store's and the coordinator's clock; the run loop's wall clock when empty.
        PetPresenceCoordinator::Clock clock{};
        Calendar calendar = Calendar::system();
        // The coordinator's maintenance interval; none: no maintenance loop (tests).
        std::optional<double> maintenanceIntervalSeconds = 5.0;
        double eventFlushDelaySeconds = 0.6;
        // The usable form of a skin id (the skin catalog's resolvedSkinID); empty: the id
        // itself when not empty, else the built-in cat.
        std::function<std::string(std::string_view)> resolveSkinID{};
        // The clip ids of a built-in skin's clip catalog (empty when it has none); empty:
        // no built-in skin but the cat has clips.
        std::function<std::vector<std::string>(std::string_view)> skinClipIDs{};

        // ---- services of signer, identity, inbox, reminders, pushes ----
        // The desktop keyring of the keys; none: no key is ever found.
        SecretStore* secrets = nullptr;
        // The keyring access group of the account identity (keychainAccessGroup()).
        std::optional<std::string> keychainAccessGroup{};
        // The server's requests; none: the server counts as not configured.
        HttpTransport* http = nullptr;
        // The same-network peer's services; any missing: no LAN peer is started.
        ServiceDiscovery* discovery = nullptr;
        StreamSockets* sockets = nullptr;
        const LocalNetworks* localNetworks = nullptr;
        // The production configuration; FriendsConfig::production() when empty.
        std::function<FriendsConfig()> productionConfig{};
        // The shared fish wallet and the custom avatar sync (each may be empty: skipped).
        std::function<bool()> fishIsOffline{};
        std::function<void()> fishStart{};
        std::function<void(bool flushOutbox, bool settle, std::function<void()> done)> fishSync{};
        std::function<void()> fishResetForAccountDeletion{};
        std::function<void(std::function<void()> done)> avatarSync{};

        // ---- services of labels, travel requests, day records and recordings ----
        // The language of the away notes (Latin names in Chinese sentences get spaces).
        PresenceTextLanguage language = PresenceTextLanguage::chinese;
        // The fish wallet's once-a-day report of the drink goal (empty: skipped).
        std::function<void(PresenceDate at, const Calendar& calendar)> reportDrinkGoalReached{};
    };

    // Builds the coordinator, loads the local preferences, mirrors the coordinator once
    // (the first widget write) and subscribes to its changes and to skin picks.
    explicit MacPresenceStore(Services services);
    ~MacPresenceStore();
    MacPresenceStore(const MacPresenceStore&) = delete;
    MacPresenceStore& operator=(const MacPresenceStore&) = delete;

    // ---- store core, preferences, widget sync, accessors, snack rewards ----

    PetPresenceCoordinator& coordinator() { return *coordinator_; }
    const PetPresenceCoordinator& coordinator() const { return *coordinator_; }
    // The same-network peer of the account; none until an identity is active.
    const std::shared_ptr<PresenceLANPeer>& lanPeer() const { return lanPeer_; }
    const std::optional<std::string>& activeIdentityID() const { return activeIdentityID_; }
    const std::vector<std::string>& rewardedEventIDs() const { return rewardedEventIDs_; }
    std::int64_t rewardedWatermarkMs() const { return rewardedWatermarkMs_; }
    std::int64_t rewardedMaxSeq() const { return rewardedMaxSeq_; }
    const std::optional<MacWidgetPresenceTuple>& lastSyncedWidgetTuple() const { return lastSyncedWidgetTuple_; }
    // Told when the relay reports a new quiet-until time; set by the world.
    std::function<void(std::optional<PresenceDate>)> onRemoteQuietUntilChanged;

    // Published values.
    const Published<std::string>& petName() const { return petName_; }
    const Published<MacPetLocation>& location() const { return location_; }
    const Published<MacPetLocation>& destinationWhenAway() const { return destinationWhenAway_; }
    const Published<std::optional<PresenceDate>>& lastDepartedMacAt() const { return lastDepartedMacAt_; }
    const Published<std::int64_t>& version() const { return version_; }
    const Published<bool>& followYouEnabled() const { return followYouEnabled_; }
    const Published<bool>& autoHideInFullscreen() const { return autoHideInFullscreen_; }
    const Published<bool>& localHasPairedWatchFallback() const { return localHasPairedWatchFallback_; }
    const Published<std::int64_t>& snacksCount() const { return snacksCount_; }
    const Published<bool>& isCloudPaired() const { return isCloudPaired_; }

    // Setters. followYouEnabled tells the coordinator when it disagrees; the other three
    // save the local preferences when the value changed.
    void setFollowYouEnabled(bool enabled);
    void setAutoHideInFullscreen(bool on);
    void setLocalHasPairedWatchFallback(bool on);
    void setSnacksCount(std::int64_t count);

    // Mirrors the coordinator into the published values, then rewards remote activities
    // and syncs the widget presence.
    void mirrorCoordinator();
    // The number of watches in the presence's device registry.
    int registeredWatchCount() const;

    // Local preferences: the record at construction (the current record, else the legacy
    // one migrated, else the defaults) and its save.
    MacLocalPreferences loadPreferences() const;
    // The record's readers and writer (the suite is a file on disk: outside input). A key
    // present with a value of another kind makes the whole record unreadable (none).
    static std::optional<MacLocalPreferences> decodeLocalPreferences(const nlohmann::json& json);
    // The record of earlier versions migrated; `storedName` gives the name when it has none.
    static std::optional<MacLocalPreferences> migrateLegacyPreferences(const nlohmann::json& json,
                                                                       const std::function<std::string()>& storedName);
    static nlohmann::json encodeLocalPreferences(const MacLocalPreferences& prefs);
    void saveLocalPreferences();
    // Persists and propagates the published name when it differs from `previous`.
    void petNameDidChange(const std::string& previous);

    // Widget presence: writes place, here-flag, name and skin when the four changed; the
    // coordinator's widget-snapshot callback reloads the widgets at once.
    void syncWidgetPresence();
    void reloadWidgetsOnPresenceChange();

    // Whether a skin's clips can walk ("walk" and "sittostand" both present).
    bool skinSupportsWalking(std::string_view skinId) const;
    // Cloud-paired, and the registry lists a device other than this one.
    bool hasOtherAccountDevice() const;
    // Trimmed; "77" when empty; otherwise its first 16 characters as a person counts them.
    static std::string normalizedPetName(std::string_view name);
    // Publishes the normalised name, persists it when it changed and sends it to the profile.
    void setPetName(std::string_view name);

    // Counts stands and stretch sets of the account's other devices into snacksCount.
    void rewardRemoteActivities();

    // The device name of the record: the host's name trimmed, cut to 32 characters; "电脑"
    // when missing or empty.
    static std::string deviceName(const std::optional<std::string>& hostName);

    // ---- signer, identity, inbox, reminders, pushes ----
    static constexpr std::string_view kCloudSyncPausedKey = "mac.cloudSyncPaused.v1";
    static constexpr std::string_view kPairedViaCodeKey = "mac.pairedViaCode.v1";
    static constexpr std::string_view kStandaloneIdentityKey = "mac.identity.standalone.v1";
    static constexpr std::string_view kDeviceIdentityPrefix = "dev:";

    // The signer for a configuration: the stored device key when its owner id is present
    // and not empty, else the stored account identity, else none. Reads the keyring anew.
    static std::optional<PelkoAuthSigner> makeSigner(SecretStore* secrets,
                                                     const std::optional<std::string>& accessGroup,
                                                     const FriendsConfig& config);
    // The pause flag, and a signer exists for the production configuration.
    static bool isCloudSyncPaused(SecretStore* secrets, const std::optional<std::string>& accessGroup,
                                  const Defaults& standard, const FriendsConfig& production);
    std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const;
    FriendsConfig productionConfig() const;
    bool hasSigner() const;
    bool isCloudSyncPaused() const;
    // Paused with a signer and not cloud-paired: the resume button shows.
    bool canResumeCloudSync() const;
    // Clears the pause, relinks (forced) and syncs the fish wallet when it is online.
    void resumeCloudSync(Done done = {});
    // This computer holds the account it syncs with (its own identity issued the device key).
    bool holdsAccountIdentity() const;

    // Wires the relay client (and, for the account, the LAN peer) for one key; nothing
    // when that key is already active.
    void activateDeviceIdentity(const PelkoDeviceKey& key, const std::string& ownerID, const FriendsConfig& config);
    void activateAccountIdentity(const FriendsIdentity& identity, const FriendsConfig& config);
    // Takes the wiring down, optionally deleting keys; leaves the pet at home, unlinked.
    void disconnectCloud(bool removeAccountKeys, bool removeDeviceKey);

    // Derives the link state from the keyring, the pause and the configuration, wires it,
    // then syncs with the relay. Never fails.
    void refreshIdentityLink(bool force, Done done = {});
    // Asks the server to merge the pending standalone identity into the account.
    void mergePendingStandaloneIdentity(Done done = {});

    // The relay's reminder news, its revocation of this computer, this computer's pause.
    void applyRemoteReminders(std::optional<std::int64_t> quietUntilMillis,
                              std::optional<SyncedReminderPreferences> reminders);
    // The relay revoked the signer with this key id; nothing happens when another signer
    // is current by the time the revocation is handled.
    void relayAuthorizationRevoked(const std::string& code, const std::string& signerID);
    void setQuietUntil(std::optional<PresenceDate> quietUntil, Done done = {});
    // A same-network peer's message: merged on a later turn, without a device list.
    void handleLANMessage(const PresenceLANMessage& message);
    // After this computer was paired: refresh, merge, fish wallet, avatar packs.
    void finishPairing(Done done = {});
    MacFriendsInboxFallback& friendsInboxFallback() { return *friendsInboxFallback_; }
    const MacFriendsInboxFallback& friendsInboxFallback() const { return *friendsInboxFallback_; }

    // Converts the settings and asks the coordinator to push them with no quiet-until time.
    void pushReminderSettings(const ReminderSettings& settings);
    // Sends the pet's name to the profile (skipped without base URL, signer, or while paused).
    void pushPetNameToProfile(const std::string& name);

    // ---- labels, travel requests, day records and recordings ----
    // Where the pet is, as the menu and the window name it ("串门" while visiting a friend).
    std::string locationLabel() const;
    // The pet is on its way away from or through this computer.
    bool isPetInTransit() const;
    // The name of the other device involved, only when its place alone does not name it.
    std::optional<std::string> otherDeviceLabel() const;
    // The note on the empty cat tree.
    std::string awayNoteText() const;

    // Travel requests: each shows its provisional values at once, asks the coordinator on a
    // later turn and mirrors it afterwards (also when the coordinator changed nothing).
    void callPetOver();
    void summonForStretch();
    // The world's arrival animation is over while the pet may still be incoming.
    void completeArrival();
    void confirmArrivalNow(Done done = {});
    void markDepartedNow(MacPetLocation destination, PetTravelReason reason);
    void leaveForDeviceAway();
    void holdDeparture(Done done = {});
    void confirmDeparture(Done done = {});
    // Completes with whether the relay applied the cancel (false without a relay).
    void cancelDeparture(Completion<bool> completion);

    // Day records: the hours this computer counted a stand and the water-equivalent of the
    // drinks logged here, each kept for one day only in the app-group defaults.
    static constexpr std::string_view kStandHoursKey = "mac.stand.hours.v1";
    static constexpr std::string_view kLocalDrinkMLKey = "mac.localDrinkML.v1";
    // "%04d-%02d-%02d" of the local date.
    static std::string dayKey(PresenceDate date, const Calendar& calendar);
    std::set<int> loadStandHours(std::string_view day) const;
    void saveStandHours(const std::set<int>& hours, std::string_view day);
    std::map<std::string, std::int64_t> loadLocalDrinkML(std::string_view day) const;
    void saveLocalDrinkML(const std::map<std::string, std::int64_t>& mlByEventID, std::string_view day);
    // The day's counts: the account's event log, this computer's drink record and the widget
    // state, field by field the larger.
    MacTodayTally todayTally(PresenceDate date, const Calendar& calendar) const;
    // The day's water goal in ml (500...5000).
    std::int64_t dailyWaterGoalML() const;

    // Recordings: booked in the day records and the widget state at once, the presence
    // event follows on a later turn. Each returns the day's counts after it.
    MacTodayTally recordStandUp(PresenceDate date, const Calendar& calendar);
    MacTodayTally recordStretch(int reps, PresenceDate date);
    MacTodayTally recordDrink(DrinkSource source, std::optional<std::int64_t> amountML, PresenceDate date,
                              const Calendar& calendar);
    void recordFishSnackFed(Done done = {});
    // Bumped after every recording that booked something (observers re-read the tallies).
    const Published<std::uint64_t>& recordsChanged() const { return recordsChanged_; }
    // Appends one event of this computer to the account's log, applies it (same-network
    // peers included) and uploads it (at once from 50 pending events, else after the flush
    // delay). `at`: the event time, else the coordinator's clock when appending.
    void appendLocalEvent(PetEventType type, PetEventPayload payload, std::optional<PresenceDate> at,
                          std::optional<std::string> id, Done done = {});

    // ---- joining and deletion ----
    // Joins the account of a version-1 pairing link ("pelko-pair://v1/" code "#" key): redeems
    // the code, opens the bundle, stores the account identity (parking a different one for
    // the merge), then relinks, merges and syncs the fish wallet. Fails with badPayload for any
    // other text or a bundle of another environment than "production" (before anything is
    // stored), or with the redeem, bundle or keyring error.
    void joinWithPairingLink(std::string_view linkText, Completion<std::expected<void, ServerCallError>> done);
    // Stores the QR sheet's device key with its owner and parks this computer's own account
    // identity for the merge; fails only when the key cannot be stored (nothing else happens).
    // The sheet runs finishPairing() afterwards.
    std::expected<void, FriendsError> adoptDeviceKey(PelkoDeviceKey key, const std::string& ownerID);
    // Removes this computer from the account and disconnects; always ends unlinked.
    void exitPairing(Done done = {});
    // Deletes the account (or, with a device key, this computer from it) and wipes the local
    // traces. true: only this computer was disconnected, the account still exists; false: the
    // account is gone from here. An error: nothing local was wiped.
    void deleteAccountAndLocalData(Completion<std::expected<bool, ServerCallError>> done);
    // Removes the keys, flags and day records of the account on this computer and leaves the
    // store unlinked with the pet at home. Never fails.
    void wipeLocalAccountData();
    // Bumped at the end of each of the operations above that changed keys or flags (a join,
    // an adoption, an exit, a wipe): observers re-read hasSigner(), canResumeCloudSync() and
    // holdsAccountIdentity().
    const Published<std::uint64_t>& pairingChanged() const { return pairingChanged_; }

private:
    // ---- core internals ----
    std::weak_ptr<const int> guard() const { return alive_; }
    template <class F>
    auto guarded(F fn) const {
        return [weak = guard(), fn = std::move(fn)](auto&&... args) mutable {
            if (weak.expired()) return;
            fn(std::forward<decltype(args)>(args)...);
        };
    }
    PresenceDate now() const;
    Defaults& appGroupDefaults() const;
    Defaults& standardDefaults() const;
    void onSkinPicked();

    // Set by the constructor of each section (placeholders until filled).
    void constructIdentityParts();
    void constructRecordsParts();
    // Stops the LAN peer, the inbox fallback and the relay (and with it the live socket); no
    // identity is active afterwards.
    void unlinkRelay();

    // ---- identity and sync internals ----
    // The coordinator's handlers (installed at construction, each guarded).
    void handleRemoteRemindersSynced(std::optional<std::int64_t> quietUntilMillis,
                                     std::optional<SyncedReminderPreferences> reminders);
    void handleRelayAuthRevoked(const std::string& code, const std::string& signerID);
    // The presence's registry lists a device other than this one.
    bool hasOtherRegisteredDevice() const;

    // ---- joining and deletion internals ----
    // DELETE "/v1/me" with the account identity; success, 404 and a 401 in the server's own
    // envelope (not a clock skew) delete the identity and wipe (false); anything else comes
    // back as the error.
    void deleteAccountOnServer(FriendsIdentity identity, const FriendsConfig& config,
                               Completion<std::expected<bool, ServerCallError>> done);
    // The leave intent for this computer while the pet is here; its outcome is dropped.
    void sendLeaveIntentIfHere(const std::shared_ptr<const PresenceRelayClient>& relay,
                               const std::string& deviceId, Done done);

    // ---- record internals ----
    // Runs `then` after the mirroring that ends every travel request.
    Done mirrorAfter(Done then = {});
    // The stand goal in whole hours of the active window (at least 1).
    std::int64_t standGoalHours() const;

    // The liveness token; the destructor drops it first.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    Services services_;

    std::unique_ptr<PetPresenceCoordinator> coordinator_;
    std::shared_ptr<PresenceLANPeer> lanPeer_;
    std::vector<Subscription> cancellables_;
    std::optional<std::string> activeIdentityID_;
    std::vector<std::string> rewardedEventIDs_;
    std::int64_t rewardedWatermarkMs_ = 0;
    std::int64_t rewardedMaxSeq_ = 0;
    std::optional<MacWidgetPresenceTuple> lastSyncedWidgetTuple_;

    Published<std::string> petName_{std::string(kDefaultPetName)};
    Published<MacPetLocation> location_{MacPetLocation::mac};
    Published<MacPetLocation> destinationWhenAway_{MacPetLocation::watch};
    Published<std::optional<PresenceDate>> lastDepartedMacAt_{std::nullopt};
    Published<std::int64_t> version_{0};
    Published<bool> followYouEnabled_{false};
    Published<bool> autoHideInFullscreen_{true};
    Published<bool> localHasPairedWatchFallback_{false};
    Published<std::int64_t> snacksCount_{2};
    Published<bool> isCloudPaired_{false};

    // ---- identity and sync state ----
    std::unique_ptr<MacFriendsInboxFallback> friendsInboxFallback_;

    // ---- joining and deletion state ----
    Published<std::uint64_t> pairingChanged_{0};

    // ---- record state ----
    Published<std::uint64_t> recordsChanged_{0};
};

}  // namespace nappaw
