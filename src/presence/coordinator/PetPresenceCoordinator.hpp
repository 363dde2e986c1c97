#pragma once
// The owner of the shared pet's presence on this device. Every change of the presence, a
// local decision, a relay answer, a live push, a same-network or watch message or a
// time-out, runs through its methods on the main actor: it merges the change, publishes
// the local view and the notices, saves the presence (cache file, defaults mirrors, widget
// snapshot), forwards the change to the watch and the same-network peers, and tells the
// relay what it lacks.
//
// House rules for every member (all files of this class follow them):
// - Main actor only. Work that the platform would run "later" is a RunLoop timer or a
//   RunLoop::post; a task's handle is the TimerHandle kept in `lifecycle_`.
// - Asynchronous operations take a completion (`Done`, or `Completion<T>` for a result)
//   that may be empty and is called exactly once when given, on the run loop. Relay calls
//   go through `relay` with completion callbacks.
// - Nothing that outlives a call holds the coordinator strongly. Every timer body, posted
//   closure, relay completion and outside callback captures `guard()` and runs only while
//   the coordinator exists: `runLoop_.post(guarded([this] { ... }))`. The coordinator is an
//   ordinary object (kept by its owner, by value or unique_ptr); no shared_ptr is needed.
// - "now": operations that take an optional time read `clock_()` once when none is given
//   and use that one instant for every step.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "presence/LocalPetView.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceNotice.hpp"
#include "presence/PresenceTexts.hpp"
#include "presence/coordinator/WatchRouter.hpp"
#include "presence/transport/IntentDerivation.hpp"
#include "presence/transport/PresencePushPayload.hpp"
#include "presence/transport/RelayRequest.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsError.hpp"

namespace nappaw {

class Defaults;
class NotificationCenter;
class PresenceLiveConnection;
class WebSocketClient;
struct PresenceLANMessage;

// Posted on the app's NotificationCenter each time the application becomes active.
inline constexpr std::string_view kApplicationDidBecomeActiveNotification = "lumaro.applicationDidBecomeActive";

// The short form of one registered device remembered as sent to the watch. Push token,
// its flag and seenAt are left out.
struct WatchDeviceDigest {
    std::string deviceId;
    PetDeviceKind kind = PetDeviceKind::mac;
    std::string name;
    PresenceDate lastActiveAt;
    std::int64_t activeScore = 0;

    static WatchDeviceDigest of(const RegisteredDevice& device);
    friend bool operator==(const WatchDeviceDigest&, const WatchDeviceDigest&) = default;
};

// What was last sent to the watch.
struct WatchSentSnapshot {
    PetState state;
    std::vector<WatchDeviceDigest> devices;
    bool guaranteed = false;
    friend bool operator==(const WatchSentSnapshot&, const WatchSentSnapshot&) = default;
};

// The contents of a watch message; a missing or undecodable entry is none (events: empty).
struct DecodedWatchMessage {
    std::optional<std::string> sender;
    std::optional<PetState> state;
    std::optional<std::vector<RegisteredDevice>> devices;
    std::vector<PetEvent> events;
};

// The watch message's keys.
inline constexpr std::string_view kWatchSenderKey = "presence.sender.v1";
inline constexpr std::string_view kWatchStateKey = "presence.state.v1";
inline constexpr std::string_view kWatchDevicesKey = "presence.devices.v1";
inline constexpr std::string_view kWatchEventsKey = "presence.events.v1";

class PetPresenceCoordinator {
public:
    using Done = std::function<void()>;
    template <class T>
    using Completion = std::function<void(T)>;
    using Clock = std::function<PresenceDate()>;
    using WatchSender = std::function<void(const WatchMessage& message, bool guaranteed)>;
    using LANBroadcaster = std::function<void(const PresenceLANMessage& message)>;

