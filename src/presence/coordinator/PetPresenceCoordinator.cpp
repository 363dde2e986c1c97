// The coordinator object itself: construction, teardown, the live connection, the timed
// tasks (travel time-out, maintenance, local call confirmation), the merge of received
// states and the mapping of relay failures.
#include "presence/coordinator/PetPresenceCoordinator.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "platform/WebSocketClient.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"

namespace nappaw {

namespace {

// An injected clock wins; otherwise the run loop's wall clock is read in milliseconds. The closure
// keeps the run loop's address, not the services argument, because that argument dies with the
// constructor while the clock is kept; the run loop must therefore outlive the coordinator.
PetPresenceCoordinator::Clock clockOf(const PetPresenceCoordinator::Services& services) {
    if (services.clock) return services.clock;
    RunLoop* runLoop = &services.runLoop;
    return [runLoop] { return PresenceDate::fromMillis(runLoop->epochMillis()); };
}

double clampedFlushDelay(double seconds) {
    // A negative or NaN delay flushes at once.
    return seconds >= 0 ? seconds : 0;
}

}  // namespace

// ---------------------------------------------------------------- construction

PetPresenceCoordinator::PetPresenceCoordinator(Services services, RegisteredDevice localDevice,
                                               std::shared_ptr<const PresenceRelayClient> relayClient,
                                               const std::filesystem::path& storageDirectory,
                                               Defaults& userDefaults, Defaults& widgetDefaults, WatchRouter* router,
                                               double eventFlushDelaySeconds, WatchSender watchSender,
                                               std::optional<double> maintenanceIntervalSeconds,
                                               std::optional<PresenceDate> now)
    : relay(std::move(relayClient)),
      runLoop_(services.runLoop),
      notifications_(services.notifications),
      webSockets_(services.webSockets),
      calendar_(services.calendar),
      language_(services.language),
      watchSender_(std::move(watchSender)),
      eventFlushDelay_(clampedFlushDelay(eventFlushDelaySeconds)),
      userDefaults_(userDefaults),
      widgetDefaults_(widgetDefaults),
      router_(router),
      clock_(clockOf(services)),
      maintenanceInterval_(maintenanceIntervalSeconds) {
    // One instant serves loading, publishing, saving and arming the time-out, so these steps agree
    // on what is overdue.
    const PresenceDate start = now ? *now : clock_();

    // With the error_code overload a file system failure does not throw, so construction goes on
    // even if the directory could not be made.
    std::error_code ignored;
    std::filesystem::create_directories(storageDirectory, ignored);
    // Must come before the device is moved into the seed below, which would leave its id
    // unspecified. An id of "mac-1f" gives "pet-presence.mac-1f.v1.json", so devices with
    // different ids have separate caches.
    storageURL_ = storageDirectory / cacheFileName(localDevice.deviceId);

    // Only a real Bool counts as the stored follow choice.
    const std::optional<bool> storedFollow = userDefaults_.boolValue(kFollowYouKey);

    // The loaders read the local device from the presence they start from.
    PetPresence seed;
    seed.localDevice = std::move(localDevice);
    presence_.set(std::move(seed));
    presence_.set(loadPresence(start, storedFollow));
    publishLocalView(start);
    persist(start);

    if (router_) {
        router_->setDictHandler(routerChannel_, guarded([this](const WatchMessage& message) {
                                    handleWatchMessage(message);
                                }));
    }
    installForegroundObservers();
    // No interval, zero, a negative value, NaN and infinity all mean that no maintenance loop
    // runs.
    if (maintenanceInterval_ && std::isfinite(*maintenanceInterval_) && *maintenanceInterval_ > 0) {
        scheduleMaintenance();
    }
    // The loaded presence can already hold a travel or a visit with a deadline, perhaps one long
    // past, so the time-out is armed without waiting for a first change.
    scheduleTravelTimeout(start);
}

PetPresenceCoordinator::~PetPresenceCoordinator() {
    lifecycle_.cancelAll();
    // From here every guarded closure (router handler, relay completions, live callbacks,
    // posted work) finds the coordinator gone.
    alive_.reset();
    // Dropped only after the token is gone, so a callback raised during the connection's teardown
    // returns before it touches this half-destroyed object.
    live_.reset();
}

void PetPresenceCoordinator::CoordinatorLifecycle::cancelAll() {
    maintenanceTask.cancel();
    travelTimeoutTask.cancel();
    eventFlushTask.cancel();
    localCallConfirmTask.cancel();
    for (auto& observer : foregroundObservers) observer.reset();
    foregroundObservers.clear();
}

std::string PetPresenceCoordinator::makeDeviceId(PetDeviceKind kind, Defaults& defaults) {
    // A stored id is reused so that the device keeps its identity between launches; an empty
    // string counts as missing and is replaced.
    if (auto stored = defaults.string(kDeviceIdKey); stored && !stored->empty()) return *stored;
    std::string id = std::string(rawValue(kind)) + "-" + makePetEventId();
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold. The kind prefix is lowered too.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    defaults.setString(kDeviceIdKey, id);
    return id;
}

std::string PetPresenceCoordinator::cacheFileName(std::string_view deviceId) {
    return "pet-presence." + std::string(deviceId) + ".v1.json";
}

// A code is returned only for a failure that should end the pairing. A 401 with an empty code
// gives "unauthorized" and one with another code gives that code, apart from the two exceptions
// below. A 403 counts only as "device_removed"; a 500 or a failure that is not a server answer
// gives none.
std::optional<std::string> PetPresenceCoordinator::relayErrorCode(const ServerCallError& error) {
    const FriendsError* failure = friendsError(error);
    if (!failure || failure->kind != FriendsError::Case::server) return std::nullopt;
    if (failure->status == 401) {
        if (failure->code == "clock_skew") return std::nullopt;
        // A 401 without the relay's error envelope (a proxy's or portal's page) says nothing
        // about this device's access; unpairing on it would lose the pairing for good.
        if (failure->code == "unknown") return std::nullopt;
        if (failure->code.empty()) return std::string("unauthorized");
        return failure->code;
    }
    if (failure->status == 403 && failure->code == "device_removed") return std::string("device_removed");
    return std::nullopt;
}

std::string PetPresenceCoordinator::signerIdentity(const PelkoAuthSigner& signer) {
    // The prefix keeps a device signer and an account signer apart even if their key ids were
    // equal. A signer without a device key has to carry an account identity, which is dereferenced
    // on the next line.
    if (const auto* device = signer.deviceKey()) return "device:" + signingKeyID(device->signing.publicKey());
    return "account:" + signingKeyID(signer.accountIdentity()->signing.publicKey());
}

std::vector<PetEvent> PetPresenceCoordinator::mergeLocalEvents(const std::vector<PetEvent>& events) {
    return updatePresence(
        [&](PetPresence& p) { return p.eventLog.merging(events, PetEventLog::PendingMarking::markPending); });
}

// ---------------------------------------------------------------- notices

void PetPresenceCoordinator::appendNotices(const std::vector<PresenceNotice>& added) {
    // Returning before the set spares the observers a notification when nothing was added.
    if (added.empty()) return;
    auto all = notices_.value();
    all.insert(all.end(), added.begin(), added.end());
    notices_.set(std::move(all));
}

void PetPresenceCoordinator::appendNotice(const PresenceNotice& notice) { appendNotices({notice}); }

// ---------------------------------------------------------------- live connection

void PetPresenceCoordinator::restartLive() {
    // The old connection is stopped before anything else, so two never run side by side, and
    // without a relay the method ends with none.
    if (live_) {
        live_->stop();
        live_.reset();
    }
    if (!relay) return;

    const std::string deviceId = presence_->localDevice.deviceId;
    PresenceLiveConnection::Callbacks callbacks;
    // Captures the client and the id by value and not the coordinator, so it needs no liveness
    // check. It goes on using the client that was current here, which is why a changed relay takes
    // effect only after another restart.
    callbacks.makeRequest = [client = relay, deviceId] {
        return liveSocketRequest(client->makeLiveRequest(deviceId));
    };
    // Each handler hops to new run-loop work, so the coordinator never re-enters
    // the connection from inside its own callback.
    callbacks.onState = [this, weak = guard()](PetState state) {
        // Checked before runLoop_ is read through this. The guarded closure checks again when it
        // runs, since the coordinator can be destroyed between the post and the run.
        if (weak.expired()) return;
        runLoop_.post(guarded([this, state = std::move(state)] { handleLiveState(state); }));
    };
    callbacks.onReminders = [this, weak = guard()](std::optional<std::int64_t> quietUntil,
                                                   std::optional<SyncedReminderPreferences> reminders) {
        if (weak.expired()) return;
        runLoop_.post(guarded([this, quietUntil, reminders = std::move(reminders)] {
            handleLiveReminders(quietUntil, reminders);
        }));
    };
    // The client of this connection travels with the message, so a revocation is charged to the
    // signer that opened the socket even if relay has been replaced by then.
    callbacks.onDeviceRemoved = [this, weak = guard(), client = relay](const std::string& removed) {
        if (weak.expired()) return;
        runLoop_.post(guarded([this, removed, client] { handleLiveDeviceRemoved(removed, *client); }));
    };
    callbacks.onConnected = [this, weak = guard()] {
        if (weak.expired()) return;
        runLoop_.post(guarded([this] { handleLiveConnected(); }));
    };
    live_ = PresenceLiveConnection::make(runLoop_, webSockets_, std::move(callbacks));
    live_->start();
}

void PetPresenceCoordinator::handleLiveState(const PetState& state) {
    const PresenceDate now = clock_();
    mergeReceivedState(state, now);
    applyPresence(now, /*sendToWatch=*/true, /*guaranteed=*/false, /*broadcastToLAN=*/false, {});
    // The merged state may have started, ended or moved a travel or visit, so the old timer no
    // longer fits.
    scheduleTravelTimeout(now);
}

void PetPresenceCoordinator::handleLiveReminders(std::optional<std::int64_t> quietUntilMillis,
                                                 std::optional<SyncedReminderPreferences> reminders) {
    if (onRemoteRemindersSynced) onRemoteRemindersSynced(quietUntilMillis, std::move(reminders));
}

void PetPresenceCoordinator::handleLiveDeviceRemoved(const std::string& deviceId, const PresenceRelayClient& sender) {
    // "*" matches whatever id this device has; the removal of another device is ignored here.
    if (deviceId == "*" || deviceId == presence_->localDevice.deviceId) handleRelayAuthRevoked("device_removed", sender);
}

void PetPresenceCoordinator::handleLiveConnected() { refreshFromRelay(); }

// ---------------------------------------------------------------- received states

void PetPresenceCoordinator::mergeReceivedState(const PetState& received, PresenceDate now) {
    // The merge works on a copy that is published once, and its notices are appended before any
    // recall is handled, so observers see them in that order.
    const auto produced = updatePresence([&](PetPresence& p) { return p.applyRemoteState(received, now); });
    appendNotices(produced);
    const bool recalled = std::any_of(produced.begin(), produced.end(), [](const PresenceNotice& notice) {
        return notice.is<PresenceNotice::RecalledAfterRace>();
    });
    if (recalled) {
        // This device lost a call race and calls again.
        dirtyStateNeedsPush_ = true;
        // Unlike a plain live push, the new call goes to the watch as guaranteed and to the
        // same-network peers as well, since it is this device's own decision.
        applyPresence(now, true, true, true, {});
        scheduleTravelTimeout(now);
        // Posted so that the send starts after the current merge and its caller have finished. The
        // departure gate is read when the closure runs, from the travel that is current then,
        // while the time stays that of the merge.
        runLoop_.post(guarded([this, now] {
            syncChangeToRelay(false, now, isDepartureGated(presence_->state.travel),
                              PetIntent::call(PetTravelReason::call));
        }));
    }
    updateLocalCallConfirmation(now);
}

// ---------------------------------------------------------------- timed tasks

void PetPresenceCoordinator::scheduleTravelTimeout(PresenceDate now) {
    // Cancelled and cleared first, so a state without a deadline, such as a visit with no
    // expiresAt, leaves neither a timer nor a stale delay behind.
    lifecycle_.travelTimeoutTask.cancel();
    travelTimeoutDelay_.reset();

    const PetState& state = presence_->state;
    double delay = 0;
    bool forTravel = false;
    if (state.location == PetLocation::traveling && state.travel) {
        const PresenceDate due = state.travel->departBy.value_or(state.travel->startedAt);
        // A departure due in 3 s waits 3 s plus the travel time-out plus 0.05 s. The slack makes
        // the timer fire just after the deadline, so the check finds it passed.
        delay = secondsBetween(now, due) + PetPresence::kTravelTimeoutSeconds + kTimeoutSlackSeconds;
        forTravel = true;
    } else if (state.location == PetLocation::visiting && state.visit && state.visit->expiresAt) {
        delay = secondsBetween(now, *state.visit->expiresAt) + kTimeoutSlackSeconds;
    } else {
        return;
    }
    // An overdue or non-finite delay becomes the minimum: a visit that expired 40 s ago gives
    // -39.95, which is raised to 0.05. The check thus still runs from the run loop and not inside
    // this call.
    if (!std::isfinite(delay) || delay < kTimeoutSlackSeconds) delay = kTimeoutSlackSeconds;
    // A visit ending in three days, 259200 s, is cut to 86400 s, so the check can run before the
    // visit is due.
    delay = std::min(delay, kMaxTimeoutDelaySeconds);
    travelTimeoutDelay_ = delay;

    lifecycle_.travelTimeoutTask = runLoop_.schedule(delay, guarded([this, forTravel] {
        // Time has passed since arming, so the clock is read anew; the now of the outer call would
        // still lie before the deadline.
        const PresenceDate at = clock_();
        if (forTravel) {
            checkTravelTimeout(at, std::nullopt);
        } else {
            checkVisitExpiry(at);
        }
    }));
}

void PetPresenceCoordinator::scheduleMaintenance() {
    // The next step starts one period after the previous one ended.
    lifecycle_.maintenanceTask = runLoop_.schedule(*maintenanceInterval_, guarded([this] {
        // The timer fires once and is armed again only from the step's completion, so steps never
        // overlap. A path that failed to call its completion would end the loop.
        maintenanceStep(guarded([this] { scheduleMaintenance(); }));
    }));
}

void PetPresenceCoordinator::maintenanceStep(Done done) {
    const PresenceDate now = clock_();
    // The location is tested when this part runs, after the travel check, because that check may
    // change it. Both checks share one instant, and each branch calls done once if it was given.
    auto visitPart = guarded([this, now, done] {
        if (presence_->state.location == PetLocation::visiting) {
            checkVisitExpiry(now, [done](std::optional<PresenceNotice>) {
                if (done) done();
            });
        } else if (done) {
            done();
        }
    });
    if (presence_->state.location == PetLocation::traveling) {
        checkTravelTimeout(now, std::nullopt, [visitPart](std::optional<PresenceNotice>) mutable { visitPart(); });
    } else {
        visitPart();
    }
}

void PetPresenceCoordinator::installForegroundObservers() {
    lifecycle_.foregroundObservers.push_back(
        notifications_.observe(std::string(kApplicationDidBecomeActiveNotification), guarded([this] {
                                   // The refresh is posted and not run inside the notification's
                                   // delivery. Passing no time makes it read the clock when it
                                   // starts.
                                   runLoop_.post(guarded([this] { refreshOnForeground(std::nullopt); }));
                               })));
}

}  // namespace nappaw
