/*
 * Sends the pet's presence to the account's other devices on the local network and hands their
 * messages to the owner. Going out, broadcasts are merged into one pending message, which a timer
 * flushes as one sealed frame; each chosen endpoint is then resolved, connected, written to and
 * closed. Coming in, a connection is read as header and then body, opened, checked for freshness
 * and passed to onReceive_. The state has no lock, so start, stop and broadcast post their work to
 * the run loop. Callbacks carry a connection id and do nothing once its entry is gone.
 */
#include "presence/lan/PresenceLANPeer.hpp"

#include <algorithm>
#include <utility>

#include "presence/lan/PresenceLANFrame.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kServicePrefix = "pelko-";
constexpr std::size_t kServiceIdCharacters = 12;

// The first `count` characters of UTF-8 text, never cutting one in two.
std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        // Bytes of the form 10xxxxxx continue a character. With a count of 2, the four bytes of
        // "éab" are cut after the third, behind the "a".
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// Oldest first, which the trimming in flushBroadcast relies on. The id settles ties within one
// millisecond.
bool eventComesBefore(const PetEvent& a, const PetEvent& b) {
    const auto at = epochMilliseconds(a.at);
    const auto bt = epochMilliseconds(b.at);
    if (at != bt) return at < bt;
    return a.id < b.id;
}

}  // namespace

// Wraps a member step so that it runs only while the peer exists.
template <class F>
auto PresenceLANPeer::weakly(F body) {
    // The weak pointer does not keep the peer alive between callbacks, but the locked one does
    // while a step runs. The peer must already be owned by a shared_ptr, so this cannot be used in
    // the constructor.
    return [weak = weak_from_this(), body = std::move(body)](auto&&... args) {
        if (auto self = weak.lock()) body(*self, std::forward<decltype(args)>(args)...);
    };
}

std::shared_ptr<PresenceLANPeer> PresenceLANPeer::make(Services services, FriendsIdentity identity,
                                                       std::string localDeviceId, OnReceive onReceive,
                                                       OnCoalescedSend onCoalescedSend) {
    return std::shared_ptr<PresenceLANPeer>(new PresenceLANPeer(services, std::move(identity),
                                                                std::move(localDeviceId), std::move(onReceive),
                                                                std::move(onCoalescedSend)));
}

PresenceLANPeer::PresenceLANPeer(Services services, FriendsIdentity identity, std::string localDeviceId,
                                 OnReceive onReceive, OnCoalescedSend onCoalescedSend)
    : runLoop_(services.runLoop),
      discovery_(services.discovery),
      sockets_(services.sockets),
      networks_(services.networks),
      identity_(std::move(identity)),
      localDeviceId_(std::move(localDeviceId)),
      onReceive_(std::move(onReceive)),
      onCoalescedSend_(std::move(onCoalescedSend)) {}

// Connections still open close with their handles; nothing of them calls back into a
// peer that is gone.
PresenceLANPeer::~PresenceLANPeer() {
    // An entry that is still resolving has no connection yet, while an incoming entry is created
    // with one.
    for (auto& [id, outgoing] : activeOutgoing_)
        if (outgoing.connection) outgoing.connection->close();
    for (auto& [id, incoming] : activeIncoming_) incoming.connection->close();
}

std::string PresenceLANPeer::serviceName(std::string_view deviceId) {
    // The id "abcdef1234567890" gives "pelko-abcdef123456". Devices are told apart by this name,
    // so their ids need to differ within the first 12 characters.
    return std::string(kServicePrefix) + std::string(leadingCharacters(deviceId, kServiceIdCharacters));
}

std::vector<DiscoveredService> PresenceLANPeer::excludingOwnService(const std::vector<DiscoveredService>& results,
                                                                    std::string_view localDeviceId) {
    // The browse can also return this device's own advertisement, and without the filter the peer
    // would send frames to itself.
    const std::string own = serviceName(localDeviceId);
    std::vector<DiscoveredService> kept;
    for (const auto& result : results)
        if (result.name != own) kept.push_back(result);
    return kept;
}

std::optional<std::uint16_t> PresenceLANPeer::listeningPort() const {
    if (!listener_) return std::nullopt;
    return listener_->port();
}

// ------------------------------------------------------------------ start and stop

void PresenceLANPeer::start() {
    runLoop_.post(weakly([](PresenceLANPeer& self) { self.startSteps(); }));
}

void PresenceLANPeer::stop() {
    // Unlike start, this holds a strong reference, so the steps still run when the owner drops its
    // last pointer right after calling stop().
    runLoop_.post([self = shared_from_this()] { self->stopSteps(); });
}

