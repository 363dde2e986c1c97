/*
 * Runs one WebSocket at a time through a cycle: connect() obtains a request, opens task_, pings it
 * and starts reading; the first pong marks it connected; fail() drops it and schedules the next
 * connect(). Posted work, timers and socket completions hold only weak pointers, so they do not
 * keep the connection alive. Events tied to a socket count only while that socket is still task_,
 * which keeps a late event of a replaced socket from disturbing the current one. Incoming text
 * passes through decodeLiveEnvelope() and handleText() to the callbacks. The state has no lock and
 * belongs to the run loop.
 */
#include "presence/transport/PresenceLiveConnection.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "crypto/SecureRandom.hpp"
#include "presence/PresenceJson.hpp"

namespace nappaw {

namespace {

std::uint64_t jitterSeedOf(const PresenceLiveConnection::Timing& timing) {
    if (timing.jitterSeed) return *timing.jitterSeed;
    std::uint64_t seed = 0;
    std::uint8_t bytes[sizeof seed] = {};
    // Without the generator every client takes the same sequence: still spread out in
    // time, only no longer from each other.
    if (SecureRandom::fill(bytes)) {
        for (const std::uint8_t byte : bytes) seed = (seed << 8) | byte;
    }
    return seed;
}

}  // namespace

std::optional<LiveEnvelope> decodeLiveEnvelope(std::string_view text) noexcept {
    try {
        if (text.size() > kRelayMaxMessageBytes) return std::nullopt;
        auto parsed = parseJsonChecked(text);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const auto& json = *parsed;
        // A key set to null counts as absent, so {"type":"state","state":null} gives an envelope
        // without a state. The returned pointer leads into parsed and is valid only while that
        // lives.
        auto present = [&](const char* key) -> const nlohmann::json* {
            auto it = json.find(key);
            return it == json.end() || it->is_null() ? nullptr : &*it;
        };

        LiveEnvelope envelope;
        const auto* type = present("type");
        if (!type || !type->is_string()) return std::nullopt;
        envelope.type = type->get<std::string>();
        if (const auto* state = present("state")) {
            auto decoded = decodePresenceValue<PetState>(*state);
            if (!decoded) return std::nullopt;
            envelope.state = std::move(*decoded);
        }
        if (const auto* quiet = present("quietUntil")) {
            envelope.quietUntil = jsonIntegralValue(*quiet);
            if (!envelope.quietUntil) return std::nullopt;
        }
        if (const auto* reminders = present("reminders")) {
            auto decoded = decodeRelayValue<SyncedReminderPreferences>(*reminders);
            if (!decoded) return std::nullopt;
            envelope.reminders = *decoded;
        }
        // A wrong form refuses the whole message, even where its type has no use for the key: a
        // "state" message with "deviceId": 5 is dropped.
        if (const auto* device = present("deviceId")) {
            if (!device->is_string()) return std::nullopt;
            envelope.deviceId = device->get<std::string>();
        }
        return envelope;
    } catch (...) {
        // The function is noexcept, so an exception from a decoder or an allocation would end the
        // process if it got past here.
        return std::nullopt;
    }
}

std::expected<WebSocketRequest, ServerCallError> liveSocketRequest(std::expected<HttpRequest, ServerCallError> request) {
    if (!request) return std::unexpected(std::move(request.error()));
    return WebSocketRequest{std::move(request->url), std::move(request->headers), kRelayMaxMessageBytes};
}

std::shared_ptr<PresenceLiveConnection> PresenceLiveConnection::make(RunLoop& runLoop, WebSocketClient& client,
                                                                     Callbacks callbacks) {
    return make(runLoop, client, std::move(callbacks), Timing{});
}

std::shared_ptr<PresenceLiveConnection> PresenceLiveConnection::make(RunLoop& runLoop, WebSocketClient& client,
                                                                     Callbacks callbacks, Timing timing) {
    // weak_from_this() gives an empty pointer unless a shared_ptr owns the object, and the work
    // posted by start() would then silently do nothing; hence the creation through make_shared.
    return std::make_shared<PresenceLiveConnection>(Private{}, runLoop, client, std::move(callbacks), timing);
}

PresenceLiveConnection::PresenceLiveConnection(Private, RunLoop& runLoop, WebSocketClient& client, Callbacks callbacks,
                                               Timing timing)
    : runLoop_(runLoop),
      client_(client),
      callbacks_(std::move(callbacks)),
      timing_(timing),
      backoff_(timing.initialBackoffSeconds),
      jitter_(jitterSeedOf(timing)) {}

PresenceLiveConnection::~PresenceLiveConnection() {
    reconnectTimer_.cancel();
    pingTimer_.cancel();
    pongDeadlines_.clear();
    if (task_) task_->cancel(kWebSocketCloseGoingAway);
}

void PresenceLiveConnection::start() {
    // Until the loop runs this, phase() still says created. A further start() while a socket is
    // open replaces that socket, because connect() drops task_ first.
    runLoop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->started_ = true;
            self->connect();
        }
    });
}