    // Defaults keys and the file name of the cache.
    static constexpr std::string_view kDeviceIdKey = "presence.deviceId.v1";
    static constexpr std::string_view kFollowYouKey = "presence.followYou.v1";
    static constexpr std::string_view kCurrentSkinKey = "character.currentSkin.v1";
    static constexpr std::string_view kDefaultSkinId = "builtin.77art";
    static constexpr std::string_view kRouterChannel = "presence.";
    // Time-outs fire this long after their due time, and wait at least this long.
    static constexpr double kTimeoutSlackSeconds = 0.05;
    static constexpr double kMaxTimeoutDelaySeconds = 86'400;

    // What the coordinator needs of the app besides its constructor arguments.
    struct Services {
        RunLoop& runLoop;
        NotificationCenter& notifications;
        // Opens the live sockets of restartLive.
        WebSocketClient& webSockets;
        // The coordinator's clock; the run loop's wall clock when empty.
        Clock clock;
        // The calendar and text language of the widget snapshot.
        Calendar calendar = Calendar::system();
        PresenceTextLanguage language = PresenceTextLanguage::chinese;
    };

    // Loads the presence cache (or builds a fresh presence), publishes and saves it,
    // registers with the router, observes the app's activation, starts the maintenance
    // loop when `maintenanceIntervalSeconds` is above 0, and arms the travel time-out.
    PetPresenceCoordinator(Services services, RegisteredDevice localDevice,
                           std::shared_ptr<const PresenceRelayClient> relay,
                           const std::filesystem::path& storageDirectory, Defaults& userDefaults,
                           Defaults& widgetDefaults, WatchRouter* router, double eventFlushDelaySeconds,
                           WatchSender watchSender, std::optional<double> maintenanceIntervalSeconds,
                           std::optional<PresenceDate> now = std::nullopt);
    // Cancels every task and observer; a live connection is only dropped, its callbacks
    // then find no coordinator.
    ~PetPresenceCoordinator();
    PetPresenceCoordinator(const PetPresenceCoordinator&) = delete;
    PetPresenceCoordinator& operator=(const PetPresenceCoordinator&) = delete;

    // This device's id: the non-empty string under "presence.deviceId.v1", else a new
    // "<kind>-<lower-case uuid>" stored there.
    static std::string makeDeviceId(PetDeviceKind kind, Defaults& defaults);
    // The revocation code of a relay failure, if it is one.
    static std::optional<std::string> relayErrorCode(const ServerCallError& error);
    // Tells signers apart by kind and signing key (a device key's keyID is its owner's).
    static std::string signerIdentity(const PelkoAuthSigner& signer);
    // The watch message of a sender, state, devices and events (one function with the
    // watch payload).
    static WatchMessage makeWatchMessage(std::string_view senderDeviceId, const std::optional<PetState>& state,
                                         const std::optional<std::vector<RegisteredDevice>>& devices,
                                         const std::vector<PetEvent>& events);
    static WatchMessage watchPayload(std::string_view senderDeviceId, const std::optional<PetState>& state,
                                     const std::optional<std::vector<RegisteredDevice>>& devices,
                                     const std::vector<PetEvent>& events) {
        return makeWatchMessage(senderDeviceId, state, devices, events);
    }
    static DecodedWatchMessage decodeWatchMessage(const WatchMessage& message);
    // The state of a pet nobody has claimed yet: every rebuilt presence starts from it.
    static PetState initialState();
    // The cache file's name for a device id.
    static std::string cacheFileName(std::string_view deviceId);

    // ---- published state
    const Published<PetPresence>& presence() const { return presence_; }
    const Published<LocalPetView>& localView() const { return localView_; }
    const Published<std::vector<PresenceNotice>>& notices() const { return notices_; }
    const Published<std::optional<double>>& lastPushDeliveryLatencyMs() const { return lastPushDeliveryLatencyMs_; }
    const Published<std::optional<PresenceDate>>& heardCallAt() const { return heardCallAt_; }