void PresenceLANPeer::startSteps() {
    // A second start changes nothing, while a start after stopSteps sets everything up again.
    if (started_) return;
    started_ = true;
    // Without a listener the peer still browses and sends.
    auto listener = sockets_.listen(weakly([](PresenceLANPeer& self, std::shared_ptr<StreamConnection> connection) {
        self.receiveHeader(std::move(connection));
    }));
    if (listener) {
        listener_ = std::move(*listener);
        // The registration's outcome changes nothing: peers that cannot see this device
        // still get its frames, and it still gets theirs through their own browse.
        advertisement_ = discovery_.publish(serviceName(localDeviceId_), std::string(kServiceType),
                                            listener_->port(), [](auto) {});
    }
    browser_ = discovery_.browse(std::string(kServiceType),
                                 weakly([](PresenceLANPeer& self, const std::vector<DiscoveredService>& results) {
                                     self.updateEndpoints(results);
                                 }));
}

void PresenceLANPeer::stopSteps() {
    // A coalesced broadcast waiting for its flush is discarded, not sent.
    broadcastTimer_.cancel();
    pendingBroadcast_.reset();
    pendingBroadcastEvents_.clear();
    // The map is emptied before anything is closed, so a callback that runs during close() finds
    // no entry and cannot change the map being walked.
    for (auto& [id, outgoing] : std::exchange(activeOutgoing_, {})) {
        outgoing.timeout.cancel();
        outgoing.resolve.cancel();
        if (outgoing.connection) outgoing.connection->close();
    }
    // Frames still arriving would reach an owner that has let the peer go.
    for (auto& [id, incoming] : std::exchange(activeIncoming_, {})) incoming.connection->close();
    advertisement_.cancel();
    listener_.reset();
    browser_.cancel();
    discoveredEndpoints_.clear();
    // From here receiveHeader turns connections away and chooseEndpoints returns nothing. The
    // memory in received_ is kept, so a frame seen before a stop is still recognised after a
    // restart.
    started_ = false;
}

void PresenceLANPeer::updateEndpoints(const std::vector<DiscoveredService>& results) {
    // Each result list replaces the last. The own service is removed before the cut, so it does
    // not use up a place.
    discoveredEndpoints_ = excludingOwnService(results, localDeviceId_);
    if (discoveredEndpoints_.size() > ServiceDiscovery::kMaxBrowseResults)
        discoveredEndpoints_.resize(ServiceDiscovery::kMaxBrowseResults);
}

// Reads the rotation without advancing it, so asking does not change what the next flush picks.
std::vector<DiscoveredService> PresenceLANPeer::nextFlushEndpoints() const {
    std::vector<DiscoveredService> endpoints;
    for (auto& chosen : chooseEndpoints()) endpoints.push_back(std::move(chosen.endpoint));
    return endpoints;
}

// Senders already heard from come first, the latest heard at the front. Places left over go to
// other browsed endpoints, taken from a starting point that moves between flushes so that each
// gets its turn.
std::vector<PresenceLANPeer::Chosen> PresenceLANPeer::chooseEndpoints() const {
    std::vector<Chosen> chosen;
    const std::string own = serviceName(localDeviceId_);
    const auto isChosen = [&](const std::string& name) {
        return std::ranges::any_of(chosen, [&](const Chosen& c) { return c.endpoint.name == name; });
    };
    if (!started_) return chosen;

    // Devices whose frames opened under the account key: resolved by their service name
    // even when a flood keeps them out of the browse results.
    std::vector<std::pair<std::uint64_t, std::string>> heard;
    heard.reserve(received_.size());
    for (const auto& [sender, memory] : received_) heard.emplace_back(memory.lastHeard, serviceName(sender));
    std::ranges::sort(heard, std::ranges::greater{}, &std::pair<std::uint64_t, std::string>::first);
    for (const auto& [when, name] : heard) {
        if (chosen.size() == kMaxEndpoints) break;
        // Two sender ids with the same leading characters give one service name, which is taken
        // once.
        if (name == own || isChosen(name)) continue;
        const auto browsed = std::ranges::find(discoveredEndpoints_, name, &DiscoveredService::name);
        chosen.push_back({browsed != discoveredEndpoints_.end()
                              ? *browsed
                              : DiscoveredService{name, std::string(kServiceType), "local"},
                          Trust::proven});
    }

    std::vector<const DiscoveredService*> others;
    for (const auto& endpoint : discoveredEndpoints_)
        if (!isChosen(endpoint.name)) others.push_back(&endpoint);
    if (others.empty()) return chosen;
    // The loop above stops at kMaxEndpoints, so this unsigned subtraction cannot wrap; with no
    // place left it gives 0.
    const std::size_t take = std::min(kMaxEndpoints - chosen.size(), others.size());
    // With five others, a rotation of 4 and three places, the indices are 4, 0 and 1. Since take
    // is no larger than the list, no endpoint is picked twice, and the return above rules out a
    // modulo by zero.
    const std::size_t start = rotation_ % others.size();
    for (std::size_t i = 0; i < take; ++i) chosen.push_back({*others[(start + i) % others.size()], Trust::unproven});
    return chosen;
}

