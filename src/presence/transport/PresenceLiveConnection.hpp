#pragma once
// The live socket to the presence relay: keeps one WebSocket open to the
// relay's live endpoint and hands on what the relay pushes through it (a new
// shared pet state, the synced reminder preferences, the removal of a device).
// It confirms each socket with a ping, keeps it alive with a ping every
// pingIntervalSeconds, and gives every ping pongDeadlineSeconds to be answered:
// a socket whose peer went away without a close (a half-open connection) fails
// then, instead of staying "connected" for ever. After a failure it reconnects
// with a back-off of 1, 2, 4, ... seconds, capped at 30, each wait drawn between
// half the step and the whole step; the steps start again only after a socket
// stayed up for a ping interval, so a relay that answers the first ping and then
// closes is not hammered. A close with code 4001 (this device was removed) stops
// it for good.
//
// Everything runs on the run loop. start() and stop() only post their work;
// callbacks run from run-loop work, never inside start() or stop(). A stopped
// connection never opens again. The connection holds no presence logic.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Lcg64.hpp"
#include "base/RunLoop.hpp"
#include "platform/WebSocketClient.hpp"
#include "presence/PetState.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsError.hpp"

namespace nappaw {

// One text message of the relay other than "pong".
struct LiveEnvelope {
    std::string type;  // "state", "reminders", "deviceRemoved"; others are ignored
    std::optional<PetState> state;
    std::optional<std::int64_t> quietUntil;
    std::optional<SyncedReminderPreferences> reminders;
    std::optional<std::string> deviceId;
};

// Reads one live message; none for text over kRelayMaxMessageBytes, text that
// is not a JSON object with a string "type", or any listed key of the wrong
// form. Never throws.
std::optional<LiveEnvelope> decodeLiveEnvelope(std::string_view text) noexcept;

// The socket request for the relay client's signed live request (its URL and
// headers), bounded to kRelayMaxMessageBytes; the request's failure passes
// through unchanged.
std::expected<WebSocketRequest, ServerCallError> liveSocketRequest(std::expected<HttpRequest, ServerCallError> request);

// The close code with which the relay says that this device was removed.
inline constexpr int kLiveCloseDeviceRemoved = 4001;

class PresenceLiveConnection : public std::enable_shared_from_this<PresenceLiveConnection> {
public:
    using MakeRequest = std::function<std::expected<WebSocketRequest, ServerCallError>()>;

    struct Callbacks {
        MakeRequest makeRequest;                // the signed live request; once per opening
        std::function<void(PetState)> onState;  // a pushed shared pet state
        // A pushed reminder synchronisation (absent values as they came).
        std::function<void(std::optional<std::int64_t> quietUntil, std::optional<SyncedReminderPreferences>)>
            onReminders;
        // A device left the account; "*" stands for this device.
        std::function<void(const std::string& deviceId)> onDeviceRemoved;
        std::function<void()> onConnected;  // the socket's first pong arrived
    };

    struct Timing {
        double pingIntervalSeconds = 25.0;
        double pongDeadlineSeconds = 10.0;
        double initialBackoffSeconds = 1.0;
        double maxBackoffSeconds = 30.0;
        // Seeds the reconnect jitter; none takes a seed from the system's secure generator,
        // so clients that lost one relay together do not come back in step.
        std::optional<std::uint64_t> jitterSeed;
    };

    enum class Phase { created, opening, connected, waiting, idle, stopped };

    static std::shared_ptr<PresenceLiveConnection> make(RunLoop& runLoop, WebSocketClient& client, Callbacks callbacks);
    static std::shared_ptr<PresenceLiveConnection> make(RunLoop& runLoop, WebSocketClient& client, Callbacks callbacks,
                                                        Timing timing);
    ~PresenceLiveConnection();
    PresenceLiveConnection(const PresenceLiveConnection&) = delete;
    PresenceLiveConnection& operator=(const PresenceLiveConnection&) = delete;

    // Opens the socket (posted to the run loop).
    void start();
    // Stops for good (posted to the run loop): nothing reconnects afterwards.
    void stop();

    // True from a socket's first pong until that socket fails or the connection
    // stops.
    bool isConnected() const { return connected_; }
    Phase phase() const;
    // The back-off step of the next reconnect; its wait is drawn from the upper half of it.
    double backoffSeconds() const { return backoff_; }

private:
    struct Private {};

public:
    PresenceLiveConnection(Private, RunLoop& runLoop, WebSocketClient& client, Callbacks callbacks, Timing timing);

private:
    void connect();
    void handlePong(const std::shared_ptr<WebSocketTask>& task, std::uint64_t ping,
                    const std::optional<WebSocketFailure>& failure, bool first);
    void sendPing(const std::shared_ptr<WebSocketTask>& task, bool first);
    void startPingTimer();
    void fail(const std::shared_ptr<WebSocketTask>& task);
    void scheduleReconnect();
    void receiveNext(const std::shared_ptr<WebSocketTask>& task);
    void handleReceive(const std::shared_ptr<WebSocketTask>& task,
                       const std::expected<WebSocketMessage, WebSocketFailure>& result);
    void handleText(const std::string& text);
    void dropTask(int closeCode);
    void runStop();

    RunLoop& runLoop_;
    WebSocketClient& client_;
    Callbacks callbacks_;
    Timing timing_;

    std::shared_ptr<WebSocketTask> task_;
    TimerHandle pingTimer_;
    TimerHandle reconnectTimer_;
    std::map<std::uint64_t, TimerHandle> pongDeadlines_;
    std::uint64_t nextPing_ = 0;
    bool stopped_ = false;
    bool idle_ = false;
    bool started_ = false;
    double backoff_;
    Lcg64 jitter_;
    bool connected_ = false;
};

}  // namespace nappaw
