// Relay writes, refresh, expiry checks, event sync and the sync pass of the presence
// coordinator. Every relay answer returns through the run loop; each step after one reads
// the presence afresh, since live pushes, peer messages and other sends may have changed it
// meanwhile.
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"

namespace nappaw {

namespace {

// The cast to unsigned char is required: std::tolower has undefined behaviour for negative values
// other than EOF, which a plain char above 127 can be.
std::string relayLowercasedId(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool relayDepartsComputer(PetDeviceKind kind) { return kind == PetDeviceKind::mac || kind == PetDeviceKind::windows; }

// An answer this build could not read (an unknown value in a state among them): the relay
// was reached, only its answer is unusable.
bool relayAnswerUnreadable(const ServerCallError& error) { return std::holds_alternative<JsonDecodeError>(error); }

}  // namespace

// One run of syncWithRelay: its instant, its relay client and the relay's states it compares
// against.
struct PetPresenceCoordinator::SyncPass {
    // One instant serves the whole pass, however long the answers take, so expiry rules and stamp
    // clamping are judged against the same moment in each phase.
    PresenceDate now;
    // Held by the pass so that its phases use one client and signer, even if the coordinator's
    // relay is replaced while an answer is under way.
    std::shared_ptr<const PresenceRelayClient> client;
    Done done;
    std::string deviceId;
    // The clamped state from the fetched snapshot. It stays fixed after syncFetchPet and is the
    // yardstick for the skin and follow steps.
    PetState relayState;
    // Starts equal to relayState and is replaced by the state in each skin or follow answer, so
    // the location step compares with what the relay last reported.
    PetState latestRelayState;