// ------------------------------------------------------------------ sending

void PresenceLANPeer::broadcast(const PresenceLANMessage& message) {
    runLoop_.post(weakly([message](PresenceLANPeer& self) { self.coalesce(message); }));
}

void PresenceLANPeer::coalesce(const PresenceLANMessage& message) {
    // An event sent again under the same id replaces the earlier copy.
    for (const auto& event : message.events) pendingBroadcastEvents_.insert_or_assign(event.id, event);
    PresenceLANMessage pending;
    pending.senderDeviceId = message.senderDeviceId;
    // States are merged and events gathered across the waiting broadcasts, while the sender id and
    // the time come from the latest one.
    pending.state =
        pendingBroadcast_ ? PetState::merge(pendingBroadcast_->state, message.state, message.sentAt) : message.state;
    // The JSON holds whole milliseconds, so the message given to onCoalescedSend_ carries no finer
    // time than the frame does.
    pending.sentAt = roundedToWholeMilliseconds(message.sentAt);
    pendingBroadcast_ = std::move(pending);
    // The timer is set anew with each message, and broadcasts that arrive before the flush share
    // one frame.
    broadcastTimer_ = runLoop_.schedule(kDebounceSeconds, weakly([](PresenceLANPeer& self) { self.flushBroadcast(); }));
}

void PresenceLANPeer::flushBroadcast() {
    broadcastTimer_ = {};
    if (!pendingBroadcast_) return;
    PresenceLANMessage message = std::move(*pendingBroadcast_);
    // Moving the message out leaves the optional engaged. Without the reset, the next broadcast
    // would merge with a moved-from state.
    pendingBroadcast_.reset();

    std::vector<PetEvent> events;
    events.reserve(pendingBroadcastEvents_.size());
    for (auto& [id, event] : pendingBroadcastEvents_) events.push_back(std::move(event));
    pendingBroadcastEvents_.clear();
    std::ranges::sort(events, eventComesBefore);
    // With three events over the limit, the three oldest are dropped from the front.
    if (events.size() > kMaxFrameEvents)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kMaxFrameEvents));
    message.events = std::move(events);

    auto frame = sealLANFrame(identity_, message);
    // The pending data is already cleared, so a message that cannot be sealed is dropped without a
    // retry or a callback.
    if (!frame) return;
    // Sealed once and shared: the connections of this flush send identical bytes, so a receiver
    // reached twice can recognise the second copy by its digest.
    auto shared = std::make_shared<const Bytes>(std::move(*frame));
    if (onCoalescedSend_) onCoalescedSend_(message, *shared);
    // The callback may have stopped the peer; nothing is then chosen.
    const auto endpoints = chooseEndpoints();
    for (const auto& chosen : endpoints) {
        // The rotation counts only unproven endpoints whose connection was begun. If two of three
        // start, the next flush begins at the third, provided the list is unchanged.
        if (connect(shared, chosen) && chosen.trust == Trust::unproven) ++rotation_;
    }
}

bool PresenceLANPeer::connect(const std::shared_ptr<const Bytes>& frame, const Chosen& chosen) {
    if (chosen.trust == Trust::unproven) {
        // The count includes connections left from earlier flushes. Proven devices skip this
        // limit, so slow unknown endpoints cannot use up their chance to be sent to.
        const auto unproven = std::ranges::count_if(
            activeOutgoing_, [](const auto& entry) { return entry.second.trust == Trust::unproven; });
        if (static_cast<std::size_t>(unproven) >= kMaxUnprovenOutgoing) return false;
    }
    const DiscoveredService& endpoint = chosen.endpoint;
    const std::uint64_t id = nextConnectionId_++;
    // The entry must exist before the timer and the resolve start, because their callbacks look it
    // up by id.
    Outgoing& outgoing = activeOutgoing_[id];
    outgoing.trust = chosen.trust;
    outgoing.frame = frame;
    outgoing.timeout =
        runLoop_.schedule(kResolveTimeoutSeconds, weakly([id](PresenceLANPeer& self) { self.closeOutgoing(id); }));
    outgoing.resolve = discovery_.resolve(
        endpoint, weakly([id](PresenceLANPeer& self, std::expected<ResolvedService, ServiceDiscoveryError> result) {
            self.resolved(id, std::move(result));
        }));
    return true;
}