void PresenceLiveConnection::stop() {
    runLoop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->runStop();
    });
}

PresenceLiveConnection::Phase PresenceLiveConnection::phase() const {
    // The phase is derived from the other fields, and the order of the tests decides: stopped_
    // outranks everything, and an existing task_ outranks a timer or idle_.
    if (stopped_) return Phase::stopped;
    if (task_) return connected_ ? Phase::connected : Phase::opening;
    if (reconnectTimer_.active()) return Phase::waiting;
    if (idle_) return Phase::idle;
    return started_ ? Phase::idle : Phase::created;
}

void PresenceLiveConnection::dropTask(int closeCode) {
    pingTimer_.cancel();
    pongDeadlines_.clear();
    // task_ is emptied before the cancel, so a completion that the cancel sets off no longer
    // matches it and cannot schedule a reconnect.
    if (auto task = std::exchange(task_, nullptr)) task->cancel(closeCode);
    connected_ = false;
}

void PresenceLiveConnection::connect() {
    if (stopped_) return;
    reconnectTimer_.cancel();
    if (task_) dropTask(kWebSocketCloseGoingAway);

    auto request =
        callbacks_.makeRequest
            ? callbacks_.makeRequest()
            : std::expected<WebSocketRequest, ServerCallError>(std::unexpected(FriendsError::notConfigured()));
    if (!request) {
        connected_ = false;
        const auto* error = friendsError(request.error());
        // notConfigured sets no timer: the connection rests until start() is called again. Any
        // other failure to build the request is retried with the back-off.
        if (error && error->kind == FriendsError::Case::notConfigured) {
            idle_ = true;
            return;
        }
        scheduleReconnect();
        return;
    }
    idle_ = false;
    request->maxMessageBytes = std::min(request->maxMessageBytes, kRelayMaxMessageBytes);
    auto task = client_.makeTask(std::move(*request));
    // task_ must be set before the calls below, since their handlers discard events of a task that
    // is not task_.
    task_ = task;
    task->resume();
    sendPing(task, true);
    receiveNext(task);
}

void PresenceLiveConnection::sendPing(const std::shared_ptr<WebSocketTask>& task, bool first) {
    // The deadline is stored before the ping goes out, so that even a pong reported at once finds
    // its entry to erase. With the default timing, the ping sent 25 seconds after the first pong
    // fails the socket at 35 seconds if it stays unanswered.
    const auto ping = nextPing_++;
    std::weak_ptr<PresenceLiveConnection> weak = weak_from_this();
    std::weak_ptr<WebSocketTask> weakTask = task;
    // A pong that does not come within the deadline fails the socket: the peer
    // may have gone without a close, and only a fresh socket tells.
    pongDeadlines_[ping] = runLoop_.schedule(timing_.pongDeadlineSeconds, [weak, weakTask, ping] {
        auto self = weak.lock();
        auto task = weakTask.lock();
        if (!self || !task || task != self->task_) return;
        self->pongDeadlines_.erase(ping);
        self->fail(task);
    });
    task->sendPing([weak, weakTask, ping, first](std::optional<WebSocketFailure> failure) {
        auto self = weak.lock();
        auto task = weakTask.lock();
        if (!self || !task) return;
        self->handlePong(task, ping, failure, first);
    });
}

void PresenceLiveConnection::handlePong(const std::shared_ptr<WebSocketTask>& task, std::uint64_t ping,
                                        const std::optional<WebSocketFailure>& failure, bool first) {
    if (task != task_) return;
    pongDeadlines_.erase(ping);
    if (failure) {
        fail(task);
        return;
    }
    // Later pongs only clear their deadline; going on would restart the ping timer and call
    // onConnected again for the same socket.
    if (!first) return;
    connected_ = true;
    startPingTimer();
    if (callbacks_.onConnected) callbacks_.onConnected();
}