    // The callback is moved into a local before it runs, and an empty one is skipped.
    void finish() {
        if (auto fn = std::move(done)) fn();
    }
};

// ---------------------------------------------------------------- relay writes

bool PetPresenceCoordinator::isDepartureGated(const std::optional<PetTravel>& travel) const {
    // A held departure needs a relay, a travel without a departure time, a computer as its origin,
    // and follow or call as its reason. A follow from a Mac qualifies; the same travel from an
    // iPhone does not, nor does one that already has departBy.
    if (!relay || !travel || travel->hasDepartBy()) return false;
    return relayDepartsComputer(travel->from) &&
           (travel->reason == PetTravelReason::follow || travel->reason == PetTravelReason::call);
}

// The returned state is merged whether or not the change was applied; applied only decides how the
// push flag is treated.
void PetPresenceCoordinator::acceptRelayState(const PetState& returned, bool applied, PresenceDate now) {
    // An applied answer clears the flag before the merge, so a recall the merge starts keeps
    // its own mark.
    if (applied) dirtyStateNeedsPush_ = false;
    mergeReceivedState(returned, now);
    // A refused change that the merge nevertheless left equal to the relay's state is in
    // step; one that still differs waits for the next push.
    if (!applied && presence_->state == returned.clampingFutureStamps(now)) dirtyStateNeedsPush_ = false;
}

// An error that carries a relay code goes to the authorization handling and does not mark the
// state. Any other failure sets the flag, which leaves the change for a later push.
void PetPresenceCoordinator::noteSendFailure(const ServerCallError& error, const PresenceRelayClient& sender) {
    if (auto code = relayErrorCode(error)) {
        handleRelayAuthRevoked(*code, sender);
        return;
    }
    dirtyStateNeedsPush_ = true;
}

// Treats the error as noteSendFailure does, and in addition releases a departure that was waiting
// for the relay's answer.
void PetPresenceCoordinator::sendFailureEnding(const ServerCallError& error, const PresenceRelayClient& sender,
                                               PresenceDate now, bool departureHeld) {
    if (auto code = relayErrorCode(error)) {
        handleRelayAuthRevoked(*code, sender);
        return;
    }
    dirtyStateNeedsPush_ = true;
    if (!departureHeld) return;

    // The departure waited for the relay; without its answer it goes ahead on its own,
    // once per travel.
    const PetState& state = presence_->state;
    // The travel is tested again because the pet may have arrived, or received a departure time,
    // while the request was out. The last two tests also guarantee that the update below has a
    // travel to write to.
    if (state.location == PetLocation::traveling && state.travel && !state.travel->hasDepartBy() &&
        relayDepartsComputer(state.travel->from)) {
        updatePresence([&](PetPresence& p) {
            // Counted from the instant passed in with the change, not from the moment the failure
            // arrived, so time spent waiting for the answer is part of the delay.
            p.state.travel->departBy = roundedToWholeMilliseconds(now.plusSeconds(kHeldDepartureFallbackSeconds));
        });
    }
    // The local view, the save and the same-network peers; not the watch.
    applyPresence(now, false, false, true, {});
}

void PetPresenceCoordinator::syncChangeToRelay(bool notifyTarget, PresenceDate now, bool departureHeld,
                                               std::optional<PetIntent> intent, Done done) {
    // The local copy keeps the client alive for the callback and lets the error handling tell
    // whose signer was refused, even if relay has changed by then.
    auto client = relay;
    if (!client) {
        if (done) done();
        return;
    }
    const std::string deviceId = presence_->localDevice.deviceId;
    // A device signer with an intent sends just that intent. An account signer, or a change
    // without an intent, pushes the whole state instead.
    if (client->signer().kind() == PelkoAuthSigner::Kind::device && intent) {
        client->sendIntent(*intent, deviceId,
                           guarded([this, client, now, departureHeld, done](RelayResult<PetIntentResponse> answer) {
                               if (!answer) {
                                   sendFailureEnding(answer.error(), *client, now, departureHeld);
                               } else {
                                   acceptRelayState(answer->state, answer->applied, now);
                                   // departureHeld is passed as the flag for the same-network
                                   // broadcast, so peers hear the answered state when a departure
                                   // was held. The watch is left out on this path.
                                   applyPresence(now, false, false, departureHeld, {});
                               }
                               if (done) done();
                           }));
        return;
    }
    client->pushState(presence_->state, deviceId, notifyTarget, std::nullopt,
                      guarded([this, client, now, departureHeld, done](RelayResult<PetPushResponse> answer) {
                          if (!answer) {
                              sendFailureEnding(answer.error(), *client, now, departureHeld);
                          } else {
                              acceptRelayState(answer->state, answer->applied, now);
                              // A conflict turns on both watch flags, so the merged state goes to
                              // the watch with a guarantee. Without a conflict this step sends the
                              // watch nothing.
                              applyPresence(now, answer->conflict, answer->conflict, departureHeld, {});
                          }
                          if (done) done();
                      }));
}

// Pushes without notifying the target and without an intent. The event flush is scheduled after a
// failure as well, since the event log is uploaded separately from the state.
void PetPresenceCoordinator::pushCurrentState(PresenceDate now, Done done) {
    auto client = relay;
    if (!client) {
        scheduleEventFlush();
        if (done) done();
        return;
    }
    client->pushState(presence_->state, presence_->localDevice.deviceId, false, std::nullopt,
                      guarded([this, client, now, done](RelayResult<PetPushResponse> answer) {
                          if (!answer) {
                              noteSendFailure(answer.error(), *client);
                          } else {
                              acceptRelayState(answer->state, answer->applied, now);
                              applyPresence(now, answer->conflict, answer->conflict, false, {});
                          }
                          scheduleEventFlush();
                          if (done) done();
                      }));
}

void PetPresenceCoordinator::refreshFromRelay(Done done) {
    auto client = relay;
    if (!client) {
        if (done) done();
        return;
    }
    // Taken when the request starts and reused for the merge, the apply and the timeout once the
    // answers are in.
    const PresenceDate now = clock_();
    client->fetchPet(guarded([this, client, now, done](RelayResult<PetSyncSnapshot> snapshot) {
        if (!snapshot) {
            // A refused signer ends the refresh through the authorization handling. Other failures
            // re-arm the travel timeout, so an unanswered request does not leave a running travel
            // without its check.
            if (auto code = relayErrorCode(snapshot.error())) {
                handleRelayAuthRevoked(*code, *client);
            } else {
                scheduleTravelTimeout(now);
            }
            if (done) done();
            return;
        }
        // The registry is replaced before the state is merged, so the merge runs against the
        // devices that came in the same snapshot.
        updatePresence([&](PetPresence& p) { p.registry.replaceAll(snapshot->devices, p.localDevice, now); });
        mergeReceivedState(snapshot->state, now);
        if ((snapshot->quietUntil || snapshot->reminders) && onRemoteRemindersSynced) {
            onRemoteRemindersSynced(snapshot->quietUntil, snapshot->reminders);
        }
        // pullEvents calls back even when its fetch fails, so the state merged above is still
        // published and saved.
        pullEvents(client, guarded([this, now, done] {
            applyPresence(now, true, false, false, {});
            scheduleTravelTimeout(now);
            if (done) done();
        }));
    }));
}

void PetPresenceCoordinator::handleRelayAuthRevoked(const std::string& code, const PresenceRelayClient& sender) {
    // An answer to a signer that has since been replaced (a QR adoption, a join) or dropped
    // says nothing about the current one.
    const std::string signerID = signerIdentity(sender.signer());
    // Only a refusal of the signer in use now goes further. If the refused request was signed as A
    // and the relay now signs as B, or there is no relay, the live connection and the push flag
    // stay untouched.
    if (!relay || signerIdentity(relay->signer()) != signerID) return;
    // The connection is moved out of the member before it is stopped, and the member is then
    // cleared.
    if (auto connection = std::move(live_)) connection->stop();
    live_.reset();
    dirtyStateNeedsPush_ = false;
    if (onRelayAuthRevoked) onRelayAuthRevoked(code, signerID);
}

// ---------------------------------------------------------------- expiry checks

void PetPresenceCoordinator::checkTravelTimeout(std::optional<PresenceDate> at, std::optional<bool> mode,
                                                Completion<std::optional<PresenceNotice>> done) {
    const PresenceDate now = resolveNow(at);
    if (live_ && live_->isConnected() && relay) {
        // While the live socket is up the relay settles overdue travels; this device only
        // reads its verdict.
        refreshFromRelay(guarded([done] {
            if (done) done(std::nullopt);
        }));
        return;
    }
    // A full copy is needed because the rule below changes the state in place, and it may do so
    // without returning a notice.
    const PetState before = presence_->state;
    auto notice = updatePresence([&](PetPresence& p) { return p.resolveTravelTimeout(now, mode); });
    // With follow-you off the rule settles the travel without a notice; the settlement is
    // published and pushed all the same, or it would linger unsaved and unannounced.
    if (!notice && presence_->state == before) {
        if (done) done(std::nullopt);
        return;
    }
    // The travel is settled, so its pending timer is cancelled and the remembered delay is cleared
    // along with it.
    lifecycle_.travelTimeoutTask.cancel();
    travelTimeoutDelay_.reset();
    if (notice) appendNotice(*notice);
    // Set before the push and cleared by acceptRelayState on an applied answer, so without a relay
    // or after a failed send the settlement still waits to be pushed.
    dirtyStateNeedsPush_ = true;
    publishSettled(now, std::move(notice), std::move(done));
}

// Unlike the travel check, this runs locally even while the live connection is up, and the notice
// alone tells whether there is something to publish.
void PetPresenceCoordinator::checkVisitExpiry(std::optional<PresenceDate> at,
                                              Completion<std::optional<PresenceNotice>> done) {
    const PresenceDate now = resolveNow(at);
    auto notice = updatePresence([&](PetPresence& p) { return p.expireVisitIfDue(now); });
    if (!notice) {
        if (done) done(std::nullopt);
        return;
    }
    appendNotice(*notice);
    dirtyStateNeedsPush_ = true;
    publishSettled(now, std::move(notice), std::move(done));
}

void PetPresenceCoordinator::publishSettled(PresenceDate now, std::optional<PresenceNotice> notice,
                                            Completion<std::optional<PresenceNotice>> done) {
    std::vector<PetEvent> events;
    // Just the newest entry of the log goes to the watch and the peers; the upload to the relay is
    // scheduled separately in finish.
    if (!presence_->eventLog.events.empty()) events.push_back(presence_->eventLog.events.back());
    applyPresence(now, true, true, true, events);

    // Shared by the path without a relay and both outcomes of the push, so done receives the
    // notice whether or not the relay could be told.
    auto finish = [this, notice, done] {
        scheduleEventFlush();
        if (done) done(notice);
    };
    auto client = relay;
    if (!client) {
        finish();
        return;
    }
    // The state is read after applyPresence, and the merged answer is applied again without a
    // broadcast, because the peers were already sent the settlement above.
    client->pushState(presence_->state, presence_->localDevice.deviceId, false, std::nullopt,
                      guarded([this, client, now, finish](RelayResult<PetPushResponse> answer) {
                          if (!answer) {
                              noteSendFailure(answer.error(), *client);
                          } else {
                              acceptRelayState(answer->state, answer->applied, now);
                              applyPresence(now, answer->conflict, answer->conflict, false, {});
                          }
                          finish();
                      }));
}

// Changes the state, records notices and marks the push flag, but neither publishes nor saves.
// Callers must do that afterwards, as syncWithRelay does right after its sweep.
bool PetPresenceCoordinator::sweepExpired(PresenceDate now) {
    bool changed = false;
    const PetState before = presence_->state;
    if (auto notice = updatePresence([&](PetPresence& p) { return p.resolveTravelTimeout(now, std::nullopt); })) {
        appendNotice(*notice);
        changed = true;
    } else if (presence_->state != before) {
        // Settled with follow-you off: no notice, but the relay must still hear of it.
        changed = true;
    }
    if (changed) dirtyStateNeedsPush_ = true;
    // Checked after the travel rule, so the visit is judged on the state that rule left. Both can
    // expire in one sweep and each adds its own notice.
    if (auto notice = updatePresence([&](PetPresence& p) { return p.expireVisitIfDue(now); })) {
        appendNotice(*notice);
        dirtyStateNeedsPush_ = true;
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------- event sync

void PetPresenceCoordinator::scheduleEventFlush() {
    // Without a relay there is nothing to schedule, and the events keep their pending marks until
    // a later flush can send them.
    if (!relay) return;
    // Replacing the handle cancels the pending flush: a burst of events makes one upload.
    lifecycle_.eventFlushTask = runLoop_.schedule(eventFlushDelay_, guarded([this] { flushEvents(); }));
}

void PetPresenceCoordinator::flushEvents(Done done) {
    // This run takes over from a flush that was still scheduled, which would otherwise start a
    // second upload shortly after.
    lifecycle_.eventFlushTask.cancel();
    auto client = relay;
    if (!client) {
        if (done) done();
        return;
    }
    // Taken once: events recorded during the upload wait for the next flush.
    auto pending = std::make_shared<const std::vector<PetEvent>>(presence_->eventLog.pendingEvents());
    // An empty list must end here, because uploadEventBatch sends a request for whatever range it
    // is given, even an empty one.
    if (pending->empty()) {
        if (done) done();
        return;
    }
    uploadEventBatch(std::move(client), std::move(pending), 0, std::move(done));
}

void PetPresenceCoordinator::uploadEventBatch(std::shared_ptr<const PresenceRelayClient> client,
                                              std::shared_ptr<const std::vector<PetEvent>> pending,
                                              std::size_t offset, Done done) {
    // The last batch may be short: with a batch size of n and 2n + 1 pending events, the offsets
    // are 0, n and 2n, and the third batch holds one event.
    const std::size_t end = std::min(pending->size(), offset + kEventUploadBatchSize);
    const std::vector<PetEvent> batch(pending->begin() + static_cast<std::ptrdiff_t>(offset),
                                      pending->begin() + static_cast<std::ptrdiff_t>(end));
    client->pushEvents(batch, guarded([this, client, pending, offset, end,
                                       done](RelayResult<PetEventsPushResponse> answer) mutable {
        // A failed batch stops the upload; its events and the later ones stay pending.
        if (!answer) return finishEventFlush(std::move(done));
        // Marks are removed for just the range that was acknowledged, using lowercased ids. Since
        // the range indexes the fixed pending list, events recorded during the upload keep their
        // marks.
        updatePresence([&](PetPresence& p) {
            for (std::size_t i = offset; i < end; ++i) {
                p.eventLog.pendingUploadIDs.erase(relayLowercasedId((*pending)[i].id));
            }
        });
        // The next batch starts from the answer to this one, so batches go up one at a time and in
        // order.
        if (end < pending->size()) return uploadEventBatch(std::move(client), std::move(pending), end, std::move(done));
        finishEventFlush(std::move(done));
    }));
}

void PetPresenceCoordinator::finishEventFlush(Done done) {
    // Saves the pending marks after success and failure alike, so batches already accepted are not
    // sent again after a restart. The clock is read anew because several round trips may have
    // passed.
    persist(clock_());
    if (done) done();
}

void PetPresenceCoordinator::pullEvents(std::shared_ptr<const PresenceRelayClient> client, Done done) {
    if (!client) {
        if (done) done();
        return;
    }
    client->fetchEvents(presence_->eventLog.lastSyncedSeq, guarded([this, done](RelayResult<PetEventsPage> page) {
        // A failed fetch leaves lastSyncedSeq where it was, so the next pull asks from the same
        // position.
        if (!page) {
            if (done) done();
            return;
        }
        // Events of kinds this build does not know were left out by the reader; the feed
        // still moves past them, so they never hold the sync back.
        auto added = updatePresence([&](PetPresence& p) {
            // These events came from the relay, so they are merged without being marked for
            // upload.
            auto fresh = p.eventLog.merging(page->events, PetEventLog::PendingMarking::leaveUnmarked);
            // The position moves forward only. From 40, a page ending at 52 sets 52, while a late
            // answer ending at 35 leaves 40.
            if (p.eventLog.lastSyncedSeq < page->next) p.eventLog.lastSyncedSeq = page->next;
            return fresh;
        });
        const std::string& localId = presence_->localDevice.deviceId;
        // This device's own events also come back through the feed. They stay in the log but are
        // removed from the list that is announced as remote.
        std::erase_if(added, [&](const PetEvent& event) { return event.deviceId == localId; });
        if (!added.empty() && onRemoteEventsMerged) onRemoteEventsMerged(added);
        if (done) done();
    }));
}

void PetPresenceCoordinator::proxyWatchRegistration(const RegisteredDevice& watch, PresenceDate now) {
    // Just the phone registers a watch on its behalf; on other kinds of device the call does
    // nothing.
    if (presence_->localDevice.kind != PetDeviceKind::iphone) return;
    auto client = relay;
    if (!client) return;
    // The same name and push token are registered at most once in 600 seconds: a repeat after 599
    // seconds is skipped, one after 600 goes out. A changed name or token goes out at once.
    if (lastProxiedWatch_ && lastProxiedWatch_->device.name == watch.name &&
        lastProxiedWatch_->device.pushToken == watch.pushToken &&
        secondsBetween(lastProxiedWatch_->at, now) < 600) {
        return;
    }
    // Noted before the answer arrives, so further watch messages during the request do not start
    // another one.
    lastProxiedWatch_ = ProxiedWatch{watch, now};
    // The weak guard is tested before the member is touched, because the answer may come after the
    // coordinator is gone. A failure clears the note and with it the 600-second wait.
    client->registerDevice(watch, false, false, [weak = guard(), this, client](RelayResult<DeviceUpsertResponse> r) {
        // The next watch message tries again at once.
        if (!r && !weak.expired()) lastProxiedWatch_.reset();
    });
}

// ---------------------------------------------------------------- sync pass

void PetPresenceCoordinator::refreshOnForeground(std::optional<PresenceDate> at, Done done) {
    // Resolved once and handed to the three steps, so travel, visit and sync are judged at the
    // same moment.
    const PresenceDate now = resolveNow(at);
    // The steps are nested because each may wait for the relay; the next begins when the previous
    // one calls back. The notices are ignored here, so the sync follows whatever the checks found.
    checkTravelTimeout(now, std::nullopt, guarded([this, now, done](std::optional<PresenceNotice>) {
        checkVisitExpiry(now, guarded([this, now, done](std::optional<PresenceNotice>) {
            syncWithRelay(false, now, done);
        }));
    }));
}

void PetPresenceCoordinator::syncWithRelay(bool rejoin, std::optional<PresenceDate> at, Done done) {
    const PresenceDate now = resolveNow(at);

    // Phase 1: local preparation.
    updatePresence([&](PetPresence& p) { p.placeInitialHolder(PetPresence::PhonelessAdoption::wait, now); });
    // Overdue travels and visits are settled before the network is used, and the view and save
    // below show the result even if the relay does not answer.
    sweepExpired(now);
    publishLocalView(now);
    persist(now);

    auto client = relay;
    if (!client) {
        // Without a relay there is no other state to wait for, so the pet may be adopted right
        // away. The full apply follows only if that changed the holder; otherwise the view and the
        // save above already stand.
        const bool claimed = updatePresence(
            [&](PetPresence& p) { return p.placeInitialHolder(PetPresence::PhonelessAdoption::adopt, now); });
        if (claimed) applyPresence(now, true, false, false, {});
        scheduleTravelTimeout(now);
        if (done) done();
        return;
    }

    // Shared by the callbacks of the phases below, which keep it alive until the last of them has
    // run.
    auto pass = std::make_shared<SyncPass>();
    pass->now = now;
    pass->client = std::move(client);
    pass->done = std::move(done);

    // Phase 2: this device's registration.
    pass->client->registerDevice(
        presence_->localDevice, false, rejoin, guarded([this, pass](RelayResult<DeviceUpsertResponse> answer) {
            if (!answer) return syncFailure(pass, answer.error());
            // The registration answer already carries a pet state. It is merged before the fetch,
            // so the next phase builds on it.
            mergeReceivedState(answer->petState, pass->now);
            syncFetchPet(pass);
        }));
}

void PetPresenceCoordinator::syncFetchPet(const SyncPassRef& pass) {
    // Phase 3: the relay's pet and devices.
    pass->client->fetchPet(guarded([this, pass](RelayResult<PetSyncSnapshot> snapshot) {
        // From here on a failed phase goes to syncFailure, which takes over the duty of calling
        // done.
        if (!snapshot) return syncFailure(pass, snapshot.error());
        const PresenceDate now = pass->now;
        updatePresence([&](PetPresence& p) { p.registry.replaceAll(snapshot->devices, p.localDevice, now); });
        mergeReceivedState(snapshot->state, now);
        if ((snapshot->quietUntil || snapshot->reminders) && onRemoteRemindersSynced) {
            onRemoteRemindersSynced(snapshot->quietUntil, snapshot->reminders);
        }
        updatePresence([&](PetPresence& p) { p.placeInitialHolder(PetPresence::PhonelessAdoption::adopt, now); });
        // Swept again because the merged snapshot may have brought in a travel or visit that is
        // already overdue at the pass's instant.
        sweepExpired(now);
        // The baseline is the relay's own state, not the merged one, so syncTellRelay can see what
        // this device still has to report. Stamps are clamped first, as acceptRelayState does for
        // its comparison.
        pass->relayState = snapshot->state.clampingFutureStamps(now);
        pass->latestRelayState = pass->relayState;
        syncTellRelay(pass);
    }));
}

void PetPresenceCoordinator::syncTellRelay(const SyncPassRef& pass) {
    // Phase 4: what the relay lacks.
    pass->deviceId = presence_->localDevice.deviceId;
    // Equality with the relay's state means there is nothing left to push, so the flag is dropped
    // and the pass goes on to the events.
    if (presence_->state == pass->relayState) {
        dirtyStateNeedsPush_ = false;
        return syncEvents(pass);
    }
    // An account signer pushes the whole state in one request. Other signers go through skin,
    // follow and location one after another, each step starting when the one before has been
    // answered or skipped.
    if (pass->client->signer().kind() == PelkoAuthSigner::Kind::account) {
        pass->client->pushState(presence_->state, pass->deviceId, false, std::nullopt,
                                guarded([this, pass](RelayResult<PetPushResponse> answer) {
                                    if (!answer) return syncFailure(pass, answer.error());
                                    acceptRelayState(answer->state, answer->applied, pass->now);
                                    syncEvents(pass);
                                }));
        return;
    }
    syncSkinStep(pass);
}

void PetPresenceCoordinator::syncSkinStep(const SyncPassRef& pass) {
    const PetState& state = presence_->state;
    // Sent only if the skins differ and this device made the choice. A skin stamped by another
    // device is not repeated on its behalf.
    if (state.activeSkinId == pass->relayState.activeSkinId || state.skinUpdatedBy != pass->deviceId) {
        return syncFollowStep(pass);
    }
    pass->client->sendIntent(PetIntent::setSkin(state.activeSkinId), pass->deviceId,
                             guarded([this, pass](RelayResult<PetIntentResponse> answer) {
                                 if (!answer) return syncFailure(pass, answer.error());
                                 // Only latestRelayState moves on. relayState keeps the snapshot's
                                 // values for the follow step.
                                 pass->latestRelayState = answer->state.clampingFutureStamps(pass->now);
                                 mergeReceivedState(answer->state, pass->now);
                                 syncFollowStep(pass);
                             }));
}

void PetPresenceCoordinator::syncFollowStep(const SyncPassRef& pass) {
    // Compared with the snapshot's value, not the skin answer's.
    const PetState& state = presence_->state;
    // If the snapshot says follow is on and this device turned it off, the intent is sent; if
    // another device's id is on the setting, the step is skipped.
    if (state.followYouEnabled == pass->relayState.followYouEnabled || state.followUpdatedBy != pass->deviceId) {
        return syncLocationStep(pass);
    }
    pass->client->sendIntent(PetIntent::setFollow(state.followYouEnabled), pass->deviceId,
                             guarded([this, pass](RelayResult<PetIntentResponse> answer) {
                                 if (!answer) return syncFailure(pass, answer.error());
                                 // Replaces the baseline left by the skin step, so a location that
                                 // the relay changed in either answer is seen by the next step.
                                 pass->latestRelayState = answer->state.clampingFutureStamps(pass->now);
                                 mergeReceivedState(answer->state, pass->now);
                                 syncLocationStep(pass);
                             }));
}

void PetPresenceCoordinator::syncLocationStep(const SyncPassRef& pass) {
    // A location difference is reported only when a local change is marked as unsent. Without the
    // mark, the relay's view is left as it is.
    if (!dirtyStateNeedsPush_) return syncEvents(pass);
    // A copy, not a reference: the same state is used for the comparison, the intent and the push.
    const PetState state = presence_->state;
    const PetState& baseline = pass->latestRelayState;
    // Skin and follow had their own steps, so only location, holder and travel decide whether
    // something remains to be told.
    if (state.location == baseline.location && state.holderDeviceId == baseline.holderDeviceId &&
        state.travel == baseline.travel) {
        dirtyStateNeedsPush_ = false;
        return syncEvents(pass);
    }
    // The difference is turned into an intent the relay can act on. If none fits, the flag is
    // cleared so that later passes do not try the same difference again.
    auto intent = reconcilingIntent(state, pass->deviceId, baseline, presence_->localDevice.kind);
    if (!intent) {
        dirtyStateNeedsPush_ = false;
        return syncEvents(pass);
    }
    pass->client->pushState(state, pass->deviceId, false, std::move(intent),
                            guarded([this, pass](RelayResult<PetPushResponse> answer) {
                                if (!answer) return syncFailure(pass, answer.error());
                                acceptRelayState(answer->state, answer->applied, pass->now);
                                syncEvents(pass);
                            }));
}

void PetPresenceCoordinator::syncEvents(const SyncPassRef& pass) {
    // Phase 5: the event log both ways, then the result applied.
    flushEvents(guarded([this, pass] {
        // flushEvents calls back after a failed upload too, and pullEvents after a failed fetch,
        // so the pass reaches its apply and finish either way.
        pullEvents(pass->client, guarded([this, pass] {
            // The merged result goes to the view, the file and the watch, without a guarantee and
            // without a same-network broadcast.
            applyPresence(pass->now, true, false, false, {});
            scheduleTravelTimeout(pass->now);
            pass->finish();
        }));
    }));
}

void PetPresenceCoordinator::syncFailure(const SyncPassRef& pass, const ServerCallError& error) {
    if (auto code = relayErrorCode(error)) {
        // The pass's own client is handed over, so a refusal of a signer replaced in the meantime
        // does not disturb the current connection.
        handleRelayAuthRevoked(*code, *pass->client);
        pass->finish();
        return;
    }
    // Set for unreadable answers as well: the change may not have been merged on both sides, so
    // the next pass compares again.
    dirtyStateNeedsPush_ = true;
    scheduleTravelTimeout(pass->now);
    // An answer this build cannot read does not hold the event log back: the events still
    // go up and come down, and the pass ends with its apply.
    if (relayAnswerUnreadable(error)) return syncEvents(pass);
    // Reached for failures other than an unreadable answer; that case finishes through syncEvents,
    // so done is called on both paths.
    pass->finish();
}

}  // namespace nappaw