void PresenceLANPeer::resolved(std::uint64_t id, std::expected<ResolvedService, ServiceDiscoveryError> result) {
    const auto it = activeOutgoing_.find(id);
    // The timeout or a stop may have removed the entry while the name was being resolved.
    if (it == activeOutgoing_.end()) return;
    Outgoing& outgoing = it->second;
    outgoing.resolve = {};
    if (!result || result->port == 0) return closeOutgoing(id);
    // An advertisement may name any address: only another host on a local network of this
    // computer is sent to, never loopback or this computer's own services.
    const auto address = std::ranges::find_if(
        result->addresses, [&](const std::string& candidate) { return networks_.containsPeer(candidate); });
    if (address == result->addresses.end()) return closeOutgoing(id);
    // The connection's own deadline starts now.
    outgoing.timeout =
        runLoop_.schedule(kSendTimeoutSeconds, weakly([id](PresenceLANPeer& self) { self.closeOutgoing(id); }));
    outgoing.connection =
        sockets_.connect(*address, result->port,
                         weakly([id](PresenceLANPeer& self, StreamConnection::State state) { self.send(id, state); }));
}

void PresenceLANPeer::send(std::uint64_t id, StreamConnection::State state) {
    const auto it = activeOutgoing_.find(id);
    if (it == activeOutgoing_.end() || !it->second.connection) return;
    switch (state) {
        case StreamConnection::State::ready: {
            const Bytes& frame = *it->second.frame;
            // The write's outcome is not examined: sent or failed, the connection is closed, with
            // no reply awaited and no retry.
            it->second.connection->write(std::string(frame.begin(), frame.end()),
                                         weakly([id](PresenceLANPeer& self, std::optional<StreamFailure>) {
                                             self.closeOutgoing(id);
                                         }));
            return;
        }
        case StreamConnection::State::failed:
        case StreamConnection::State::closed:
            return closeOutgoing(id);
        // Nothing to do yet; the deadline set in resolved() still limits the wait.
        case StreamConnection::State::preparing:
            return;
    }
}

void PresenceLANPeer::closeOutgoing(std::uint64_t id) {
    const auto it = activeOutgoing_.find(id);
    if (it == activeOutgoing_.end()) return;
    // The entry leaves the map before close(), so a closed state reported from inside that call
    // finds nothing and does not come through here twice.
    Outgoing outgoing = std::move(it->second);
    activeOutgoing_.erase(it);
    outgoing.timeout.cancel();
    outgoing.resolve.cancel();
    if (outgoing.connection) outgoing.connection->close();
}

// ------------------------------------------------------------------ receiving

void PresenceLANPeer::receiveHeader(std::shared_ptr<StreamConnection> connection) {
    // Connections that arrive while stopped or over the limit are closed unread, which bounds how
    // many buffers and timers senders can occupy.
    if (!started_ || activeIncoming_.size() >= kMaxIncoming) {
        connection->close();
        return;
    }
    const std::uint64_t id = nextConnectionId_++;
    Incoming& incoming = activeIncoming_[id];
    incoming.connection = std::move(connection);
    // One deadline covers header and body together; it is not renewed when the header arrives.
    incoming.timeout =
        runLoop_.schedule(kSendTimeoutSeconds, weakly([id](PresenceLANPeer& self) { self.closeIncoming(id); }));
    incoming.connection->read(kLANFrameHeaderBytes,
                              weakly([id](PresenceLANPeer& self, std::expected<std::string, StreamFailure> header) {
                                  self.receiveBody(id, std::move(header));
                              }));
}

