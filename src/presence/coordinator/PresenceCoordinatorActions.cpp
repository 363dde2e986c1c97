// Calls, peer messages, pushes, settings changes, device travel and resets of the presence
// coordinator: what this device's user and its neighbours do to the shared pet.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"

namespace nappaw {

namespace {

using Skip = TravelStartResult::SkipReason::Case;

// A call's fresh window: the presence rules treat a competing call inside it as a race.
constexpr double kFreshCallWindowSeconds = PetPresence::kFreshCallWindowSeconds;
// The automatic arrival of a call that skips the departure gate, and of one that waits for it.
constexpr double kBypassArrivalDelaySeconds = 0.25;
// localCallConfirmDelay also starts from this value, subtracts the travel's age and uses it as the
// upper limit.
constexpr double kGatedArrivalDelaySeconds = 1.2;
// The pending call's own confirmation after a received state (23.203's timing).
constexpr double kBypassConfirmDelaySeconds = 0.05;
constexpr double kShortestConfirmDelaySeconds = 0.15;
// A peer's "called" event counts as heard this close to now, and is shown this far apart.
constexpr double kHeardCallWindowSeconds = 30;
constexpr double kHeardCallSpacingSeconds = 10;

// Picks the newest log entry by position, so it belongs directly after the change that wrote the
// event. The empty log needs its own branch because back() on an empty vector is undefined.
std::vector<PetEvent> lastEventOf(const PetPresence& presence) {
    if (presence.eventLog.events.empty()) return {};
    return {presence.eventLog.events.back()};
}

// The intent that tells the relay about a travel this device's activity started.
PetIntent activityIntent(const PetTravel& travel, bool headsHere) {
    // A travel towards this device goes out as a call, and only follow keeps its own reason. A
    // bedtime travel heading here would therefore also be sent as call.
    if (headsHere) {
        return PetIntent::call(travel.reason == PetTravelReason::follow ? PetTravelReason::follow
                                                                        : PetTravelReason::call);
    }
    // Every reason is listed and there is no default, so a compiler with switch warnings can point
    // out a newly added one. Reasons that break, such as stretchDone, go out as deviceAway.
    switch (travel.reason) {
        case PetTravelReason::bedtime: return PetIntent::leave(PetTravelReason::bedtime);
        case PetTravelReason::remind: return PetIntent::leave(PetTravelReason::remind);
        case PetTravelReason::follow:
        case PetTravelReason::call:
        case PetTravelReason::stretchDone:
        case PetTravelReason::deviceAway:
        case PetTravelReason::timeoutFallback:
        case PetTravelReason::visitReturn: break;
    }
    return PetIntent::leave(PetTravelReason::deviceAway);
}

}  // namespace

// ---------------------------------------------------------------- calling the pet

bool PetPresenceCoordinator::isLeavingThisDevice() const {
    // A travel counts as leaving only while it carries a depart-by time; one without it gives
    // false even if it began here. sendIntent refuses to send unless this holds.
    const PetPresence& p = presence_.value();
    if (p.state.location != PetLocation::traveling || !p.state.travel) return false;
    const PetTravel& travel = *p.state.travel;
    return travel.hasDepartBy() && travel.isComingFrom(p.localDevice.deviceId, p.localDevice.kind);
}

// A travel that both starts and ends at this device is excluded by the last test, so this and
// isLeavingThisDevice are never true together.
bool PetPresenceCoordinator::isIncomingToThisDevice() const {
    const PetPresence& p = presence_.value();
    if (p.state.location != PetLocation::traveling || !p.state.travel) return false;
    const PetTravel& travel = *p.state.travel;
    return travel.hasDepartBy() && travel.isHeadingTo(p.localDevice.deviceId, p.localDevice.kind) &&
           !travel.isComingFrom(p.localDevice.deviceId, p.localDevice.kind);
}

// There is one slot for a waiting call. A caller passes two endings, and arming a second wait runs
// the first one's cutShort, so the earlier caller still gets its answer although its arrival is
// given up.
void PetPresenceCoordinator::armCallArrival(double delaySeconds, Done arrive, Done cutShort) {
    // The earlier call's wait ends here without its arrival.
    if (auto earlier = std::exchange(callArrivalCutShort_, nullptr)) earlier();
    callArrivalCutShort_ = std::move(cutShort);
    callArrivalTimer_ = runLoop_.schedule(delaySeconds, guarded([this, arrive = std::move(arrive)] {
        // Cleared before arrive runs: this wait has ended, and a new call armed from inside arrive
        // must not report it a second time through cutShort.
        callArrivalCutShort_ = nullptr;
        arrive();
    }));
}

// Takes one of three courses: recall a pet that is just leaving, answer with the skip reason, or
// start a new travel. With autoConfirm this device also performs the arrival itself. done runs at
// the end of the chosen course, after the relay sync and any arrival wait, not when the travel
// begins.
void PetPresenceCoordinator::call(bool autoConfirm, bool bypassDepartureGate, std::optional<PresenceDate> at,
                                  Completion<TravelStartResult> done) {
    const PresenceDate now = resolveNow(at);
    auto finish = [done](TravelStartResult result) {
        if (done) done(std::move(result));
    };

    // A pet just leaving this device comes back at once.
    if (localView_.value().is<LocalPetView::Leaving>()) {
        // The recall can be refused even though the view says Leaving; the code then falls through
        // to an ordinary beginTravel. A successful recall answers alreadyHere, since no travel
        // remains for the caller to follow.
        const bool recalled =
            updatePresence([&](PetPresence& p) { return p.recallDeparture(PetTravelReason::call, now); });
        if (recalled) {
            setDirtyStateNeedsPush(true);
            applyPresence(now, true, true, true, {});
            scheduleTravelTimeout(now);
            syncChangeToRelay(false, now, false, PetIntent::call(PetTravelReason::call),
                              [finish] { finish(TravelStartResult::skipped(Skip::alreadyHere)); });
            return;
        }
    }

    TravelStartResult result = updatePresence([&](PetPresence& p) {
        auto started = p.beginTravel(p.localDevice.kind, p.localDevice.deviceId, PetTravelReason::call, now);
        if (started.isStarted()) {
            // Set in the same update as the travel, so the two change together. Rounding to whole
            // milliseconds matches the precision of the dates in the cache file. The retry mark is
            // cleared with it, so nothing carries over from an earlier call.
            p.freshCallUntil = roundedToWholeMilliseconds(now.plusSeconds(kFreshCallWindowSeconds));
            p.retriedFreshCall = false;
        }
        return started;
    });

    if (const auto* skip = result.skipReason()) {
        // Calling again while the pet is already on its way here: with both flags, let it
        // arrive now without waiting for the other device's departure.
        const auto& travel = presence_.value().state.travel;
        // Each of these conditions sends the plain skip result back and changes nothing. The test
        // of travel also guards the dereference below.
        if (skip->reason != Skip::alreadyTravelingToTarget || !(bypassDepartureGate && autoConfirm) || !travel ||
            !(localView_.value().is<LocalPetView::Incoming>() || isIncomingToThisDevice())) {
            finish(std::move(result));
            return;
        }
        // The caller sees a started travel, because the repeated call does take effect. The result
        // is built before confirmArrival, since travel refers into the presence that
        // confirmArrival changes.
        TravelStartResult existing = TravelStartResult::started(*travel);
        // confirmArrival clears both flags only when the pet arrives. If the arrival is refused
        // they stay set, and updateLocalCallConfirmation can try again on a later state.
        pendingLocalCallAutoConfirm_ = true;
        pendingLocalCallBypassDepartureGate_ = true;
        confirmArrival(clock_(), true,
                       [finish, existing](std::optional<PresenceNotice>) { finish(existing); });
        return;
    }

    const PetTravel travel = *result.startedTravel();
    // Without autoConfirm neither flag is touched. With it, the newest call decides the bypass
    // flag, which is why runLocalCallConfirmation reads the flag again when its timer fires.
    if (autoConfirm) {
        pendingLocalCallAutoConfirm_ = true;
        pendingLocalCallBypassDepartureGate_ = bypassDepartureGate;
    }
    // A bypassing call does not ask about the gate at all. When the departure is held,
    // applyPresence gets false for its same-network broadcast, and the relay sync is told of the
    // hold.
    const bool departureHeld = bypassDepartureGate ? false : isDepartureGated(travel);
    setDirtyStateNeedsPush(true);
    applyPresence(now, true, true, !departureHeld, {});
    scheduleTravelTimeout(now);
    // The arrival wait is armed from the completion of this sync, so the arrive intent is not sent
    // before the call intent has been dealt with.
    syncChangeToRelay(false, now, departureHeld, PetIntent::call(PetTravelReason::call),
                      guarded([this, autoConfirm, bypassDepartureGate, result, finish] {
                          if (!autoConfirm) return finish(result);
                          // Whether the wait runs out or a later call cuts it short, the caller
                          // gets the same started result, so a started result alone does not prove
                          // that the pet arrived.
                          auto cutShort = [finish, result] { finish(result); };
                          if (bypassDepartureGate) {
                              armCallArrival(
                                  kBypassArrivalDelaySeconds,
                                  [this, finish, result] {
                                      // The time is read when the timer fires. The captured start
                                      // time of the call would date the arrival before the wait.
                                      confirmArrival(clock_(), true, [finish, result](std::optional<PresenceNotice>) {
                                          finish(result);
                                      });
                                  },
                                  cutShort);
                              return;
                          }
                          // A travel that shows as incoming arrives by its own course.
                          if (isIncomingToThisDevice()) return finish(result);
                          armCallArrival(
                              kGatedArrivalDelaySeconds,
                              [this, finish, result] {
                                  // Asked again after the wait, because a peer's or the relay's
                                  // state may have been merged during those 1.2 s.
                                  if (isIncomingToThisDevice()) return finish(result);
                                  confirmArrival(clock_(), false, [finish, result](std::optional<PresenceNotice>) {
                                      finish(result);
                                  });
                              },
                              cutShort);
                      }));
}

// arriveHere decides whether the pet may arrive, and an empty notice means it did not. In that
// case flags, timers and relay are left alone, so a pending call stays alive for another try, and
// done receives nullopt.
void PetPresenceCoordinator::confirmArrival(std::optional<PresenceDate> at, bool bypassDepartureGate,
                                            Completion<std::optional<PresenceNotice>> done) {
    const PresenceDate now = resolveNow(at);
    const auto gate = bypassDepartureGate ? PetPresence::DepartureGate::bypass : PetPresence::DepartureGate::honour;
    const std::optional<PresenceNotice> notice =
        updatePresence([&](PetPresence& p) { return p.arriveHere(now, gate); });
    if (!notice) {
        if (done) done(std::nullopt);
        return;
    }
    // An arrival settles everything that was waiting for it: the pending call, its confirmation
    // timer and the travel time-out. A confirmation timer left running would try to arrive again.
    pendingLocalCallAutoConfirm_ = false;
    pendingLocalCallBypassDepartureGate_ = false;
    lifecycle_.localCallConfirmTask.cancel();
    lifecycle_.travelTimeoutTask.cancel();
    travelTimeoutDelay_.reset();
    appendNotice(*notice);
    setDirtyStateNeedsPush(true);
    applyPresence(now, true, true, true, lastEventOf(presence_.value()));
    // The order is arrive intent, then event flush, then done, so a caller that waits for done
    // waits for both exchanges.
    syncChangeToRelay(false, now, false, PetIntent::arrive(), guarded([this, notice, done] {
                          flushEvents([notice, done] {
                              if (done) done(notice);
                          });
                      }));
}

// Nothing changes locally before the relay answers, because the relay decides whether the intent
// applies. Without a relay, or when no departure from this device is under way, done gets false at
// once.
void PetPresenceCoordinator::sendIntent(PresenceTravelIntent intent, std::optional<PresenceDate> at,
                                        Completion<bool> done) {
    auto finish = [done](bool applied) {
        if (done) done(applied);
    };
    if (!relay || !isLeavingThisDevice()) return finish(false);
    auto client = relay;
    client->sendTravelIntent(intent, presence_.value().localDevice.deviceId,
                             guarded([this, client, at, finish](RelayResult<PetIntentResponse> answer) {
                                 // A failed request leaves the presence as it was. A refusal is
                                 // different: its state is still merged below, because it shows
                                 // what the relay holds.
                                 if (!answer) return finish(false);
                                 const PresenceDate now = resolveNow(at);
                                 mergeReceivedState(answer->state, now);
                                 // The merged state is shown and saved either way, but the watch
                                 // and same-network peers are told only if the intent was applied.
                                 applyPresence(now, answer->applied, false, answer->applied, {});
                                 scheduleTravelTimeout(now);
                                 finish(answer->applied);
                             }));
}

// ---------------------------------------------------------------- local call confirmation

double PetPresenceCoordinator::localCallConfirmDelay(bool bypassDepartureGate, PresenceDate now) const {
    // Gives a call 1.2 s measured from the start of its travel, not from now. At an age of 0.4 s
    // the wait is 0.8 s; at 2 s the difference is negative and is raised to 0.15 s.
    if (bypassDepartureGate) return kBypassConfirmDelaySeconds;
    const auto& travel = presence_.value().state.travel;
    if (!travel) return kShortestConfirmDelaySeconds;
    const double age = secondsBetween(travel->startedAt, now);
    // A start time ahead of this clock gives a negative age, and subtracting it would lengthen the
    // wait beyond 1.2 s. Not-a-number must be caught here too, since std::clamp would pass it
    // through.
    if (!std::isfinite(age) || age < 0) return kGatedArrivalDelaySeconds;
    return std::clamp(kGatedArrivalDelaySeconds - age, kShortestConfirmDelaySeconds, kGatedArrivalDelaySeconds);
}

// Decides anew what a pending call should do: wait, arm the confirmation timer, or give up. It
// computes the view for now instead of reading the published one, which may belong to an earlier
// moment.
void PetPresenceCoordinator::updateLocalCallConfirmation(PresenceDate now) {
    if (!pendingLocalCallAutoConfirm_) return;
    const bool bypass = pendingLocalCallBypassDepartureGate_;
    const LocalPetView view = computeLocalView(now);
    if (view.is<LocalPetView::InTransitElsewhere>() && isIncomingToThisDevice()) {
        // The other device has still to act the departure out; only a bypassing call goes ahead.
        if (bypass && !lifecycle_.localCallConfirmTask.active()) {
            armLocalCallConfirmation(kBypassArrivalDelaySeconds, true);
        }
        // A call that honours the gate arms nothing here but keeps its flag, so it can go on once
        // the view turns to Incoming.
        return;
    }
    if (view.is<LocalPetView::Incoming>()) {
        if (!lifecycle_.localCallConfirmTask.active()) {
            // Armed as an ordinary confirmation even for a bypassing call. The bypass only
            // shortens the delay to 0.05 s here and is read again when the timer fires.
            armLocalCallConfirmation(localCallConfirmDelay(bypass, now), false);
        }
        return;
    }
    // Arrived by other means, gone elsewhere, or on a visit: the call is over.
    pendingLocalCallAutoConfirm_ = false;
    pendingLocalCallBypassDepartureGate_ = false;
    lifecycle_.localCallConfirmTask.cancel();
}

// bypassTask records which situation armed the timer, and the handler uses it to choose its
// checks. There is one handle for both kinds, so callers test active() first.
void PetPresenceCoordinator::armLocalCallConfirmation(double delaySeconds, bool bypassTask) {
    lifecycle_.localCallConfirmTask =
        runLoop_.schedule(delaySeconds, guarded([this, bypassTask] { runLocalCallConfirmation(bypassTask); }));
}

void PetPresenceCoordinator::runLocalCallConfirmation(bool bypassTask) {
    // Emptied first, so that active() reads false and a later state can arm a new timer if this
    // run does not lead to an arrival.
    lifecycle_.localCallConfirmTask = TimerHandle{};
    if (!pendingLocalCallAutoConfirm_) return;
    const bool bypass = pendingLocalCallBypassDepartureGate_;
    // The pending call may have changed during the wait. If a newer call that honours the gate has
    // replaced the bypassing one, this timer no longer has leave to skip the gate.
    if (bypassTask && !bypass) return;
    const PresenceDate now = clock_();
    if (bypassTask) {
        // Both forms count, because within the 0.25 s the view may have moved from transit
        // elsewhere to Incoming.
        if (isIncomingToThisDevice() || computeLocalView(now).is<LocalPetView::Incoming>()) {
            confirmArrival(now, true);
        }
        return;
    }
    if (computeLocalView(now).is<LocalPetView::Incoming>()) {
        // With the view at Incoming the gate is honoured unless the call bypasses it. In the
        // branch below the other device is still departing, so only a bypassing call may go on.
        confirmArrival(now, bypass);
    } else if (bypass && isIncomingToThisDevice()) {
        confirmArrival(now, true);
    }
    // Otherwise the next received state decides again.
}

// ---------------------------------------------------------------- peer messages and pushes

void PetPresenceCoordinator::applyPeerMessage(bool fromLAN, std::optional<std::string> senderDeviceId,
                                              std::optional<PetState> state,
                                              std::optional<std::vector<RegisteredDevice>> devices,
                                              std::vector<PetEvent> events, std::optional<PresenceDate> at) {
    // Works in a fixed order: devices, events, state, expiry sweep, then the decision who must
    // hear about it. The id is copied because the updates below change the presence it comes from.
    const std::string localId = presence_.value().localDevice.deviceId;
    // A device's own broadcast or watch echo.
    if (senderDeviceId && *senderDeviceId == localId) return;
    const PresenceDate now = resolveNow(at);
    // A copy, not a reference: it is compared with the state after merge and sweep to find out
    // whether the message taught this device anything.
    const PetState before = presence_.value().state;

    if (devices) {
        updatePresence([&](PetPresence& p) {
            for (const auto& device : *devices) {
                // This device's own record is never taken from a message.
                if (device.deviceId == localId) continue;
                // Stale records are pruned before the upsert and the state is repaired after it,
                // so the repair already sees the device from this message in the registry.
                const auto pruned = p.registry.pruneStale(now);
                p.registry.upsert(device, now);
                p.repairAfterDeviceRemoval(pruned, now);
            }
        });
    }

    // Applies to the watch link only, and only when the message holds the sender's own record
    // marked as a watch. Records of other devices in the same list do not qualify.
    if (!fromLAN && senderDeviceId && devices) {
        const auto watch = std::find_if(devices->begin(), devices->end(), [&](const RegisteredDevice& d) {
            return d.deviceId == *senderDeviceId && d.kind == PetDeviceKind::watch;
        });
        if (watch != devices->end()) proxyWatchRegistration(*watch, now);
    }

    std::vector<PetEvent> newEvents;
    bool heardCall = false;
    if (!events.empty()) {
        // The result is treated as the events the log did not have yet. A repeated message
        // therefore gives an empty list, and with it no heard call, no callback and nothing to
        // forward.
        newEvents = updatePresence(
            [&](PetPresence& p) { return p.eventLog.merging(events, PetEventLog::PendingMarking::leaveUnmarked); });
        heardCall = std::any_of(newEvents.begin(), newEvents.end(), [&](const PetEvent& e) {
            // The distance counts in both directions, so a peer whose clock runs ahead is still
            // heard: a call stamped 25 s in the future counts, one from 40 s ago does not.
            return e.type == PetEventType::called && std::abs(secondsBetween(e.at, now)) <= kHeardCallWindowSeconds;
        });
        std::vector<PetEvent> remote;
        for (const auto& e : newEvents) {
            // This device's own events can come back through a peer. They are kept out of the
            // callback, which reports only what others did.
            if (e.deviceId != localId) remote.push_back(e);
        }
        if (onRemoteEventsMerged && !remote.empty()) onRemoteEventsMerged(remote);
    }

    if (state) mergeReceivedState(*state, now);
    // Swept after the merge, so that expiry is judged on the combined state and not on the one
    // held before the message.
    const bool swept = sweepExpired(now);

    std::optional<PetState> incoming;
    // The peer's state is compared with stamps later than now clamped, not in its raw form.
    if (state) incoming = state->clampingFutureStamps(now);
    const PetState& current = presence_.value().state;
    const bool changed = !newEvents.empty() || current != before;
    // Two separate questions: changed means this device learned something, senderBehind means the
    // sender holds something else. An outdated peer state gives changed false and senderBehind
    // true, so only an answer goes back. When both are false nothing is sent, which ends the
    // exchange.
    const bool senderBehind = swept || (incoming && current != *incoming);

    if (!fromLAN) {
        if (senderBehind) {
            // The last snapshot no longer describes what the watch holds, so it is dropped and
            // cannot stand for the watch's present state.
            lastWatchSent_.reset();
        } else if (incoming) {
            // The watch sent exactly the state held here, so the snapshot is recorded as if it had
            // been sent to it. The guaranteed mark is taken over from the old snapshot, since this
            // message says nothing new about it.
            std::vector<WatchDeviceDigest> digests;
            for (const auto& d : presence_.value().registry.devices) digests.push_back(WatchDeviceDigest::of(d));
            const bool guaranteed = lastWatchSent_ && lastWatchSent_->guaranteed;
            lastWatchSent_ = WatchSentSnapshot{current, std::move(digests), guaranteed};
        }
    }

    // One new event is enough to pass on the whole received list; without one nothing is passed
    // on. Five events with one new forward all five, and the same message again forwards none, so
    // it cannot circulate.
    const std::vector<PetEvent> forwarded = newEvents.empty() ? std::vector<PetEvent>{} : events;
    if (fromLAN && !changed && !swept) {
        // Nothing to save: the cache and the widget already hold this presence.
        publishLocalView(now);
        if (senderBehind) broadcastToLANPeers(now, forwarded);
    } else if (fromLAN) {
        // The second argument addresses the watch and the fourth the same-network peers. The
        // sender's side gets an answer if it is behind, the other side gets news if something
        // changed, so the two values swap places between this call and the one below.
        applyPresence(now, changed, swept, senderBehind, forwarded);
    } else {
        applyPresence(now, senderBehind, swept, changed, forwarded);
    }
    scheduleTravelTimeout(now);

    // Read after the view was published above, so a pet that this very message brought here
    // counts. With the last heard call at 100 s, one at 106 s is passed over and one at 110 s is
    // shown.
    if (heardCall && localView_.value().is<LocalPetView::Here>()) {
        const auto& last = heardCallAt_.value();
        if (!last || secondsBetween(*last, now) >= kHeardCallSpacingSeconds) heardCallAt_.set(now);
    }
    if (swept) {
        // Posted to the run loop, so the push starts after this message has been handled
        // completely.
        runLoop_.post(guarded([this, now] { pushCurrentState(now); }));
    }
}

void PetPresenceCoordinator::handleRemoteNotification(const nlohmann::json& userInfo, bool appIsActive,
                                                      std::optional<PresenceDate> at,
                                                      Completion<std::optional<PresencePushPayload>> done) {
    // The push is only a prompt: of its payload just the id is used, and the pet's state comes
    // from the relay. An unreadable payload ends here with nullopt.
    const PresenceDate now = resolveNow(at);
    const auto payload = parsePushPayload(userInfo);
    auto finish = [done, payload] {
        if (done) done(payload);
    };
    if (!payload) return finish();

    auto runChecks = [this, now](Done then) {
        // The visit check starts from the completion of the travel check, so the two do not work
        // on the presence at the same time. Either may find nothing due.
        checkTravelTimeout(now, std::nullopt, guarded([this, now, then](std::optional<PresenceNotice>) {
                               checkVisitExpiry(now, [then](std::optional<PresenceNotice>) { then(); });
                           }));
    };

    if (std::find(seenPushIDs_.begin(), seenPushIDs_.end(), payload->id) != seenPushIDs_.end()) {
        // Delivered twice: only the due time-outs.
        runChecks(finish);
        return;
    }
    // Remembered before the sync starts, so a second delivery that comes in during the sync
    // already counts as a repeat. The oldest id is dropped beyond the limit, which keeps the list
    // bounded.
    seenPushIDs_.push_back(payload->id);
    if (seenPushIDs_.size() > kRememberedPushIDs) seenPushIDs_.erase(seenPushIDs_.begin());

    syncWithRelay(false, now, guarded([this, now, appIsActive, runChecks, finish] {
                      const PetState& state = presence_.value().state;
                      if (state.travel) {
                          // Measured to the time the push was handled, not to the end of the sync:
                          // a travel started 1.5 s earlier gives 1500 ms. A start stamp from a
                          // clock running ahead would give a negative value and is recorded as 0.
                          lastPushDeliveryLatencyMs_.set(
                              std::max(0.0, secondsBetween(state.travel->startedAt, now) * 1000.0));
                      } else if (state.version > 0) {
                          lastPushDeliveryLatencyMs_.set(std::max(0.0, secondsBetween(state.updatedAt, now) * 1000.0));
                      }
                      // An app in the background does not bring the pet here. In the foreground
                      // the arrival honours the departure gate, and the time-out checks follow
                      // whether or not it succeeds.
                      if (!appIsActive) return runChecks(finish);
                      confirmArrival(now, false, guarded([runChecks, finish](std::optional<PresenceNotice>) {
                                         runChecks(finish);
                                     }));
                  }));
}

void PetPresenceCoordinator::updatePushToken(std::optional<std::string> token, bool clearPushToken,
                                             std::optional<PresenceDate> at, Done done) {
    const PresenceDate now = resolveNow(at);
    auto finish = [done] {
        if (done) done();
    };
    // One edited copy is written to both localDevice and the registry, which keeps the two records
    // of this device the same.
    RegisteredDevice device = presence_.value().localDevice;
    device.hasPushToken = token.has_value();
    device.pushToken = std::move(token);
    updatePresence([&](PetPresence& p) {
        p.localDevice = device;
        const auto pruned = p.registry.pruneStale(now);
        p.registry.upsert(device, now);
        p.repairAfterDeviceRemoval(pruned, now);
    });
    // The token is shown and saved before the relay is asked, so it is kept even without a relay
    // or after a failed request.
    publishLocalView(now);
    persist(now);
    if (!relay) return finish();

    auto client = relay;
    client->registerDevice(device, clearPushToken, false,
                           guarded([this, client, now, finish](RelayResult<DeviceUpsertResponse> answer) {
                               // A failed registration leaves the token for the next sync pass.
                               if (answer) {
                                   mergeReceivedState(answer->petState, now);
                                   sweepExpired(now);
                                   applyPresence(now, true, false, false, {});
                               }
                               finish();
                           }));
}

// ---------------------------------------------------------------- follow, skin, reminders

void PetPresenceCoordinator::setFollowYou(bool enabled, std::optional<PresenceDate> at) {
    // Setting the value it already has stops here, without a save or a message. A real change goes
    // to the presence and to the user defaults, and both must be kept in step.
    const PresenceDate now = resolveNow(at);
    const bool changed = updatePresence([&](PetPresence& p) { return p.setFollowYou(enabled, now); });
    if (!changed) return;
    userDefaults_.setBool(kFollowYouKey, enabled);
    setDirtyStateNeedsPush(true);
    applyPresence(now, true, true, true, {});
    if (!relay) return;
    // The relay is told from a later run loop turn, so the setter returns first. No one waits for
    // the outcome, and the dirty mark set above records that the change is still to be pushed.
    runLoop_.post(guarded([this, now, enabled] {
        syncChangeToRelay(false, now, false, PetIntent::setFollow(enabled));
    }));
}

void PetPresenceCoordinator::setSkin(const std::string& skinId, std::optional<PresenceDate> at, Done done) {
    const PresenceDate now = resolveNow(at);
    auto finish = [done] {
        if (done) done();
    };
    // Success is judged by comparing the skin before and after, because the presence may not take
    // the requested id. The intent below sends the skin actually in force, not the argument.
    const std::string before = presence_.value().state.activeSkinId;
    updatePresence([&](PetPresence& p) { p.setSkin(skinId, now); });
    const std::string current = presence_.value().state.activeSkinId;
    if (current == before) return finish();
    setDirtyStateNeedsPush(true);
    applyPresence(now, true, true, true, lastEventOf(presence_.value()));
    syncChangeToRelay(false, now, false, PetIntent::setSkin(current), guarded([this, finish] {
                          // The event flush is only scheduled here, so done does not wait for it,
                          // unlike in confirmArrival.
                          scheduleEventFlush();
                          finish();
                      }));
}

void PetPresenceCoordinator::pushReminderSettings(std::optional<PresenceDate> quietUntil,
                                                  std::optional<SyncedReminderPreferences> reminders,
                                                  Completion<bool> done) {
    auto finish = [done](bool accepted) {
        if (done) done(accepted);
    };
    if (!relay) return finish(false);
    std::optional<std::int64_t> quietUntilMillis;
    if (quietUntil) quietUntilMillis = relayMillisInteger(*quietUntil);
    auto client = relay;
    // Nothing is stored on this device, so a false result means the settings went nowhere. The
    // callback uses only its captures and no member, which is why it is not wrapped in guarded.
    client->pushReminders(quietUntilMillis, std::move(reminders),
                          [client, finish](RelayResult<SyncedRemindersResponse> answer) {
                              finish(answer.has_value());
                          });
}

// ---------------------------------------------------------------- device-triggered travel

void PetPresenceCoordinator::remind(std::optional<std::string> deviceId, std::optional<PresenceDate> at,
                                    Completion<TravelStartResult> done) {
    // If the pet cannot be sent, the caller gets the reason at once and no notice, save or message
    // follows.
    const PresenceDate now = resolveNow(at);
    const TravelStartResult result =
        updatePresence([&](PetPresence& p) { return p.sendToWatchForReminder(std::move(deviceId), now); });
    if (!result.isStarted()) {
        if (done) done(result);
        return;
    }
    appendNotice(PresenceNotice{PresenceNotice::LeftHere{PetDeviceKind::watch, PetTravelReason::remind}});
    setDirtyStateNeedsPush(true);
    applyPresence(now, true, true, true, {});
    scheduleTravelTimeout(now);
    // The first argument is true here, as for other travels away from this device; calls towards
    // it pass false.
    syncChangeToRelay(true, now, false, PetIntent::leave(PetTravelReason::remind), [done, result] {
        if (done) done(result);
    });
}

void PetPresenceCoordinator::deviceAway(std::optional<PresenceDate> at, Completion<TravelStartResult> done) {
    // Has the same course as remind, with the phone as the goal. A refused travel is answered at
    // once and leaves no trace.
    const PresenceDate now = resolveNow(at);
    const TravelStartResult result = updatePresence([&](PetPresence& p) { return p.sendToPhone(now); });
    if (!result.isStarted()) {
        if (done) done(result);
        return;
    }
    appendNotice(PresenceNotice{PresenceNotice::LeftHere{PetDeviceKind::iphone, PetTravelReason::call}});
    setDirtyStateNeedsPush(true);
    // The local view, the save and the same-network message; the watch is not told.
    applyPresence(now, false, false, true, {});
    scheduleTravelTimeout(now);
    syncChangeToRelay(true, now, false, PetIntent::leave(PetTravelReason::deviceAway), [done, result] {
        if (done) done(result);
    });
}

void PetPresenceCoordinator::reportActivity(const PresenceActivitySignal& signal, std::optional<PresenceDate> at,
                                            Completion<std::optional<TravelStartResult>> done) {
    const PresenceDate now = resolveNow(at);
    auto finish = [done](std::optional<TravelStartResult> result) {
        if (done) done(std::move(result));
    };
    // State, view and score are copied before the signal is applied. They are the only way to tell
    // below whether a signal that started no travel still changed something.
    const PetState stateBefore = presence_.value().state;
    const LocalPetView viewBefore = localView_.value();
    const std::int64_t scoreBefore = presence_.value().localDevice.activeScore;

    const std::optional<TravelStartResult> result =
        updatePresence([&](PetPresence& p) { return p.reportActivity(signal, now); });

    if (result && result->isStarted()) {
        const PetTravel travel = *result->startedTravel();
        const RegisteredDevice& local = presence_.value().localDevice;
        const bool headsHere = travel.isHeadingTo(local.deviceId, local.kind);
        // The notice is about a pet that left this device. A travel that brings it here from
        // elsewhere gets none.
        if (travel.isComingFrom(local.deviceId, local.kind)) {
            appendNotice(PresenceNotice{PresenceNotice::LeftHere{travel.to, travel.reason}});
        }
        const bool departureHeld = isDepartureGated(travel);
        setDirtyStateNeedsPush(true);
        applyPresence(now, true, true, !departureHeld, {});
        scheduleTravelTimeout(now);
        syncChangeToRelay(!headsHere, now, departureHeld, activityIntent(travel, headsHere),
                          [finish, result] { finish(result); });
        return;
    }

    const PetPresence& p = presence_.value();
    const bool stateChanged = p.state != stateBefore;
    // Signals that change nothing visible cause no save and no message. A changed state also goes
    // to the watch, while a change of view or score alone is only shown and saved here.
    if (stateChanged || computeLocalView(now) != viewBefore || p.localDevice.activeScore != scoreBefore) {
        applyPresence(now, stateChanged, false, false, {});
    }
    finish(result);
}

void PetPresenceCoordinator::handOff(std::optional<PresenceDate> at,
                                     Completion<std::optional<TravelStartResult>> done) {
    // Handled as an Away signal, so notices, the departure gate and the relay sync work as for any
    // other reported activity.
    reportActivity(PresenceActivitySignal{PresenceActivitySignal::Away{true}}, at, std::move(done));
}

void PetPresenceCoordinator::updateLocalActivity(std::int64_t score, std::optional<PresenceDate> at) {
    const PresenceDate now = resolveNow(at);
    // Saved only when activity starts or stops, not for each score: 0 to 40 saves, 40 to 55 does
    // not, 55 to 0 saves again.
    const bool wasActive = presence_.value().localDevice.activeScore > 0;
    updatePresence([&](PetPresence& p) { p.recordLocalActivity(score, now); });
    if (wasActive != (presence_.value().localDevice.activeScore > 0)) persist(now);
}

// ---------------------------------------------------------------- reset

void PetPresenceCoordinator::rebuildPresence(PetState state) {
    // Only the local device and the given state carry over. Everything else, such as the event log
    // and other registered devices, starts from its default.
    PetPresence fresh;
    fresh.localDevice = presence_.value().localDevice;
    fresh.state = std::move(state);
    // Registered as of its own last activity, as a load registers it.
    const PresenceDate registeredAt = fresh.localDevice.lastActiveAt;
    const auto pruned = fresh.registry.pruneStale(registeredAt);
    fresh.registry.upsert(fresh.localDevice, registeredAt);
    fresh.repairAfterDeviceRemoval(pruned, registeredAt);
    // Set once, when registry and state agree, so no half-built presence is ever published.
    presence_.set(std::move(fresh));
}

void PetPresenceCoordinator::resetLocalPresence(bool claimHere, std::optional<PresenceDate> at) {
    const PresenceDate now = resolveNow(at);
    if (live_) {
        // The live connection goes first, before the presence it feeds is replaced.
        live_->stop();
        live_.reset();
    }
    // These marks all belong to the old presence. A dirty mark or pending call left behind would
    // push or confirm something the new presence does not contain.
    setDirtyStateNeedsPush(false);
    pendingLocalCallAutoConfirm_ = false;
    pendingLocalCallBypassDepartureGate_ = false;
    lastWatchSent_.reset();
    lastProxiedWatch_.reset();
    notices_.set({});
    std::error_code ignored;
    // The error code form does not throw, and its result does not matter: a missing file is fine,
    // and the rebuilt presence is saved at the end.
    std::filesystem::remove(storageURL_, ignored);

    PetState state = initialState();
    // Only a claiming reset keeps the user's chosen skin, with the default skin if none is stored.
    // Otherwise the skin of initialState stays.
    if (claimHere) state.activeSkinId = userDefaults_.string(kCurrentSkinKey).value_or(std::string(kDefaultSkinId));
    rebuildPresence(std::move(state));
    if (claimHere) {
        // Must follow rebuildPresence, which replaces the whole presence and would wipe out the
        // placement.
        updatePresence(
            [&](PetPresence& p) { p.placeInitialHolder(PetPresence::PhonelessAdoption::adopt, now); });
    }
    publishLocalView(now);
    persist(now);
}

// The smaller reset: the live connection, the notices and the record of what the watch was sent
// stay, and the pet is not claimed for this device.
void PetPresenceCoordinator::clearCachedPresence(std::optional<PresenceDate> at) {
    const PresenceDate now = resolveNow(at);
    rebuildPresence(initialState());
    setDirtyStateNeedsPush(false);
    pendingLocalCallAutoConfirm_ = false;
    pendingLocalCallBypassDepartureGate_ = false;
    std::error_code ignored;
    std::filesystem::remove(storageURL_, ignored);
    publishLocalView(now);
    persist(now);
}

}  // namespace nappaw
