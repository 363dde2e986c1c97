/*
 * Polls the friends inbox when this computer is elected to do so, and turns due visit messages
 * into local pet events. A cycle gets the device list, holds the election and, if won, drains the
 * inbox through one shared Pass. A page goes from fetch through the friends check and handling to
 * acknowledgement, then to another page or to endPass, whose done callback schedules the next
 * cycle. Answers to a stopped run are recognised by generation_. The seen set, cursor and leader
 * flag are stored under a prefix read from client_, so client_ must be set while those keys are
 * built.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "base/Defaults.hpp"
#include "presence/FriendsInboxPresence.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/store/MacFriendsInboxFallback.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"

namespace nappaw {

namespace {

// The host of an authority: no user part, no port, no brackets around an IPv6 address.
std::string hostOf(const std::string& authority) {
    // Steps in order: cut through the last '@', then take what is inside brackets, and only then
    // cut at a colon. The bracket case has to return before the colon search, because an IPv6
    // address holds colons of its own. So "host:8443" gives "host", while a bracketed address
    // comes back whole without its port; if the closing bracket is absent, the rest of the text is
    // used.
    std::string_view rest = authority;
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.starts_with('[')) {
        auto close = rest.find(']');
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    if (auto colon = rest.find(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
    return std::string(rest);
}

std::string accountKeyID(const FriendsClient& client) {
    return client.signer().keyID();
}

}  // namespace

// State of one drain, shared by the callbacks of its requests and reused for each page. The page
// and the counters are replaced per page; done belongs to the whole drain and is taken out when it
// runs.
struct MacFriendsInboxFallback::Pass {
    Done done;
    InboxPage page;
    std::size_t due = 0;
    // The leading due messages acted on in this pass; the acknowledgement stops before the first other.
    bool leadingRunOpen = true;
    std::optional<std::int64_t> acknowledgeUpTo;
    bool recorded = false;
};

MacFriendsInboxFallback::MacFriendsInboxFallback(Services services)
    : runLoop_(services.runLoop),
      session_(services.session),
      userDefaults_(services.userDefaults),
      wallClock_(std::move(services.wallClock)),
      recordLocalEvents_(std::move(services.recordLocalEvents)) {}

MacFriendsInboxFallback::~MacFriendsInboxFallback() { stop(); }

// Seconds since the epoch with a fraction: without an injected clock, 1500 ms from the run loop
// reads as 1.5.
double MacFriendsInboxFallback::nowSeconds() const {
    if (wallClock_) return wallClock_();
    return static_cast<double>(runLoop_.epochMillis()) / 1000.0;
}

// Environment, host and signing key are all part of the prefix, so two accounts, or one account on
// two servers, don't share a cursor or seen set. Without a client it falls back to the bare
// prefix, which belongs to no account.
std::string MacFriendsInboxFallback::keyPrefix() const {
    if (!client_) return std::string(kBarePrefix);
    const FriendsConfig& config = client_->config();
    std::string host = config.baseURL ? hostOf(config.baseURL->authority()) : std::string();
    return std::string(kBarePrefix) + "." + config.environment + "." + host + "." + accountKeyID(*client_);
}

void MacFriendsInboxFallback::start(const FriendsIdentity& identity, const FriendsConfig& config,
                                    PetPresenceCoordinator& coordinator) {
    const std::string keyID = signingKeyID(identity.signing.publicKey());
    // Starting again with the same signing key keeps the running loop, its timers and its seen
    // set. Only a different key gets past this line and restarts everything.
    if (client_ && accountKeyID(*client_) == keyID) return;
    // Must come before client_ is replaced: stop saves the old seen set under the prefix of the
    // old client.
    stop();
    if (!session_) return;
    coordinator_ = &coordinator;
    auto clock = [this] { return nowSeconds(); };
    client_ = std::make_unique<FriendsClient>(config, PelkoAuthSigner::account(identity), *session_, runLoop_, clock);
    relay_ = std::make_shared<const PresenceRelayClient>(
        config, PelkoAuthSigner::account(identity), PresenceHTTPTransport(*session_),
        [clock] { return PresenceDate::fromSeconds(clock()); }, runLoop_);
    // Loaded after client_ is set, since keyPrefix reads the environment, host and key from it.
    seen_ = FriendsSeenMessages::load(keyPrefix() + ".seen", userDefaults_);
    scheduleCycle(0);
}

void MacFriendsInboxFallback::stop() {
    // Saved first, while client_ still exists to name the key.
    if (client_) seen_.save(keyPrefix() + ".seen", userDefaults_);
    // Raised before the cancels, so an answer that still arrives finds another generation and
    // returns without touching the new state.
    ++generation_;
    loopTask_ = TimerHandle();
    // The list is swapped out before the loop, so inFlight_ is already empty if anything run by a
    // cancel touches it.
    for (const auto& call : std::exchange(inFlight_, {})) call.cancel();
    std::exchange(relayInFlight_, RelayCall()).cancel();
    client_.reset();
    relay_.reset();
    friends_.clear();
}

void MacFriendsInboxFallback::scheduleCycle(double delaySeconds) {
    // The next cycle is scheduled from the done callback of this one, so a slow cycle delays its
    // successor rather than overlapping it.
    auto cycle = current([this] { runCycle(current([this] { scheduleCycle(kCycleIntervalSeconds); })); });
    // The first cycle runs on the next turn; a stop or restart before then skips it.
    if (delaySeconds <= 0) return runLoop_.post(std::move(cycle));
    loopTask_ = runLoop_.schedule(delaySeconds, std::move(cycle));
}

bool MacFriendsInboxFallback::electsThisComputer(const std::vector<RegisteredDevice>& devices,
                                                 std::string_view ownDeviceId, bool wasLeader, double nowSeconds) {
    // The limit itself still counts as recent, and so does a time ahead of the local clock, as the
    // difference is then negative.
    auto recentWithin = [nowSeconds](PresenceDate at, double window) {
        return nowSeconds - at.secondsSince1970 <= window;
    };
    if (auto phone = latestDeviceActivityDate(devices)) {
        // The window depends on whether this computer led last time, so the role has its own
        // threshold for being kept and for being taken up.
        double window = wasLeader ? kPhoneWindowWhileLeaderSeconds : kPhoneWindowOtherwiseSeconds;
        if (recentWithin(*phone, window)) return false;
    }
    for (const RegisteredDevice& device : devices) {
        if (device.kind != PetDeviceKind::mac || device.deviceId == ownDeviceId) continue;
        PresenceDate active = device.seenAt ? *device.seenAt : device.lastActiveAt;
        if (!recentWithin(active, kOtherComputerWindowSeconds)) continue;
        // Among recently active computers the smallest device id wins, so each can decide alone
        // from the same list. With "a", "b" and "c" active, "a" stays in, while "b" and "c" both
        // meet a smaller id and step back.
        if (!(ownDeviceId < std::string_view(device.deviceId))) return false;
    }
    return true;
}

void MacFriendsInboxFallback::runCycle(Done done) {
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    if (!client_ || !relay_ || !coordinator_) return finish();
    const double now = nowSeconds();
    // A recent enough fetch lets the cycle read the coordinator's registry instead of asking the
    // relay again.
    if (devicesFetchedAt_ && now - *devicesFetchedAt_ < kDeviceListMaxAgeSeconds) {
        return cycleWithDevices(coordinator_->presence().value().registry.devices, std::move(finish));
    }
    relayInFlight_ = relay_->fetchPet(current([this, finish](RelayResult<PetSyncSnapshot> snapshot) mutable {
        relayInFlight_ = RelayCall();
        // A failed fetch leaves devicesFetchedAt_ as it was, so it doesn't count as a fresh list;
        // the cycle ends and the next one tries again.
        if (!snapshot) return finish();
        devicesFetchedAt_ = nowSeconds();
        cycleWithDevices(snapshot->devices, std::move(finish));
    }));
}

void MacFriendsInboxFallback::cycleWithDevices(const std::vector<RegisteredDevice>& devices, Done done) {
    const std::string leaderKey = keyPrefix() + ".leader";
    const std::string own = coordinator_->presence().value().localDevice.deviceId;
    const bool wasLeader = userDefaults_.boolOr(leaderKey, false);
    const bool leader = electsThisComputer(devices, own, wasLeader, nowSeconds());
    // Stored on every election, won or lost, because the next one reads it as wasLeader, even
    // after a restart of the app.
    userDefaults_.setBool(leaderKey, leader);
    if (!leader) return done();
    drainInbox(std::move(done));
}

void MacFriendsInboxFallback::drainInbox(Done done) {
    auto pass = std::make_shared<Pass>();
    pass->done = std::move(done);
    fetchPage(pass);
}

void MacFriendsInboxFallback::fetchPage(const PassRef& pass) {
    const std::int64_t cursor = userDefaults_.integer(keyPrefix() + ".cursor").value_or(0);
    inFlight_.push_back(client_->fetchInbox(cursor, [this, pass, alive = std::weak_ptr<const int>(alive_),
                                                     generation = generation_](ServerResult<InboxPage> page) {
        // A stop or restart already saved the seen set; the old pass just ends.
        if (alive.expired() || generation != generation_) return;
        if (!page) return endPass(pass);
        pass->page = std::move(*page);
        checkFriends(pass);
    }));
}

void MacFriendsInboxFallback::checkFriends(const PassRef& pass) {
    // The list is fetched again if it is empty or if a sender on the page isn't in it. It is asked
    // for once per page; a sender still unknown afterwards is turned down in handleInboxMessage.
    bool stale = friends_.empty();
    for (const InboxMessage& message : pass->page.messages) {
        if (stale) break;
        stale = std::none_of(friends_.begin(), friends_.end(),
                             [&](const FriendProfile& f) { return f.id == message.from; });
    }
    if (!stale) return handleDue(pass);
    inFlight_.push_back(client_->fetchFriends([this, pass, alive = std::weak_ptr<const int>(alive_),
                                               generation = generation_](
                                                  ServerResult<std::vector<FriendProfile>> friends) {
        if (alive.expired() || generation != generation_) return;
        if (!friends) return endPass(pass);
        friends_ = std::move(*friends);
        handleDue(pass);
    }));
}

void MacFriendsInboxFallback::handleDue(const PassRef& pass) {
    auto due = indexAfterCutoff(pass->page.messages, nowSeconds(), kMessageAgeSeconds);
    // Clamped so that due can serve as a count into the page whatever the index was. Messages from
    // that index on are left alone, and the cursor doesn't pass them.
    pass->due = static_cast<std::size_t>(std::clamp<std::int64_t>(
        due, 0, static_cast<std::int64_t>(pass->page.messages.size())));
    pass->leadingRunOpen = true;
    pass->acknowledgeUpTo.reset();
    // acknowledge reads the message at due - 1, so a page with nothing due has to end here.
    if (pass->due == 0) return endPass(pass);
    handleNext(pass, 0);
}

void MacFriendsInboxFallback::handleNext(const PassRef& pass, std::size_t index) {
    for (; index < pass->due; ++index) {
        const InboxMessage& message = pass->page.messages[index];
        const std::string key = message.from + "/" + message.id;
        bool acted = false;
        if (!seen_.contains(key)) {
            // Marked before it is handled, so a message gets one try even if it can't be opened or
            // recorded. One that was already seen counts as not acted on and closes the leading
            // run.
            seen_.insert(key);
            acted = handleInboxMessage(message);
            pass->recorded = pass->recorded || acted;
        }
        // Only what this computer acted on is acknowledged: the server drops acknowledged
        // messages, and the phone may still want the others.
        if (pass->leadingRunOpen && acted) {
            // With due messages 11, 12, 13 and 14, where only 13 wasn't acted on, this stops at
            // 12: acknowledging 14 would take 13 with it.
            pass->acknowledgeUpTo = message.seq;
        } else {
            pass->leadingRunOpen = false;
        }
    }
    PetPresenceCoordinator& coordinator = *coordinator_;
    if (pass->recorded) {
        pass->recorded = false;
        // With enough events pending, the acknowledgement waits for the flush to call back;
        // otherwise a flush is scheduled and the acknowledgement goes on at once.
        if (coordinator.presence().value().eventLog.pendingEvents().size() >= kFlushAtPendingEvents) {
            return coordinator.flushEvents(current([this, pass] { acknowledge(pass); }));
        }
        coordinator.scheduleEventFlush();
    }
    acknowledge(pass);
}

void MacFriendsInboxFallback::acknowledge(const PassRef& pass) {
    const std::string cursorKey = keyPrefix() + ".cursor";
    const std::int64_t last = pass->page.messages[pass->due - 1].seq;
    // The local cursor passes all due messages, acted on or not, while the server hears only of
    // the leading run. It moves forward only, and before the request, so a failed acknowledgement
    // doesn't bring the page back.
    const bool advanced = userDefaults_.integer(cursorKey).value_or(0) < last;
    if (advanced) userDefaults_.setInteger(cursorKey, last);
    // More may be waiting only if the page was full and wholly due; a message not yet due ends the
    // drain.
    const bool fullPage = pass->due == kFullPageCount && pass->page.messages.size() == kFullPageCount;
    auto next = [this, pass, fullPage] {
        if (fullPage) return fetchPage(pass);
        endPass(pass);
    };
    if (!advanced || !pass->acknowledgeUpTo) return next();
    inFlight_.push_back(client_->acknowledgeInbox(
        *pass->acknowledgeUpTo, [this, pass, next, alive = std::weak_ptr<const int>(alive_),
                                 generation = generation_](ServerResult<void> answer) {
            if (alive.expired() || generation != generation_) return;
            if (!answer) return endPass(pass);
            next();
        }));
}

void MacFriendsInboxFallback::endPass(const PassRef& pass) {
    if (client_) seen_.save(keyPrefix() + ".seen", userDefaults_);
    inFlight_.clear();
    // Taken out before the call, so done can run only once even if endPass is reached again.
    if (auto done = std::exchange(pass->done, {})) done();
}

// Returns true only if an event was recorded, which is what allows the acknowledgement. An unknown
// kind, an unknown sender, an unreadable payload, a kind other than visitStart and a refused
// recording all give false.
bool MacFriendsInboxFallback::handleInboxMessage(const InboxMessage& message) {
    auto kind = inboxKind(message.kind);
    if (!kind) return false;
    auto friendIt = std::find_if(friends_.begin(), friends_.end(),
                                 [&](const FriendProfile& f) { return f.id == message.from; });
    if (friendIt == friends_.end()) return false;
    auto payload = client_->openInboxMessage(message, *friendIt);
    if (!payload) return false;
    if (*kind != InboxKind::visitStart) return false;
    std::string petName =
        payload->petName && !payload->petName->empty() ? *payload->petName : friendIt->displayPetName();

    PetPresenceCoordinator& coordinator = *coordinator_;
    const PresenceDate at = PresenceDate::fromMillis(epochMilliseconds(coordinator.now()));
    PetEvent event;
    // The visit is logged as already ended, with a leftover note naming the friend and the pet;
    // the pet's name falls back to the friend's profile when the payload has none or an empty one.
    event.id = makePetEventId();
    event.type = PetEventType::visitEnded;
    event.deviceId = coordinator.presence().value().localDevice.deviceId;
    event.at = at;
    event.payload = leftoverNotePayload(friendIt->id, friendIt->nickname, petName);
    if (recordLocalEvents_) {
        if (!recordLocalEvents_(coordinator, {event})) return false;
    } else {
        coordinator.mergeLocalEvents({event});
    }
    coordinator.applyPresence(at, true, false, true, {event});
    return true;
}

}  // namespace nappaw