    // ---- set by the owner
    std::function<void()> onWidgetPresenceChanged;
    std::function<void(std::optional<std::int64_t> quietUntilMillis, std::optional<SyncedReminderPreferences>)>
        onRemoteRemindersSynced;
    std::function<void(const std::vector<PetEvent>&)> onRemoteEventsMerged;
    // The relay revoked the signer given by its signerIdentity: the one that signed the
    // request the revocation answered, which need not be current by the time it is handled.
    std::function<void(const std::string& code, const std::string& signerID)> onRelayAuthRevoked;
    // None: no relay traffic at all. Call restartLive after every change.
    std::shared_ptr<const PresenceRelayClient> relay;
    LANBroadcaster lanBroadcaster;

    // ---- read-only state
    const Clock& clock() const { return clock_; }
    PresenceDate now() const { return clock_(); }
    const std::filesystem::path& storageURL() const { return storageURL_; }
    double eventFlushDelaySeconds() const { return eventFlushDelay_; }
    bool dirtyStateNeedsPush() const { return dirtyStateNeedsPush_; }
    const std::optional<WatchSentSnapshot>& lastWatchSent() const { return lastWatchSent_; }
    const std::vector<std::string>& seenPushIDs() const { return seenPushIDs_; }
    bool pendingLocalCallAutoConfirm() const { return pendingLocalCallAutoConfirm_; }
    bool pendingLocalCallBypassDepartureGate() const { return pendingLocalCallBypassDepartureGate_; }
    const std::shared_ptr<PresenceLiveConnection>& live() const { return live_; }
    bool hasMaintenanceTask() const { return lifecycle_.maintenanceTask.active(); }
    bool hasTravelTimeoutTask() const { return lifecycle_.travelTimeoutTask.active(); }
    bool hasEventFlushTask() const { return lifecycle_.eventFlushTask.active(); }
    bool hasLocalCallConfirmTask() const { return lifecycle_.localCallConfirmTask.active(); }
    // The delay the last scheduleTravelTimeout armed (none when it armed nothing).
    std::optional<double> travelTimeoutDelaySeconds() const { return travelTimeoutDelay_; }

    // ---- lifecycle, cache, publication, applying changes ----

    // Stops the live connection and, with a relay, opens a new one.
    void restartLive();
    // Replaces the pending travel or visit time-out according to the current presence.
    void scheduleTravelTimeout(PresenceDate now);
    // Skin and follow mirrors, the widget snapshot and the cache file.
    void persist(PresenceDate now);
    // Merges events made on this device into the log, marked for upload; returns those
    // that were new. Publishes the presence but neither applies nor saves it: the caller
    // applies it with the events afterwards.
    std::vector<PetEvent> mergeLocalEvents(const std::vector<PetEvent>& events);
    // Publishes the local view, persists, and by its options runs the watch step and
    // hands a message to the same-network peers. Never changes the presence.
    void applyPresence(PresenceDate now, bool sendToWatch, bool guaranteed, bool broadcastToLAN,
                       const std::vector<PetEvent>& events);
    // Merges a state received from outside (relay, live push, peer) into the presence and
    // appends the notices; on a lost call race calls again. Callers apply afterwards.
    void mergeReceivedState(const PetState& received, PresenceDate now);
    // The router's handler: decodes at once, merges on the run loop.
    void handleWatchMessage(const WatchMessage& message);
    // The live connection's four handlers (called on the run loop while the coordinator exists).
    void handleLiveState(const PetState& state);
    void handleLiveReminders(std::optional<std::int64_t> quietUntilMillis,
                             std::optional<SyncedReminderPreferences> reminders);
    void handleLiveDeviceRemoved(const std::string& deviceId, const PresenceRelayClient& sender);
    void handleLiveConnected();

