#pragma once
// WebSocket client sockets as the core code needs them: open one with request
// headers, ping it, send and receive text frames, close it with a code and read
// the code the peer closed with. Every completion runs once, on the main actor,
// never inside the call that started it; completions of a socket that was
// cancelled or released may be dropped.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpTransport.hpp"

namespace nappaw {

struct WebSocketRequest {
    std::string url;  // absolute ws or wss URL
    std::vector<HttpHeader> headers;
    // A larger incoming message fails the socket (close code 1009) before it is
    // kept.
    std::size_t maxMessageBytes = std::size_t{1} << 20;
};

struct WebSocketMessage {
    enum class Kind { text, binary };
    Kind kind = Kind::text;
    std::string data;  // UTF-8 text, or the binary bytes

    friend bool operator==(const WebSocketMessage&, const WebSocketMessage&) = default;
};

// Why an operation on a socket failed; the peer's close code, if any, is the
// socket's.
struct WebSocketFailure {
    std::string description;  // for logs; holds no frame content
    friend bool operator==(const WebSocketFailure&, const WebSocketFailure&) = default;
};

// Close codes used by this app's sockets.
inline constexpr int kWebSocketCloseGoingAway = 1001;
inline constexpr int kWebSocketCloseAbnormal = 1006;

// One socket. Nothing opens before resume(). Pings, sends and receives asked
// for before the socket is open wait for it; a socket that fails or closes
// fails every waiting operation.
class WebSocketTask {
public:
    using Done = std::function<void(std::optional<WebSocketFailure>)>;
    using Received = std::function<void(std::expected<WebSocketMessage, WebSocketFailure>)>;

    virtual ~WebSocketTask() = default;

    // Opens the socket.
    virtual void resume() = 0;
    // Sends a ping; the completion runs without a failure when its pong arrives.
    // A peer that never answers never completes it: callers keep their own
    // deadline.
    virtual void sendPing(Done completion) = 0;
    virtual void sendText(std::string text, Done completion) = 0;
    // Hands over the next incoming message (buffered ones first).
    virtual void receive(Received completion) = 0;
    // Closes the socket with this code and no reason; waiting operations fail.
    // Idempotent.
    virtual void cancel(int closeCode) = 0;
    // The code of the close frame the peer sent, once the socket is closed; none
    // before.
    virtual std::optional<int> peerCloseCode() const = 0;
};

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // A new socket for the request, not yet open. Sockets still open when the
    // client goes are closed without calling their completions.
    virtual std::shared_ptr<WebSocketTask> makeTask(WebSocketRequest request) = 0;
};

}  // namespace nappaw