void PresenceLiveConnection::startPingTimer() {
    pingTimer_.cancel();
    std::weak_ptr<PresenceLiveConnection> weak = weak_from_this();
    std::weak_ptr<WebSocketTask> weakTask = task_;
    pingTimer_ = runLoop_.scheduleRepeating(timing_.pingIntervalSeconds, [weak, weakTask] {
        auto self = weak.lock();
        auto task = weakTask.lock();
        if (!self || !task || task != self->task_) return;
        // The socket has stayed up for a ping interval: a later failure starts the steps
        // again.
        self->backoff_ = self->timing_.initialBackoffSeconds;
        self->sendPing(task, false);
    });
}

// Callers have checked that task is task_. This is the path for a lost socket and ends in a
// reconnect, whereas dropTask() only closes.
void PresenceLiveConnection::fail(const std::shared_ptr<WebSocketTask>& task) {
    task->cancel(kWebSocketCloseAbnormal);
    if (task == task_) task_ = nullptr;
    pingTimer_.cancel();
    pongDeadlines_.clear();
    connected_ = false;
    scheduleReconnect();
}

void PresenceLiveConnection::scheduleReconnect() {
    if (stopped_) return;
    reconnectTimer_.cancel();
    // This wait uses the current step and leaves the doubled one for the next: with the defaults
    // 1, 2, 4, 8, 16, then 30, as 32 is capped. For a step of 8 and a draw of 0.25 the delay is 4
    // + 1 = 5 seconds.
    const double step = backoff_;
    backoff_ = std::min(step * 2, timing_.maxBackoffSeconds);
    // Equal jitter: never sooner than half the step, so the back-off still bounds the rate.
    const double delay = step / 2 + jitter_.nextUnit() * step / 2;
    reconnectTimer_ = runLoop_.schedule(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->connect();
        }
    });
}

void PresenceLiveConnection::receiveNext(const std::shared_ptr<WebSocketTask>& task) {
    std::weak_ptr<PresenceLiveConnection> weak = weak_from_this();
    std::weak_ptr<WebSocketTask> weakTask = task;
    // One call takes one message; handleReceive() must call receiveNext() again, or nothing more
    // is read from the socket.
    task->receive([weak, weakTask](std::expected<WebSocketMessage, WebSocketFailure> result) {
        auto self = weak.lock();
        auto task = weakTask.lock();
        if (!self || !task) return;
        self->handleReceive(task, result);
    });
}

void PresenceLiveConnection::handleReceive(const std::shared_ptr<WebSocketTask>& task,
                                           const std::expected<WebSocketMessage, WebSocketFailure>& result) {
    if (task != task_) return;
    if (!result) {
        if (task->peerCloseCode() == kLiveCloseDeviceRemoved) {
            // Set before the callback runs, so a start() called from it cannot open a socket
            // again.
            stopped_ = true;
            reconnectTimer_.cancel();
            dropTask(kWebSocketCloseGoingAway);
            if (callbacks_.onDeviceRemoved) callbacks_.onDeviceRemoved("*");
        } else {
            fail(task);
        }
        return;
    }
    if (result->kind == WebSocketMessage::Kind::text) handleText(result->data);
    // A callback may have stopped or replaced the socket; only the current one
    // reads on.
    if (task == task_) receiveNext(task);
}

void PresenceLiveConnection::handleText(const std::string& text) {
    if (text == "pong") return;
    auto envelope = decodeLiveEnvelope(text);
    if (!envelope) return;
    if (envelope->type == "state") {
        if (envelope->state && callbacks_.onState) callbacks_.onState(std::move(*envelope->state));
    } else if (envelope->type == "reminders") {
        // Handed on even when both values are absent, unlike a state or deviceRemoved message,
        // which is ignored without its value.
        if (callbacks_.onReminders) callbacks_.onReminders(envelope->quietUntil, envelope->reminders);
    } else if (envelope->type == "deviceRemoved") {
        if (envelope->deviceId && callbacks_.onDeviceRemoved) callbacks_.onDeviceRemoved(*envelope->deviceId);
    }
}

void PresenceLiveConnection::runStop() {
    // Nothing sets stopped_ back to false, so a start() posted later ends at the top of connect().
    stopped_ = true;
    reconnectTimer_.cancel();
    dropTask(kWebSocketCloseGoingAway);
}

}  // namespace nappaw