    // ---- relay writes, refresh, expiry, event sync, sync pass ----
    // Sends a local change: the intent when the signer is a device key, else the state.
    void syncChangeToRelay(bool notifyTarget, PresenceDate now, bool departureHeld, std::optional<PetIntent> intent,
                           Done done = {});
    // Whether a new travel's departure waits for the relay's answer (never without a relay).
    bool isDepartureGated(const std::optional<PetTravel>& travel) const;
    void pushCurrentState(PresenceDate now, Done done = {});
    void refreshFromRelay(Done done = {});
    // `sender` signed the request that the revocation answered.
    void handleRelayAuthRevoked(const std::string& code, const PresenceRelayClient& sender);
    // Settles an overdue travel here, publishes, saves and pushes it; while the live socket is
    // connected only refreshes from the relay, which settles it instead.
    void checkTravelTimeout(std::optional<PresenceDate> at, std::optional<bool> mode,
                            Completion<std::optional<PresenceNotice>> done = {});
    void checkVisitExpiry(std::optional<PresenceDate> at, Completion<std::optional<PresenceNotice>> done = {});
    // The two expiry rules without publishing or sending; true when the presence changed.
    bool sweepExpired(PresenceDate now);
    // Replaces the pending flush with one after the event flush delay (only with a relay).
    void scheduleEventFlush();
    // Uploads the pending events now, 50 per request, stopping at the first failed batch.
    void flushEvents(Done done = {});
    // Reads one page of the relay's event feed after lastSyncedSeq into the event log;
    // neither saves nor publishes.
    void pullEvents(std::shared_ptr<const PresenceRelayClient> client, Done done = {});
    // A phone registers its paired watch with the relay on the watch's behalf, at most once
    // per 10 minutes for an unchanged name and token; any other device does nothing.
    void proxyWatchRegistration(const RegisteredDevice& watch, PresenceDate now);
    void syncWithRelay(bool rejoin, std::optional<PresenceDate> at, Done done = {});
    // The foreground refresh: travel check, visit check, relay sync pass.
    void refreshOnForeground(std::optional<PresenceDate> at, Done done = {});

    // ---- calls, peer messages, pushes, settings changes, device travel, reset ----
    // Arms, keeps or drops the automatic confirmation of a call made on this device
    // (run after every merge of a received state).
    void updateLocalCallConfirmation(PresenceDate now);
    // How long that confirmation waits.
    double localCallConfirmDelay(bool bypassDepartureGate, PresenceDate now) const;
    // Calls the pet here: a pet just leaving comes back, otherwise a "call" travel starts
    // here. `autoConfirm` lets it arrive on its own 0.25 s (`bypassDepartureGate`) or 1.2 s
    // after the relay heard of it. Completes with the travel started (or the skip).
    void call(bool autoConfirm, bool bypassDepartureGate, std::optional<PresenceDate> at,
              Completion<TravelStartResult> done = {});
    // Completes a travel heading here now; completes with the notice, or none when nothing arrived.
    void confirmArrival(std::optional<PresenceDate> at, bool bypassDepartureGate,
                        Completion<std::optional<PresenceNotice>> done = {});
    // Holds, lets go or cancels the walk-out from this device; completes with the relay's
    // "applied" (false without a relay, when nothing leaves, or on failure).
    void sendIntent(PresenceTravelIntent intent, std::optional<PresenceDate> at, Completion<bool> done = {});
    // A travel away from (towards) this device whose departure is still to be acted out.
    bool isLeavingThisDevice() const;
    bool isIncomingToThisDevice() const;
    // A message of another device of the account: from the same network (`fromLAN`) or the
    // watch. Merged, applied, and forwarded only to the side that lacks it.
    void applyPeerMessage(bool fromLAN, std::optional<std::string> senderDeviceId, std::optional<PetState> state,
                          std::optional<std::vector<RegisteredDevice>> devices, std::vector<PetEvent> events,
                          std::optional<PresenceDate> at);
    // The user's follow-you and skin choices, stamped after the previous stamp and sent on.
    void setFollowYou(bool enabled, std::optional<PresenceDate> at);
    void setSkin(const std::string& skinId, std::optional<PresenceDate> at, Done done = {});
    // Completes with whether the relay took the settings (false without a relay).
    void pushReminderSettings(std::optional<PresenceDate> quietUntil, std::optional<SyncedReminderPreferences> reminders,
                              Completion<bool> done = {});
    // Travel this device triggers: a stand-up reminder to the watch, going away to the
    // phone, and activity signals that may start a follow travel.
    void remind(std::optional<std::string> deviceId, std::optional<PresenceDate> at,
                Completion<TravelStartResult> done = {});
    void deviceAway(std::optional<PresenceDate> at, Completion<TravelStartResult> done = {});
    void reportActivity(const PresenceActivitySignal& signal, std::optional<PresenceDate> at,
                        Completion<std::optional<TravelStartResult>> done = {});
    // The ambient tick's activity score; saved only when the device starts or stops being active.
    void updateLocalActivity(std::int64_t score, std::optional<PresenceDate> at);
    // A fresh presence that knows only this device: the full reset (live socket down, flags
    // and notices cleared; with `claimHere` the pet is placed here in the user's skin), and
    // the lighter rebuild that keeps the socket, the notices and the watch bookkeeping.
    void resetLocalPresence(bool claimHere, std::optional<PresenceDate> at);
    void clearCachedPresence(std::optional<PresenceDate> at);
    // The pet leaves this device for the one the presence rules choose when it goes away
    // (the activity rules' hand-off), applied and sent as a device-triggered travel.
    void handOff(std::optional<PresenceDate> at, Completion<std::optional<TravelStartResult>> done = {});
    // A remote notification's user info; completes with its presence push, or none when it
    // is not one. Linux delivers none; kept for the relay's push path.
    void handleRemoteNotification(const nlohmann::json& userInfo, bool appIsActive, std::optional<PresenceDate> at,
                                  Completion<std::optional<PresencePushPayload>> done = {});
    // Stores this installation's push token and registers it with the relay.
    void updatePushToken(std::optional<std::string> token, bool clearPushToken, std::optional<PresenceDate> at,
                         Done done = {});
    // How many push ids are remembered to recognise a push delivered twice.
    static constexpr std::size_t kRememberedPushIDs = 64;

private:
    // Background work and observers; dropping a handle cancels it.
    struct CoordinatorLifecycle {
        TimerHandle maintenanceTask;
        TimerHandle travelTimeoutTask;
        TimerHandle eventFlushTask;
        TimerHandle localCallConfirmTask;
        std::vector<Subscription> foregroundObservers;
        // Cancels in the order maintenance, travel time-out, event flush, call confirmation,
        // then removes the observers.
        void cancelAll();
    };