void PresenceLANPeer::receiveBody(std::uint64_t id, std::expected<std::string, StreamFailure> header) {
    const auto it = activeIncoming_.find(id);
    if (it == activeIncoming_.end()) return;
    if (!header || header->size() != kLANFrameHeaderBytes) return closeIncoming(id);
    const auto length = lanFrameBoxLength(bytesOf(*header));
    // An announced length of 0 or above 32768 ends the connection before a read of that size is
    // requested.
    if (!length) return closeIncoming(id);
    // The header travels with the callback because openLANFrame needs the whole frame again.
    it->second.connection->read(
        *length, weakly([id, header = *header, length = *length](PresenceLANPeer& self,
                                                                 std::expected<std::string, StreamFailure> body) {
            self.handleFrame(id, header, length, std::move(body));
        }));
}

void PresenceLANPeer::handleFrame(std::uint64_t id, const std::string& header, std::uint32_t length,
                                  std::expected<std::string, StreamFailure> body) {
    if (!activeIncoming_.contains(id)) return;
    // One frame per connection: whatever follows it is never read.
    closeIncoming(id);
    if (!body || body->size() != length) return;
    Bytes frame;
    frame.reserve(header.size() + body->size());
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), body->begin(), body->end());
    auto message = openLANFrame(identity_, frame);
    // Every device of the account shares the key, so this device's own frames would open too and
    // are dropped by their sender id.
    if (!message || message->senderDeviceId == localDeviceId_) return;
    // Freshness comes after opening, so only frames sealed under the account key can alter the
    // memory of senders.
    if (!takeFresh(*message, frame)) return;
    if (onReceive_) onReceive_(*message);
}

bool PresenceLANPeer::takeFresh(const PresenceLANMessage& message, const Bytes& frame) {
    const std::int64_t nowMillis = runLoop_.epochMillis();
    const auto windowMillis = static_cast<std::int64_t>(kFreshnessWindowSeconds * 1000);
    const std::int64_t sentAtMillis = epochMilliseconds(message.sentAt);
    // The window reaches both ways to allow for clocks that differ, and its edges are included. If
    // it were 30 seconds, a frame 30000 ms old would pass and one 30001 ms old would not.
    if (sentAtMillis < nowMillis - windowMillis || sentAtMillis > nowMillis + windowMillis) return false;

    auto it = received_.find(message.senderDeviceId);
    if (it == received_.end()) {
        if (received_.size() >= kMaxRememberedSenders) {
            // The sender heard longest ago makes room, and its floor and digests go with it.
            received_.erase(std::ranges::min_element(received_, {}, [](const auto& entry) {
                return entry.second.lastHeard;
            }));
        }
        it = received_.emplace(message.senderDeviceId, SenderMemory{}).first;
    }
    SenderMemory& memory = it->second;
    // Digests at or below the floor may have been forgotten, so a frame that old can no longer be
    // told from a repeat and is refused.
    if (memory.floorMillis && sentAtMillis <= *memory.floorMillis) return false;
    // The digest covers the sealed bytes, not the content: the same message sealed again has a new
    // nonce and counts as a new frame.
    const Sha256::Digest digest = Sha256::hash(frame);
    if (std::ranges::any_of(memory.frames, [&](const ReceivedFrame& seen) { return seen.digest == digest; }))
        return false;

    // Frames outside the window are refused by their time alone.
    std::erase_if(memory.frames,
                  [&](const ReceivedFrame& seen) { return seen.sentAtMillis < nowMillis - windowMillis; });
    if (memory.frames.size() >= kMaxRememberedFrames) {
        const auto oldest = std::ranges::min_element(memory.frames, {}, &ReceivedFrame::sentAtMillis);
        // The floor only rises. If the full list holds times 100, 200 and 300, the 100 is
        // forgotten and becomes the floor; a new frame from 150 is then kept, and one from 90 is
        // refused below.
        memory.floorMillis = std::max(memory.floorMillis.value_or(oldest->sentAtMillis), oldest->sentAtMillis);
        memory.frames.erase(oldest);
        if (sentAtMillis <= *memory.floorMillis) return false;
    }
    memory.frames.push_back({sentAtMillis, digest});
    // This is a running count, not a clock. Refused frames do not reach it, so repeats cannot move
    // a sender up in chooseEndpoints or save it from being forgotten.
    memory.lastHeard = ++heardCount_;
    return true;
}

void PresenceLANPeer::closeIncoming(std::uint64_t id) {
    const auto it = activeIncoming_.find(id);
    if (it == activeIncoming_.end()) return;
    // Taken out of the map before closing, as in closeOutgoing. An id that is already gone is
    // ignored, so the timeout and the read callbacks may both end up here.
    Incoming incoming = std::move(it->second);
    activeIncoming_.erase(it);
    incoming.timeout.cancel();
    incoming.connection->close();
}

}  // namespace nappaw