    // The liveness token of the house rules: `guarded(fn)` wraps fn so it runs only while
    // the coordinator exists.
    std::weak_ptr<const int> guard() const { return alive_; }
    template <class F>
    auto guarded(F fn) const {
        return [weak = guard(), fn = std::move(fn)](auto&&... args) mutable {
            if (weak.expired()) return;
            fn(std::forward<decltype(args)>(args)...);
        };
    }
    // Changes the published presence through a copy (observers are told once).
    template <class F>
    decltype(auto) updatePresence(F&& change) {
        PetPresence copy = presence_.value();
        if constexpr (std::is_void_v<decltype(change(copy))>) {
            change(copy);
            presence_.set(std::move(copy));
        } else {
            auto result = change(copy);
            presence_.set(std::move(copy));
            return result;
        }
    }
    PresenceDate resolveNow(std::optional<PresenceDate> at) const { return at ? *at : clock_(); }
    void appendNotices(const std::vector<PresenceNotice>& notices);
    void appendNotice(const PresenceNotice& notice);
    void setDirtyStateNeedsPush(bool value) { dirtyStateNeedsPush_ = value; }

    // ---- lifecycle, cache and publication internals ----
    PetPresence loadPresence(PresenceDate now, std::optional<bool> storedFollow);
    PetPresence freshPresence(PresenceDate now, std::optional<bool> storedFollow) const;
    // The local view of the current presence at `now` (with the registry's phone).
    LocalPetView computeLocalView(PresenceDate now) const;
    void publishLocalView(PresenceDate now);
    void runWatchStep(PresenceDate now, bool guaranteed, const std::vector<PetEvent>& events);
    // Hands the current state and `events` to lanBroadcaster, when set (applyPresence's LAN step).
    void broadcastToLANPeers(PresenceDate now, const std::vector<PetEvent>& events);
    void installForegroundObservers();
    void scheduleMaintenance();
    void maintenanceStep(Done done);
    void writeCacheFile();

    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    RunLoop& runLoop_;
    NotificationCenter& notifications_;
    WebSocketClient& webSockets_;
    Calendar calendar_;
    PresenceTextLanguage language_;

    Published<PetPresence> presence_;
    Published<LocalPetView> localView_{LocalPetView{LocalPetView::Here{}}};
    Published<std::vector<PresenceNotice>> notices_;
    Published<std::optional<double>> lastPushDeliveryLatencyMs_;
    Published<std::optional<PresenceDate>> heardCallAt_;
    std::optional<PresenceDate> lastCallSentAt_;

    std::shared_ptr<PresenceLiveConnection> live_;
    WatchSender watchSender_;
    double eventFlushDelay_ = 0;
    std::filesystem::path storageURL_;
    Defaults& userDefaults_;
    Defaults& widgetDefaults_;
    WatchRouter* router_ = nullptr;
    std::string routerChannel_{kRouterChannel};
    Clock clock_;
    std::optional<double> maintenanceInterval_;
    CoordinatorLifecycle lifecycle_;
    std::optional<double> travelTimeoutDelay_;
    bool dirtyStateNeedsPush_ = false;
    std::optional<WatchSentSnapshot> lastWatchSent_;
    struct ProxiedWatch {
        RegisteredDevice device;
        PresenceDate at;
    };
    std::optional<ProxiedWatch> lastProxiedWatch_;
    std::vector<std::string> seenPushIDs_;
    bool pendingLocalCallAutoConfirm_ = false;
    bool pendingLocalCallBypassDepartureGate_ = false;

    // ---- relay and sync internals ----
    // Events uploaded per request of the flush.
    static constexpr std::size_t kEventUploadBatchSize = 50;
    // A held departure whose send failed goes ahead on its own this long after the failure.
    static constexpr double kHeldDepartureFallbackSeconds = 8;
    struct SyncPass;
    using SyncPassRef = std::shared_ptr<SyncPass>;
    // Merges a relay's answer to a push or an intent; the local state counts as accepted
    // only when the relay applied it or the merge left this device with the relay's state.
    void acceptRelayState(const PetState& returned, bool applied, PresenceDate now);
    // A failed send: revocation, or the state stays to be pushed again.
    void noteSendFailure(const ServerCallError& error, const PresenceRelayClient& sender);
    void sendFailureEnding(const ServerCallError& error, const PresenceRelayClient& sender, PresenceDate now,
                           bool departureHeld);
    // Publishes a travel or visit settled here, pushes it and schedules the event flush.
    void publishSettled(PresenceDate now, std::optional<PresenceNotice> notice,
                        Completion<std::optional<PresenceNotice>> done);
    void uploadEventBatch(std::shared_ptr<const PresenceRelayClient> client,
                          std::shared_ptr<const std::vector<PetEvent>> pending, std::size_t offset, Done done);
    void finishEventFlush(Done done);
    void syncRegisterDevice(const SyncPassRef& pass);
    void syncFetchPet(const SyncPassRef& pass);
    void syncTellRelay(const SyncPassRef& pass);
    void syncSkinStep(const SyncPassRef& pass);
    void syncFollowStep(const SyncPassRef& pass);
    void syncLocationStep(const SyncPassRef& pass);
    void syncEvents(const SyncPassRef& pass);
    void syncFailure(const SyncPassRef& pass, const ServerCallError& error);

    // ---- call and message internals ----
    // The automatic arrival of the last call made here and that call's completion; a later
    // call that starts a travel replaces them (the earlier call then completes at once).
    TimerHandle callArrivalTimer_;
    Done callArrivalCutShort_;
    void armCallArrival(double delaySeconds, Done arrive, Done cutShort);
    void armLocalCallConfirmation(double delaySeconds, bool bypassTask);
    void runLocalCallConfirmation(bool bypassTask);
    void rebuildPresence(PetState state);
};

}  // namespace nappaw
